#include "app/command_line.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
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

const char* const kUsageText =
    "\nUsage:\n"
    "\t-input <input filename> -output <output filename> [-driver \"<driver name>\"] [-fastest] "
    "[-lap <lap number>] [-log <log filename>]\n"
    "\t-input <input filename> -list [-json | -csv] [-log <log filename>]\n"
    "\t-merge -output <output filename> [-sync lap|sector2|sector3|end|stagger] [-interval <seconds>] "
    "-input <input filename> [-driver \"<driver name>\"] [-lap <lap number> | -fastest] "
    "[-input <input filename> ...] [-label] [-log <log filename>]\n"
    "\t-chart laptimes|positions|gaps -input <input filename> -output <svg filename> "
    "[-driver \"<driver name>\" ...] [-log <log filename>]\n"
    "\t-input <input filename> -report <html filename> [-log <log filename>]\n"
    "\nIf no -driver option is given and the file contains multiple drivers, '_<driver name>' will "
    "be appended to the output filename for every driver.";

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && SameIgnoringCase(text.substr(text.size() - n), suffix);
}

// As atoi reads it (leading blanks, a sign, the digits that follow; 0 without
// digits), held within the range of int instead of overflowing; `tooLarge`
// tells a positive number beyond it.
int LapNumberValue(const std::string& text, bool& tooLarge) {
    size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i]) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    tooLarge = value > INT_MAX;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// What a run will do, seen before the log is opened: its input paths and
// whether it only lists laps or shows the usage text.
struct Glance {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    bool needsNoLog = false;
};

Glance GlanceAt(int argc, char** argv) {
    Glance g;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (SameIgnoringCase(arg, "-input") && hasValue)
            g.inputs.push_back(argv[++i]);
        else if (SameIgnoringCase(arg, "-output") && hasValue)
            g.outputs.push_back(argv[++i]);
        else if ((SameIgnoringCase(arg, "-driver") ||
                  SameIgnoringCase(arg, "-lap") || SameIgnoringCase(arg, "-log") ||
                  SameIgnoringCase(arg, "-sync") || SameIgnoringCase(arg, "-interval") ||
                  SameIgnoringCase(arg, "-chart") || SameIgnoringCase(arg, "-report")) &&
                 hasValue)
            ++i;
        else if (SameIgnoringCase(arg, "-list") || SameIgnoringCase(arg, "-help") || SameIgnoringCase(arg, "-?"))
            g.needsNoLog = true;
    }
    return g;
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

// An option given more than once where only one counts: its first and its
// latest form as the user wrote them, for the refusal.
struct Repeated {
    std::string first, latest;
    int count = 0;
    void Add(const std::string& option, const std::string& value) {
        latest = value.empty() ? option : option + " " + value;
        if (count++ == 0) first = latest;
    }
};

struct Options {
    std::string input;
    std::string output;
    std::string driver;  // as the user wrote it; empty is none
    bool fastest = false;
    int lap = -1;
    Repeated inputs, outputs, drivers, laps, syncs, intervals;
    bool intervalGiven = false;
    bool list = false;
    bool json = false;
    bool csv = false;
    bool merge = false;
    bool mergeOnly = false;  // -sync or -interval given
    MergeRequest mergeRequest;  // -input, -driver, -lap and -fastest also go here, in order
    bool chart = false;
    std::string chartKind;
    bool report = false;
    std::string reportPath;
    Repeated reports;
};

class Run {
public:
    Run(CommandLineLog& log, bool stdoutWasClosed) : log_(log), stdoutWasClosed_(stdoutWasClosed) {}

    void Execute(int argc, char** argv) {
        std::string logPath = "Quorvel.log";
        for (int i = 1; i < argc; ++i) {
            if (!SameIgnoringCase(argv[i], "-log")) continue;
            if (i + 1 >= argc) {
                Refuse("Invalid parameters (missing log filename)");
                return;
            }
            logPath = argv[++i];
        }
        const Glance glance = GlanceAt(argc, argv);
        if (std::any_of(glance.inputs.begin(), glance.inputs.end(),
                        [&](const std::string& input) { return SameFile(logPath, input); })) {
            // Refused before the log is opened, so not a byte is added to the replay.
            Fail(Format("Invalid parameters (the log file '%s' is the input file)", Shown(logPath).c_str()));
            return;
        }
        if (std::any_of(glance.outputs.begin(), glance.outputs.end(),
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
            if (!glance.needsNoLog) {
                Fail(text);
                return;
            }
            log_.Message("Warning: " + text);
        }

        Options options;
        if (!ReadOptions(argc, argv, options)) return;
        if (!CheckRepeats(options)) return;
        if (options.mergeRequest.label && !options.merge) {
            Fail("Invalid parameters ('-label' needs '-merge')");
        } else if (options.report) {
            RunReportOptions(options);
        } else if (options.chart) {
            RunChartOptions(options);
        } else if (options.merge && options.list) {
            Fail("Invalid parameters (cannot specify both '-merge' and '-list')");
        } else if (options.merge) {
            options.mergeRequest.output = options.output;
            options.mergeRequest.intervalGiven = options.intervalGiven;
            RunMerge(options.mergeRequest, log_);
        } else if (options.mergeOnly) {
            Fail("Invalid parameters ('-sync' and '-interval' need '-merge')");
        } else if (options.list) {
            List(options);
        } else {
            Extract(options);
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
        log_.Info(kUsageText);
        return false;
    }
    static std::string Shown(const std::string& text) { return ArgumentForDisplay(text); }

    // In the merge, chart, list and report modes an option that counts once,
    // given twice, is refused naming both. The extraction takes the last value of
    // each of its options, as it always has.
    bool CheckRepeats(const Options& options) {
        std::vector<const Repeated*> once = {&options.syncs, &options.intervals, &options.reports};
        const bool extraction = !options.merge && !options.chart && !options.list && !options.report;
        if (!extraction) once.push_back(&options.outputs);
        // The merge takes several of these, one group each; a chart any number of drivers.
        if (!options.merge && !extraction) once.insert(once.end(), {&options.inputs, &options.laps});
        if (!options.merge && !options.chart && !extraction) once.push_back(&options.drivers);
        for (const Repeated* r : once)
            if (r->count > 1 && r->first != r->latest)
                return Fail(Format("Invalid parameters (cannot specify both '%s' and '%s')", Shown(r->first).c_str(),
                                   Shown(r->latest).c_str()));
        return true;
    }

    // False when the run ends here (after the usage text or a refusal).
    bool ReadOptions(int argc, char** argv, Options& options) {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const bool hasValue = i + 1 < argc;
            if (SameIgnoringCase(arg, "-input")) {
                if (!hasValue) return Refuse("Invalid parameters (missing input filename)");
                options.input = argv[++i];
                options.inputs.Add(arg, options.input);
                options.mergeRequest.arguments.push_back({MergeArgument::Input, arg, options.input});
            } else if (SameIgnoringCase(arg, "-output")) {
                if (!hasValue) return Refuse("Invalid parameters (missing output filename)");
                options.output = argv[++i];
                options.outputs.Add(arg, options.output);
            } else if (SameIgnoringCase(arg, "-driver")) {
                if (!hasValue) return Refuse("Invalid parameters (missing drivername)");
                options.driver = argv[++i];
                options.drivers.Add(arg, options.driver);
                options.mergeRequest.arguments.push_back({MergeArgument::Driver, arg, options.driver});
            } else if (SameIgnoringCase(arg, "-fastest")) {
                options.fastest = true;
                options.mergeRequest.arguments.push_back({MergeArgument::Fastest, arg, std::string()});
            } else if (SameIgnoringCase(arg, "-lap")) {
                if (!hasValue) return Refuse("Invalid parameters (missing lap number)");
                options.laps.Add(arg, argv[i + 1]);
                bool tooLarge = false;
                options.lap = LapNumberValue(argv[++i], tooLarge);
                // Clamped, it would be reported as a number the user never gave.
                if (tooLarge)
                    return Fail(Format("Invalid parameters (lap number '%s' is too large)", Shown(argv[i]).c_str()));
                options.mergeRequest.arguments.push_back({MergeArgument::Lap, arg, std::string(), options.lap});
            } else if (SameIgnoringCase(arg, "-help") || SameIgnoringCase(arg, "-?")) {
                log_.Info(kUsageText);
                return false;
            } else if (SameIgnoringCase(arg, "-list")) {
                options.list = true;
            } else if (SameIgnoringCase(arg, "-json")) {
                options.json = true;
            } else if (SameIgnoringCase(arg, "-csv")) {
                options.csv = true;
            } else if (SameIgnoringCase(arg, "-merge")) {
                options.merge = true;
            } else if (SameIgnoringCase(arg, "-sync")) {
                if (!hasValue) return Refuse("Invalid parameters (missing synchronisation)");
                options.mergeRequest.sync = argv[++i];
                options.syncs.Add(arg, options.mergeRequest.sync);
                options.mergeOnly = true;
            } else if (SameIgnoringCase(arg, "-interval")) {
                if (!hasValue) return Refuse("Invalid parameters (missing interval)");
                options.mergeRequest.interval = argv[++i];
                options.intervals.Add(arg, options.mergeRequest.interval);
                options.intervalGiven = true;
                options.mergeOnly = true;
            } else if (SameIgnoringCase(arg, "-chart")) {
                if (!hasValue) return Refuse("Invalid parameters (missing chart: laptimes, positions or gaps)");
                options.chart = true;
                options.chartKind = argv[++i];
            } else if (SameIgnoringCase(arg, "-label")) {
                options.mergeRequest.label = true;
            } else if (SameIgnoringCase(arg, "-report")) {
                if (!hasValue) return Refuse("Invalid parameters (missing report filename)");
                options.report = true;
                options.reportPath = argv[++i];
                options.reports.Add(arg, options.reportPath);
            } else if (SameIgnoringCase(arg, "-log")) {
                ++i;  // taken by the first pass
            } else {
                return Refuse(Format("Invalid parameters (found unknown parameter '%s')", Shown(arg).c_str()));
            }
        }
        return true;
    }

    bool CheckInput(const Options& options) {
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

    bool Load(const Options& options, cVCRfile& replay) {
        if (LoadInput(replay, options.input, log_)) return true;
        return Fail(Format("Failed to read input file ('%s')", Shown(options.input).c_str()));
    }

    void List(const Options& options) {
        if (options.json && options.csv) {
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
            options.json ? LapListJson(replay) : (options.csv ? LapListCsv(replay) : LapListText(replay));
        if (!WriteConsoleText(stdout, text))
            Fail("Failed to write the lap list to standard output");
    }

    // "-chart": one input, any number of -driver, nothing of the other modes.
    void RunChartOptions(const Options& options) {
        const char* other = options.merge ? "-merge" : options.list ? "-list" : options.fastest ? "-fastest"
                            : options.lap != -1 ? "-lap" : options.mergeOnly ? "-sync" : nullptr;
        if (other) {
            Fail(Format("Invalid parameters (cannot specify both '-chart' and '%s')", other));
            return;
        }
        ChartRequest request;
        request.kind = options.chartKind;
        request.input = options.input;
        request.output = options.output;
        size_t inputs = 0;
        for (const MergeArgument& argument : options.mergeRequest.arguments) {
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
    void RunReportOptions(const Options& options) {
        const char* other = options.merge ? "-merge" : options.chart ? "-chart" : options.list ? "-list"
                            : !options.output.empty() ? "-output" : options.fastest ? "-fastest"
                            : options.lap != -1 ? "-lap" : options.drivers.count ? "-driver"
                            : options.mergeOnly ? "-sync" : nullptr;
        if (other) {
            Fail(Format("Invalid parameters (cannot specify both '-report' and '%s')", other));
            return;
        }
        RunReport(options.input, options.reportPath, log_);
    }

    bool CheckExtractionOptions(const Options& options) {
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

    void Extract(const Options& options) {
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
            if (!ExtractOne(replay, options, driver, driverShown, options.output, storedLap))
                HintAtCapitals(header, driver);
            return;
        }

        // A folder is no output: its drivers' files would go beside or inside it.
        if (IsFolder(options.output)) {
            log_.Error(OpenFailureText(AtomicFileWriter::OpenResult::NotRegular, Shown(options.output)));
            ReportOutputNotWritten(options.output);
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
            ExtractOne(replay, options, *name, Cp1252ForDisplay(*name), output, storedLap, &batch);
        FinishLapReplays(batch);
    }

    // Logs the replay's spelling of a driver named with other capitals than it has.
    void HintAtCapitals(const cVCRheader& header, const std::string& driver) {
        for (const auto& participant : header.participants)
            if (participant->driverName == driver) return;
        if (const cParticipant* found = header.FindParticipantByName(driver))
            log_.Message(Format("Hint: the replay spells the driver '%s' (capitals count)",
                                Cp1252ForDisplay(found->driverName).c_str()));
    }

    bool ExtractOne(const cVCRfile& replay, const Options& options, const std::string& driver,
                    const std::string& driverShown, const std::string& output, int storedLap,
                    SaveBatch* batch = nullptr) {
        if (options.fastest) return ExtractFastestLap(replay, driver, output, driverShown, batch);
        return ExtractLapByNumber(driver, replay, output, storedLap, driverShown, batch);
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
