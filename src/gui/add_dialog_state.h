#pragma once

// What the add-laps dialog decides from its state, kept apart from the widgets
// so that it can be checked without a display: which box a path, a file read,
// "Add" or a report gives, what a key does, which views the choice offers and
// which one shows. The dialog asks these and shows what they return. Texts
// are UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "assembly/lap_chart.h"
#include "gui/held_laps.h"

namespace add_dialog_state {

// A message box: its text, caption, icon and buttons.
struct DialogMessage {
    enum class Icon { Warning, Information };
    std::string text;
    std::string caption;
    Icon icon = Icon::Warning;
    bool centred = false;    // the boxes about what a read reported are centred
    bool asksYesNo = false;  // Yes and No in place of OK
};

// What a path given to the dialog names.
enum class PathKind {
    File,
    Folder,
    Device,   // there, but no file to read: a pipe, a device
    Missing,  // nothing there
};
// The box that refuses a path that names no file; none for a file.
std::optional<DialogMessage> RefusePath(PathKind kind, const std::string& path);

// A file as read, for the one box that follows the read.
struct FileRead {
    LoadVerdict verdict;        // against the laps held
    std::string name;           // the file's name as messages show it
    std::string reported;       // what the read reported; empty: nothing
    std::string otherGameHint;  // where the bytes are another game's: which program reads them; else empty
    std::string otherProgram;   // that program's name where it is installed beside this one; else empty
};
// At most one box per file: the track refusal (with what the read reported
// under it), or what the read reported. With `asksYesNo` a Yes opens the file
// in the other program. None when there is nothing to say.
std::optional<DialogMessage> ReadMessage(const FileRead& read);

// "Add": the box that refuses the ticked laps (none ticked, or more than the
// main window can take); none when they can be added.
std::optional<DialogMessage> RefuseAdd(const AddVerdict& verdict);

// The box about a recent file that has gone away (it leaves the list).
DialogMessage RecentFileGoneMessage(const std::string& path);

// The box about the other game's program that could not be started.
DialogMessage CannotStartMessage(const std::string& program);

// The recent file an item of the recent-files choice stands for (the first
// item names the list); none for that item or one beyond the list.
std::optional<size_t> RecentFileOfItem(int item, size_t files);

// What Enter does: open the path typed into the file field (there, once it
// names another file than the one shown), or "Add".
enum class EnterDoes { OpenTyped, Add };
EnterDoes OnEnter(bool inFileField, const std::string& typed, const std::string& shownPath);

// Space on the selected rows (their ticks given): whether they are ticked,
// or unticked when all of them are ticked.
bool TickOnSpace(const std::vector<bool>& selectedTicked);

// The views offered for a file, in their order (positions and gaps only where
// the chart can show them: a race), and which one to show after they change:
// the one shown before where it is still offered, else the list.
std::vector<std::string> ViewNames(bool raceCharts);
size_t KeptView(const std::vector<std::string>& names, const std::string& shown);
// What a view shows.
struct ViewShown {
    enum class Pane { List, Chart, Pace } pane = Pane::List;
    ChartKind chart = ChartKind::LapTimes;  // for the chart pane
};
ViewShown ViewOf(const std::string& name);

// "Save report...": the box about the report written (or not) to `shownPath`;
// `reported` is what the writing reported.
DialogMessage ReportMessage(bool saved, const std::string& shownPath, const std::string& reported);
// The refusal of a report that would replace the replay it is made of.
DialogMessage ReportOverReplayMessage(const std::string& shownPath);

}  // namespace add_dialog_state
