#include "assembly/assembly.h"
#include "assembly/assembly_steps.h"
#include "assembly/save_batch.h"
#include "replay/report.h"

bool WriteLapReplay(const cLap& lap, const cVCRfile& replay, const std::string& outputPath) {
    using namespace assembly_detail;
    AssemblyChoices choices;
    choices.clearSessionFlag = true;
    choices.resetTailValues = true;
    choices.zeroStartTime = true;
    choices.duration = lap.lapTime;
    choices.recount = true;
    std::unique_ptr<cVCRfile> single = AssembleLaps(*replay.header, {{&lap, lap.startTime}}, choices);
    if (SaveBatch* batch = SaveBatch::Current()) {
        batch->Add(std::move(single), outputPath);
        return true;
    }
    if (!single->Save(outputPath)) {
        ReportOutputNotWritten(outputPath);
        return false;
    }
    return true;
}

void ReportOutputNotWritten(const std::string& outputPath) {
    ReportError(Format("Failed to write output file ('%s')", ShownInMessage(outputPath).c_str()));
}

bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber,
                        const std::string& nameForMessages) {
    for (const auto& participant : replay.header->participants) {
        if (participant->driverName != driverName) continue;
        if (const cLap* lap = participant->FindLap(lapNumber)) return WriteLapReplay(*lap, replay, outputPath);
    }
    ReportError(Format("Lap not found for driver '%s' (lap %d)!", ShownInMessage(nameForMessages).c_str(), lapNumber));
    return false;
}

bool ExtractLapByNumber(const std::string& driverName, const cVCRfile& replay,
                        const std::string& outputPath, int lapNumber) {
    return ExtractLapByNumber(driverName, replay, outputPath, lapNumber, driverName);
}

bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath, const std::string& nameForMessages) {
    // Of equal times the earlier participant's lap stays.
    const cLap* chosen = nullptr;
    for (const auto& participant : replay.header->participants) {
        if (participant->driverName != driverName) continue;
        const cLap* fastest = participant->FastestLap();
        if (fastest && (!chosen || fastest->lapTime < chosen->lapTime)) chosen = fastest;
    }
    if (!chosen) {
        ReportError(Format("No laps found for driver '%s'", ShownInMessage(nameForMessages).c_str()));
        return false;
    }
    return WriteLapReplay(*chosen, replay, outputPath);
}

bool ExtractFastestLap(const cVCRfile& replay, const std::string& driverName,
                       const std::string& outputPath) {
    return ExtractFastestLap(replay, driverName, outputPath, driverName);
}
