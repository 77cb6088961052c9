// What the main window says and decides, without a window: its messages and
// those about the settings file, which buttons and keys act, the question
// about dropped files still to come, and what "Generate..." refuses and
// reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assembly/merge.h"
#include "gui/main_window_state.h"
#include "gui/main_window_texts.h"
#include "temp_dir.h"

namespace {

namespace texts = main_window_texts;
using Kind = WindowNotice::Kind;

// The choices of "Synchronise laps at:" stand where the merge's modes do.
TEST(MainWindowTexts, SyncChoicesFollowTheMergeModes) {
    // Each mode's value serves as the index into kSyncModes, so the pairs tie a mode to its text
    // by value, not by the order they are listed in here.
    const std::pair<SyncMode, std::string> modes[] = {{StartOfLap, "Start of lap"},
                                                      {StartOfSector2, "Start of sector 2"},
                                                      {StartOfSector3, "Start of sector 3"},
                                                      {EndOfLap, "End of lap"},
                                                      {StaggeredStart, "Staggered start"}};
    // A fatal check, because the loops below index by mode: with a kSyncModes shorter than this
    // list they would read past its end. A sixth choice without a pair here fails at this line
    // too.
    ASSERT_EQ(texts::kSyncModeCount, std::size(modes));
    for (const auto& [mode, text] : modes) EXPECT_EQ(texts::kSyncModes[mode], text) << mode;
    // IntervalApplies is asked with plain ints, 0 up to the count, so a choice other than
    // StaggeredStart that turned the row on would show.
    for (int mode = 0; mode < static_cast<int>(texts::kSyncModeCount); ++mode)
        EXPECT_EQ(IntervalApplies(mode), mode == StaggeredStart) << "the \"Start every\" row, mode " << mode;
}

TEST(MainWindowTexts, MessagesNameWhatTheyAreAbout) {
    // Whole sentences are compared, since the plural changes noun and verb together: 1 gives "file
    // is", 2 and 1000 give "files are", the latter without a thousands separator. SaveFailedText
    // has two sources: with nullopt it words the failure itself from the path, while a given
    // report is taken as it stands and the path is not added again.
    const std::pair<std::string, std::string> cases[] = {
        {texts::QueueQuestion(1), "1 more dropped file is waiting to be opened."},
        {texts::QueueQuestion(2), "2 more dropped files are waiting to be opened."},
        {texts::QueueQuestion(1000), "1000 more dropped files are waiting to be opened."},
        {texts::ReplaceQuestion("race.vcr"), "A file named \"race.vcr\" already exists. Do you want to replace it?"},
        {texts::WritingText("Ren\xC3\xA9.vcr"), "Writing Ren\xC3\xA9.vcr..."},
        {texts::SourceClashText("/races/one.vcr"),
         "The laps come from /races/one.vcr; it cannot be replaced by the merged replay. Choose another file name."},
        {texts::ExportFailedText("/gone/laps.csv"), "Could not write \"/gone/laps.csv\"."},
        {texts::SaveFailedText(std::nullopt, "/full/out.vcr"), "ERROR!\n\nERROR: unable to write file '/full/out.vcr'"},
        {texts::SaveFailedText(std::string("Could not write /full/out.vcr: disk full"), "/full/out.vcr"),
         "ERROR!\n\nCould not write /full/out.vcr: disk full"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);

    const std::string about = texts::AboutText("9.8.7");
    // Only the first line is compared in full; of the rest just one phrase must be there, so the
    // remaining wording can change without touching this test.
    EXPECT_EQ(about.substr(0, about.find('\n')), "Quorvel - version 9.8.7");
    EXPECT_NE(about.find("merges them into one replay"), std::string::npos) << about;
    const WindowNotice box = AboutNotice("9.8.7");
    EXPECT_EQ(box.text, about);
    EXPECT_EQ(box.caption, "About");
    EXPECT_EQ(box.kind, Kind::Plain);
}

// What the window mode says of a settings file it could not wholly use.
TEST(MainWindowTexts, SettingsNoticesSayWhatBecameOfTheFile) {
    const std::string conf = "/home/ana/.config/Quorvel.conf";
    // The reason is spliced in between the path and ", so it was not read", so each of the three
    // reasons has to read on from the file's name: SettingsTooLarge(64) gives "is larger than 64
    // KiB". For a file kept aside, the last argument is the complete new path, not just the
    // suffix.
    const std::pair<std::string, std::string> cases[] = {
        {texts::SettingsLinesDroppedText(1, conf),
         "1 line of the settings file " + conf + " could not be used and was left out."},
        {texts::SettingsLinesDroppedText(3, conf),
         "3 lines of the settings file " + conf + " could not be used and were left out."},
        {texts::SettingsKeptAsideText(conf, texts::SettingsTooLarge(64), conf + ".unreadable-2"),
         "The settings file " + conf + " is larger than 64 KiB, so it was not read: it was kept as " + conf +
             ".unreadable-2 and the settings start afresh."},
        {texts::SettingsNotKeptText(conf, texts::kSettingsUnreadable),
         "The settings file " + conf +
             " cannot be read, so it was not read, and it could not be kept aside: the "
             "settings of this run are not saved."},
        {texts::SettingsNotKeptText(conf, texts::kSettingsUseless),
         "The settings file " + conf +
             " holds no setting that could be used, so it was not read, and it could "
             "not be kept aside: the settings of this run are not saved."},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// Remove and Generate depend on there being rows, undo on canUndo alone. The two are independent:
// an empty list can still offer undo, and a single row without history offers the other two.
TEST(MainWindowState, ButtonsFollowTheRowsAndWhatCanBeUndone) {
    struct Case {
        size_t rows;
        bool canUndo;
        bool remove, undo, generate;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {0, true, false, true, false},  // the removal that emptied the list comes back
        {1, false, true, false, true},
        {250, true, true, true, true},
    };
    for (const Case& c : cases) {
        const LapButtons buttons = JudgeLapButtons(c.rows, c.canUndo);
        EXPECT_EQ(buttons.remove, c.remove) << c.rows << " rows, undo " << c.canUndo;
        EXPECT_EQ(buttons.undo, c.undo) << c.rows << " rows, undo " << c.canUndo;
        EXPECT_EQ(buttons.generate, c.generate) << c.rows << " rows, undo " << c.canUndo;
    }
}

TEST(MainWindowState, RemoveAndTheKeysActOnlyWhereThereIsSomethingToDo) {
    // An empty table and a table with nothing selected are refused alike, with the same text.
    const std::pair<size_t, size_t> nothing[] = {{0, 0}, {3, 0}};
    for (const auto& [rows, selected] : nothing) {
        const std::optional<WindowNotice> refusal = JudgeRemove(rows, selected);
        // Fatal, because the lines below dereference the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(refusal) << rows << " rows, " << selected << " selected";
        EXPECT_EQ(refusal->text, "No laps selected");
        EXPECT_EQ(refusal->caption, "Quorvel");
        EXPECT_EQ(refusal->kind, Kind::Warning);
    }
    // An empty result means "go ahead"; it holds for part of the rows and for all of them.
    EXPECT_FALSE(JudgeRemove(3, 1));
    EXPECT_FALSE(JudgeRemove(3, 3));

    // One key press is put to both judges, and the last two fields are their expected answers.
    // JudgeTableKey sees only the selection, JudgeWindowKey only the field focus and canUndo. In
    // no row do both act, so one press never removes and undoes at once.
    struct Key {
        WindowKey key;
        size_t selected;
        bool inField, canUndo;
        KeyAction table, window;
    };
    const Key keys[] = {
        {WindowKey::Delete, 2, false, true, KeyAction::RemoveSelected, KeyAction::Pass},
        {WindowKey::Delete, 0, false, true, KeyAction::Pass, KeyAction::Pass},
        {WindowKey::CtrlZ, 2, false, true, KeyAction::Pass, KeyAction::UndoRemove},
        {WindowKey::CtrlZ, 0, true, true, KeyAction::Pass, KeyAction::Pass},  // the field's own undo
        {WindowKey::CtrlZ, 0, false, false, KeyAction::Pass, KeyAction::Pass},
        {WindowKey::Other, 2, false, true, KeyAction::Pass, KeyAction::Pass},
    };
    for (const Key& k : keys) {
        // Neither message below names the key, so the trace adds its number to a failure.
        SCOPED_TRACE(static_cast<int>(k.key));
        EXPECT_EQ(JudgeTableKey(k.key, k.selected), k.table) << k.selected << " selected";
        EXPECT_EQ(JudgeWindowKey(k.key, k.inField, k.canUndo), k.window) << "in field " << k.inField;
    }
}

// The rows an undone removal selects: every row of the laps that came back,
// in the order shown, whatever order they came back in.
TEST(MainWindowState, UndoSelectsTheRowsOfTheLapsThatCameBack) {
    // Five laps alike in every value, so RowsOfLaps can tell them apart only by address. The
    // vector must not grow after this, as the pointers below point into it.
    std::vector<cLap> laps(5, cLap(nullptr));
    const std::vector<const cLap*> shown = {&laps[3], &laps[0], &laps[4], &laps[1]};
    // laps[3] is shown in row 0 and laps[1] in row 3. They are handed over the other way round,
    // yet the rows come back ascending.
    EXPECT_EQ(RowsOfLaps(shown, {&laps[1], &laps[3]}), (std::vector<size_t>{0, 3}));
    EXPECT_EQ(RowsOfLaps(shown, {&laps[2]}), std::vector<size_t>{}) << "a lap not shown has no row";
    EXPECT_EQ(RowsOfLaps(shown, {}), std::vector<size_t>{});
    EXPECT_EQ(RowsOfLaps({}, {&laps[0]}), std::vector<size_t>{});
}

TEST(MainWindowState, DroppedFilesAskOnlyWhileFilesAreLeft) {
    EXPECT_FALSE(AskAboutQueue(0));
    // The label changes between 1 and 2 files left: "it" for the last one, "the next" as soon as
    // more follow. The "&" marks the letter that works as the button's access key.
    const struct {
        size_t left;
        const char* open;
    } cases[] = {{1, "&Open it"}, {2, "&Open the next"}, {300, "&Open the next"}};
    for (const auto& c : cases) {
        const std::optional<QueueQuestion> question = AskAboutQueue(c.left);
        ASSERT_TRUE(question) << c.left;
        // The wording itself is tested with the texts; here it only matters that the count is
        // passed on unchanged.
        EXPECT_EQ(question->text, texts::QueueQuestion(c.left));
        EXPECT_EQ(question->caption, "Quorvel");
        EXPECT_EQ(question->openLabel, c.open);
        EXPECT_EQ(question->stopLabel, "&Stop");
    }
}

TEST(MainWindowState, GenerateRefusesTooManyLapsBeforeAskingForAFile) {
    // Three outcomes, not two: 0 rows neither ask nor refuse, 1 to 250 ask for a file, and from
    // 251 on there is a refusal and no question. The pairs 0/1 and 250/251 pin both edges.
    const struct {
        size_t rows;
        bool ask, refused;
    } cases[] = {{0, false, false}, {1, true, false}, {250, true, false}, {251, false, true}, {10000, false, true}};
    for (const auto& c : cases) {
        const GenerateStart start = JudgeGenerate(c.rows);
        EXPECT_EQ(start.askForFile, c.ask) << c.rows;
        // Checked fatally in both directions: a missing refusal would be dereferenced below, and
        // an unexpected one is a failure of its own.
        ASSERT_EQ(start.refusal.has_value(), c.refused) << c.rows;
        if (!c.refused) continue;
        EXPECT_EQ(start.refusal->text, kTooManyLapsText);
        EXPECT_EQ(start.refusal->caption, "Quorvel");
        EXPECT_EQ(start.refusal->kind, Kind::Warning);
    }
    const WindowNotice replace = ReplaceNotice("out.vcr");
    EXPECT_EQ(replace.text, texts::ReplaceQuestion("out.vcr"));
    EXPECT_EQ(replace.kind, Kind::Question);
}

// The merged replay may not replace a file its laps come from, however the
// path is spelled; any other file, there or not, it may.
TEST(MainWindowState, TheOutputMayNotBeAFileTheLapsComeFrom) {
    const qtest::TempDir folder;
    // Two sources, and the cases below hit the second one as well as the first, so a check that
    // stopped at the first source would fail.
    const std::vector<std::string> sources = {folder.Write("one.vcr", "x"), folder.Write("two.vcr", "x")};
    folder.Write("other.vcr", "x");
    // The directory has to exist: on POSIX systems a path through a missing one leads nowhere, and
    // "sub/../one.vcr" would not reach one.vcr.
    std::filesystem::create_directory(folder / "sub");

    // other.vcr holds the same "x" as the sources and is still allowed, so it is which file a path
    // names that counts, not what is in it. new.vcr does not exist, and that must not count as a
    // clash.
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {folder / "two.vcr", true},
        {folder / "sub/../one.vcr", true},
        {folder / "other.vcr", false},
        {folder / "new.vcr", false},
    };
    for (const auto& c : cases) {
        // The last argument is the name for the message only. It differs from every path here, so
        // the text check below proves that the box uses it rather than the path judged.
        const std::optional<WindowNotice> refusal = JudgeOutputFile(c.path, sources, "shown");
        ASSERT_EQ(refusal.has_value(), c.refused) << c.path;
        if (!c.refused) continue;
        EXPECT_EQ(refusal->text, texts::SourceClashText("shown"));
        EXPECT_EQ(refusal->caption, "Quorvel");
        EXPECT_EQ(refusal->kind, Kind::Warning);
    }
    // Even an existing file that was refused above as a source is allowed once the source list is
    // empty.
    EXPECT_FALSE(JudgeOutputFile(sources[0], {}, "shown")) << "no laps, no sources";
}

TEST(MainWindowState, GenerateSaysWhatTheMergeCameTo) {
    const std::optional<WindowNotice> saved = MergeNotice(MergeOutcome::Saved, std::nullopt, "/out.vcr");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->text, "File saved successfully");
    EXPECT_EQ(saved->caption, "Quorvel");
    EXPECT_EQ(saved->kind, Kind::Information);

    // What decides is whether a report exists, not whether it has text. nullopt brings in the
    // fallback sentence with the path; an empty string leaves just the "ERROR!" heading, so
    // testing for emptiness instead would break the last case.
    const struct {
        std::optional<std::string> reported;
        const char* text;
    } failures[] = {
        {std::nullopt, "ERROR!\n\nERROR: unable to write file '/out.vcr'"},
        {std::string("Could not write /out.vcr"), "ERROR!\n\nCould not write /out.vcr"},
        {std::string(), "ERROR!\n\n"},  // reported, if in no words: the report stands
    };
    for (const auto& c : failures) {
        const std::optional<WindowNotice> failed = MergeNotice(MergeOutcome::SaveFailed, c.reported, "/out.vcr");
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->text, c.text);
        EXPECT_EQ(failed->caption, "Quorvel");
        EXPECT_EQ(failed->kind, Kind::Warning);
    }
    // A report is passed in on purpose: these outcomes stay without a box even then, so the
    // outcome takes precedence over the report. Too many laps already has its own refusal from
    // JudgeGenerate, before any file is asked for.
    for (MergeOutcome quiet : {MergeOutcome::Cancelled, MergeOutcome::NothingToMerge, MergeOutcome::TooManyLaps})
        EXPECT_FALSE(MergeNotice(quiet, std::string("something"), "/out.vcr")) << static_cast<int>(quiet);
}

}  // namespace
