#pragma once

// The words of the add-laps dialog, kept apart from the widgets so that they
// can be checked without a display. UTF-8 throughout: names and paths come in
// as the dialog shows them, and the dialog shows what comes out.

#include <cstddef>
#include <string>

namespace add_dialog_texts {

// The controls, from the top of the dialog down. '&' marks the Alt mnemonic.
inline constexpr const char* kTitle = "Add Laps";
inline constexpr const char* kSourceBox = "Source file";  // followed by the variant's suffix
inline constexpr const char* kSourceLabel = "Source file : ";
inline constexpr const char* kPickerPrompt = "Select a replay file";
inline constexpr const char* kBrowse = "&Browse...";
inline constexpr const char* kRecentLabel = "Recent files : ";
inline constexpr const char* kSummaryBox = "File summary";
inline constexpr const char* kModPrefix = "Mod : ";
inline constexpr const char* kTrackPrefix = "Track : ";
inline constexpr const char* kSessionPrefix = "Session : ";
inline constexpr const char* kParticipantsPrefix = "Participants : ";
inline constexpr const char* kFilterLabel = "Fi&lter drivers : ";
inline constexpr const char* kFilterHint = "part of a driver's name";
inline constexpr const char* kViewLabel = "&View : ";
inline constexpr const char* kReportButton = "Save &report...";
inline constexpr const char* kFastestLaps = "&Fastest Laps";
inline constexpr const char* kAdd = "&Add";
inline constexpr const char* kCancel = "&Cancel";

// The views the view choice offers (positions and gaps for a race only).
inline constexpr const char* kListView = "List";
inline constexpr const char* kLapTimesView = "Lap times chart";
inline constexpr const char* kPositionsView = "Positions chart";
inline constexpr const char* kGapsView = "Gaps chart";
inline constexpr const char* kPaceView = "Pace";

// The file dialog of "Save report...".
inline constexpr const char* kReportDialogTitle = "Save report";
inline constexpr const char* kReportExtension = "html";
inline constexpr const char* kReportWildcard = "HTML files (*.html)|*.html";

// The captions of the message boxes: most say "Quorvel"; what a read
// reported says "Message", a missing tick "Error".
inline constexpr const char* kCaption = "Quorvel";
inline constexpr const char* kReadCaption = "Message";
inline constexpr const char* kErrorCaption = "Error";

// The lines of the file summary for a file shown.
std::string ModLine(const std::string& mod);
std::string TrackLine(const std::string& track);
std::string SessionLine(const std::string& session);
std::string ParticipantsLine(unsigned participants);
// Under the list of a file in which no lap is completely timed.
inline constexpr const char* kNoTimedLap = "No lap in this file has a lap time and all three sector times.";
// Beside it: "N of M laps ticked"; empty while the list has no rows.
std::string TickedLine(size_t ticked, size_t total);
// The first item of the recent files, which names the list.
std::string RecentFilesHeading(size_t files);

// The progress window's text while a file is read or a report written.
std::string ReadingFile(const std::string& name);
std::string WritingFile(const std::string& name);

// The refusals of a path that names no file to read.
std::string FolderRefusal(const std::string& path);
std::string DeviceRefusal(const std::string& path);
std::string MissingRefusal(const std::string& path);
// A recent file that has gone away.
std::string GoneRecentFile(const std::string& path);
// The refusal of a file from another track than the laps held.
inline constexpr const char* kOtherTrack =
    "Selected file is from a different track to the laps that have already been loaded.";
// What a read reported, headed by the file's name.
std::string ReadReport(const std::string& name, const std::string& reported);
// The question after it when the file's game has a program beside this one.
std::string OpenInOtherProgram(const std::string& program);
std::string CannotStart(const std::string& program);

// "Add" with nothing ticked.
inline constexpr const char* kNothingTicked = "Please tick one or more laps to add first.";
// "Add" with more laps ticked than the main window can still take: `held`
// listed there, `room` more it can take.
std::string TooManyLaps(size_t held, size_t room);

// "Save report...": the name offered for the replay `stem` (its file name
// without the extension), and what becomes of the report.
std::string ReportName(const std::string& stem);
std::string ReportOverReplay(const std::string& shownPath);
std::string ReportSaved(const std::string& shownPath);
std::string ReportNotWritten(const std::string& shownPath);

}  // namespace add_dialog_texts
