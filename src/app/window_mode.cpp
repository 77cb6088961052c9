#include "app/window_mode.h"

#include <wx/app.h>

#include "gui/main_dialog.h"
#include "gui/window_reporter.h"

namespace {

class MyApp : public wxApp {
public:
    bool OnInit() override {
        // The replay layer's warnings become "Message" boxes, its failures
        // error-log entries, for as long as the windows run.
        SetReporter(&reporter);
        auto* frame = new MainDialog();
        SetTopWindow(frame);
        frame->Show();
        return true;
    }

    int OnExit() override {
        SetReporter(nullptr);
        return wxApp::OnExit();
    }

private:
    WindowReporter reporter;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int RunWindowMode(int argc, char** argv) { return wxEntry(argc, argv); }
