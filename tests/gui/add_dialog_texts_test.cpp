// What the add-laps dialog says and decides, without a window: the boxes of a
// path, a read, "Add" and a report, the keys, the recent files and the views
// (the dialog itself: add_dialog_test.cpp).

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/add_dialog_state.h"
#include "gui/add_dialog_texts.h"
#include "gui/chart_layout.h"

namespace {

using add_dialog_state::DialogMessage;
using Icon = DialogMessage::Icon;

// A box as a test names it: text, caption, icon, centred, Yes/No.
struct Box {
    std::string text;
    std::string caption;
    Icon icon;
    // In the cases below this is true for the boxes captioned "Message", which report on a read,
    // and false for the others.
    bool centred;
    bool asksYesNo;
};

// Compares a message field by field, or checks that there is none. The ASSERT comes first because
// the lines after it dereference both optionals. It leaves this helper only; the calling test goes
// on with its next case.
void ExpectBox(const std::optional<DialogMessage>& message, const std::optional<Box>& expected) {
    ASSERT_EQ(message.has_value(), expected.has_value()) << (message ? message->text : std::string("no box"));
    if (!message) return;
    EXPECT_EQ(message->text, expected->text);
    EXPECT_EQ(message->caption, expected->caption);
    EXPECT_EQ(message->icon, expected->icon);
    EXPECT_EQ(message->centred, expected->centred);
    EXPECT_EQ(message->asksYesNo, expected->asksYesNo);
}

// Two controls with the same Alt key would make the key ambiguous, so the keys of all the labels
// are collected in one set. The chart's zoom label is among them because it shares the dialog with
// the others.
TEST(AddDialogTexts, EveryMnemonicOfTheDialogIsItsOwn) {
    namespace t = add_dialog_texts;
    const char* labels[] = {t::kBrowse,      t::kFilterLabel, t::kViewLabel, t::kReportButton,
                            t::kFastestLaps, t::kAdd,         t::kCancel,    chart_layout::kZoom};
    std::set<char> keys;
    for (const std::string label : labels) {
        SCOPED_TRACE(label);
        const size_t at = label.find('&');
        ASSERT_LT(at + 1, label.size());
        EXPECT_EQ(label.find('&', at + 1), std::string::npos);
        // The key is lower-cased since Alt does not tell "A" from "a". The cast to unsigned char
        // keeps tolower defined for bytes above 127, and insert reports false in second when the
        // key is already taken.
        EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(label[at + 1])))).second)
            << "Alt+" << label[at + 1] << " twice";
    }
}

// RefusePath chooses its text from the kind alone and puts the path in quotes, which keeps a name
// with a space readable. A regular file gives no box, so an empty optional means "go on and read
// it".
TEST(AddDialogTexts, APathThatNamesNoFileIsRefusedByWhatItIs) {
    using add_dialog_state::PathKind;
    struct Case {
        PathKind kind;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {PathKind::File, std::nullopt},
        {PathKind::Folder, "\"/r/a b\" is a folder, not a replay file."},
        {PathKind::Device, "\"/r/a b\" is a pipe or a device, not a regular file."},
        {PathKind::Missing, "\"/r/a b\" is not there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const auto refusal = add_dialog_state::RefusePath(c.kind, "/r/a b");
        // The three refusals share caption, icon and buttons, so the table holds just the text
        // that differs.
        if (c.text)
            ExpectBox(refusal, Box{*c.text, "Quorvel", Icon::Warning, false, false});
        else
            ExpectBox(refusal, std::nullopt);
    }
}

// Whatever a read has to say is joined into one message, so the user never has to close two boxes
// in a row. The parts come in a fixed order, parted by a blank line: other track, file name with
// what was reported, hint, question.
TEST(AddDialogTexts, AReadGivesOneBoxAtMost) {
    const std::string track = "Selected file is from a different track to the laps that have already been loaded.";
    const std::string hint = "This looks like an rFactor 2 replay: open it with quorvel-rf2.";
    struct Case {
        const char* what;
        // For a file that is not from another track, warning chooses between the Information and
        // the Warning icon; the text reported does not decide it.
        bool otherTrack, warning;
        std::string reported, otherGameHint, otherProgram;
        std::optional<Box> box;
    };
    // Another track takes over the caption and the placing of the box, with the reports following
    // below. The question about another program needs both a hint and a program, and it is left
    // out when the track differs too, as the last case shows.
    const Case cases[] = {
        {"read without a word", false, false, "", "", "", std::nullopt},
        {"read with notes", false, false, "WARNING: odd", "", "",
         Box{"race.vcr:\nWARNING: odd", "Message", Icon::Information, true, false}},
        {"read with errors", false, true, "ERROR: bad", "", "",
         Box{"race.vcr:\nERROR: bad", "Message", Icon::Warning, true, false}},
        {"another track", true, true, "", "", "", Box{track, "Quorvel", Icon::Warning, false, false}},
        {"another track, with notes", true, true, "WARNING: odd", "", "",
         Box{track + "\n\nrace.vcr:\nWARNING: odd", "Quorvel", Icon::Warning, false, false}},
        {"another game", false, true, "ERROR: bad", hint, "",
         Box{"race.vcr:\nERROR: bad\n\n" + hint, "Message", Icon::Warning, true, false}},
        {"another game, its program beside", false, true, "ERROR: bad", hint, "quorvel-rf2",
         Box{"race.vcr:\nERROR: bad\n\n" + hint + "\n\nOpen it in quorvel-rf2 now?", "Message", Icon::Warning, true,
             true}},
        {"another game and another track", true, true, "ERROR: bad", hint, "quorvel-rf2",
         Box{track + "\n\nrace.vcr:\nERROR: bad\n\n" + hint, "Quorvel", Icon::Warning, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_dialog_state::FileRead read;
        read.verdict.otherTrack = c.otherTrack;
        // The two flags are set as opposites here: a file refused for its track is not shown.
        read.verdict.shown = !c.otherTrack;
        read.verdict.warning = c.warning;
        read.name = "race.vcr";
        read.reported = c.reported;
        read.otherGameHint = c.otherGameHint;
        read.otherProgram = c.otherProgram;
        ExpectBox(add_dialog_state::ReadMessage(read), c.box);
    }
}

// The checks come in order: no tick first, even when the list is full, then the room left. The
// limit of 250 counts held and ticked laps together, so 50 ticked with 200 held still passes while
// 60 does not.
TEST(AddDialogTexts, AddRefusesNoTickAndMoreLapsThanTheListTakes) {
    struct Case {
        size_t ticked, held;
        std::optional<Box> box;
    };
    // The wording follows the room. With an empty list it names the plain maximum, with no room it
    // says that the list is full, and otherwise it tells how many laps still fit: 250 - 249 gives
    // "1 more lap", 250 - 200 gives "50 more laps".
    const Case cases[] = {
        {0, 0, Box{"Please tick one or more laps to add first.", "Error", Icon::Warning, false, false}},
        {0, 250, Box{"Please tick one or more laps to add first.", "Error", Icon::Warning, false, false}},
        {250, 0, std::nullopt},
        {251, 0,
         Box{"A maximum of 250 laps can be added at once. Please untick some laps and try again.", "Quorvel",
             Icon::Warning, false, false}},
        {1, 250,
         Box{"The list holds 250 laps, the most one replay can take: no more laps can be added.", "Quorvel",
             Icon::Warning, false, false}},
        {2, 249,
         Box{"The list holds 249 laps and one replay takes at most 250: 1 more lap can be added. Please untick some "
             "laps and try again.",
             "Quorvel", Icon::Warning, false, false}},
        {60, 200,
         Box{"The list holds 200 laps and one replay takes at most 250: 50 more laps can be added. Please untick "
             "some laps and try again.",
             "Quorvel", Icon::Warning, false, false}},
        {50, 200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ticked) + " ticked, " + std::to_string(c.held) + " held");
        AddVerdict verdict;
        // The laps are null pointers because the decision needs their number alone. RefuseAdd must
        // therefore not look into a lap.
        verdict.laps.assign(c.ticked, nullptr);
        verdict.held = c.held;
        // held is unsigned, so the comparison keeps the subtraction from wrapping round to a huge
        // room if it ever exceeds 250.
        verdict.room = c.held < 250 ? 250 - c.held : 0;
        ExpectBox(add_dialog_state::RefuseAdd(verdict), c.box);
    }
}

// The heading has three forms, for no file, one file and several, so that the text never reads
// "last 1 files".
TEST(AddDialogTexts, TheRecentFilesNameTheirListAndItsItems) {
    EXPECT_EQ(add_dialog_texts::RecentFilesHeading(0), "No file opened yet");
    EXPECT_EQ(add_dialog_texts::RecentFilesHeading(1), "Open the last file");
    EXPECT_EQ(add_dialog_texts::RecentFilesHeading(8), "Open one of the last 8 files");
    ExpectBox(add_dialog_state::RecentFileGoneMessage("/r/old.vcr"),
              Box{"/r/old.vcr\nThis file is no longer there.", "Quorvel", Icon::Warning, false, false});
    ExpectBox(add_dialog_state::CannotStartMessage("/opt/q/quorvel-rf2"),
              Box{"Could not start \"/opt/q/quorvel-rf2\".", "Quorvel", Icon::Warning, false, false});

    struct Case {
        int item;
        size_t files;
        std::optional<size_t> file;
    };
    // Items count from 1 and files from 0: with three files, items 1 to 3 give indexes 0 to 2.
    // Item 0, a negative item and one past the end name no file.
    const Case cases[] = {
        {0, 3, std::nullopt}, {1, 3, 0}, {3, 3, 2}, {4, 3, std::nullopt}, {-1, 3, std::nullopt}, {1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The optional keeps "no file" apart from index 0, which is a valid answer for the first
        // file.
        EXPECT_EQ(add_dialog_state::RecentFileOfItem(c.item, c.files), c.file);
    }
}

TEST(AddDialogTexts, TheSummaryAndTheLinesUnderTheList) {
    EXPECT_EQ(add_dialog_texts::ModLine("Sample Series"), "Mod : Sample Series");
    EXPECT_EQ(add_dialog_texts::TrackLine("Sample Ring"), "Track : Sample Ring");
    EXPECT_EQ(add_dialog_texts::SessionLine("Race"), "Session : Race");
    EXPECT_EQ(add_dialog_texts::ParticipantsLine(12), "Participants : 12");
    // Before a file is shown the lines are their names alone.
    EXPECT_EQ(add_dialog_texts::ModLine(""), add_dialog_texts::kModPrefix);
    // With no laps at all the line is empty and does not read "0 of 0"; as soon as there are rows
    // the count is shown, even when nothing is ticked.
    EXPECT_EQ(add_dialog_texts::TickedLine(0, 0), "");
    EXPECT_EQ(add_dialog_texts::TickedLine(0, 9), "0 of 9 laps ticked");
    EXPECT_EQ(add_dialog_texts::TickedLine(3, 9), "3 of 9 laps ticked");
    EXPECT_EQ(add_dialog_texts::ReadingFile("a.vcr"), "Reading a.vcr...");
    EXPECT_EQ(add_dialog_texts::WritingFile("a report.html"), "Writing a report.html...");
}

// Enter opens a path only if three things hold: the focus is in the file field, the field is not
// empty, and its text differs from the path shown. If one fails, Enter means "Add".
TEST(AddDialogTexts, EnterOpensATypedPathOnlyInTheFileFieldElseAdds) {
    using add_dialog_state::EnterDoes;
    struct Case {
        bool inField;
        const char* typed;
        const char* shown;
        EnterDoes does;
    };
    // The second case has no file shown yet, so a typed path differs from the empty one and is
    // opened. The last has a different path typed, but the focus is elsewhere, so it is ignored.
    const Case cases[] = {
        {true, "/r/b.vcr", "/r/a.vcr", EnterDoes::OpenTyped},
        {true, "/r/b.vcr", "", EnterDoes::OpenTyped},
        {true, "/r/a.vcr", "/r/a.vcr", EnterDoes::Add},  // the file shown: Enter is Add
        {true, "", "/r/a.vcr", EnterDoes::Add},
        {false, "/r/b.vcr", "/r/a.vcr", EnterDoes::Add},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " over " + c.shown);
        EXPECT_EQ(add_dialog_state::OnEnter(c.inField, c.typed, c.shown), c.does);
    }
}

// One unticked row among those selected is enough to tick them all, so a mixed selection becomes
// fully ticked at the first press and unticked at the second.
TEST(AddDialogTexts, SpaceTicksTheSelectedRowsOrUnticksThemWhenAllAreTicked) {
    EXPECT_TRUE(add_dialog_state::TickOnSpace({false}));
    EXPECT_TRUE(add_dialog_state::TickOnSpace({true, false, true}));
    EXPECT_FALSE(add_dialog_state::TickOnSpace({true}));
    EXPECT_FALSE(add_dialog_state::TickOnSpace({true, true}));
}

TEST(AddDialogTexts, TheViewsOfAFileAndWhatEachShows) {
    using add_dialog_state::ViewShown;
    const std::vector<std::string> practice = {"List", "Lap times chart", "Pace"};
    const std::vector<std::string> race = {"List", "Lap times chart", "Positions chart", "Gaps chart", "Pace"};
    // The flag adds the positions and gaps charts, which a race has and a practice does not. They
    // go before "Pace", so its index moves from 2 to 4.
    EXPECT_EQ(add_dialog_state::ViewNames(false), practice);
    EXPECT_EQ(add_dialog_state::ViewNames(true), race);
    // The view shown stays where the next file offers it, else the list.
    EXPECT_EQ(add_dialog_state::KeptView(race, "Gaps chart"), 3u);
    EXPECT_EQ(add_dialog_state::KeptView(practice, "Gaps chart"), 0u);
    // The view is kept by its name and not by its index: "Pace" is the fifth view of a race but
    // the third of a practice.
    EXPECT_EQ(add_dialog_state::KeptView(practice, "Pace"), 2u);
    EXPECT_EQ(add_dialog_state::KeptView(practice, ""), 0u);

    struct Case {
        const char* name;
        ViewShown::Pane pane;
        ChartKind chart;
    };
    // The chart kind matters for the chart pane alone. In the rows for the list and the pace it
    // just fills the field and is not compared.
    const Case cases[] = {
        {"List", ViewShown::Pane::List, ChartKind::LapTimes},
        {"Lap times chart", ViewShown::Pane::Chart, ChartKind::LapTimes},
        {"Positions chart", ViewShown::Pane::Chart, ChartKind::Positions},
        {"Gaps chart", ViewShown::Pane::Chart, ChartKind::Gaps},
        {"Pace", ViewShown::Pane::Pace, ChartKind::LapTimes},
        {"", ViewShown::Pane::List, ChartKind::LapTimes},  // no view chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewShown view = add_dialog_state::ViewOf(c.name);
        EXPECT_EQ(view.pane, c.pane);
        if (c.pane == ViewShown::Pane::Chart) {
            EXPECT_EQ(view.chart, c.chart);
        }
    }
}

// ReportMessage takes whether the writing succeeded, the path, and what was reported. On a failure
// the reported text replaces the general one; the general one, which names the path, is used when
// nothing was reported.
TEST(AddDialogTexts, TheReportIsNamedForItsReplayAndSaysWhereItWent) {
    EXPECT_EQ(add_dialog_texts::ReportName("Sprint race"), "Sprint race report.html");
    ExpectBox(add_dialog_state::ReportMessage(true, "/r/a report.html", ""),
              Box{"Saved the report to /r/a report.html", "Quorvel", Icon::Information, false, false});
    ExpectBox(add_dialog_state::ReportMessage(false, "/r/a report.html", ""),
              Box{"ERROR: unable to write file '/r/a report.html'", "Quorvel", Icon::Warning, false, false});
    // What the writing reported says it better.
    ExpectBox(add_dialog_state::ReportMessage(false, "/r/a report.html", "ERROR: disk full"),
              Box{"ERROR: disk full", "Quorvel", Icon::Warning, false, false});
    // This box guards the source: saving the report under the replay's own path would overwrite
    // the file it is made from.
    ExpectBox(add_dialog_state::ReportOverReplayMessage("/r/a.vcr"),
              Box{"The report cannot replace the replay it is made of, /r/a.vcr. Choose another file name.", "Quorvel",
                  Icon::Warning, false, false});
}

}  // namespace
