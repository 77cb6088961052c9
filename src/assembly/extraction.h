#pragma once

#include <string>

#include "replay/report.h"
#include "replay/vcrfile.h"

class ReplayTarget;
class SaveBatch;

// One lap as a replay file of its own, handed to `target`, which gets the
// reports too. False (after reporting "Failed to write output file ('%s')")
// when it was not saved. A batch takes the replay and the result is true; the
// file is written, and a failed write reported, by FinishLapReplays. Without a
// target the file is saved at once and reported to the thread's reporter.
// The lap's replay shares its payload bytes with `replay`: a batch that holds
// it is to be finished while `replay` lives.
bool WriteLapReplay(const cLap& lap, const cVCRfile& replay, const std::string& outputPath, ReplayTarget& target);
bool WriteLapReplay(const cLap& lap, const cVCRfile& replay, const std::string& outputPath);
// "Failed to write output file ('%s')".
std::string OutputNotWrittenText(const std::string& outputPath);

// The extractions match driverName exactly (capitals counting) against every
// participant, in list order. nameForMessages is how the name is shown in their
// messages (the replay's Windows-1252 bytes are no text for a UTF-8 log); the
// overloads without it show driverName itself. The lap's replay and the
// extraction's reports go to the target (WriteLapReplay); without one the file
// is saved at once and reported to the thread's reporter.

// Stored lap number; logs "Lap not found for driver '%s' (lap %d)!" when none.
bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber);
bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber,
                        const std::string& nameForMessages);
bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber,
                        const std::string& nameForMessages, ReplayTarget& target);
// Logs "No laps found for driver '%s'" when the driver has no timed lap.
bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath);
bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath, const std::string& nameForMessages);
bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath, const std::string& nameForMessages,
                       ReplayTarget& target);

// Writes the files of a batch of extractions and passes on to `reporter`, in
// the order a one-by-one run gives them, the reports it held and "Failed to
// write output file ('%s')" for each file not written. False when one was not
// written. Throws std::bad_alloc, after the reports before it, when memory ran
// out for a file: no file after it is written.
bool FinishLapReplays(SaveBatch& batch, Reporter& reporter);
