#include "replay/lap_index.h"

#include "replay/report.h"

void IndexLaps(cVCRheader& header, cTimeSliceList& slices) {
    for (const auto& p : header.participants)
        if (p->laps && !p->laps->empty()) return;  // indexed before
    // Lookups by slot go through a table of the first participant per slot.
    cParticipant* bySlot[256] = {};
    for (auto it = header.participants.rbegin(); it != header.participants.rend(); ++it)
        bySlot[(*it)->slot] = it->get();
    cLap* current[256] = {};
    bool startUnknown[256] = {};  // the current lap began at a crossing of no usable time
    // A sorted list visits its slices out of the order they are kept in:
    // each is fetched from memory a few slices ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < slices.size(); ++i) {
        if (i + kAhead < slices.size()) __builtin_prefetch(&slices.Stored(slices.NumberAt(i + kAhead)));
        const uint32_t number = slices.NumberAt(i);
        const cTimeSlice& slice = slices.Stored(number);
        uint32_t place = 0;
        for (auto it = slice.begin(); it != slice.end(); ++it, ++place) {
            const cEvent e = *it;
            const uint8_t slot = e.Slot();
            if (slot == 255) continue;
            cParticipant* p = bySlot[slot];
            if (!p) continue;
            cLap*& lap = current[slot];
            if (!lap) lap = &p->CurrentLap();
            lap->events.Add(slices, number, slice.PlaceOf(e, place));
            if (!e.IsLapMarker()) continue;
            const cEvent::LapMarker m = e.DecodeLapMarker();
            switch (m.sector) {
                case 1: {
                    // A lap that began at no moment of the session cannot be
                    // placed on a time line, so it counts as untimed.
                    const float elapsed = startUnknown[slot] ? -1.0f : m.elapsed;
                    const bool crossed = IsTimeOnLine(m.crossing);
                    lap->lapTime = elapsed;
                    lap->lapNumber = m.lapNumber;
                    if (crossed) lap->endTime = m.crossing;
                    lap->sector3 = elapsed > 0.0f ? static_cast<float>(double(elapsed) - double(lap->sector2) -
                                                                        double(lap->sector1))
                                                  : elapsed;
                    // Laps of one car hold about as many events each: room for
                    // what the lap before held, and an eighth more.
                    const size_t before = lap->events.PackedBytes();
                    lap = &p->AddLap();
                    lap->events.ReservePacked(before + before / 8);
                    startUnknown[slot] = !crossed;
                    // Without a crossing the next lap starts where the marker was recorded.
                    const float recorded = e.slice ? e.slice->time : 0.0f;
                    lap->startTime = crossed ? m.crossing : IsTimeOnLine(recorded) ? recorded : 0.0f;
                    break;
                }
                case 2:
                    lap->sector1 = m.elapsed;
                    break;
                case 3:
                    lap->sector2 = m.elapsed > 0.0f ? static_cast<float>(double(m.elapsed) - double(lap->sector1))
                                                    : m.elapsed;
                    break;
                default:
                    ReportMessage("Unexpected sector number");
                    break;
            }
        }
    }
}
