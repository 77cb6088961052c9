#include "gui/wx_text.h"

#include "replay/text.h"

wxString FromReplayText(const std::string& bytes) { return wxString::FromUTF8(Cp1252ToUtf8(bytes)); }

std::string ToFileSystemPath(const wxString& path) {
    // The replay layer takes UTF-8 paths (and widens them again on Windows,
    // where fn_str() is a wide buffer).
    const wxScopedCharBuffer utf8 = path.utf8_str();
#ifndef __WINDOWS__
    // Where the locale names files in another encoding, the bytes on the disk
    // are that encoding's. A name it cannot hold keeps its UTF-8 form.
    const wxScopedCharBuffer native = path.fn_str();
    if (native.length() != 0) return std::string(native.data(), native.length());
#endif
    return std::string(utf8.data(), utf8.length());
}

wxString FromReportText(const std::string& text) {
    const wxString utf8 = wxString::FromUTF8(text);
    if (utf8.empty() && !text.empty()) return FromReplayText(text);
    return utf8;
}
