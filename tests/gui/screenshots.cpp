// Takes the pictures of the windows shown in the README: the main window empty
// and with laps, the add-laps dialog with a file loaded and rows ticked, and
// its chart views of a race.
// Run under a virtual display (scripts/screenshots.sh); writes PNG files into
// the folder named on the command line, with ImageMagick's `import`. The
// Windows build runs under Wine (scripts/windows-screenshots.sh) and asks that
// script to take each picture.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filepicker.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include "assembly/chart_svg.h"
#include "gui/add_dialog.h"
#include "gui/lap_chart_panel.h"
#include "gui/lap_list_ctrl.h"
#include "gui/main_dialog.h"
#include "gui/window_reporter.h"
#include "replay_builder.h"

namespace {

// The Windows build's pictures sit beside the Linux build's.
#ifdef __WXMSW__
const std::string kPrefix = "windows-";
#else
const std::string kPrefix;
#endif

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

// Lets the window draw itself completely before it is photographed.
void Settle(wxWindow* window) {
    for (int i = 0; i < 50 && !window->IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    for (int i = 0; i < 20; ++i) {
        window->Refresh();
        window->Update();
        wxYield();
        wxMilliSleep(10);
    }
}

bool Photograph(wxWindow* window, const std::string& file) {
    Settle(window);
    const wxRect r = window->GetScreenRect();
    const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
                             "+" + std::to_string(r.y);
#ifdef __WXMSW__
    // Under Wine the picture is taken from outside (scripts/windows-screenshots.sh):
    // the window's place goes to FILE.rect, which is removed once FILE is written.
    const std::string request = file + ".rect";
    std::remove(file.c_str());
    {
        std::ofstream rect(request);
        rect << crop << "\n";
    }
    for (int i = 0; i < 1200 && wxFileExists(request); ++i) {
        wxYield();
        wxMilliSleep(50);
    }
    const bool ok = !wxFileExists(request) && wxFileExists(file);
#else
    const std::string command = "import -window root -crop " + crop + " +repage '" + file + "'";
    const bool ok = std::system(command.c_str()) == 0;
#endif
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

// A practice session and a race on one track, with a few drivers each.
void WriteReplays(const std::string& practice, const std::string& race) {
    ReplayBuilder p;
    p.Texts("Sample Series.rfm", "Sample Ring.gdb").SessionType(1);
    p.Participant(0, "Anna Lindqvist").Participant(1, "Bruno Moreau").Participant(2, "J\xFCrgen Wei\xDF");
    const float laps[3][3][3] = {
        {{83.456f, 27.912f, 30.104f}, {82.871f, 27.655f, 29.987f}, {83.102f, 27.801f, 30.012f}},
        {{84.213f, 28.115f, 30.334f}, {83.640f, 27.990f, 30.205f}, {83.377f, 27.874f, 30.120f}},
        {{85.009f, 28.401f, 30.612f}, {84.122f, 28.087f, 30.390f}, {84.555f, 28.230f, 30.480f}},
    };
    for (int d = 0; d < 3; ++d) {
        float start = 60.0f + d;
        p.UntimedLap(static_cast<uint8_t>(d), 1.0f, start);
        for (int l = 0; l < 3; ++l) {
            p.Lap(static_cast<uint8_t>(d), start, static_cast<uint8_t>(l + 1), laps[d][l][0], laps[d][l][1],
                  laps[d][l][2]);
            start += laps[d][l][0];
        }
    }
    p.Save(practice);

    ReplayBuilder r;
    r.Texts("Sample Series.rfm", "Sample Ring.gdb").SessionType(7);
    r.Participant(4, "Chidi Okafor").Participant(5, "Dana Kowalski");
    r.Lap(4, 0.0f, 0, 82.654f, 27.598f, 29.901f).Lap(5, 0.0f, 0, 83.019f, 27.733f, 30.050f);
    r.Save(race);
}

// A race of eight drivers over twenty laps, for the charts: each driver with a
// pace of their own, a pit stop (a slow in-lap and a much slower lap out of
// the pits), one spin, and the order changing on the way.
void WriteChartRace(const std::string& path) {
    ReplayBuilder r;
    r.Texts("Sample Series.rfm", "Sample Ring.gdb").SessionType(7);
    const char* names[] = {"Anna Lindqvist", "Bruno Moreau", "Chidi Okafor", "Dana Kowalski",
                           "Emil Sandberg", "Farah Haddad", "Gustavo Reis", "J\xFCrgen Wei\xDF"};
    const int drivers = 8, laps = 20;
    uint32_t seed = 7;
    auto noise = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        return range * static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int d = 0; d < drivers; ++d) r.Participant(static_cast<uint8_t>(d), names[d]);
    for (int d = 0; d < drivers; ++d) {
        const uint8_t slot = static_cast<uint8_t>(d);
        float t = 5.0f + 0.4f * d;
        r.UntimedLap(slot, 1.0f, t);
        const float pace = 82.5f + 0.35f * d;
        const int pit = 8 + d % 5;
        for (int l = 1; l <= laps; ++l) {
            float lap = pace + noise(1.2f) - (l > 10 ? 0.4f : 0.0f) + (d == 5 && l > 12 ? -1.0f : 0.0f);
            if (l == 1) lap += 4.0f + 0.5f * d;  // the start
            if (l == pit) lap += 2.5f;           // into the pits
            if (l == pit + 1) lap += 24.0f;      // out of them
            if (d == 2 && l == 5) lap += 11.0f;  // a spin
            const float s1 = lap * 0.33f, s2 = lap * 0.36f;
            r.Lap(slot, t, static_cast<uint8_t>(l), lap, s1, s2);
            t += lap;
        }
        r.Event(t + 1.0f, slot);
    }
    r.Save(path);
}

class ScreenshotApp : public wxApp {
public:
    bool OnInit() override {
        if (argc < 2) {
            std::fprintf(stderr, "usage: quorvel_screenshots OUTPUT_FOLDER\n");
            return false;
        }
        out = std::string(argv[1].utf8_str());
        SetReporter(&reporter);
        CallAfter([this] { GetMainLoop()->ScheduleExit(Run() ? 0 : 1); });
        return true;
    }

    int OnExit() override {
        SetReporter(nullptr);
        return wxApp::OnExit();
    }

private:
    bool Run() {
        const qtest::TempDir folder;
        const std::string practice = folder / "practice.vcr", race = folder / "race.vcr";
        WriteReplays(practice, race);
        // Settings of this run only, as a first run has them; the user's stay untouched.
        wxConfigBase::Set(new wxFileConfig("Quorvel", wxEmptyString, folder / "settings.ini", wxEmptyString,
                                           wxCONFIG_USE_LOCAL_FILE));

        auto* window = new MainDialog;
        window->Move(0, 0);
        window->Show();
        bool ok = Photograph(window, out + "/" + kPrefix + "main-window-empty.png");

        // The add-laps dialog with the practice loaded and the fastest laps ticked.
        {
            AddDialog dialog(window, window->Held());
            dialog.Move(0, 0);
            dialog.Show();
            Pick(dialog, practice);
            Press(&dialog, AddDialog::ID_FASTEST_LAPS);
            ok = Photograph(&dialog, out + "/" + kPrefix + "add-laps-dialog.png") && ok;
        }

        // The chart views of a race, the fastest laps ticked.
        {
            const std::string chartRace = folder / "chart race.vcr";
            WriteChartRace(chartRace);
            AddDialog dialog(window, window->Held());
            dialog.Move(0, 0);
            dialog.SetSize(dialog.FromDIP(wxSize(900, 680)));
            dialog.Show();
            Pick(dialog, chartRace);
            Press(&dialog, AddDialog::ID_FASTEST_LAPS);
            const char* files[] = {"", "chart-laptimes.png", "chart-positions.png", "chart-gaps.png"};
            for (int view = 1; view <= 3; ++view) {
                wxChoice* choice = dialog.ViewChoice();
                choice->SetSelection(view);
                wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
                pick.SetEventObject(choice);
                choice->GetEventHandler()->ProcessEvent(pick);
                ok = Photograph(&dialog, out + "/" + kPrefix + files[view]) && ok;
            }
#ifndef __WXMSW__
            // The same lap times as the command line writes them, rendered to PNG
            // (once, by the Linux build).
            LapChart chart;
            std::string refusal;
            const std::string svgPath = folder / "laptimes.svg";
            if (BuildLapChart(*dialog.LoadedReplay(), ChartKind::LapTimes, {}, chart, refusal)) {
                FILE* svg = std::fopen(svgPath.c_str(), "wb");
                const std::string text = ChartSvg(chart, *dialog.LoadedReplay()->header);
                const bool written = svg && std::fwrite(text.data(), 1, text.size(), svg) == text.size();
                if (svg) std::fclose(svg);
                const std::string png = out + "/chart-laptimes-svg.png";
                const bool converted =
                    written && std::system(("rsvg-convert -o '" + png + "' '" + svgPath + "'").c_str()) == 0;
                std::printf("%s %s\n", converted ? "wrote" : "FAILED (is rsvg-convert installed?)", png.c_str());
                ok = converted && ok;
            }
#endif
        }

        // Laps added through "Add...", as a user adds them.
        for (const std::string& file : {practice, race}) {
            struct PlayUser : wxExpectModalBase<AddDialog, PlayUser> {
                std::string path;
                explicit PlayUser(std::string p) : path(std::move(p)) {}
                int OnInvoked(AddDialog* d) const override {
                    Pick(*d, path);
                    for (long row = 0; row < d->LapList()->GetItemCount(); ++row) d->LapList()->Check(row, true);
                    Press(d, wxID_SAVE);
                    return d->GetReturnCode();
                }
            };
            wxTEST_DIALOG(Press(window, wxID_ADD), PlayUser(file));
        }
        wxListEvent sortByTime(wxEVT_LIST_COL_CLICK, window->LapTable()->GetId());
        sortByTime.m_col = 2;
        window->LapTable()->GetEventHandler()->ProcessEvent(sortByTime);
        window->LapTable()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        ok = Photograph(window, out + "/" + kPrefix + "main-window-laps.png") && ok;

        window->Destroy();
        delete wxConfigBase::Set(nullptr);
        return ok;
    }

    std::string out;
    WindowReporter reporter;
};

}  // namespace

wxIMPLEMENT_APP(ScreenshotApp);
