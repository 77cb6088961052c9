#pragma once

// The command line's options: one table of them, the arguments read once into
// a typed value with one mode, and the usage text, whose lines of the list,
// merge and chart modes are printed from the table.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "app/merge_mode.h"

// What a run does. The extraction is what a run without -list, -merge, -chart
// or -report does.
enum class RunMode { Extract, List, Merge, Chart, Report };

enum class OptionId {
    Output, Sync, Interval, Report, Input, Lap, Driver, Fastest, Help, List, Json, Csv, Merge, Label, Chart, Log
};
constexpr size_t kOptionCount = static_cast<size_t>(OptionId::Log) + 1;

struct OptionRow {
    OptionId id;
    const char* name;          // compared ignoring case
    const char* alias;         // a second name, or nullptr
    const char* value;         // the value as the usage names it; nullptr for an option without one
    const char* missingValue;  // the refusal when no argument follows
    // The options with which it may be given more than once with other values
    // (bits of OptionId); 0: it counts once; kLastCounts: the last one counts.
    unsigned repeatableWith;
    // Refused given twice by the extraction too, which otherwise takes the last value.
    bool onceInExtraction = false;
};
constexpr unsigned kLastCounts = ~0u;

// Every option, in the order their repeats are checked.
const std::array<OptionRow, kOptionCount>& OptionTable();
const OptionRow& Option(OptionId id);
// The option an argument names, or nullptr.
const OptionRow* FindOption(const std::string& argument);

// An option given more than once where only one counts: its first and its
// latest form as the user wrote them, for the refusal.
struct Repeated {
    std::string first, latest;
    int count = 0;
    void Add(const std::string& option, const std::string& value);
};

// The arguments of one run, read once.
struct CommandLineOptions {
    // Read before the log opens. "-log" is looked for in every argument, a
    // value of another option too, and the last one counts.
    std::string logPath = "Quorvel.log";
    bool logValueMissing = false;
    // Every input named anywhere, and whether the run only lists laps or asks
    // for help, so that a log that cannot be opened does not stop it.
    std::vector<std::string> namedInputs;
    // Every output named anywhere: none of them may be the log.
    std::vector<std::string> namedOutputs;
    bool needsNoLog = false;

    // The argument that ended the reading: -help (or -?), a refusal that the
    // usage text follows, or one that stands alone. Nothing after it counts.
    enum class Stop { None, Help, Refused, Failed } stop = Stop::None;
    std::string refusal;

    RunMode mode = RunMode::Extract;
    bool Given(OptionId id) const { return given[static_cast<size_t>(id)]; }
    // The latest value of each option; -lap as its number, -1 when not given.
    std::string input, output, driver, chartKind, reportPath;
    bool fastest = false;
    int lap = -1;
    // -input, -driver, -lap and -fastest in command-line order, with -sync,
    // -interval and -label: the merge's groups.
    MergeRequest merge;

    std::array<bool, kOptionCount> given{};
    std::array<Repeated, kOptionCount> repeats;
};

CommandLineOptions ReadCommandLine(int argc, char** argv);

// As atoi reads it (leading blanks, a sign, the digits that follow; 0 without
// digits), held within the range of int instead of overflowing; `tooLarge`
// tells a positive number beyond it.
int LapNumberValue(const std::string& text, bool& tooLarge);

// The usage text: the extraction's line, then the lines of the list, merge,
// chart and report modes, then the note on files per driver.
const std::string& UsageText();
