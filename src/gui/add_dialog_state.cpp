/*
 * Decides what the add dialog says and does from plain values alone, without touching a window or
 * a file; the dialog gathers the facts and acts on the answer. Where a message is optional, an
 * empty result means there is nothing to tell and the caller goes on. View names double as keys:
 * ViewNames offers them, KeptView finds the earlier one in a refilled list and ViewOf turns the
 * chosen one into a pane, so the three must agree on the strings.
 */
#include "gui/add_dialog_state.h"

#include <algorithm>

#include "gui/add_dialog_texts.h"

namespace add_dialog_state {

namespace texts = add_dialog_texts;

namespace {

// Fields not set here keep the defaults of DialogMessage; callers change icon, centring or buttons
// on the returned copy.
DialogMessage Warning(std::string text, const char* caption = texts::kCaption) {
    DialogMessage message;
    message.text = std::move(text);
    message.caption = caption;
    return message;
}

}  // namespace

std::optional<DialogMessage> RefusePath(PathKind kind, const std::string& path) {
    switch (kind) {
        case PathKind::File: break;
        case PathKind::Folder: return Warning(texts::FolderRefusal(path));
        case PathKind::Device: return Warning(texts::DeviceRefusal(path));
        case PathKind::Missing: return Warning(texts::MissingRefusal(path));
    }
    return std::nullopt;
}

std::optional<DialogMessage> ReadMessage(const FileRead& read) {
    std::string reported = read.reported;
    if (!read.otherGameHint.empty()) reported += "\n\n" + read.otherGameHint;
    if (!reported.empty()) reported = texts::ReadReport(read.name, reported);
    // The track refusal outranks the rest: the report and hint only follow it as text, and opening
    // the other program is not offered.
    if (read.verdict.otherTrack) {
        std::string text = texts::kOtherTrack;
        if (!reported.empty()) text += "\n\n" + reported;
        return Warning(text);
    }
    if (reported.empty()) return std::nullopt;
    DialogMessage message = Warning(reported, texts::kReadCaption);
    message.centred = true;
    // The other game's program, when it is installed beside this one, is
    // offered in the same box.
    if (!read.otherGameHint.empty() && !read.otherProgram.empty()) {
        message.text += "\n\n" + texts::OpenInOtherProgram(read.otherProgram);
        // The caller starts the other program only when this is set and the answer is Yes.
        message.asksYesNo = true;
    } else if (!read.verdict.warning) {
        message.icon = DialogMessage::Icon::Information;
    }
    return message;
}

std::optional<DialogMessage> RefuseAdd(const AddVerdict& verdict) {
    // Ticked rows hidden by the filter count too: they are among the laps.
    if (verdict.laps.empty()) return Warning(texts::kNothingTicked, texts::kErrorCaption);
    if (verdict.TooMany()) return Warning(texts::TooManyLaps(verdict.held, verdict.room));
    return std::nullopt;
}

DialogMessage RecentFileGoneMessage(const std::string& path) { return Warning(texts::GoneRecentFile(path)); }

DialogMessage CannotStartMessage(const std::string& program) { return Warning(texts::CannotStart(program)); }

// With 3 files the items run from 0 to 3: item 3 gives file 2, while item 0 (the heading) and -1
// (no selection) give none.
std::optional<size_t> RecentFileOfItem(int item, size_t files) {
    const int index = item - 1;  // after the first item, which names the list
    if (index < 0 || static_cast<size_t>(index) >= files) return std::nullopt;
    return static_cast<size_t>(index);
}

// The paths are compared as text, so another spelling of the shown file's path opens it again.
EnterDoes OnEnter(bool inFileField, const std::string& typed, const std::string& shownPath) {
    return inFileField && !typed.empty() && typed != shownPath ? EnterDoes::OpenTyped : EnterDoes::Add;
}

// A mixed selection gets ticked throughout; an empty one counts as all ticked and gives false.
bool TickOnSpace(const std::vector<bool>& selectedTicked) {
    return !std::all_of(selectedTicked.begin(), selectedTicked.end(), [](bool ticked) { return ticked; });
}

std::vector<std::string> ViewNames(bool raceCharts) {
    std::vector<std::string> names = {texts::kListView, texts::kLapTimesView};
    if (raceCharts) {
        names.emplace_back(texts::kPositionsView);
        names.emplace_back(texts::kGapsView);
    }
    names.emplace_back(texts::kPaceView);
    return names;
}

// When a race gives way to another session, "Pace" is kept though its index drops from 4 to 2,
// while a positions chart falls back to index 0, the list.
size_t KeptView(const std::vector<std::string>& names, const std::string& shown) {
    const auto kept = std::find(names.begin(), names.end(), shown);
    return kept == names.end() ? 0 : static_cast<size_t>(kept - names.begin());
}

ViewShown ViewOf(const std::string& name) {
    ViewShown view;
    if (name == texts::kPaceView) {
        view.pane = ViewShown::Pane::Pace;
    } else if (name == texts::kLapTimesView || name == texts::kPositionsView || name == texts::kGapsView) {
        view.pane = ViewShown::Pane::Chart;
        view.chart = name == texts::kPositionsView ? ChartKind::Positions
                     : name == texts::kGapsView    ? ChartKind::Gaps
                                                   : ChartKind::LapTimes;
    }
    // The list's name, like an unknown one, matches no branch and leaves the defaults.
    return view;
}

DialogMessage ReportMessage(bool saved, const std::string& shownPath, const std::string& reported) {
    // What the writer reported replaces the general failure text.
    if (!saved) return Warning(reported.empty() ? texts::ReportNotWritten(shownPath) : reported);
    DialogMessage message = Warning(texts::ReportSaved(shownPath));
    message.icon = DialogMessage::Icon::Information;
    return message;
}

DialogMessage ReportOverReplayMessage(const std::string& shownPath) {
    return Warning(texts::ReportOverReplay(shownPath));
}

}  // namespace add_dialog_state
