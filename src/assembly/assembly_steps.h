#pragma once

#include <memory>
#include <vector>

#include "replay/vcrfile.h"

// Adds the roster event (slot 255, at 0.5 s) listing every participant's slot.
void AddRosterEvent(cVCRfile& replay);

// The one sequence every new replay is built by; the three assemblies differ
// only in the choices below.
namespace assembly_detail {

struct LapToAdd {
    const cLap* lap;
    float offset;  // an event at time t lands at t - offset
};

struct AssemblyChoices {
    bool clearSessionFlag = false;
    bool resetTailValues = false;  // tailValue1 0.0, tailValue2 -1.0e32 on each new participant
    bool addRoster = false;
    bool zeroStartTime = false;
    float duration = 0.0f;
    bool recount = false;  // sliceCount and eventCount from the new content
    // The copies of the laps' events share their payloads with the laps'
    // replays (cTimeSliceList::ShareSourceBytes), which must then outlive the
    // new replay; without, the new replay owns all its bytes.
    bool shareSourceBytes = false;
};

// A new replay with a copy of `source` as its header and each lap, in order, as
// a participant of its own. The copies of the laps' events carry the new slot
// ids; the laps' own replays are left as they were.
std::unique_ptr<cVCRfile> AssembleLaps(const cVCRheader& source, const std::vector<LapToAdd>& laps,
                                       const AssemblyChoices& choices);

}  // namespace assembly_detail
