// The texts that name the simulator, in the windows of each program (the table
// behind them, for every variant: variant_texts_test.cpp), and a replay of
// the program's game taken through both windows and written back.

#include <gtest/gtest.h>

#include <wx/statbox.h>

#include "gui/add_dialog.h"
#include "gui/file_types.h"
#include "gui/main_dialog.h"
#include "gui_test_app.h"
#include "gui_test_util.h"
#include "collecting_reporter.h"
#include "lap_fixtures.h"
#include "compression.h"
#include "replay_file_builder.h"

namespace qtestgui {
namespace {

struct VariantTexts {
    int variant;
    const char* title;
    const char* sourceBox;
    const char* wildcard;  // the first entry of both file dialogs
};
constexpr VariantTexts kTexts[] = {
    {0, "Quorvel - rFactor 1", "Source file (rFactor or ARCA)", "rFactor replay files (*.vcr)"},
    {1, "Quorvel - Game Stock Car", "Source file (Game Stock Car)", "GSC replay files (*.vcr)"},
    {4, "Quorvel - rFactor 2", "Source file (rFactor 2)", "rFactor 2 replay files (*.vcr)"},
};

const VariantTexts* OfThisProgram() {
    for (const VariantTexts& t : kTexts)
        if (t.variant == gameVariant) return &t;
    return nullptr;
}

TEST(VariantTexts, TitlesNameTheSimulatorOfTheBuild) {
    const VariantTexts* expected = OfThisProgram();
    ASSERT_NE(expected, nullptr) << "no texts for variant " << gameVariant;

    auto* window = new MainDialog;
    EXPECT_EQ(Utf8(window->GetTitle()), expected->title);
    {
        AddDialog dialog(window, window->Held());
        std::vector<std::string> boxes;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* box = dynamic_cast<wxStaticBox*>(child)) boxes.push_back(Utf8(box->GetLabel()));
        EXPECT_EQ(boxes, (std::vector<std::string>{expected->sourceBox, "File summary"}));
    }
    // The add-laps dialog's browse dialog and "Generate..." share the wildcard.
    const wxArrayString parts = wxSplit(ReplayWildcard(), '|');
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(Utf8(parts[0]), expected->wildcard);
    window->Destroy();
    DeletePendingWindows();
}

// A replay written the way this program's game writes it is read, its laps
// added and merged, and the merged file reads back cleanly in the same game.
using VariantRoundTrip = MainWindowTest;

TEST_F(VariantRoundTrip, AReplayOfTheGameIsAddedMergedAndReadBack) {
    const TwoDrivers race("Series A.rfm", 7);
    const std::string input = folder / "race.vcr", output = folder / "merged.vcr";
    ASSERT_TRUE(race.builder.Save(input));

    AddLaps(input);  // "Fastest Laps": Alex's lap 2, Ben's lap 1
    ASSERT_EQ(Column(window->LapTable(), 0), (std::vector<std::string>{"Alex Marlow", "Ben Ortiz"}));
    window->savePath = wxString::FromUTF8(output);
    wxTEST_DIALOG(Click(window, wxID_SAVE), ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));

    qtest::CollectingReporter reports;
    std::unique_ptr<cVCRfile> merged;
    {
        ScopedReporter collect(&reports);
        merged = LoadReplay(output);
    }
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(reports.reports.empty()) << reports.reports.front();
    const cVCRheader& header = *merged->header;
    EXPECT_EQ(header.trackName, "Test Ring.gdb");
    ASSERT_EQ(header.participants.size(), 2u);
    const char* names[] = {"Alex Marlow", "Ben Ortiz"};
    const float times[] = {92.0f, 96.0f};
    for (size_t i = 0; i < 2; ++i) {
        const cParticipant& p = *header.participants[i];
        EXPECT_EQ(p.driverName, names[i]);
        const cLap* lap = nullptr;
        ASSERT_TRUE(p.laps) << names[i];
        for (const auto& l : *p.laps)
            if (l->lapTime > 0) lap = l.get();
        ASSERT_NE(lap, nullptr) << names[i];
        EXPECT_FLOAT_EQ(lap->lapTime, times[i]);
    }
}

// A "Message" box whose text ends with `end`, answered with OK; counts itself.
class ExpectBoxEndingWith : public wxExpectModalBase<wxMessageDialog, ExpectBoxEndingWith> {
public:
    ExpectBoxEndingWith(std::string end, int& count) : end_(std::move(end)), count_(count) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        ++count_;
        const std::string text = Utf8(dialog->GetMessage());
        EXPECT_EQ(Utf8(dialog->GetCaption()), "Message");
        EXPECT_TRUE(text.size() > end_.size() && text.compare(text.size() - end_.size(), end_.size(), end_) == 0)
            << text;
        return wxID_OK;
    }

private:
    std::string end_;
    int& count_;
};

// A replay of any other game costs one box, which ends naming the program
// that reads it.
TEST_F(VariantRoundTrip, AnotherGamesReplayNamesItsProgram) {
    const struct {
        int variant;
        const char* hint;
    } games[] = {
        {0, "This looks like an rFactor replay: open it with quorvel."},
        {1, "This looks like a Game Stock Car replay: open it with quorvel-gsc."},
        {4, "This looks like an rFactor 2 replay: open it with quorvel-rf2."},
    };
    AddDialog dialog(window, window->Held());
    int others = 0;
    for (const auto& game : games) {
        if (game.variant == gameVariant) continue;
        ++others;
        SCOPED_TRACE(game.variant);
        // Payload sizes up to the game's largest, so that the other layouts go astray.
        qtest::ReplayFileBuilder race = qtest::GenerateRace(game.variant, 4, 6);
        race.MarkCompressed();
        const std::string path = folder / ("game " + std::to_string(game.variant) + ".vcr");
        ASSERT_TRUE(WriteTextFile(path, qtest::Gzip(race.Bytes())));
        int boxes = 0;
        wxTEST_DIALOG(PickFile(dialog, path), ExpectBoxEndingWith("\n\n" + std::string(game.hint), boxes));
        EXPECT_EQ(boxes, 1);
    }
    EXPECT_EQ(others, 2);
}

}  // namespace
}  // namespace qtestgui
