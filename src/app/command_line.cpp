#include "app/command_line.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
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
#include "app/output_names.h"
#include "app/report_mode.h"
#include "app/text_encoding.h"
#include "assembly/extraction.h"
#include "assembly/save_batch.h"
#include "replay/atomic_file_writer.h"
#include "replay/platform.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace {

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && SameIgnoringCase(text.substr(text.size() - n), suffix);
}

}  // namespace

// Whether the log at `log` and an output at `output` would be one file: the
// same existing file, or one path of a file not there yet.
static bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::u8path(path), error) && !error;
}

static bool LogIsOutput(const std::string& log, const std::string& output) {
    if (SameFile(log, output)) return true;
    std::error_code error;
    // Absolute first: a relative path of which nothing exists stays as written.
    auto full = [&error](const std::string& path) {
        const auto absolute = std::filesystem::absolute(std::filesystem::u8path(path), error);
        return error ? absolute : std::filesystem::weakly_canonical(absolute, error);
    };
    const auto a = full(log);
    if (error) return false;
    const auto b = full(output);
    return !error && a == b;
}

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
        if (std::any_of(options.namedOutputs.begin(), options.namedOutputs.end(),
                        [&](const std::string& output) { return LogIsOutput(logPath, output); })) {
            // The output would replace the log, and the lines after it would be lost.
            Fail(Format("Invalid parameters (the log file '%s' is the output file)", Shown(logPath).c_str()));
            return;
        }
        logPath_ = logPath;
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
            case CommandLineOptions::Stop::Failed: Fail(options.refusal); return;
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
    // later one would otherwise quietly win. The extraction takes the last
    // value of each of its own options, as it always has.
    bool CheckRepeats(const CommandLineOptions& options) {
        unsigned given = 0;
        for (size_t i = 0; i < kOptionCount; ++i)
            if (options.given[i]) given |= 1u << i;
        for (const OptionRow& option : OptionTable()) {
            if (option.repeatableWith == kLastCounts || (option.repeatableWith & given)) continue;
            if (options.mode == RunMode::Extract && !option.onceInExtraction) continue;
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

    // A driver's file that is the log is refused before any file is written.
    bool CheckOutputIsNotLog(const std::string& output) {
        if (!LogIsOutput(logPath_, output)) return true;
        return Fail(Format("Invalid parameters (the log file '%s' is the output file '%s')", Shown(logPath_).c_str(),
                           Shown(output).c_str()));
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
        } else if (header.participantCount == 1 && header.FirstParticipant()) {
            driver = header.FirstParticipant()->driverName;
            driverShown = Cp1252ForDisplay(driver);
        }

        if (!driver.empty()) {
            // A name found only when capitals are ignored finds no lap (the
            // laps are taken by the name exactly as written); the hint says why.
            SaveAtOnce atOnce(log_);
            if (!ExtractOne(replay, options, driver, driverShown, options.output, storedLap, atOnce))
                HintAtCapitals(header, driver);
            return;
        }

        // A folder is no output: its drivers' files would go beside or inside it.
        if (IsFolder(options.output)) {
            log_.Error(OpenFailureText(AtomicFileWriter::OpenResult::NotRegular, Shown(options.output)));
            log_.Error(OutputNotWrittenText(options.output));
            return;
        }
        // One file per driver: "<base>_<driver><extension>".
        std::string base = options.output;
        std::string extension;
        if (EndsWithIgnoringCase(options.output, ".vcr")) {
            extension = options.output.substr(options.output.size() - 4);
            base = options.output.substr(0, options.output.size() - 4);
        }
        DriverFileNames names([&] { return platform::FolderIgnoresCase(options.output); });
        std::vector<std::pair<const std::string*, std::string>> outputs;  // driver, file
        for (const auto& participant : header.participants) {
            const std::string& name = participant->driverName;
            if (name.empty() || !participant->HasTimedLap()) continue;
            const std::string output = names.For(name, base + "_" + DriverNameForFileName(name), extension);
            if (!CheckOutputIsNotInput(output, options.input) || !CheckOutputIsNotLog(output)) return;
            outputs.emplace_back(&name, output);
        }
        // The files are compressed on all cores; reports keep their order.
        SaveBatch batch;
        for (const auto& [name, output] : outputs)
            ExtractOne(replay, options, *name, Cp1252ForDisplay(*name), output, storedLap, batch);
        FinishLapReplays(batch, log_);
    }

    // Logs the replay's spelling of a driver named with other capitals than it has.
    void HintAtCapitals(const cVCRheader& header, const std::string& driver) {
        for (const auto& participant : header.participants)
            if (participant->driverName == driver) return;
        if (const cParticipant* found = header.FindParticipantByName(driver))
            log_.Message(Format("Hint: the replay spells the driver '%s' (capitals count)",
                                Cp1252ForDisplay(found->driverName).c_str()));
    }

    bool ExtractOne(const cVCRfile& replay, const CommandLineOptions& options, const std::string& driver,
                    const std::string& driverShown, const std::string& output, int storedLap,
                    ReplayTarget& target) {
        if (options.fastest) return ExtractFastestLap(replay, driver, output, driverShown, target);
        return ExtractLapByNumber(driver, replay, output, storedLap, driverShown, target);
    }

    CommandLineLog& log_;
    bool stdoutWasClosed_;
    std::string logPath_;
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
