#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "replay/vcrfile.h"

// The most laps one new replay may hold: every lap needs a slot id of its own.
constexpr int kMaxAssembledLaps = 250;

// Adds the roster event (slot 255, at 0.5 s) listing every participant's slot.
void AddRosterEvent(cVCRfile& replay);

// The add-laps assembly: the given laps of `source`, in order, each a participant
// of its own starting at time 0, with the roster event. Counts are copied from
// the source header. The caller keeps the laps at kMaxAssembledLaps or fewer.
std::unique_ptr<cVCRfile> AssembleTickedLaps(const cVCRfile& source, const std::vector<const cLap*>& laps);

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
std::unique_ptr<cVCRfile> BuildMergedReplay(const std::vector<const cVCRfile*>& replays,
                                            const std::vector<const cLap*>& rows, int mode, int interval);

// What "Generate..." came to.
enum class MergeOutcome { Saved, NothingToMerge, TooManyLaps, Cancelled, SaveFailed };

// What users are told when more than kMaxAssembledLaps rows are to be merged.
extern const char kTooManyLapsText[];

// "Generate...": with no rows nothing happens; more than kMaxAssembledLaps rows
// are refused; then `choosePath` gives the output path (empty: the user
// cancelled), the rows are merged as BuildMergedReplay merges them and the
// result is saved there. Nothing is written unless every check has passed.
MergeOutcome MergeLapsToFile(const std::vector<const cVCRfile*>& replays, const std::vector<const cLap*>& rows,
                             int mode, int interval, const std::function<std::string()>& choosePath);

// One lap as a replay file of its own. False (after logging
// "Failed to write output file ('%s')") when it could not be saved.
// Inside an open SaveBatch the replay is handed to the batch and the result is
// true; the batch reports a failed write.
bool WriteLapReplay(const cLap& lap, const cVCRfile& replay, const std::string& outputPath);
// Logs "Failed to write output file ('%s')".
void ReportOutputNotWritten(const std::string& outputPath);

// The extractions match driverName exactly (capitals counting) against every
// participant, in list order. nameForMessages is how the name is shown in their
// messages (the replay's Windows-1252 bytes are no text for a UTF-8 log); the
// overloads without it show driverName itself.

// Stored lap number; logs "Lap not found for driver '%s' (lap %d)!" when none.
bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber);
bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber,
                        const std::string& nameForMessages);
// Logs "No laps found for driver '%s'" when the driver has no timed lap.
bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath);
bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath, const std::string& nameForMessages);
