// quorvel_list_bench: how long the two lap lists take to fill and to sort a
// race's worth of rows (40 drivers x 38 laps = 1,520 fully timed laps), drawn
// once after every step. Run under a virtual display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/tests/gui/quorvel_list_bench [runs]
// Prints the median and the fastest of the runs for each step, in milliseconds.
//
// With a race replay and the command-line program,
//   ... quorvel_list_bench [runs] --race FILE --cli build/release/quorvel
// it times instead, interleaved run by run, reading FILE in the add-laps
// dialog until its rows are shown against `quorvel -input FILE -list`, and
// prints the best of each and their ratio, and then how long the chart views
// take to draw that race after it is read, and to redraw on a resize.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/listctrl.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include <cstring>

#include "gui/add_dialog.h"
#include "gui/lap_chart_panel.h"
#include "gui/lap_list_ctrl.h"
#include "gui/main_dialog.h"
#include "replay_builder.h"

namespace {

constexpr int kDrivers = 40;
constexpr int kLaps = 38;

void Press(wxWindow* top, int id) {
    wxWindow* button = top->FindWindow(id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void Pick(AddDialog& dialog, const std::string& path) {
    wxFilePickerCtrl* picker = dialog.FilePicker();
    picker->SetPath(path);
    wxFileDirPickerEvent picked(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), path);
    picker->GetEventHandler()->ProcessEvent(picked);
}

void ClickColumn(wxListCtrl* list, int column) {
    wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
    click.SetEventObject(list);
    click.m_col = column;
    list->GetEventHandler()->ProcessEvent(click);
}

// Plays the add-laps dialog: `user` works it and gives the code it ends with.
class PlayAddDialog : public wxExpectModalBase<AddDialog, PlayAddDialog> {
public:
    explicit PlayAddDialog(std::function<int(AddDialog&)> user) : user_(std::move(user)) {}

protected:
    int OnInvoked(AddDialog* dialog) const override { return user_(*dialog); }

private:
    std::function<int(AddDialog&)> user_;
};

// Lap markers only, so that reading the file costs next to nothing.
void WriteRace(const std::string& path) {
    ReplayBuilder race;
    race.Texts("Bench Series.rfm", "Bench Ring.gdb").SessionType(7);
    uint32_t seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        return range * static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int d = 0; d < kDrivers; ++d) {
        const uint8_t slot = static_cast<uint8_t>(d);
        race.Participant(slot, "Driver " + std::to_string(d + 1));
        float start = 10.0f;
        race.UntimedLap(slot, 1.0f, start);
        for (int l = 0; l < kLaps; ++l) {
            const float s1 = 27.0f + next(1.5f), s2 = 29.0f + next(1.5f), s3 = 25.0f + next(1.5f);
            race.Lap(slot, start, static_cast<uint8_t>(l + 1), s1 + s2 + s3, s1, s2);
            start += s1 + s2 + s3;
        }
    }
    race.Save(path);
}

// The step, then what the user would wait for: idle processing and one paint.
double TimeMs(wxWindow* list, const std::function<void()>& step) {
    const auto begin = std::chrono::steady_clock::now();
    step();
    wxTheApp->ProcessIdle();
    list->Refresh();
    list->Update();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

void ChooseView(AddDialog& dialog, int view) {
    wxChoice* choice = dialog.ViewChoice();
    choice->SetSelection(view);
    wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
    pick.SetEventObject(choice);
    pick.SetInt(view);
    choice->GetEventHandler()->ProcessEvent(pick);
}

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.2f ms   fastest %8.2f ms\n", what, ms[ms.size() / 2], ms.front());
}

void Settle(wxWindow* window) {
    for (int i = 0; i < 100 && !window->IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    for (int i = 0; i < 10; ++i) {
        wxYield();
        wxMilliSleep(5);
    }
}

double MsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

class ListBenchApp : public wxApp {
public:
    bool OnInit() override {
        runs = 7;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i].utf8_string();
            if (arg == "--race" && i + 1 < argc)
                race = argv[++i].utf8_string();
            else if (arg == "--cli" && i + 1 < argc)
                cli = argv[++i].utf8_string();
            else
                runs = std::max(1, std::atoi(arg.c_str()));
        }
        CallAfter([this] {
            if (!race.empty() && !cli.empty())
                Compare();
            else
                Run();
        });
        return true;
    }

private:
    // The dialog's read of the race against the command line's -list of it.
    void Compare() {
        auto* window = new MainDialog;
        window->Show();
        Settle(window);
        const std::string command = "'" + cli + "' -input '" + race + "' -list > /dev/null 2>&1";
        std::vector<double> dialogMs, cliMs;
        std::vector<std::pair<std::string, std::vector<double>>> chartFirst, chartResize;
        size_t rows = 0;
        wxTEST_DIALOG(Press(window, wxID_ADD), PlayAddDialog([&](AddDialog& dialog) {
                          dialog.Show();
                          Settle(&dialog);
                          for (int r = 0; r < runs; ++r) {
                              // A fresh dialog state each time: the previous file goes first.
                              dialogMs.push_back(TimeMs(dialog.LapList(), [&] { Pick(dialog, race); }));
                              rows = static_cast<size_t>(dialog.LapList()->GetItemCount());
                              const auto begin = std::chrono::steady_clock::now();
                              if (std::system(command.c_str()) != 0 && r == 0) std::printf("(command-line exit status not 0)\n");
                              cliMs.push_back(MsSince(begin));
                          }
                          // The chart views: built and drawn when first shown after the
                          // file is read, then drawn again as the window is resized.
                          wxWindow* area = dialog.ChartPanel()->DrawingArea();
                          // The chart views only: the list and "Pace" draw no chart.
                          const std::map<std::string, const char*> names = {
                              {"Lap times chart", "lap times"}, {"Positions chart", "positions"}, {"Gaps chart", "gaps"}};
                          for (int view = 1; view < static_cast<int>(dialog.ViewChoice()->GetCount()); ++view) {
                              const auto name = names.find(dialog.ViewChoice()->GetString(view).utf8_string());
                              if (name == names.end()) continue;
                              std::vector<double> first, resize;
                              for (int r = 0; r < runs; ++r) {
                                  ChooseView(dialog, 0);
                                  Pick(dialog, race);
                                  wxTheApp->ProcessIdle();
                                  first.push_back(TimeMs(area, [&] { ChooseView(dialog, view); }));
                                  const wxSize size = dialog.GetSize();
                                  resize.push_back(TimeMs(area, [&] { dialog.SetSize(size + wxSize(r % 2 ? -40 : 40, 0)); }));
                              }
                              chartFirst.emplace_back(std::string("  chart of the ") + name->second + ": first draw", first);
                              chartResize.emplace_back(std::string("  chart of the ") + name->second + ": redraw on resize", resize);
                          }
                          Press(&dialog, wxID_CANCEL);
                          return wxID_CANCEL;
                      }));
        std::printf("%s: %zu rows in the dialog, %d runs each, interleaved\n", race.c_str(), rows, runs);
        Report("  add-laps dialog: read and show", dialogMs);
        Report("  quorvel -input FILE -list", cliMs);
        const double best = *std::min_element(dialogMs.begin(), dialogMs.end()) /
                            *std::min_element(cliMs.begin(), cliMs.end());
        std::printf("  dialog / command line, best of each: %.3f\n", best);
        for (size_t i = 0; i < chartFirst.size(); ++i) {
            Report(chartFirst[i].first.c_str(), chartFirst[i].second);
            Report(chartResize[i].first.c_str(), chartResize[i].second);
        }
        window->Destroy();
        ExitMainLoop();
    }

    void Run() {
        qtest::TempDir folder;
        const std::string path = folder / "race.vcr";
        WriteRace(path);

        auto* window = new MainDialog;
        window->Show();
        Settle(window);

        // The add-laps dialog: fill (reading the file included) and sorts.
        std::vector<double> fill, sortTime, sortOwner;
        size_t rows = 0;
        wxTEST_DIALOG(Press(window, wxID_ADD), PlayAddDialog([&](AddDialog& dialog) {
                          dialog.Show();
                          Settle(&dialog);
                          wxListCtrl* list = dialog.LapList();
                          for (int r = 0; r < runs; ++r) fill.push_back(TimeMs(list, [&] { Pick(dialog, path); }));
                          rows = static_cast<size_t>(list->GetItemCount());
                          for (int r = 0; r < runs; ++r) sortTime.push_back(TimeMs(list, [&] { ClickColumn(list, 3); }));
                          for (int r = 0; r < runs; ++r) sortOwner.push_back(TimeMs(list, [&] { ClickColumn(list, 1); }));
                          Press(&dialog, wxID_CANCEL);
                          return wxID_CANCEL;
                      }));
        std::printf("add-laps dialog, %zu rows\n", rows);
        Report("  fill (file read included)", fill);
        Report("  sort by Time", sortTime);
        Report("  sort by Owner", sortOwner);

        std::vector<double> load;
        for (int r = 0; r < runs; ++r) {
            const auto begin = std::chrono::steady_clock::now();
            LoadReplay(path);
            load.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        }
        Report("  of which reading the file alone", load);

        // The main window: 250 laps (the most the list holds).
        const int total = std::min(kDrivers * kLaps, 250);
        for (int first = 0; first < total; first += 250) {
            wxTEST_DIALOG(Press(window, wxID_ADD), PlayAddDialog([&](AddDialog& dialog) {
                              Pick(dialog, path);
                              for (int row = first; row < std::min(total, first + 250); ++row)
                                  dialog.LapList()->Check(row, true);
                              Press(&dialog, wxID_SAVE);
                              return dialog.GetReturnCode();
                          }));
        }
        wxListCtrl* table = window->LapTable();
        std::vector<double> refresh, tableTime, tableOwner;
        for (int r = 0; r < runs; ++r) refresh.push_back(TimeMs(table, [&] { window->RefreshLapTable(); }));
        for (int r = 0; r < runs; ++r) tableTime.push_back(TimeMs(table, [&] { ClickColumn(table, 2); }));
        for (int r = 0; r < runs; ++r) tableOwner.push_back(TimeMs(table, [&] { ClickColumn(table, 0); }));
        std::printf("main window, %d rows\n", table->GetItemCount());
        Report("  fill (RefreshLapTable)", refresh);
        Report("  sort by Time", tableTime);
        Report("  sort by Owner", tableOwner);

        window->Destroy();
        ExitMainLoop();
    }

    int runs = 7;
    std::string race, cli;
};

}  // namespace

wxIMPLEMENT_APP(ListBenchApp);
