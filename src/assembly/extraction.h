#pragma once

#include <string>

#include "replay/vcrfile.h"

class SaveBatch;

// One lap as a replay file of its own. False (after logging
// "Failed to write output file ('%s')") when it could not be saved.
// With a batch given, the replay is handed to it and the result is true; the
// file is written, and a failed write reported, by FinishLapReplays.
bool WriteLapReplay(const cLap& lap, const cVCRfile& replay, const std::string& outputPath,
                    SaveBatch* batch = nullptr);
// Logs "Failed to write output file ('%s')".
void ReportOutputNotWritten(const std::string& outputPath);

// The extractions match driverName exactly (capitals counting) against every
// participant, in list order. nameForMessages is how the name is shown in their
// messages (the replay's Windows-1252 bytes are no text for a UTF-8 log); the
// overloads without it show driverName itself. With a batch given, the lap's
// replay and the extraction's reports go to the batch (WriteLapReplay).

// Stored lap number; logs "Lap not found for driver '%s' (lap %d)!" when none.
bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber);
bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber,
                        const std::string& nameForMessages, SaveBatch* batch = nullptr);
// Logs "No laps found for driver '%s'" when the driver has no timed lap.
bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath);
bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath, const std::string& nameForMessages,
                       SaveBatch* batch = nullptr);

// Writes the files of a batch of extractions and passes on, in the order a
// one-by-one run gives them, the reports it held and "Failed to write output
// file ('%s')" for each file not written. False when one was not written.
// Throws std::bad_alloc, after the reports before it, when memory ran out
// for a file: no file after it is written.
bool FinishLapReplays(SaveBatch& batch);
