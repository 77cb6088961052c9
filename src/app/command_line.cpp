#include "app/command_line.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/chart_mode.h"
#include "app/cli_log.h"
#include "app/console.h"
#include "app/lap_listing.h"
#include "app/merge_mode.h"
#include "app/option_text.h"
#include "app/options.h"
#include "app/report_mode.h"
#include "app/text_encoding.h"
#include "assembly/extraction.h"
#include "assembly/save_batch.h"
#include "replay/platform.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace {

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && SameIgnoringCase(text.substr(text.size() - n), suffix);
}

// Output names of the one-file-per-driver run. Two drivers whose names differ
// only in what file names cannot hold ("a/b" and "a_b"), only in capitals, or
// only in trailing dots and spaces (one file on Windows) would write one file;
// the later one gets a numbered suffix on every system, and the log says so. Drivers of exactly the same name get the same
// lap, so they keep sharing their name as they always did.
class OutputNames {
public:
    std::string For(const std::string& driver, const std::string& stem, const std::string& extension) {
        const std::string key = Folded(stem + extension);
        auto it = taken_.find(key);
        if (it == taken_.end() || it->second == driver) {
            taken_.emplace(key, driver);
            return stem + extension;
        }
        for (int n = 2;; ++n) {
            const std::string candidate = stem + "_" + std::to_string(n) + extension;
            const auto [slot, isNew] = taken_.emplace(Folded(candidate), driver);
            if (!isNew && slot->second == driver) return candidate;
            if (isNew) {
                ReportMessage(Format("Output file name '%s' is already used by another driver; driver '%s' is written to '%s'",
                                     ShownInMessage(stem + extension).c_str(), Cp1252ForDisplay(driver).c_str(),
                                     ShownInMessage(candidate).c_str()));
                return candidate;
            }
        }
    }

private:
    static std::string Folded(const std::string& text) { return FileNameKey(text); }
    std::map<std::string, std::string> taken_;  // file name as the file system compares it -> driver
};

}  // namespace

bool OpensWindowMode(int argc, char** argv) {
    if (argc <= 1) return true;
    if (argc != 2 || !argv[1]) return false;
    const std::string path = argv[1];
    std::error_code error;
    return EndsWithIgnoringCase(path, ".vcr") &&
           std::filesystem::is_regular_file(std::filesystem::u8path(path), error) && !error;
}

namespace {

class Run {
public:
    Run(CommandLineLog& log, bool stdoutWasClosed) : log_(log), stdoutWasClosed_(stdoutWasClosed) {}

    void Execute(int argc, char** argv) {
        const CommandLineOptions options = ReadCommandLine(argc, argv);
        if (options.logValueMissing) {
            Refuse(Option(OptionId::Log).missingValue);
            return;
        }
        const std::string& logPath = options.logPath;
        if (std::any_of(options.namedInputs.begin(), options.namedInputs.end(),
                        [&](const std::string& input) { return SameFile(logPath, input); })) {
            // Refused before the log is opened, so not a byte is added to the replay.
            Fail(Format("Invalid parameters (the log file '%s' is the input file)", Shown(logPath).c_str()));
            return;
        }
        bool notRegular = false;
        if (!log_.Open(logPath, notRegular)) {
            const std::string text =
                notRegular ? Format("Failed to open log file for writing ('%s' is not a regular file)",
                                    Shown(logPath).c_str())
                           : Format("Failed to open log file for writing ('%s')", Shown(logPath).c_str());
            // Listing and help still work; their output is not the log.
            if (!options.needsNoLog) {
                Fail(text);
                return;
            }
            log_.Message("Warning: " + text);
        }

        switch (options.stop) {
            case CommandLineOptions::Stop::Help: log_.Info(UsageText()); return;
            case CommandLineOptions::Stop::Refused: Refuse(options.refusal); return;
            case CommandLineOptions::Stop::None: break;
        }
        if (!CheckRepeats(options)) return;
        if (options.merge.label && !options.Given(OptionId::Merge)) {
            Fail("Invalid parameters ('-label' needs '-merge')");
            return;
        }
        switch (options.mode) {
            case RunMode::Report: RunReportOptions(options); break;
            case RunMode::Chart: RunChartOptions(options); break;
            case RunMode::Merge:
                if (options.Given(OptionId::List)) {
                    Fail("Invalid parameters (cannot specify both '-merge' and '-list')");
                } else {
                    MergeRequest request = options.merge;
                    request.output = options.output;
                    RunMerge(request, log_);
                }
                break;
            case RunMode::List:
            case RunMode::Extract:
                if (GivenMergeOnly(options))
                    Fail("Invalid parameters ('-sync' and '-interval' need '-merge')");
                else if (options.mode == RunMode::List)
                    List(options);
                else
                    Extract(options);
                break;
        }
    }

private:
    // Both log a failure and give false, for `return Fail(...)`.
    bool Fail(const std::string& text) {
        log_.Error(text);
        return false;
    }
    // A failure followed by the usage text.
    bool Refuse(const std::string& text) {
        log_.Error(text);
        log_.Info(UsageText());
        return false;
    }
    static std::string Shown(const std::string& text) { return ArgumentForDisplay(text); }

    static bool GivenMergeOnly(const CommandLineOptions& options) {
        return options.Given(OptionId::Sync) || options.Given(OptionId::Interval);
    }

    // An option that counts once, given twice, is refused naming both: the
    // later one would otherwise quietly win.
    bool CheckRepeats(const CommandLineOptions& options) {
        unsigned given = 0;
        for (size_t i = 0; i < kOptionCount; ++i)
            if (options.given[i]) given |= 1u << i;
        for (const OptionSpec& option : OptionTable()) {
            if (option.repeatableWith == kLastCounts || (option.repeatableWith & given)) continue;
            const Repeated& r = options.repeats[static_cast<size_t>(option.id)];
            if (r.count > 1 && r.first != r.latest)
                return Fail(Format("Invalid parameters (cannot specify both '%s' and '%s')", Shown(r.first).c_str(),
                                   Shown(r.latest).c_str()));
        }
        return true;
    }

    bool CheckInput(const CommandLineOptions& options) {
        if (options.input.empty()) return Fail("Invalid parameters (missing input filename)");
        if (!InputFileExists(options.input))
            return Fail(Format("Input file not found ('%s')", Shown(options.input).c_str()));
        if (!InputIsRegularFile(options.input))
            return Fail(Format("Input file is not a regular file ('%s')", Shown(options.input).c_str()));
        return true;
    }

    // An output that is the input (also through a link or another spelling
    // of its path) is refused before anything is written.
    bool CheckOutputIsNotInput(const std::string& output, const std::string& input) {
        if (!SameFile(output, input)) return true;
        return Fail(Format("Invalid parameters (the output file '%s' is the input file)", Shown(output).c_str()));
    }

    bool Load(const CommandLineOptions& options, cVCRfile& replay) {
        if (LoadInput(replay, options.input, log_)) return true;
        return Fail(Format("Failed to read input file ('%s')", Shown(options.input).c_str()));
    }

    void List(const CommandLineOptions& options) {
        const bool json = options.Given(OptionId::Json), csv = options.Given(OptionId::Csv);
        if (json && csv) {
            Fail("Invalid parameters (cannot specify both '-json' and '-csv')");
            return;
        }
        cVCRfile replay;
        if (!CheckInput(options) || !Load(options, replay)) return;
        if (stdoutWasClosed_) {
            Fail("Failed to write the lap list to standard output");
            return;
        }
        const std::string text =
            json ? LapListJson(replay) : (csv ? LapListCsv(replay) : LapListText(replay));
        if (!WriteConsoleText(stdout, text))
            Fail("Failed to write the lap list to standard output");
    }

    // "-chart": one input, any number of -driver, nothing of the other modes.
    void RunChartOptions(const CommandLineOptions& options) {
        const char* other = options.Given(OptionId::Merge) ? "-merge"
                            : options.Given(OptionId::List) ? "-list"
                            : options.fastest               ? "-fastest"
                            : options.lap != -1             ? "-lap"
                            : GivenMergeOnly(options)       ? "-sync"
                                                            : nullptr;
        if (other) {
            Fail(Format("Invalid parameters (cannot specify both '-chart' and '%s')", other));
            return;
        }
        ChartRequest request;
        request.kind = options.chartKind;
        request.input = options.input;
        request.output = options.output;
        size_t inputs = 0;
        for (const MergeArgument& argument : options.merge.arguments) {
            if (argument.kind == MergeArgument::Driver) request.drivers.push_back(argument.value);
            if (argument.kind == MergeArgument::Input) ++inputs;
        }
        if (inputs > 1) {
            Fail("Invalid parameters (a chart takes one '-input')");
            return;
        }
        if (SameFile(options.output, options.input)) {
            Fail(Format("Invalid parameters (the output file '%s' is the input file)", Shown(options.output).c_str()));
            return;
        }
        RunChart(request, log_);
    }

    // "-report": one input, nothing of the other modes.
    void RunReportOptions(const CommandLineOptions& options) {
        const char* other = options.Given(OptionId::Merge) ? "-merge"
                            : options.Given(OptionId::Chart) ? "-chart"
                            : options.Given(OptionId::List)  ? "-list"
                            : !options.output.empty()        ? "-output"
                            : options.fastest                ? "-fastest"
                            : options.lap != -1              ? "-lap"
                            : options.Given(OptionId::Driver) ? "-driver"
                            : GivenMergeOnly(options)        ? "-sync"
                                                             : nullptr;
        if (other) {
            Fail(Format("Invalid parameters (cannot specify both '-report' and '%s')", other));
            return;
        }
        RunReport(options.input, options.reportPath, log_);
    }

    bool CheckExtractionOptions(const CommandLineOptions& options) {
        if (options.output.empty()) return Fail("Invalid parameters (missing output filename)");
        if (!CheckInput(options)) return false;
        if (!CheckOutputIsNotInput(options.output, options.input)) return false;
        if (options.lap == 0) return Fail("Invalid parameters (lap number must be greater than zero)");
        if (options.fastest && options.lap > 0)
            return Fail("Invalid parameters (cannot specify both '-fastest' and '-lap <number>')");
        if (!options.fastest && options.lap < 0)
            return Fail("Invalid parameters (must specify '-fastest' or '-lap <number>')");
        return true;
    }

    void Extract(const CommandLineOptions& options) {
        if (!CheckExtractionOptions(options)) return;
        // With -fastest a negative lap number plays no part.
        const int storedLap = options.lap > 0 ? options.lap - 1 : -1;

        cVCRfile replay;
        if (!Load(options, replay)) return;
        const cVCRheader& header = *replay.header;

        // The name to match, in the replay's encoding, and the name for messages.
        std::string driver;
        std::string driverShown;
        if (!options.driver.empty()) {
            driverShown = Shown(options.driver);
            const bool representable = LocaleToCp1252(options.driver, driver);
            if (!representable || !header.FindParticipantByName(driver)) {
                Fail(Format("Named driver not found ('%s')", driverShown.c_str()));
                return;
            }
            if (!CheckCapitals(header, driver, driverShown)) return;
        } else if (header.participantCount == 1 && header.FirstParticipant()) {
            driver = header.FirstParticipant()->driverName;
            driverShown = Cp1252ForDisplay(driver);
        }

        if (!driver.empty()) {
            SaveAtOnce atOnce(log_);
            ExtractOne(replay, options, driver, driverShown, options.output, storedLap, atOnce);
            return;
        }

        // One file per driver: "<base>_<driver><extension>".
        std::string base = options.output;
        std::string extension;
        if (EndsWithIgnoringCase(options.output, ".vcr")) {
            extension = options.output.substr(options.output.size() - 4);
            base = options.output.substr(0, options.output.size() - 4);
        }
        OutputNames names;
        std::vector<std::pair<const std::string*, std::string>> outputs;  // driver, file
        for (const auto& participant : header.participants) {
            const std::string& name = participant->driverName;
            if (name.empty() || !participant->HasTimedLap()) continue;
            const std::string output = names.For(name, base + "_" + DriverNameForFileName(name), extension);
            if (!CheckOutputIsNotInput(output, options.input)) return;
            outputs.emplace_back(&name, output);
        }
        // The files are compressed on all cores; reports keep their order.
        SaveBatch batch;
        for (const auto& [name, output] : outputs)
            ExtractOne(replay, options, *name, Cp1252ForDisplay(*name), output, storedLap, batch);
        FinishLapReplays(batch, log_);
    }

    // A driver found only when capitals are ignored has no lap of the name
    // given: say so instead of finding no lap.
    bool CheckCapitals(const cVCRheader& header, const std::string& driver, const std::string& driverShown) {
        for (const auto& participant : header.participants)
            if (participant->driverName == driver) return true;
        const cParticipant* found = header.FindParticipantByName(driver);
        return Fail(Format("Named driver not found ('%s'); the replay has '%s' (capitals count)", driverShown.c_str(),
                           Cp1252ForDisplay(found ? found->driverName : std::string()).c_str()));
    }

    void ExtractOne(const cVCRfile& replay, const CommandLineOptions& options, const std::string& driver,
                    const std::string& driverShown, const std::string& output, int storedLap,
                    ReplayTarget& target) {
        if (options.fastest)
            ExtractFastestLap(replay, driver, output, driverShown, target);
        else
            ExtractLapByNumber(driver, replay, output, storedLap, driverShown, target);
    }

    CommandLineLog& log_;
    bool stdoutWasClosed_;
};

}  // namespace

int RunCommandLine(int argc, char** argv) {
    // A closed standard stream would be given to the next file opened, the log
    // or an output replay, and receive what was meant for it.
    const platform::StandardStreams closed = platform::ReopenClosedStandardStreams();
    // The character type from the environment, for reading "-driver"; time
    // stamps keep the "C" time format.
    std::setlocale(LC_CTYPE, "");
    CommandLineLog log;
    {
        ScopedReporter reporter(&log);
        // Whatever runs out of memory, the run ends with a message and its
        // writers remove what they had begun.
        try {
            Run(log, closed.output).Execute(argc, argv);
        } catch (const std::bad_alloc&) {
            log.Error("Not enough memory to finish; nothing more was written");
        }
    }
    log.Close();
    return log.Failed() ? 1 : 0;
}
