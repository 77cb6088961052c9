#include "replay/lap_index.h"

#include <algorithm>

#include "replay/report.h"

void IndexLaps(cVCRheader& header, cTimeSliceList& slices) { LapIndexer(header).Feed(slices, slices.size()); }

LapIndexer::LapIndexer(cVCRheader& header) {
    for (const auto& p : header.participants)
        if (p->laps && !p->laps->empty()) skip_ = true;
    for (auto it = header.participants.rbegin(); it != header.participants.rend(); ++it)
        bySlot_[(*it)->slot] = it->get();
}

void LapIndexer::Feed(cTimeSliceList& slices, size_t end) {
    if (skip_) return;
    cParticipant* const* bySlot = bySlot_;
    cLap** current = current_;
    bool* startUnknown = startUnknown_;
    // A sorted list visits its slices out of the order they are kept in:
    // each is fetched from memory a few slices ahead.
    constexpr size_t kAhead = 8;
    end = std::min(end, slices.size());
    for (size_t i = fed_; i < end; ++i) {
        if (i + kAhead < end) __builtin_prefetch(&slices.Stored(slices.NumberAt(i + kAhead)));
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
    if (end > fed_) fed_ = end;
}
