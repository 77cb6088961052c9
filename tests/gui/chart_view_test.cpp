// The add-laps dialog's chart views: opened in place of the list, a real
// click on a point ticks its row, the filter hides series.

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "gui/lap_chart_panel.h"
#include "gui_test_util.h"

namespace qtestgui {
namespace {

uint8_t SessionNamed(const std::string& prefix) {
    for (unsigned v = 0; v < 256; ++v)
        if (std::string(SessionTypeName(v)).rfind(prefix, 0) == 0) return static_cast<uint8_t>(v);
    return 0;
}

// Three drivers with three fully timed laps each (list rows 0-2, 3-5, 6-8),
// Cleo's last one a slow lap; two of the drivers share a name.
//   Alex (slot 1): 90, 91, 92 s;  Sam (slot 2): 93, 94, 95 s;  Sam (slot 3): 96, 97, 130 s
ReplayBuilder ChartSession(const std::string& session) {
    ReplayBuilder b;
    b.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(SessionNamed(session));
    const char* names[] = {"Alex", "Sam", "Sam"};
    const float times[3][3] = {{90, 91, 92}, {93, 94, 95}, {96, 97, 130}};
    for (uint8_t d = 0; d < 3; ++d) b.Participant(static_cast<uint8_t>(d + 1), names[d]);
    for (uint8_t d = 0; d < 3; ++d) {
        const uint8_t slot = static_cast<uint8_t>(d + 1);
        float t = 10.0f + d;
        b.UntimedLap(slot, 1.0f, t);
        for (uint8_t lap = 0; lap < 3; ++lap) {
            b.Lap(slot, t, static_cast<uint8_t>(lap + 1), times[d][lap], 30.0f, 30.0f);
            t += times[d][lap];
        }
        b.Event(t + 1.0f, slot);
    }
    return b;
}

using ChartViewTest = MainWindowTest;

TEST_F(ChartViewTest, ViewsOpenInPlaceOfTheListAndFollowTheFilter) {
    const std::string race = folder / "race.vcr", practice = folder / "practice.vcr";
    ASSERT_TRUE(ChartSession("Race").Save(race));
    ASSERT_TRUE(ChartSession("Practice").Save(practice));
    AddDialog dialog(window, window->Held());
    LapChartPanel* chart = dialog.ChartPanel();
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->IsShown());

    PickFile(dialog, race);
    wxChoice* views = dialog.ViewChoice();
    ASSERT_EQ(views->GetCount(), 5u);  // and the pace
    EXPECT_EQ(Utf8(views->GetString(0)), "List");
    Choose(views, 1);
    EXPECT_TRUE(chart->IsShown());
    EXPECT_FALSE(dialog.LapList()->IsShown());
    ASSERT_NE(chart->Chart(), nullptr);
    EXPECT_EQ(chart->Chart()->kind, ChartKind::LapTimes);
    EXPECT_EQ(chart->Chart()->series.size(), 3u);  // the two Sams are two series
    EXPECT_EQ(chart->ShownSeriesCount(), 3u);

    dialog.FilterField()->SetValue("sAm");
    EXPECT_EQ(chart->ShownSeriesCount(), 2u);
    dialog.FilterField()->SetValue("alex");
    EXPECT_EQ(chart->ShownSeriesCount(), 1u);
    dialog.FilterField()->SetValue("");

    Choose(views, 2);
    ASSERT_NE(chart->Chart(), nullptr);
    EXPECT_EQ(chart->Chart()->kind, ChartKind::Positions);
    Choose(views, 3);
    ASSERT_NE(chart->Chart(), nullptr);
    EXPECT_EQ(chart->Chart()->kind, ChartKind::Gaps);

    // A practice has no positions: its views are the list, lap times and pace, and
    // the chart shown falls back to lap times.
    PickFile(dialog, practice);
    ASSERT_EQ(views->GetCount(), 3u);
    EXPECT_EQ(views->GetSelection(), 0);
    Choose(views, 1);
    ASSERT_NE(chart->Chart(), nullptr);
    EXPECT_EQ(chart->Chart()->kind, ChartKind::LapTimes);
    Choose(views, 0);
    EXPECT_TRUE(dialog.LapList()->IsShown());
    EXPECT_FALSE(chart->IsShown());
}

TEST_F(ChartViewTest, ARealClickOnAPointTicksItsRowAndTheListTicksShowInTheChart) {
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(ChartSession("Race").Save(path));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);
    dialog.Show();
    Choose(dialog.ViewChoice(), 1);
    LapChartPanel* chart = dialog.ChartPanel();
    wxWindow* area = chart->DrawingArea();
    ASSERT_TRUE(WaitFor([&] { return area->IsShownOnScreen() && area->GetClientSize().y > 100; }));
    area->Refresh();
    area->Update();

    // Sam's (slot 2) second lap: list row 4.
    const cLap* lap = dialog.LapList()->Rows().Lap(4);
    ASSERT_EQ(lap->participant->slot, 2);
    wxPoint at;
    ASSERT_TRUE(WaitFor([&] { return chart->PointPosition(lap, at); }));
    wxUIActionSimulator mouse;
    mouse.MouseMove(area->ClientToScreen(at));
    ASSERT_TRUE(WaitFor([&] { return !chart->HoverText().empty(); })) << "no tooltip over the point";
    EXPECT_EQ(Utf8(chart->HoverText()).rfind("Sam, lap 3: 1:34.000 (0:30.000, 0:30.000, 0:34.000)", 0), 0u)
        << Utf8(chart->HoverText());
    mouse.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return dialog.LapList()->IsChecked(4); })) << "the click did not tick the row";
    EXPECT_EQ(TickedRows(dialog.LapList()), (std::vector<long>{4}));
    EXPECT_TRUE(dialog.FindWindow(wxID_SAVE)->IsEnabled());
    EXPECT_EQ(Utf8(dialog.TickedLabel()->GetLabel()), "1 of 9 laps ticked");

    // A tick made in the list shows in the chart, and a click there unticks it.
    dialog.LapList()->Check(0, true);
    const cLap* alexFirst = dialog.LapList()->Rows().Lap(0);
    ASSERT_TRUE(WaitFor([&] { return chart->PointPosition(alexFirst, at); }));
    // Away first, so the toolkit sees two clicks and no double-click.
    mouse.MouseMove(area->ClientToScreen(wxPoint(2, 2)));
    wxYield();
    mouse.MouseMove(area->ClientToScreen(at));
    ASSERT_TRUE(WaitFor([&] { return Utf8(chart->HoverText()).rfind("Alex, lap 2", 0) == 0; }));
    mouse.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return !dialog.LapList()->IsChecked(0); })) << "the click did not untick";
    EXPECT_EQ(TickedRows(dialog.LapList()), (std::vector<long>{4}));
    EXPECT_EQ(Utf8(dialog.TickedLabel()->GetLabel()), "1 of 9 laps ticked");

    // A series the filter hides has no points to click.
    const cLap* otherSam = nullptr;
    for (const auto& p : dialog.LoadedReplay()->header->participants)
        if (p->slot == 3) otherSam = p->FindLap(1);
    ASSERT_NE(otherSam, nullptr);
    EXPECT_TRUE(chart->PointPosition(otherSam, at));
    dialog.FilterField()->SetValue("alex");
    ASSERT_TRUE(WaitFor([&] {
        area->Update();
        return !chart->PointPosition(otherSam, at) && chart->PointPosition(alexFirst, at);
    }));
    dialog.Hide();
}

// A line break in a name would push the legend's lines into each other; it
// shows as the lists show it, as a blank. Other characters stay as they are.
TEST(ChartLegend, NamesStayOnOneLine) {
    EXPECT_EQ(Utf8(LegendName("Dr\nver\r\n02")), "Dr ver  02");
    EXPECT_EQ(Utf8(LegendName("Tab\tName & \x01x")), "Tab\tName & \x01x");
    EXPECT_EQ(Utf8(LegendName("J\xFC" "rgen")), "J\xC3\xBCrgen");
}

}  // namespace
}  // namespace qtestgui
