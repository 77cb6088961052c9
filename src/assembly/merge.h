#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assembly/assembly.h"
#include "replay/vcrfile.h"

enum SyncMode {
    StartOfLap = 0,
    StartOfSector2 = 1,
    StartOfSector3 = 2,
    EndOfLap = 3,
    StaggeredStart = 4,
};

// The merge behind "Generate...": rows in display order (laps of `replays`),
// synchronised by mode; interval in seconds for StaggeredStart. Returns nullptr
// when replays is empty. Rows beyond kMaxAssembledLaps are the caller's to refuse.
// With `labelCars` each car is named after its lap (LapLabels); without, the
// cars keep their drivers' names. The merged replay shares the payload bytes
// of the laps' replays: they must outlive it.
std::unique_ptr<cVCRfile> BuildMergedReplay(const std::vector<const cVCRfile*>& replays,
                                            const std::vector<const cLap*>& rows, int mode, int interval,
                                            bool labelCars = false);

// What "Generate..." came to.
enum class MergeOutcome { Saved, NothingToMerge, TooManyLaps, Cancelled, SaveFailed };

// What users are told when more than kMaxAssembledLaps rows are to be merged.
extern const char kTooManyLapsText[];

// "Generate...": with no rows nothing happens; more than kMaxAssembledLaps rows
// are refused; an empty path is a cancelled choice of file. Otherwise the rows
// are merged as BuildMergedReplay merges them and the result is saved at
// `path`. Nothing is written unless every check has passed.
MergeOutcome MergeLapsToFile(const std::vector<const cVCRfile*>& replays, const std::vector<const cLap*>& rows,
                             int mode, int interval, const std::string& path, bool labelCars = false);
