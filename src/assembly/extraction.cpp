/*
 * Turns one lap of a loaded replay into a replay of its own and hands it to a ReplayTarget, and
 * later collects the results when that target was a SaveBatch. The searches by lap number and by
 * best time both end in the WriteLapReplay that takes a target, which assembles the lap and passes
 * it on. The overloads without a target put a SaveAtOnce on the stack and run the same path. With
 * a batch the outcome of a save is known only after FinishLapReplays, which words a failed write
 * as the direct path does.
 */
#include "assembly/extraction.h"

#include <new>

#include "assembly/assembly_steps.h"
#include "assembly/save_batch.h"
#include "replay/report.h"

bool WriteLapReplay(const cLap& lap, const cVCRfile& replay, const std::string& outputPath, ReplayTarget& target) {
    using namespace assembly_detail;
    AssemblyChoices choices;
    choices.clearSessionFlag = true;
    choices.resetTailValues = true;
    choices.zeroStartTime = true;
    choices.duration = lap.lapTime;
    choices.recount = true;
    choices.shareSourceBytes = true;
    // The list holds a single entry, the lap paired with its own start time. The header is
    // dereferenced unchecked, so `replay` must have one.
    std::unique_ptr<cVCRfile> single = AssembleLaps(*replay.header, {{&lap, lap.startTime}}, choices);
    // Ownership moves to the target here, so `single` must not be used afterwards, whether or not
    // the write succeeds.
    if (target.Write(std::move(single), outputPath)) return true;
    target.Error(OutputNotWrittenText(outputPath));
    return false;
}

bool WriteLapReplay(const cLap& lap, const cVCRfile& replay, const std::string& outputPath) {
    SaveAtOnce atOnce;
    return WriteLapReplay(lap, replay, outputPath, atOnce);
}

std::string OutputNotWrittenText(const std::string& outputPath) {
    return Format("Failed to write output file ('%s')", ShownInMessage(outputPath).c_str());
}

// Reports are passed on in the order Finish() returns them, and a file that was not written does
// not stop the loop, so later reports still come through.
bool FinishLapReplays(SaveBatch& batch, Reporter& reporter) {
    bool allWritten = true;
    for (const SaveBatch::Outcome& o : batch.Finish()) {
        switch (o.kind) {
            case SaveBatch::Outcome::kMessage: reporter.Message(o.text); break;
            // A held error, such as a lap that was not found, is passed on but leaves the result
            // alone: the return value speaks of failed writes.
            case SaveBatch::Outcome::kError: reporter.Error(o.text); break;
            case SaveBatch::Outcome::kWritten: break;
            case SaveBatch::Outcome::kNotWritten:
                reporter.Error(OutputNotWrittenText(o.text));
                allWritten = false;
                break;
            case SaveBatch::Outcome::kOutOfMemory:
                // What was reported before stands; the run ends as any other
                // that runs out of memory.
                throw std::bad_alloc();
        }
    }
    return allWritten;
}

bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber,
                        const std::string& nameForMessages, ReplayTarget& target) {
    for (const auto& participant : replay.header->participants) {
        if (participant->driverName != driverName) continue;
        // Several participants may carry the same name. One without this lap is passed over and
        // the search goes on, but once a lap is found its write result is final.
        if (const cLap* lap = participant->FindLap(lapNumber)) return WriteLapReplay(*lap, replay, outputPath, target);
    }
    target.Error(
        Format("Lap not found for driver '%s' (lap %d)!", ShownInMessage(nameForMessages).c_str(), lapNumber));
    return false;
}

bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber, const std::string& nameForMessages) {
    SaveAtOnce atOnce;
    return ExtractLapByNumber(driverName, replay, outputPath, lapNumber, nameForMessages, atOnce);
}

bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber) {
    return ExtractLapByNumber(driverName, replay, outputPath, lapNumber, driverName);
}

bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath, const std::string& nameForMessages, ReplayTarget& target) {
    // Of equal times the earlier participant's lap stays.
    const cLap* chosen = nullptr;
    // The best laps of same-named participants compete: 91.2 followed by 90.8 leaves 90.8. A
    // participant without a fastest lap is skipped.
    for (const auto& participant : replay.header->participants) {
        if (participant->driverName != driverName) continue;
        const cLap* fastest = participant->FastestLap();
        if (fastest && (!chosen || fastest->lapTime < chosen->lapTime)) chosen = fastest;
    }
    if (!chosen) {
        target.Error(Format("No laps found for driver '%s'", ShownInMessage(nameForMessages).c_str()));
        return false;
    }
    return WriteLapReplay(*chosen, replay, outputPath, target);
}

bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath, const std::string& nameForMessages) {
    SaveAtOnce atOnce;
    return ExtractFastestLap(replay, driverName, outputPath, nameForMessages, atOnce);
}

bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath) {
    return ExtractFastestLap(replay, driverName, outputPath, driverName);
}
