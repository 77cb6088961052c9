#pragma once

// What the main window decides from the laps it holds, the rows it shows and
// the user's choices, kept apart from the widgets so that it can be checked
// without a display. The handlers ask these functions and show what they
// give; every text is UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "assembly/merge.h"
#include "replay/vcrfile.h"

// A message box of the main window: its text, caption and kind (an icon and
// its buttons: OK, or Yes and No for a question).
struct WindowNotice {
    enum class Kind { Plain, Information, Warning, Question };
    std::string text;
    std::string caption;
    Kind kind = Kind::Plain;
};

// The About box of a build of `version`.
WindowNotice AboutNotice(const std::string& version);

// Which of the buttons that act on the rows can be pressed, with `rows` rows
// shown and `canUndo` when a Remove can be undone.
struct LapButtons {
    bool remove = false;
    bool undo = false;
    bool generate = false;
};
LapButtons JudgeLapButtons(size_t rows, bool canUndo);

// What "Generate..." merges with, as the options show it.
struct MergeChoices {
    int mode = StartOfLap;  // SyncMode
    int interval = 0;       // seconds between the starts, for StaggeredStart
    bool labelCars = false;
};
// Whether the "Start every" row counts for synchronisation mode `mode`.
bool IntervalApplies(int mode);

// "Remove" with `selected` of `rows` rows selected: the warning when there
// is nothing to remove; none when the selected rows go.
std::optional<WindowNotice> JudgeRemove(size_t rows, size_t selected);

// The keys the main window acts on itself.
enum class WindowKey { Other, Delete, CtrlZ };  // Delete: without modifiers, also the keypad's
enum class KeyAction { Pass, RemoveSelected, UndoRemove };
// A key pressed in the lap table with `selected` rows selected: Delete
// removes them.
KeyAction JudgeTableKey(WindowKey key, size_t selected);
// A key pressed anywhere in the window: Ctrl+Z brings back the last removal
// while there is one, but not in a text field, which has an undo of its own.
KeyAction JudgeWindowKey(WindowKey key, bool inTextField, bool canUndo);

// The rows, as shown, of the laps in `laps`, the top one first: the rows an
// undone removal selects.
std::vector<size_t> RowsOfLaps(const std::vector<const cLap*>& shown, const std::vector<const cLap*>& laps);

// After the add-laps dialog of a dropped file was cancelled with `left` files
// still to come, the window asks whether to open them (Stop is the default);
// with no file left it asks nothing.
struct QueueQuestion {
    std::string text;
    std::string caption;
    std::string openLabel;
    std::string stopLabel;
};
std::optional<QueueQuestion> AskAboutQueue(size_t left);

// "Generate..." with `rows` rows: without rows nothing happens; more than
// kMaxAssembledLaps are refused before any file is asked for.
struct GenerateStart {
    bool askForFile = false;
    std::optional<WindowNotice> refusal;
};
GenerateStart JudgeGenerate(size_t rows);

// A name typed without an extension gets ".vcr"; when a file of that name
// (`name`, without its folder) exists, the window asks whether to replace it.
WindowNotice ReplaceNotice(const std::string& name);

// The file chosen for the merged replay (`path`, as the file system names it;
// `shownPath` as messages show it) against the files the laps come from
// (`sources`, as the file system names them): the refusal when it is one of
// them, which the merge would write over.
std::optional<WindowNotice> JudgeOutputFile(const std::string& path, const std::vector<std::string>& sources,
                                            const std::string& shownPath);

// What "Generate..." says when the merge came to `outcome`: `reported` is what
// the writer reported (nothing: it reported nothing), `shownPath` the file as
// messages show it. A merge that was not tried or was cancelled says nothing.
std::optional<WindowNotice> MergeNotice(MergeOutcome outcome, const std::optional<std::string>& reported,
                                        const std::string& shownPath);
