#pragma once

// What the window-test program's main provides to every window test.

#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/log.h>

namespace qtestgui {

// Collects what is logged through the toolkit (wxLogError and friends).
class CollectingLog : public wxLog {
public:
    std::vector<std::pair<wxLogLevel, std::string>> entries;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
        entries.emplace_back(level, std::string(text.utf8_str()));
    }
};
// The log target of the test program.
CollectingLog& TestLog();

inline std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

std::string DescribeDialog(wxDialog* dialog);

// Lets the toolkit delete the windows destroyed so far.
void DeletePendingWindows();

}  // namespace qtestgui
