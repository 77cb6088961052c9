#include "assembly/merge.h"

#include <cstdint>

#include "assembly/assembly_steps.h"
#include "assembly/car_labels.h"

namespace {

// The value of a lap that the laps are lined up on.
float ReferenceValue(const cLap& lap, int mode) {
    switch (mode) {
        case StartOfSector2: return lap.sector1;
        case StartOfSector3: return lap.sector2 + lap.sector1;
        case EndOfLap: return lap.lapTime;
        default: return 0.0f;  // StartOfLap, StaggeredStart and unknown modes
    }
}

// Row i starts i intervals after row 0. Formed in 64 bits so that no interval
// can overflow it.
float StaggerOffset(size_t row, int interval) {
    return static_cast<float>(static_cast<int64_t>(row) * static_cast<int64_t>(interval));
}

}  // namespace

std::unique_ptr<cVCRfile> BuildMergedReplay(const std::vector<const cVCRfile*>& replays,
                                            const std::vector<const cLap*>& rows, int mode, int interval,
                                            bool labelCars) {
    using namespace assembly_detail;
    if (replays.empty()) return nullptr;
    const cVCRheader& first = *replays.front()->header;

    // Capitals count: mods that differ only in case are different mods.
    bool modsDiffer = false;
    for (const cVCRfile* replay : replays) {
        if (replay->header->modName != first.modName) {
            modsDiffer = true;
            break;
        }
    }

    // First pass: the latest end and the largest reference value, as 32-bit
    // floats like every working value of the merge.
    float largestEnd = 0.0f;
    float largestReference = 0.0f;
    for (size_t i = 0; i < rows.size(); ++i) {
        const cLap& lap = *rows[i];
        float end = lap.lapTime;
        if (mode == StaggeredStart) end = lap.lapTime + StaggerOffset(i, interval);
        const float reference = ReferenceValue(lap, mode);
        if (largestEnd < end) largestEnd = end;
        if (largestReference < reference) largestReference = reference;
    }

    // Second pass: each lap's shift.
    std::vector<LapToAdd> toAdd;
    toAdd.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const cLap& lap = *rows[i];
        float shift = lap.startTime - largestReference;
        switch (mode) {
            case StartOfSector2: shift += lap.sector1; break;
            case StartOfSector3: shift += lap.sector2 + lap.sector1; break;
            case EndOfLap: shift += lap.lapTime; break;
            case StaggeredStart: shift -= StaggerOffset(i, interval); break;
            default: break;
        }
        toAdd.push_back({&lap, shift});
    }

    AssemblyChoices choices;
    choices.clearSessionFlag = true;
    choices.resetTailValues = true;
    choices.addRoster = true;
    choices.duration = largestEnd;
    choices.recount = true;
    choices.shareSourceBytes = true;
    std::unique_ptr<cVCRfile> merged = AssembleLaps(first, toAdd, choices);
    if (modsDiffer) merged->header->modName = "ANY_DEV_ONLY";
    if (labelCars) {
        // The participants were added one per row, in row order.
        const std::vector<std::string> labels = LapLabels(rows);
        cParticipantList& cars = merged->header->participants;
        for (size_t i = 0; i < labels.size() && i < cars.size(); ++i) cars[i]->driverName = labels[i];
    }
    return merged;
}

const char kTooManyLapsText[] = "A maximum of 250 laps is allowed. Please remove some laps and try again.";
static_assert(kMaxAssembledLaps == 250, "kTooManyLapsText names the limit");

MergeOutcome MergeLapsToFile(const std::vector<const cVCRfile*>& replays, const std::vector<const cLap*>& rows,
                             int mode, int interval, const std::string& path, bool labelCars) {
    if (replays.empty() || rows.empty()) return MergeOutcome::NothingToMerge;
    if (rows.size() > static_cast<size_t>(kMaxAssembledLaps)) return MergeOutcome::TooManyLaps;
    if (path.empty()) return MergeOutcome::Cancelled;
    const std::unique_ptr<cVCRfile> merged = BuildMergedReplay(replays, rows, mode, interval, labelCars);
    return merged && merged->Save(path) ? MergeOutcome::Saved : MergeOutcome::SaveFailed;
}
