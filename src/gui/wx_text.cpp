#include "gui/wx_text.h"

#include "replay/text.h"

wxString FromReplayText(const std::string& bytes) { return wxString::FromUTF8(Cp1252ToUtf8(bytes)); }

std::string ToFileSystemPath(const wxString& path) {
    const wxCharBuffer converted = path.fn_str();
    // A name the locale's encoding cannot hold still has its UTF-8 form.
    if (converted.length() == 0 && !path.empty()) return std::string(path.utf8_str());
    return std::string(converted.data(), converted.length());
}

wxString FromReportText(const std::string& text) {
    const wxString utf8 = wxString::FromUTF8(text);
    if (utf8.empty() && !text.empty()) return FromReplayText(text);
    return utf8;
}
