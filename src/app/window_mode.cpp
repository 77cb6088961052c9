#include "app/window_mode.h"

#include <new>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "gui/main_dialog.h"
#include "gui/main_window_texts.h"
#include "gui/settings.h"
#include "gui/variant_texts.h"
#include "gui/window_reporter.h"

namespace {

class MyApp : public wxApp {
public:
    bool OnInit() override {
        // Settings live where the platform keeps them: ~/.config/Quorvel on
        // Linux (XDG_CONFIG_HOME honoured), the registry on Windows; each
        // program has a file (a key) of its own there.
        SetAppName("Quorvel");
        SetVendorName("Quorvel");
        const wxString settingsName = variant_texts::OfProgram().settingsName;
#ifdef __UNIX__
        // wxFileConfig of wxWidgets 3.2 keeps to ~/.Quorvel; the file goes
        // where the XDG rules put settings instead, in a folder made for it.
        wxString base;
        if (!wxGetEnv("XDG_CONFIG_HOME", &base) || !wxIsAbsolutePath(base))
            base = wxFileName::GetHomeDir() + "/.config";
        const wxString folder = base + "/Quorvel";
        {
            wxLogNull quiet;
            if (!wxFileName::DirExists(folder)) wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        }
        wxString notice;
        wxConfigBase::Set(settings::OpenSettingsFile(folder + "/" + settingsName + ".conf", notice));
#else
        const wxString notice;
        wxConfigBase::Set(new wxConfig(settingsName, "Quorvel"));
#endif
        // The replay layer's warnings become "Quorvel" boxes, its failures
        // error-log entries, for as long as the windows run.
        SetReporter(&reporter_);
        auto* frame = new MainDialog();
        SetTopWindow(frame);
        frame->Show();
        // Settings that could not be used cost one box, once the window is up.
        if (!notice.empty())
            frame->CallAfter(
                [frame, notice] { wxMessageBox(notice, main_window_texts::kCaption, wxOK | wxICON_WARNING, frame); });
        // A replay handed over on the command line opens in the add-laps
        // dialog once the main window is up.
        if (argc == 2) {
            const wxString path = argv[1];
            frame->CallAfter([frame, path] { frame->OpenReplayFiles({path}); });
        }
        return true;
    }

    // Running out of memory in whatever a window does costs one box, and the
    // program goes on; the writers have removed what they had begun.
    bool OnExceptionInMainLoop() override {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            wxMessageBox(main_window_texts::kOutOfMemory, main_window_texts::kCaption, wxOK | wxICON_ERROR);
            return true;
        } catch (...) {
            return wxApp::OnExceptionInMainLoop();
        }
    }

    int OnExit() override {
        SetReporter(nullptr);
        // Writes the settings out; settings that cannot be written are not
        // worth a box on the way out.
        wxLogNull quiet;
        delete wxConfigBase::Set(nullptr);
        return wxApp::OnExit();
    }

private:
    WindowReporter reporter_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int RunWindowMode(int argc, char** argv) { return wxEntry(argc, argv); }
