/*
 * Builds a new replay out of laps of existing ones: a copied header, one participant per lap with
 * that lap's events shifted in time, then the optional roster event, a sort and the last header
 * values. The order matters, because the roster lists the participants added before it and the
 * recount reads the finished slice list.
 */
#include "assembly/assembly_steps.h"

#include <limits>

namespace assembly_detail {

std::unique_ptr<cVCRfile> AssembleLaps(const cVCRheader& source, const std::vector<LapToAdd>& laps,
                                       const AssemblyChoices& choices) {
    auto replay = std::make_unique<cVCRfile>();
    auto header = std::make_unique<cVCRheader>();
    header->CopyFrom(source);
    if (choices.clearSessionFlag) header->SetSessionFlag(false);
    replay->SetHeader(std::move(header));
    // One slice per event, and one for the roster.
    size_t events = 1;
    for (const LapToAdd& item : laps) events += item.lap->events.size();
    replay->slices = std::make_unique<cTimeSliceList>();
    replay->slices->ReserveSlices(events);
    replay->slices->ShareSourceBytes(choices.shareSourceBytes);

    for (const LapToAdd& item : laps) {
        cParticipant* copy = replay->header->AddParticipantCopy(*item.lap->participant, 1);
        if (choices.resetTailValues) {
            copy->tailValue1 = 0.0f;
            copy->tailValue2 = -1.0e32f;
        }
        // The events take the slot of the participant just added, so two laps of one driver stay
        // separate cars.
        replay->AddLapEvents(*item.lap, item.offset, copy->slot);
    }

    // The roster's payload is a local buffer of AddRosterEvent, so sharing has to end before that
    // call; a shared payload would point at freed memory once the function returns.
    replay->slices->ShareSourceBytes(false);
    if (choices.addRoster) AddRosterEvent(*replay);
    replay->SortSlices();
    if (choices.zeroStartTime) replay->header->SetStartTime(0.0f);
    replay->header->SetDuration(choices.duration);
    if (choices.recount) {
        const size_t slices = replay->slices ? replay->slices->size() : 0;
        const uint64_t events = replay->slices ? replay->slices->TotalEvents() : 0;
        constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
        // Capped before the cast, since 4294967296 slices would otherwise wrap to 0 in the 32-bit
        // field.
        replay->header->sliceCount = static_cast<uint32_t>(slices < kMax ? slices : kMax);
        replay->header->eventCount = static_cast<uint32_t>(events < kMax ? events : kMax);
    }
    return replay;
}

}  // namespace assembly_detail

void AddRosterEvent(cVCRfile& replay) {
    const cVCRheader& header = *replay.header;
    cTimeSlice slice;
    slice.time = 0.5f;
    slice.flags = 0;
    cEvent event;
    event.slice = &slice;
    event.SetEventClass(3);
    event.SetAux2(2);
    event.SetAux3(header.sessionType);
    event.SetType(5);
    // Twelve leading bytes, left zero below, and one byte per participant: 20 participants give 32
    // bytes, with the slots in bytes 12 to 31.
    event.SetPayloadSize(12 + header.participantCount);
    event.SetSlot(255);
    event.SetTimeOffset(0);

    // The size field is narrower than a participant count can be; the payload
    // holds what the field describes, slot ids from byte 12 on.
    std::vector<uint8_t> payload(event.PayloadSize(), 0);
    size_t at = 12;
    for (const auto& participant : header.participants) {
        if (at >= payload.size()) break;
        payload[at++] = participant->slot;
    }
    event.SetPayload(payload.data());
    replay.AddEventShifted(event, 0.0f);
}
