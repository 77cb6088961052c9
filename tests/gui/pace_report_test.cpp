// The pace view and "Save report..." of the add-laps dialog, and the main
// window's "Name each car after its lap".

#include <filesystem>

#include <wx/checkbox.h>

#include "gui/lap_chart_panel.h"
#include "gui/pace_list.h"
#include "gui_test_util.h"

namespace qtestgui {
namespace {

// Drives the GUI without a real mouse: each test saves a small built replay into the fixture's
// folder, loads it, hands events to the controls and compares list cells, message boxes or saved
// files with values worked out by hand. The two dialog tests share one race, whose lap times fix
// the expected paces, stints and row order, so changing a time there changes expectations in both.
// The last test saves the same laps twice and compares the driver names read back. Its order
// matters, as the first save must come before the box is ticked.
uint8_t RaceSession() {
    // The counter is wider than a byte because a uint8_t can never reach 256, and the loop would
    // not end when no name matches.
    for (unsigned v = 0; v < 256; ++v)
        if (std::string(SessionTypeName(v)) == "Race") return static_cast<uint8_t>(v);
    // With no match the replay is built with session type 0, and nothing fails at this point.
    return 0;
}

// A race of two drivers, Ana (slot 1) quicker on pace, Ben (slot 2) with the
// best lap and a pit stop on his third lap:
//   Ana: 90, 90.5, 91, 90;  Ben: 89, 93, 130, 92
ReplayBuilder PitStopRace() {
    ReplayBuilder b;
    b.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(RaceSession());
    b.Participant(1, "Ana Ruiz").Participant(2, "Ben <Ortiz>");
    const float times[2][4] = {{90, 90.5f, 91, 90}, {89, 93, 130, 92}};
    for (uint8_t d = 0; d < 2; ++d) {
        const uint8_t slot = static_cast<uint8_t>(d + 1);
        // Ana's first timed lap starts at 10 s and Ben's at 11 s; the untimed lap before it fills
        // the time from 1 s on. That untimed lap counts as lap 1, which is why the lists show the
        // four timed laps as 2 to 5.
        float t = 10.0f + d;
        b.UntimedLap(slot, 1.0f, t);
        for (uint8_t lap = 0; lap < 4; ++lap) {
            b.Lap(slot, t, static_cast<uint8_t>(lap + 1), times[d][lap], 30.0f, 30.0f);
            t += times[d][lap];
        }
        // By now t is the end of the fourth lap, so the events fall at 372.5 s for Ana and 416 s
        // for Ben.
        b.Event(t + 1.0f, slot);
    }
    return b;
}

std::string ReadBytes(const std::string& path) { return qtest::ReadFile(path); }

using PaceReportTest = MainWindowTest;

TEST_F(PaceReportTest, PaceViewListsDriversByPaceWithTheirStintsAndFollowsTheFilter) {
    const std::string race = folder / "race.vcr";
    ASSERT_TRUE(PitStopRace().Save(race));
    AddDialog dialog(window, window->Held());
    PaceListCtrl* pace = dialog.PaceList();
    ASSERT_NE(pace, nullptr);
    EXPECT_FALSE(pace->IsShown());
    PickFile(dialog, race);

    wxChoice* views = dialog.ViewChoice();
    // The view is found by its place at the end of the choice, so a view added after it stops the
    // test here.
    ASSERT_EQ(Utf8(views->GetString(views->GetCount() - 1)), "Pace");
    Choose(views, static_cast<int>(views->GetCount() - 1));
    EXPECT_TRUE(pace->IsShown());
    EXPECT_FALSE(dialog.LapList()->IsShown());
    EXPECT_FALSE(dialog.ChartPanel()->IsShown());
    EXPECT_EQ(Headings(pace), (std::vector<std::string>{"Driver", "Best lap", "Laps", "Counted", "Pace", "Spread (s)",
                                                        "Best 5 in a row", "Stints"}));
    // Ana's pace is the better one, whatever Ben's best lap; Ben's stop splits his race.
    EXPECT_EQ(Column(pace, 0), (std::vector<std::string>{"Ana Ruiz", "Ben <Ortiz>", "    Stint 1, laps 2-4",
                                                         "    Stint 2, laps 5-5"}));
    // All four of Ana's laps count: (90 + 90.5 + 91 + 90) / 4 = 90.375 s.
    EXPECT_EQ(Column(pace, 4)[0], "1:30.375");
    EXPECT_EQ(Column(pace, 1)[1], "1:29.000");
    EXPECT_EQ(Column(pace, 7)[0], "1");
    EXPECT_EQ(Column(pace, 7)[1], "2");

    // Capitals still find "Ben", and his stint rows stay with him although their own text lacks
    // the word.
    dialog.FilterField()->SetValue("BEN");
    EXPECT_EQ(Column(pace, 0), (std::vector<std::string>{"Ben <Ortiz>", "    Stint 1, laps 2-4", "    Stint 2, laps 5-5"}));
    dialog.FilterField()->SetValue("");
    EXPECT_EQ(pace->ShownCount(), 4u);

    // Activating Ben's row lists his laps against his pace (91.333 s: the stop
    // does not count), with their stints; again folds them away.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, pace->GetId());
    activate.SetEventObject(pace);
    activate.m_itemIndex = 1;
    pace->GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ(Column(pace, 0), (std::vector<std::string>{"Ana Ruiz", "Ben <Ortiz>", "    Stint 1, laps 2-4",
                                                         "    Stint 2, laps 5-5", "        Lap 2", "        Lap 3",
                                                         "        Lap 4", "        Lap 5"}));
    // Rows 0 to 3 are the drivers and stints, so the laps start at row 4 and row 6 is lap 4, the
    // 130 s one with the stop.
    EXPECT_EQ(Column(pace, 1)[6], "2:10.000");
    EXPECT_EQ(Column(pace, 3)[6], "no");
    // Lap 2 against the pace: 89 - 91.333 = -2.333; for the stop lap below, 130 - 91.333 =
    // +38.667.
    EXPECT_EQ(Column(pace, 4)[4], "-2.333");
    EXPECT_EQ(Column(pace, 4)[6], "+38.667");
    EXPECT_EQ(Column(pace, 7)[7], "2");
    EXPECT_EQ(SelectedRows(pace), std::vector<long>{1});
    pace->ToggleLaps(5);  // a lap's row folds its driver's laps
    EXPECT_EQ(pace->ShownCount(), 4u);

    Choose(views, 0);
    EXPECT_TRUE(dialog.LapList()->IsShown());
    EXPECT_FALSE(pace->IsShown());
}

TEST_F(PaceReportTest, SaveReportWritesThePageOfTheFileShownAndSaysSo) {
    const std::string race = folder / "race.vcr";
    ASSERT_TRUE(PitStopRace().Save(race));
    AddDialog dialog(window, window->Held());
    wxButton* report = dialog.ReportButton();
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->IsEnabled()) << "no file shown yet";
    wxString answer;
    wxString askedName;
    int asked = 0;
    // The chooser holds answer by reference, so it is set once and each later assignment to answer
    // decides what the next click gets.
    dialog.SetReportPathChooser([&](const wxString&, const wxString& name) {
        ++asked;
        askedName = name;
        return answer;
    });
    PickFile(dialog, race);
    ASSERT_TRUE(report->IsEnabled());

    // Cancelled: nothing written, no box.
    Click(&dialog, report->GetId());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Utf8(askedName), "race report.html");
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().extension(), ".html") << "nothing written";

    // A name without an extension gets ".html".
    answer = wxString::FromUTF8(folder / "heat");
    const std::string page = folder / "heat.html";
    wxTEST_DIALOG(Click(&dialog, report->GetId()),
                  ExpectMessage("Saved the report to " + page, "Quorvel", wxICON_INFORMATION));
    const std::string html = ReadBytes(page);
    // Searching backwards from position 0 can match only at the very start, so 0 means the page
    // begins with the doctype.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<h1>race.vcr</h1>"), std::string::npos);
    // Ben's name has angle brackets so that this line can prove names are escaped in the page.
    EXPECT_NE(html.find("Ben &lt;Ortiz&gt;"), std::string::npos);
    EXPECT_NE(html.find("Stint 2, laps 5-5"), std::string::npos);

    // One box for a file that cannot be written; the replay is never the page.
    const std::string nowhere = folder / "no such folder/r.html";
    answer = wxString::FromUTF8(nowhere);
    wxTEST_DIALOG(Click(&dialog, report->GetId()),
                  ExpectMessage("ERROR: unable to write file '" + nowhere + "'", "Quorvel", wxICON_EXCLAMATION));
    // The bytes are kept before the click, as the message alone would not show that the replay was
    // left untouched.
    const std::string before = ReadBytes(race);
    answer = wxString::FromUTF8(race);
    wxTEST_DIALOG(Click(&dialog, report->GetId()),
                  ExpectMessage("The report cannot replace the replay it is made of, " + race +
                                    ". Choose another file name.",
                                "Quorvel", wxICON_EXCLAMATION));
    EXPECT_EQ(ReadBytes(race), before);
}

TEST_F(PaceReportTest, NameEachCarAfterItsLapIsOffUntilTurnedOnAndRemembered) {
    wxCheckBox* label = window->LabelCarsCheck();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Utf8(label->GetLabelText()), "Name each car after its lap");
    EXPECT_FALSE(label->GetValue());

    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path);
    const std::string plain = folder / "plain.vcr", named = folder / "named.vcr";
    window->savePath = wxString::FromUTF8(plain);
    wxTEST_DIALOG(Click(window, wxID_SAVE), ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));

    label->SetValue(true);
    // SetValue changes the box without sending an event, so the click's event is made by hand; its
    // int of 1 is what a handler reads as ticked.
    wxCommandEvent tick(wxEVT_CHECKBOX, label->GetId());
    tick.SetEventObject(label);
    tick.SetInt(1);
    label->GetEventHandler()->ProcessEvent(tick);
    window->savePath = wxString::FromUTF8(named);
    wxTEST_DIALOG(Click(window, wxID_SAVE), ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));

    const auto before = LoadReplay(plain), after = LoadReplay(named);
    // Stops here if either file fails to load, since the loops below dereference both.
    ASSERT_TRUE(before && after);
    std::vector<std::string> plainNames, labels;
    for (const auto& p : before->header->participants) plainNames.push_back(p->driverName);
    for (const auto& p : after->header->participants) labels.push_back(p->driverName);
    // The rows as the table lists them: Zoe, alan, Bea in the order they were added.
    EXPECT_EQ(plainNames, (std::vector<std::string>{"Zoe", "alan", "Bea"}));
    // Each label is the driver's name, "L" with the lap number, and the lap time; the row order
    // matches the plain save.
    EXPECT_EQ(labels, (std::vector<std::string>{"Zoe L5 1:30.000", "alan L2 1:34.000", "Bea L7 1:32.000"}));

    Reopen();
    // The box is fetched from window again, because label was taken before Reopen.
    EXPECT_TRUE(window->LabelCarsCheck()->GetValue()) << "remembered";
}

}  // namespace
}  // namespace qtestgui
