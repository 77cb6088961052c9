/*
 * Converts report texts with FromReportText and hands them to the toolkit's message box or log.
 */
#include "gui/window_reporter.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "gui/main_window_texts.h"
#include "gui/wx_text.h"

void WindowReporter::Message(const std::string& text) {
    wxMessageBox(FromReportText(text), main_window_texts::kReportCaption, wxOK | wxCENTRE | wxICON_INFORMATION, nullptr);
}

// Passed as an argument, so a percent sign in a path is not taken as a format.
void WindowReporter::Error(const std::string& text) { wxLogError("%s", FromReportText(text)); }
