/*
 * Turns the given laps into offsets and choices for AssembleLaps, which does the building.
 */
#include "assembly/assembly.h"

#include "assembly/assembly_steps.h"

std::unique_ptr<cVCRfile> AssembleTickedLaps(const cVCRfile& source, const std::vector<const cLap*>& laps) {
    using namespace assembly_detail;
    std::vector<LapToAdd> toAdd;
    float longest = 0.0f;
    for (const cLap* lap : laps) {
        if (!lap) continue;
        // A lap begun at 70 s has its event of 75 s land at 5 s.
        toAdd.push_back({lap, lap->startTime});
        if (lap->lapTime > longest) longest = lap->lapTime;
    }
    AssemblyChoices choices;
    choices.addRoster = true;
    choices.zeroStartTime = true;
    // The laps run side by side from 0, so the longest one sets the length.
    choices.duration = longest;
    return AssembleLaps(*source.header, toAdd, choices);
}
