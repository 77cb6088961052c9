// How the window mode answers a new user: one box per file, the other game's
// replays named, the track check on the stored names, a cancelled read that
// keeps the file shown, and an Exit that ends at once.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <wx/progdlg.h>
#include <wx/stdpaths.h>
#include <wx/stattext.h>

#include "assembly/lap_pick.h"
#include "gui/background_work.h"
#include "gui_test_util.h"
#include "race_gen.h"
#include "replay/game_variant.h"
#include "replay/progress.h"

namespace qtestgui {
namespace {

// A message box with this caption, its text checked by `check`, answered with OK.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    ExpectBox(std::string caption, std::function<void(const std::string&)> check)
        : caption_(std::move(caption)), check_(std::move(check)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->GetCaption()), caption_);
        check_(Utf8(dialog->GetMessage()));
        return wxID_OK;
    }

private:
    std::string caption_;
    std::function<void(const std::string&)> check_;
};

// A Yes/No box captioned "Message", answered Yes; `check` reads its text.
class ExpectOffer : public wxExpectModalBase<wxMessageDialog, ExpectOffer> {
public:
    explicit ExpectOffer(std::function<void(const std::string&)> check) : check_(std::move(check)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->GetCaption()), "Message");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxYES_NO);
        check_(Utf8(dialog->GetMessage()));
        return wxID_YES;
    }

private:
    std::function<void(const std::string&)> check_;
};

using WindowFeedbackTest = MainWindowTest;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The other game's replay costs one box, which names the file, counts each
// warning and says which program reads it.
// With the other game's program installed beside this one, the same box asks
// whether to open the file there, and Yes starts it on the file.
TEST_F(WindowFeedbackTest, TheOtherGamesProgramBesideThisOneIsOfferedInTheBox) {
#ifdef __WXMSW__
    GTEST_SKIP() << "starts a stand-in program written as a shell script";
#else
    racegen::RaceRequest request;
    request.variant = 1;  // Game Stock Car
    request.drivers = 4;
    request.seconds = 300;
    const std::string path = folder / "stock car.vcr";
    ASSERT_TRUE(WriteTextFile(path, racegen::RaceBytes(request, racegen::Container::Gzip)));

    // A stand-in for quorvel-gsc beside the test program: it writes down the file it was given.
    const std::string opened = folder / "opened.txt";
    const std::filesystem::path beside =
        std::filesystem::path(wxStandardPaths::Get().GetExecutablePath().utf8_string()).parent_path() / "quorvel-gsc";
    ASSERT_FALSE(std::filesystem::exists(beside)) << beside;
    ASSERT_TRUE(WriteTextFile(beside.string(), "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n"));
    std::filesystem::permissions(beside, std::filesystem::perms::owner_all);
    struct Remove {
        std::filesystem::path file;
        ~Remove() { std::filesystem::remove(file); }
    } removeAfterwards{beside};

    AddDialog dialog(window, window->Held());
    int boxes = 0;
    wxTEST_DIALOG(PickFile(dialog, path), ExpectOffer([&](const std::string& text) {
                      ++boxes;
                      EXPECT_TRUE(StartsWith(text, "stock car.vcr:\nWARNING: ")) << text;
                      EXPECT_TRUE(EndsWith(text, "open it with quorvel-gsc.\n\nOpen it in quorvel-gsc now?")) << text;
                  }));
    EXPECT_EQ(boxes, 1);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(opened); }, 10)) << "the program was not started";
    std::ifstream in(opened);
    const std::string given((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(given, path);
#endif
}

TEST_F(WindowFeedbackTest, TheOtherGamesReplayGivesOneBoxWithAHint) {
    racegen::RaceRequest request;
    request.variant = 1;  // Game Stock Car
    request.drivers = 8;
    request.seconds = 600;
    const std::string path = folder / "stock car.vcr";
    ASSERT_TRUE(WriteTextFile(path, racegen::RaceBytes(request, racegen::Container::Gzip)));

    AddDialog dialog(window, window->Held());
    int boxes = 0;
    wxTEST_DIALOG(PickFile(dialog, path), ExpectBox("Message", [&](const std::string& text) {
                      ++boxes;
                      EXPECT_TRUE(StartsWith(text, "stock car.vcr:\nWARNING: Unexpected replay data (1) - ")) << text;
                      EXPECT_NE(text.find(" times"), std::string::npos) << text;
                      EXPECT_TRUE(EndsWith(
                          text, "\n\nThis looks like a Game Stock Car replay: open it with quorvel-gsc."))
                          << text;
                  }));
    EXPECT_EQ(boxes, 1);

    // A file of this game with a warning or two gets the counts, no hint.
    ReplayBuilder race = ThreeDrivers();
    race.Marker(10.0f, 1, 5.0f, 3, 0x20);  // an unknown sector code, twice
    race.Marker(11.0f, 1, 6.0f, 3, 0x20);
    const std::string own = folder / "own.vcr";
    ASSERT_TRUE(race.Save(own));
    wxTEST_DIALOG(PickFile(dialog, own),
                  ExpectMessage("own.vcr:\nUnexpected sector number - 2 times", "Message", wxICON_INFORMATION));
    EXPECT_EQ(dialog.LapList()->GetItemCount(), 3);

    // Added to the main window, the lap with those markers brings no second box.
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& adding) {
                      wxTEST_DIALOG(PickFile(adding, own), ExpectMessage("own.vcr:\nUnexpected sector number - 2 times",
                                                                          "Message", wxICON_INFORMATION));
                      ASSERT_EQ(Column(adding.LapList(), 1)[0], "Zoe");
                      adding.LapList()->Check(0, true);
                      Click(&adding, wxID_SAVE);
                  }));
    EXPECT_EQ(window->LapTable()->GetItemCount(), 1);
}

// A held replay whose mod has no '.' (a merged one) still has its track
// checked, and the labels show the name whole. A refused file that also read
// with warnings costs one box, the refusal first.
TEST_F(WindowFeedbackTest, TheTrackCheckHoldsWhateverTheModIsCalled) {
    const std::string held = folder / "merged.vcr";
    ASSERT_TRUE(ThreeDrivers("ANY_DEV_ONLY", "Test Ring.gdb").Save(held));
    AddLaps(held, {0});
    EXPECT_EQ(Utf8(window->GetModText()), "Mod : ANY_DEV_ONLY");
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : Test Ring");

    const std::string other = folder / "other.vcr";
    ASSERT_TRUE(ThreeDrivers("Test Series.rfm", "N\xFCrburg Park.gdb").Save(other));  // Windows-1252
    ReplayBuilder oddRace = ThreeDrivers("Test Series.rfm", "Mills.gdb");
    oddRace.Marker(10.0f, 1, 5.0f, 3, 0x20);  // an unknown sector code
    const std::string odd = folder / "odd.vcr";
    ASSERT_TRUE(oddRace.Save(odd));
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      wxTEST_DIALOG(PickFile(dialog, other),
                                    ExpectMessage("Selected file is from a different track to the laps that have "
                                                  "already been loaded.",
                                                  "Quorvel", wxICON_EXCLAMATION));
                      EXPECT_EQ(dialog.LoadedReplay(), nullptr);
                      EXPECT_EQ(Utf8(dialog.FilePicker()->GetPath()), other);
                      wxTEST_DIALOG(PickFile(dialog, odd),
                                    ExpectMessage("Selected file is from a different track to the laps that have "
                                                  "already been loaded.\n\nodd.vcr:\nUnexpected sector number",
                                                  "Quorvel", wxICON_EXCLAMATION));
                      EXPECT_EQ(dialog.LoadedReplay(), nullptr);
                      Click(&dialog, wxID_CANCEL);
                  }));
    EXPECT_EQ(window->LapTable()->GetItemCount(), 1);
}

TEST_F(WindowFeedbackTest, ACancelledReadKeepsTheFileShown) {
    const std::string first = folder / "first.vcr", second = folder / "second.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(first));
    ASSERT_TRUE(ThreeDrivers("Other.rfm").Save(second));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, first);
    dialog.LapList()->Check(1, true);
    const cVCRfile* shown = dialog.LoadedReplay();

    int waits = 0;
    gProgressCancelHook = [&] { return ++waits > 0; };
    PickFile(dialog, second);
    gProgressCancelHook = nullptr;
    EXPECT_GE(waits, 1);
    EXPECT_EQ(dialog.LoadedReplay(), shown);
    EXPECT_EQ(Utf8(dialog.FilePicker()->GetPath()), first);
    EXPECT_EQ(Utf8(dialog.ModLabel()->GetLabel()), "Mod : Test Series");
    EXPECT_EQ(TickedRows(dialog.LapList()), (std::vector<long>{1}));
}

// Exit and the close box end the program at once, laps held or not, generated
// or not: no question comes first (a box would fail the test).
TEST_F(WindowFeedbackTest, ExitEndsAtOnceWithLapsNotGenerated) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0, 2});
    Click(window, wxID_CLOSE);
    DeletePendingWindows();
    EXPECT_FALSE(window) << "Exit";

    window = new TestMainDialog;
    window->Show();
    AddLaps(path, {1});
    window->Close();
    DeletePendingWindows();
    EXPECT_FALSE(window) << "close box";
}

bool ProgressDialogShown() {
    for (wxWindow* top : wxTopLevelWindows)
        if (dynamic_cast<wxGenericProgressDialog*>(top) && top->IsShown()) return true;
    return false;
}

// A race of 40 cars over two hours (about 180 MB, long enough to read that
// the progress window is up for a while): the progress bar moves while the
// file is inflated, and "Cancel" pressed in the middle of that closes the
// progress window within 0.3 s, the file shown before staying.
TEST_F(WindowFeedbackTest, ReadingALongRaceMovesTheBarAndCancelsAtOnce) {
    racegen::RaceRequest request;
    request.variant = gameVariant;
    request.seconds = 7200;
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(WriteTextFile(path, racegen::RaceBytes(request, racegen::Container::Gzip)));

    AddDialog dialog(window, window->Held());
    std::vector<int> shown;  // the values the bar showed, in steps of 1000
    bool pressed = false;
    std::chrono::steady_clock::time_point pressedAt;
    gProgressCancelHook = [&] {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* progress = dynamic_cast<wxGenericProgressDialog*>(top);
            if (progress && progress->IsShown() && (shown.empty() || shown.back() != progress->GetValue()))
                shown.push_back(progress->GetValue());
        }
        // "Cancel" once the bar has moved twice within the inflate (5 % to 80 %).
        const auto within = std::count_if(shown.begin(), shown.end(), [](int v) { return v > 50 && v < 800; });
        if (!pressed && within >= 2) {
            pressed = true;
            pressedAt = std::chrono::steady_clock::now();
        }
        return pressed;
    };
    PickFile(dialog, path);
    const auto closed = std::chrono::steady_clock::now();
    gProgressCancelHook = nullptr;
    std::string values;
    for (int v : shown) values += std::to_string(v) + " ";
    ASSERT_TRUE(pressed) << "the bar did not move within the inflate: " << values;
    EXPECT_LT(std::chrono::duration<double>(closed - pressedAt).count(), 0.3) << values;
    EXPECT_FALSE(ProgressDialogShown());
    EXPECT_EQ(dialog.LoadedReplay(), nullptr);
    EXPECT_TRUE(Utf8(dialog.FilePicker()->GetPath()).empty()) << "the picker names the file shown before";
}

// The worker behind both: long work gets a progress dialog whose "Cancel"
// reaches the work, short work none; what the work throws comes through.
TEST_F(WindowFeedbackTest, BackgroundWorkShowsProgressAndPassesCancelOn) {
    bool dialogSeen = false, stopSeen = false;
    gProgressCancelHook = [&] {
        dialogSeen = dialogSeen || ProgressDialogShown();
        return dialogSeen;  // the user presses "Cancel" once the dialog is there
    };
    const auto begin = std::chrono::steady_clock::now();
    const bool finished = RunWithProgress(window, "Quorvel", "Working...", true, [&] {
        for (int step = 0; step < 250; ++step) {
            if (!ReportProgress(step, 250)) {
                stopSeen = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    gProgressCancelHook = nullptr;
    EXPECT_FALSE(finished);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(stopSeen);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4)) << "stopped early";
    EXPECT_FALSE(ProgressDialogShown()) << "gone afterwards";

    bool shortSawDialog = false, ran = false;
    gProgressCancelHook = [&] {
        shortSawDialog = shortSawDialog || ProgressDialogShown();
        return false;
    };
    EXPECT_TRUE(RunWithProgress(window, "Quorvel", "Working...", true, [&] { ran = true; }));
    gProgressCancelHook = nullptr;
    EXPECT_TRUE(ran);
    EXPECT_FALSE(shortSawDialog);

    EXPECT_THROW(RunWithProgress(window, "Quorvel", "Working...", false, [] { throw std::runtime_error("out"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace qtestgui
