/*
 * Turns counts, flags, keys and paths into what the window does next: which buttons are live, what
 * a key does, which box is shown. The functions keep no state between calls, and where one returns
 * an optional, an empty one means there is nothing to say. "Generate..." is judged in three
 * stages: the row count, the chosen file, then the outcome of the merge.
 */
#include "gui/main_window_state.h"

#include <unordered_set>

#include "assembly/assembly.h"
#include "gui/main_window_texts.h"
#include "replay/file_read.h"

namespace texts = main_window_texts;

WindowNotice AboutNotice(const std::string& version) {
    return {texts::AboutText(version), texts::kAboutCaption, WindowNotice::Kind::Plain};
}

LapButtons JudgeLapButtons(size_t rows, bool canUndo) {
    LapButtons buttons;
    // Follows the rows, not the selection: with 3 rows and none selected the button is live, and
    // JudgeRemove answers the press with its warning.
    buttons.remove = rows > 0;
    buttons.undo = canUndo;  // also once the list is empty: the removal that emptied it comes back
    buttons.generate = rows > 0;
    return buttons;
}

bool IntervalApplies(int mode) { return mode == StaggeredStart; }

std::optional<WindowNotice> JudgeRemove(size_t rows, size_t selected) {
    if (rows > 0 && selected > 0) return std::nullopt;
    return WindowNotice{texts::kNoLapsSelected, texts::kCaption, WindowNotice::Kind::Warning};
}

KeyAction JudgeTableKey(WindowKey key, size_t selected) {
    // Delete with nothing selected passes, so unlike the button it brings up no warning.
    return key == WindowKey::Delete && selected > 0 ? KeyAction::RemoveSelected : KeyAction::Pass;
}

KeyAction JudgeWindowKey(WindowKey key, bool inTextField, bool canUndo) {
    return key == WindowKey::CtrlZ && !inTextField && canUndo ? KeyAction::UndoRemove : KeyAction::Pass;
}

std::vector<size_t> RowsOfLaps(const std::vector<const cLap*>& shown, const std::vector<const cLap*>& laps) {
    // Laps are matched by address, so both lists must point at the same lap objects; two laps with
    // equal contents stay distinct.
    const std::unordered_set<const cLap*> wanted(laps.begin(), laps.end());
    std::vector<size_t> rows;
    // Walking the shown rows gives ascending order whatever the order of `laps`: shown A, B, C
    // with laps C, A gives 0, 2. A lap that is not shown adds no row.
    for (size_t row = 0; row < shown.size(); ++row)
        if (wanted.count(shown[row])) rows.push_back(row);
    return rows;
}

std::optional<QueueQuestion> AskAboutQueue(size_t left) {
    // One Cancel need not be one of hundreds: the rest can be let go at once.
    if (left == 0) return std::nullopt;
    // Filled by position: all four members are strings, so a swapped pair would still compile.
    return QueueQuestion{texts::QueueQuestion(left), texts::kCaption, texts::QueueOpenLabel(left),
                         texts::kQueueStopLabel};
}

GenerateStart JudgeGenerate(size_t rows) {
    GenerateStart start;
    // Still in its default state: no file asked for and no refusal, so the click passes silently.
    if (rows == 0) return start;
    // Exactly kMaxAssembledLaps rows are still accepted.
    if (rows > static_cast<size_t>(kMaxAssembledLaps)) {
        start.refusal = WindowNotice{kTooManyLapsText, texts::kCaption, WindowNotice::Kind::Warning};
        return start;
    }
    start.askForFile = true;
    return start;
}

WindowNotice ReplaceNotice(const std::string& name) {
    return {texts::ReplaceQuestion(name), texts::kCaption, WindowNotice::Kind::Question};
}

// The comparison uses `path`; `shownPath` only goes into the message. Without sources nothing is
// refused.
std::optional<WindowNotice> JudgeOutputFile(const std::string& path, const std::vector<std::string>& sources,
                                            const std::string& shownPath) {
    // Writing over a file the laps come from would lose it.
    for (const std::string& source : sources)
        if (IsSameFile(path, source))
            return WindowNotice{texts::SourceClashText(shownPath), texts::kCaption, WindowNotice::Kind::Warning};
    return std::nullopt;
}

std::optional<WindowNotice> MergeNotice(MergeOutcome outcome, const std::optional<std::string>& reported,
                                        const std::string& shownPath) {
    switch (outcome) {
        case MergeOutcome::Saved: return WindowNotice{texts::kSaved, texts::kCaption, WindowNotice::Kind::Information};
        case MergeOutcome::SaveFailed:
            return WindowNotice{texts::SaveFailedText(reported, shownPath), texts::kCaption,
                                WindowNotice::Kind::Warning};
        // These end without a box of their own; too many rows already get a warning from
        // JudgeGenerate.
        case MergeOutcome::TooManyLaps:
        case MergeOutcome::NothingToMerge:
        case MergeOutcome::Cancelled: break;
    }
    return std::nullopt;
}
