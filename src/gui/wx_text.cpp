#include "gui/wx_text.h"

#include <wx/filename.h>

#include "replay/text.h"

wxString FromReplayText(const std::string& bytes) {
    // One byte is one character: cut before converting, so a name of
    // megabytes costs no more than one of a line.
    if (bytes.size() <= kMaxShownReplayText) return wxString::FromUTF8(Cp1252ToUtf8(bytes));
    return wxString::FromUTF8(Cp1252ToUtf8(bytes.substr(0, kMaxShownReplayText - 1))) + wxString::FromUTF8("\xE2\x80\xA6");
}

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

wxString NormalPath(const wxString& path) {
    wxFileName file(path);
    file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return file.GetFullPath();
}
