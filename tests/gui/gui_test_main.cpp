// Runs the window tests inside the toolkit's event loop, as the program runs
// its windows. Toolkit assertions and dialogs no test expected are failures,
// and no dialog ever waits for a user.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include <wx/msgdlg.h>

#include "gui_test_app.h"

namespace qtestgui {

CollectingLog& TestLog() {
    // Owned by the toolkit once it is the active log target; it deletes it at the end.
    static CollectingLog* log = new CollectingLog;
    return *log;
}

std::string DescribeDialog(wxDialog* dialog) {
    if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
        return "message box \"" + Utf8(message->GetMessage()) + "\"";
    return Utf8(dialog->GetClassInfo()->GetClassName()) + " \"" + Utf8(dialog->GetTitle()) + "\"";
}

void DeletePendingWindows() { wxTheApp->ProcessIdle(); }

}  // namespace qtestgui

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wxWidgets assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

// Consulted after the hooks of wxTEST_DIALOG: any dialog they did not answer
// fails the test and is closed at once instead of waiting for a click.
class UnexpectedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        ADD_FAILURE() << "unexpected modal dialog: " << qtestgui::DescribeDialog(dialog);
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

int testResult = 1;

class TestApp : public wxApp {
public:
    bool OnInit() override {
        // No wxApp::OnInit: the command line belongs to GoogleTest.
        wxLog::SetActiveTarget(&qtestgui::TestLog());
        // The windows remember nothing unless a test gives them settings of
        // their own: the user's are never read or written.
        wxConfigBase::DontCreateOnDemand();
        wxConfigBase::Set(nullptr);
        unexpected.Register();
        // The tests open and destroy their own top-level windows; this one keeps
        // the event loop running in between.
        host = new wxFrame(nullptr, wxID_ANY, "window tests");
        CallAfter([this] {
            testResult = RUN_ALL_TESTS();
            host->Destroy();
            ExitMainLoop();
        });
        return true;
    }

    int OnExit() override {
        unexpected.Unregister();
        return wxApp::OnExit();
    }

private:
    wxFrame* host = nullptr;
    UnexpectedDialogs unexpected;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
    wxEntry(argc, argv);
    return testResult;
}
