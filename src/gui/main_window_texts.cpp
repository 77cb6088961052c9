/*
 * Builds the messages that need a name, a count or a path put in, and holds the labels of the
 * synchronisation modes. The functions keep no state and insert their arguments unchanged, so what
 * is passed in must already be UTF-8 and fit for display.
 */
#include "gui/main_window_texts.h"

namespace main_window_texts {

// The position is the mode number, so a change of order here must go with one in SyncMode. A
// string too many fails to compile; one too few leaves a null pointer at the end.
const char* const kSyncModes[kSyncModeCount] = {"Start of lap", "Start of sector 2", "Start of sector 3", "End of lap",
                                                "Staggered start"};

std::string AboutText(const std::string& version) {
    return "Quorvel - version " + version +
           "\n"
           "\n"
           "Picks single laps out of replays and merges them into one replay,\n"
           "so that the laps race side by side in the simulator's replay viewer.\n"
           "\n"
           "Copyright (c) the Quorvel developers. Provided as is, without warranty of any kind.";
}

std::string ReplaceQuestion(const std::string& name) {
    return "A file named \"" + name + "\" already exists. Do you want to replace it?";
}

std::string WritingText(const std::string& name) { return "Writing " + name + "..."; }

// Only an absent report selects the fallback line: an empty string counts as reported and leaves
// nothing under "ERROR!".
std::string SaveFailedText(const std::optional<std::string>& reported, const std::string& shownPath) {
    // One box: what went wrong comes under "ERROR!". What the writer reported
    // names the file; the rare failure it does not report (out of memory
    // while merging) is named here.
    return "ERROR!\n\n" + (reported ? *reported : "ERROR: unable to write file '" + shownPath + "'");
}

std::string SourceClashText(const std::string& shownPath) {
    return "The laps come from " + shownPath +
           "; it cannot be replaced by the merged replay. Choose another file name.";
}

// Meant for 1 or more: 0 would read "0 more dropped files are waiting", but AskAboutQueue returns
// before calling this with 0.
std::string QueueQuestion(size_t left) {
    if (left == 1) return "1 more dropped file is waiting to be opened.";
    return std::to_string(left) + " more dropped files are waiting to be opened.";
}

std::string QueueOpenLabel(size_t left) { return left == 1 ? "&Open it" : "&Open the next"; }

std::string ExportFailedText(const std::string& path) { return "Could not write \"" + path + "\"."; }

std::string SettingsLinesDroppedText(size_t dropped, const std::string& path) {
    // Noun and verb follow the count: 1 gives "1 line ... was left out", 3 gives "3 lines ... were
    // left out". The brackets are needed because + binds tighter than the choice.
    return std::to_string(dropped) + (dropped == 1 ? " line" : " lines") + " of the settings file " + path +
           " could not be used and " + (dropped == 1 ? "was" : "were") + " left out.";
}

// A sentence part without subject or full stop, to be passed as `why` below: 64 gives "The
// settings file ... is larger than 64 KiB, so it was not read".
std::string SettingsTooLarge(size_t kibibytes) { return "is larger than " + std::to_string(kibibytes) + " KiB"; }

std::string SettingsKeptAsideText(const std::string& path, const std::string& why, const std::string& aside) {
    return "The settings file " + path + " " + why + ", so it was not read: it was kept as " + aside +
           " and the settings start afresh.";
}

// `why` must start with a verb here too, as it follows the path directly.
std::string SettingsNotKeptText(const std::string& path, const std::string& why) {
    return "The settings file " + path + " " + why +
           ", so it was not read, and it could not be kept aside: the settings of this run are not saved.";
}

}  // namespace main_window_texts
