#pragma once

// What the main window and its lap lists say: captions, labels, tooltips and
// the messages they show, all UTF-8. Plain C++, so that the texts can be read
// without a display; the windows turn them into the toolkit's strings.

#include <cstddef>
#include <optional>
#include <string>

namespace main_window_texts {

// The caption of the main window's own message boxes.
constexpr char kCaption[] = "Quorvel";
// The caption of what reading a replay had to say (the window's reporter).
constexpr char kReportCaption[] = "Message";
// What running out of memory in a window's work costs: one box, and the
// program goes on.
constexpr char kOutOfMemory[] = "Not enough memory to finish; nothing more was written.";

// The "Laps" box.
constexpr char kLapsBox[] = "Laps";
// In front of the first replay's names; alone while no laps are held.
constexpr char kTrackPrefix[] = "Track : ";
constexpr char kModPrefix[] = "Mod : ";
constexpr char kAddButton[] = "&Add...";
constexpr char kRemoveButton[] = "&Remove";
constexpr char kUndoButton[] = "&Undo";
constexpr char kUndoTip[] = "Bring back the laps removed last (Ctrl+Z)";

// The "Options" box.
constexpr char kOptionsBox[] = "Options";
constexpr char kSyncLabel[] = "Synchronise laps at: ";
// The choices of kSyncLabel, by synchronisation mode (SyncMode).
constexpr size_t kSyncModeCount = 5;
extern const char* const kSyncModes[kSyncModeCount];
constexpr char kStartEveryLabel[] = "Start every:";
constexpr char kSecondsLabel[] = "  seconds";
constexpr char kLabelCarsCheck[] = "&Name each car after its lap";
constexpr char kLabelCarsTip[] =
    "Each car of the generated replay is named after the lap it drives: "
    "driver, lap and lap time, as \"Ana Ruiz L4 1:26.707\".";

// The buttons along the bottom.
constexpr char kAboutButton[] = "A&bout...";
constexpr char kGenerateButton[] = "&Generate...";
constexpr char kExitButton[] = "E&xit";

// The About box: its caption, and its text naming `version`.
constexpr char kAboutCaption[] = "About";
std::string AboutText(const std::string& version);

// "Generate...": the title of the file dialog, the question about a file that
// the name typed with ".vcr" added would replace (`name` without its folder),
// the line of the progress window while `name` is written, and the answers.
constexpr char kSaveDialogTitle[] = "Select replay file";
std::string ReplaceQuestion(const std::string& name);
std::string WritingText(const std::string& name);
constexpr char kSaved[] = "File saved successfully";
// The merged replay was not written: what the writer reported, or when it
// reported nothing a line that names the file (`shownPath`, as shown in
// messages).
std::string SaveFailedText(const std::optional<std::string>& reported, const std::string& shownPath);
// The file chosen is one the laps come from (`shownPath`, as shown in messages).
std::string SourceClashText(const std::string& shownPath);

// "Remove" with no row selected.
constexpr char kNoLapsSelected[] = "No laps selected";

// Files dropped on the window, `left` of them still to be opened after a
// dialog was cancelled: the question and its two answers.
std::string QueueQuestion(size_t left);
std::string QueueOpenLabel(size_t left);
constexpr char kQueueStopLabel[] = "&Stop";

// The lap lists of both windows.
constexpr char kTickHeading[] = "Select";
constexpr char kFileHeading[] = "File";
constexpr char kCopyItem[] = "Copy\tCtrl+C";
constexpr char kExportItem[] = "Export as CSV...";
// "Export as CSV...": the title of its file dialog, the name it offers, the
// file types, and the message when `path` could not be written.
constexpr char kExportDialogTitle[] = "Export as CSV";
constexpr char kExportName[] = "laps.csv";
constexpr char kExportWildcard[] = "CSV files (*.csv)|*.csv";
std::string ExportFailedText(const std::string& path);

// The settings file at `path` as the window mode found it, in one sentence
// for the user: `dropped` of its lines could not be used; or the file as a
// whole could not (`why`: SettingsTooLarge, kSettingsUnreadable or
// kSettingsUseless), and it was kept as `aside` or could not be kept aside.
std::string SettingsLinesDroppedText(size_t dropped, const std::string& path);
std::string SettingsTooLarge(size_t kibibytes);
constexpr char kSettingsUnreadable[] = "cannot be read";
constexpr char kSettingsUseless[] = "holds no setting that could be used";
std::string SettingsKeptAsideText(const std::string& path, const std::string& why, const std::string& aside);
std::string SettingsNotKeptText(const std::string& path, const std::string& why);

}  // namespace main_window_texts
