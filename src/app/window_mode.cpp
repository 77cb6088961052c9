#include "app/window_mode.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/stdpaths.h>

#include "gui/main_dialog.h"
#include "gui/window_reporter.h"

namespace {

class MyApp : public wxApp {
public:
    bool OnInit() override {
        // Settings live where the platform keeps them: ~/.config/Quorvel on
        // Linux (XDG_CONFIG_HOME honoured), the registry on Windows.
        SetAppName("Quorvel");
        SetVendorName("Quorvel");
#ifdef __UNIX__
        wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
        wxConfigBase::Set(new wxConfig("Quorvel", wxEmptyString, wxEmptyString, wxEmptyString,
                                       wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_SUBDIR));
#else
        wxConfigBase::Set(new wxConfig("Quorvel"));
#endif
        // The replay layer's warnings become "Quorvel" boxes, its failures
        // error-log entries, for as long as the windows run.
        SetReporter(&reporter);
        auto* frame = new MainDialog();
        SetTopWindow(frame);
        frame->Show();
        // A replay handed over on the command line opens in the add-laps
        // dialog once the main window is up.
        if (argc == 2) {
            const wxString path = argv[1];
            frame->CallAfter([frame, path] { frame->OpenReplayFiles({path}); });
        }
        return true;
    }

    int OnExit() override {
        SetReporter(nullptr);
        delete wxConfigBase::Set(nullptr);  // writes the settings out
        return wxApp::OnExit();
    }

private:
    WindowReporter reporter;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int RunWindowMode(int argc, char** argv) { return wxEntry(argc, argv); }
