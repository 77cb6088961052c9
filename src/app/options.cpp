/*
 * Turns argv into a CommandLineOptions and builds the usage text, both relying on the rows of
 * kOptions. ReadCommandLine scans argv twice: first for the log path, then in order, where
 * FindOption picks the row, the row tells whether a value follows, and Take stores the result and
 * marks the option as given. ModeOf reads those marks last, so options behind the argument that
 * ended the reading have no say in the mode. Repeats are recorded during the reading, not refused.
 */
#include "app/options.h"

#include <climits>
#include <cstring>

#include "app/option_text.h"
#include "app/text_encoding.h"
#include "replay/report.h"

namespace {

// Lets repeatableWith hold a set of options: Merge has id 12 and Chart id 14, so the -driver row
// holds 0x1000 | 0x4000 = 0x5000. Ids must stay below the number of bits in unsigned.
constexpr unsigned Bit(OptionId id) { return 1u << static_cast<unsigned>(id); }

// The order is the order in which options given twice are refused.
const std::array<OptionRow, kOptionCount> kOptions = {{
    {OptionId::Sync, "-sync", nullptr, "lap|sector2|sector3|end|stagger",
     "Invalid parameters (missing synchronisation)", 0, true},
    {OptionId::Interval, "-interval", nullptr, "<seconds>", "Invalid parameters (missing interval)", 0, true},
    {OptionId::Report, "-report", nullptr, "<html filename>", "Invalid parameters (missing report filename)", 0, true},
    {OptionId::Output, "-output", nullptr, "<output filename>", "Invalid parameters (missing output filename)", 0},
    // A merge takes one group of picks per input.
    {OptionId::Input, "-input", nullptr, "<input filename>", "Invalid parameters (missing input filename)",
     Bit(OptionId::Merge)},
    {OptionId::Lap, "-lap", nullptr, "<lap number>", "Invalid parameters (missing lap number)", Bit(OptionId::Merge)},
    // A chart shows any number of drivers.
    {OptionId::Driver, "-driver", nullptr, "\"<driver name>\"", "Invalid parameters (missing drivername)",
     Bit(OptionId::Merge) | Bit(OptionId::Chart)},
    {OptionId::Fastest, "-fastest", nullptr, nullptr, nullptr, 0},
    {OptionId::Help, "-help", "-?", nullptr, nullptr, 0},
    {OptionId::List, "-list", nullptr, nullptr, nullptr, 0},
    {OptionId::Json, "-json", nullptr, nullptr, nullptr, 0},
    {OptionId::Csv, "-csv", nullptr, nullptr, nullptr, 0},
    {OptionId::Merge, "-merge", nullptr, nullptr, nullptr, 0},
    {OptionId::Label, "-label", nullptr, nullptr, nullptr, 0},
    {OptionId::Chart, "-chart", nullptr, "laptimes|positions|gaps",
     "Invalid parameters (missing chart: laptimes, positions or gaps)", kLastCounts},
    {OptionId::Log, "-log", nullptr, "<log filename>", "Invalid parameters (missing log filename)", kLastCounts},
}};

// How an option shows in a mode's line of the usage text.
struct UsageItem {
    // Repeatable prints in brackets with an ellipsis, so an option needed at least once takes a
    // Required item as well, as -input does in the merge line.
    enum Form { Required, Optional, Repeatable } form;
    std::vector<OptionId> options;  // more than one: either of them
    // Replaces the value name of every option in the item, so it suits items with a single option.
    const char* value = nullptr;    // instead of the option's own value name
};

struct ModeUsage {
    RunMode mode;
    std::vector<UsageItem> items;
};

// Lines print in this order. The extraction has no entry because UsageText spells its line out.
// Nothing here is derived from kOptions, so an option added to a mode must be added to that mode's
// items too.
const std::vector<ModeUsage>& ModeUsages() {
    using I = UsageItem;
    static const std::vector<ModeUsage> usages = {
        {RunMode::List,
         {{I::Required, {OptionId::Input}},
          {I::Required, {OptionId::List}},
          {I::Optional, {OptionId::Json, OptionId::Csv}},
          {I::Optional, {OptionId::Log}}}},
        {RunMode::Merge,
         {{I::Required, {OptionId::Merge}},
          {I::Required, {OptionId::Output}},
          {I::Optional, {OptionId::Sync}},
          {I::Optional, {OptionId::Interval}},
          {I::Required, {OptionId::Input}},
          {I::Optional, {OptionId::Driver}},
          {I::Optional, {OptionId::Lap, OptionId::Fastest}},
          {I::Repeatable, {OptionId::Input}},
          {I::Optional, {OptionId::Label}},
          {I::Optional, {OptionId::Log}}}},
        {RunMode::Chart,
         {{I::Required, {OptionId::Chart}},
          {I::Required, {OptionId::Input}},
          {I::Required, {OptionId::Output}, "<svg filename>"},
          {I::Repeatable, {OptionId::Driver}},
          {I::Optional, {OptionId::Log}}}},
        {RunMode::Report,
         {{I::Required, {OptionId::Input}}, {I::Required, {OptionId::Report}}, {I::Optional, {OptionId::Log}}}},
    };
    return usages;
}

// Joins the items with blanks and the alternatives within one item with a bar: {Optional, {Lap,
// Fastest}} becomes "[-lap <lap number> | -fastest]", and {Repeatable, {Input}} becomes "[-input
// <input filename> ...]".
std::string UsageLine(const ModeUsage& usage) {
    std::string line;
    for (const UsageItem& item : usage.items) {
        std::string text;
        for (OptionId id : item.options) {
            const OptionRow& option = Option(id);
            if (!text.empty()) text += " | ";
            text += option.name;
            const char* value = item.value ? item.value : option.value;
            if (value) text += std::string(" ") + value;
        }
        if (item.form == UsageItem::Optional) text = "[" + text + "]";
        if (item.form == UsageItem::Repeatable) text = "[" + text + " ...]";
        if (!line.empty()) line += " ";
        line += text;
    }
    return line;
}

// The order of the tests is the precedence when several mode options are given: "-list -merge"
// runs as Merge, and -report wins over all the others.
RunMode ModeOf(const CommandLineOptions& options) {
    if (options.Given(OptionId::Report)) return RunMode::Report;
    if (options.Given(OptionId::Chart)) return RunMode::Chart;
    if (options.Given(OptionId::Merge)) return RunMode::Merge;
    if (options.Given(OptionId::List)) return RunMode::List;
    return RunMode::Extract;
}

// Takes one option and its value into the options.
void Take(CommandLineOptions& options, const OptionRow& option, const std::string& written, const std::string& value) {
    // Set by LapNumberValue alone, so it stays false for every option but -lap.
    bool tooLarge = false;
    options.given[static_cast<size_t>(option.id)] = true;
    // Options without a value leave no entry in repeats; giving -fastest twice shows only as two
    // merge arguments.
    if (option.value) options.repeats[static_cast<size_t>(option.id)].Add(written, value);
    std::vector<MergeArgument>& arguments = options.merge.arguments;
    switch (option.id) {
        case OptionId::Input:
            options.input = value;
            // Kept for every run, since the mode is not known until all arguments are read. The
            // plain field holds the latest value, while this list keeps each one in its place
            // among the picks.
            arguments.push_back({MergeArgument::Input, written, value});
            break;
        case OptionId::Output: options.output = value; break;
        case OptionId::Driver:
            options.driver = value;
            arguments.push_back({MergeArgument::Driver, written, value});
            break;
        case OptionId::Fastest:
            options.fastest = true;
            arguments.push_back({MergeArgument::Fastest, written, std::string()});
            break;
        case OptionId::Lap:
            options.lap = LapNumberValue(value, tooLarge);
            arguments.push_back({MergeArgument::Lap, written, std::string(), options.lap});
            break;
        case OptionId::Sync: options.merge.sync = value; break;
        case OptionId::Interval:
            options.merge.interval = value;
            options.merge.intervalGiven = true;
            break;
        case OptionId::Chart: options.chartKind = value; break;
        case OptionId::Report: options.reportPath = value; break;
        case OptionId::Label: options.merge.label = true; break;
        case OptionId::Help:
        case OptionId::List:
        case OptionId::Json:
        case OptionId::Csv:
        case OptionId::Merge:
        case OptionId::Log: break;
    }
    // Clamped, it would be reported as a number the user never gave.
    if (tooLarge) {
        // Ends the reading, as the caller's loop takes no further options once stop is set. The
        // clamped number is already stored by now, so stop must be checked before lap is used.
        options.stop = CommandLineOptions::Stop::Failed;
        options.refusal =
            Format("Invalid parameters (lap number '%s' is too large)", ArgumentForDisplay(value).c_str());
    }
}

}  // namespace

const std::array<OptionRow, kOptionCount>& OptionTable() { return kOptions; }

// Searches instead of indexing by id, because the rows stand in the order of repeat checks, not of
// the enum: row 0 is Sync, while id 0 is Output.
const OptionRow& Option(OptionId id) {
    for (const OptionRow& option : kOptions)
        if (option.id == id) return option;
    return kOptions.back();  // every id has its row
}

// The whole argument must match a name or alias; abbreviations such as "-in" are unknown.
const OptionRow* FindOption(const std::string& argument) {
    for (const OptionRow& option : kOptions)
        if (SameIgnoringCase(argument, option.name) || (option.alias && SameIgnoringCase(argument, option.alias)))
            return &option;
    return nullptr;
}

void Repeated::Add(const std::string& option, const std::string& value) {
    // With an empty value only the option's name is kept, without a trailing blank.
    latest = value.empty() ? option : option + " " + value;
    if (count++ == 0) first = latest;
}

// Parsing stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives 0.
// "2147483648" gives INT_MAX with tooLarge set; a negative number beyond the range becomes INT_MIN
// and leaves tooLarge false.
int LapNumberValue(const std::string& text, bool& tooLarge) {
    size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i]) ++i;
    // The blank-skipping loop tests text[i] itself too, because strchr also finds the terminating
    // zero and would otherwise count an embedded zero byte as a blank.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Held one above INT_MAX: enough to tell "too large" from INT_MAX itself, exact for
        // INT_MIN once negated, and small enough that the next value * 10 cannot overflow however
        // many digits follow.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    tooLarge = value > INT_MAX;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

CommandLineOptions ReadCommandLine(int argc, char** argv) {
    CommandLineOptions options;
    // The log first, before anything else is read or refused.
    for (int i = 1; i < argc; ++i) {
        // Looks at every position without regard to other options. In "-input -log x" the log path
        // becomes x, although the second pass takes "-log" as the input's name and then refuses x
        // as unknown.
        if (!SameIgnoringCase(argv[i], "-log")) continue;
        if (i + 1 >= argc) {
            // A path from an earlier -log stays in logPath, so both can be set.
            options.logValueMissing = true;
            break;
        }
        options.logPath = argv[++i];
    }

    // Then every argument in order. After the argument that ends the reading
    // the rest still names the inputs and says whether help or a list is asked
    // for, which decide about the log.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const OptionRow* option = FindOption(argument);
        // Taken before this argument is handled, so the first refusal stands and later arguments
        // cannot replace it.
        const bool reading = options.stop == CommandLineOptions::Stop::None;
        if (!option) {
            if (reading) {
                options.stop = CommandLineOptions::Stop::Refused;
                options.refusal =
                    Format("Invalid parameters (found unknown parameter '%s')", ArgumentForDisplay(argument).c_str());
            }
            continue;
        }
        std::string value;
        if (option->value) {
            if (i + 1 >= argc) {
                if (reading) {
                    options.stop = CommandLineOptions::Stop::Refused;
                    options.refusal = option->missingValue;
                }
                continue;
            }
            // The next argument is the value whatever it looks like, even another option's name.
            // It is consumed after the reading has ended too, so that a value is not mistaken for
            // an option.
            value = argv[++i];
        }
        // These three lines must stay ahead of the check on reading, as they also count for
        // arguments behind the one that ended it.
        if (option->id == OptionId::Input) options.namedInputs.push_back(value);
        if (option->id == OptionId::Output) options.namedOutputs.push_back(value);
        if (option->id == OptionId::List || option->id == OptionId::Help) options.needsNoLog = true;
        if (!reading) continue;
        // Handled before Take, so -help is never marked as given; stop alone reports it.
        if (option->id == OptionId::Help) {
            options.stop = CommandLineOptions::Stop::Help;
            continue;
        }
        Take(options, *option, argument, value);
    }
    // Needs the marks of the whole pass. After an early stop the mode reflects only what was taken
    // before it.
    options.mode = ModeOf(options);
    return options;
}

// Built on the first call and kept, so the reference stays valid for later callers.
const std::string& UsageText() {
    static const std::string text = [] {
        std::string usage =
            "\nUsage:\n"
            "\t-input <input filename> -output <output filename> [-driver \"<driver name>\"] [-fastest] "
            "[-lap <lap number>] [-log <log filename>]\n";
        for (const ModeUsage& mode : ModeUsages()) usage += "\t" + UsageLine(mode) + "\n";
        usage +=
            "\nIf no -driver option is given and the file contains multiple drivers, '_<driver name>' will "
            "be appended to the output filename for every driver.";
        return usage;
    }();
    return text;
}
