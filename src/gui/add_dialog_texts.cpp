/*
 * Builds the dialog's texts by joining fixed English wording with the names, paths and counts
 * passed in. The functions share no state and can be called in any order. Names, paths and reports
 * go in as given, without trimming or escaping. Where a count changes the grammar or the advice,
 * the function picks a whole sentence for that case.
 */
#include "gui/add_dialog_texts.h"

#include "assembly/assembly.h"

namespace add_dialog_texts {

// The prefix is a plain char pointer, so the `+` here and in the lines below works only because
// the other operand is a std::string.
std::string ModLine(const std::string& mod) { return kModPrefix + mod; }

std::string TrackLine(const std::string& track) { return kTrackPrefix + track; }

std::string SessionLine(const std::string& session) { return kSessionPrefix + session; }

std::string ParticipantsLine(unsigned participants) { return kParticipantsPrefix + std::to_string(participants); }

std::string TickedLine(size_t ticked, size_t total) {
    if (total == 0) return std::string();
    return std::to_string(ticked) + " of " + std::to_string(total) + " laps ticked";
}

std::string RecentFilesHeading(size_t files) {
    // Never blank, so the closed list says what it holds.
    if (files == 0) return "No file opened yet";
    // One file has its own wording, as the general one would say "the last 1 files".
    if (files == 1) return "Open the last file";
    return "Open one of the last " + std::to_string(files) + " files";
}

std::string ReadingFile(const std::string& name) { return "Reading " + name + "..."; }

std::string WritingFile(const std::string& name) { return "Writing " + name + "..."; }

std::string FolderRefusal(const std::string& path) { return "\"" + path + "\" is a folder, not a replay file."; }

std::string DeviceRefusal(const std::string& path) {
    return "\"" + path + "\" is a pipe or a device, not a regular file.";
}

std::string MissingRefusal(const std::string& path) { return "\"" + path + "\" is not there."; }

std::string GoneRecentFile(const std::string& path) { return path + "\nThis file is no longer there."; }

// `reported` may run over several lines; an empty one would leave a bare heading.
std::string ReadReport(const std::string& name, const std::string& reported) { return name + ":\n" + reported; }

std::string OpenInOtherProgram(const std::string& program) { return "Open it in " + program + " now?"; }

std::string CannotStart(const std::string& program) { return "Could not start \"" + program + "\"."; }

std::string TooManyLaps(size_t held, size_t room) {
    // The number 250 is written out in the texts below, so changing the limit stops the build
    // until they are reworded.
    static_assert(kMaxAssembledLaps == 250, "the messages name the limit");
    if (held == 0) return "A maximum of 250 laps can be added at once. Please untick some laps and try again.";
    // `room` comes from the caller and is not worked out from `held`. With 0 left, unticking some
    // laps cannot help, so that advice is left out.
    if (room == 0)
        return "The list holds " + std::to_string(held) +
               " laps, the most one replay can take: no more laps can be added.";
    // For 240 held and room 10 this says "10 more laps"; room 1 gives "1 more lap".
    return "The list holds " + std::to_string(held) +
           " laps and one replay takes at most 250: " + std::to_string(room) + " more " + (room == 1 ? "lap" : "laps") +
           " can be added. Please untick some laps and try again.";
}

std::string ReportName(const std::string& stem) { return stem + " report.html"; }

std::string ReportOverReplay(const std::string& shownPath) {
    return "The report cannot replace the replay it is made of, " + shownPath + ". Choose another file name.";
}

std::string ReportSaved(const std::string& shownPath) { return "Saved the report to " + shownPath; }

std::string ReportNotWritten(const std::string& shownPath) { return "ERROR: unable to write file '" + shownPath + "'"; }

}  // namespace add_dialog_texts
