#pragma once

#include <string>
#include <vector>

class CommandLineLog;

// One of the options that make up the merge mode's groups, in command-line order.
struct MergeArgument {
    enum Kind { Input, Driver, Lap, Fastest };
    Kind kind;
    std::string option;  // as the user wrote it, for messages
    std::string value;   // the path of -input, the name of -driver
    int lap = 0;         // the number of -lap
};

struct MergeRequest {
    std::string output;
    std::vector<MergeArgument> arguments;
    std::string sync = "lap";  // lap, sector2, sector3, end or stagger, any capitals
    std::string interval = "0";
    bool intervalGiven = false;  // warned about without staggered starts
    bool label = false;          // each car named after its lap
};

// "-merge": each -input is one run of the add-laps dialog, its picks ticking
// rows as a user would; the laps the window then holds are merged and saved as
// "Generate..." saves them. Every failure is logged as an error, and nothing is
// written unless every input and pick was fine.
void RunMerge(const MergeRequest& request, CommandLineLog& log);
