#pragma once

#include <string>

#include <wx/string.h>

// The window layer's edge between replay bytes, file names and wxString.

// A replay text (Windows-1252 bytes) for display: every byte shows as the
// character the simulator meant. A text longer than kMaxShownReplayText
// characters is cut to that length with an ellipsis: a window can show no
// more, and a hostile file's name of megabytes would stall the labels and
// lists; the replay keeps its bytes.
constexpr size_t kMaxShownReplayText = 256;
wxString FromReplayText(const std::string& bytes);

// A path the user chose, for Load and Save: UTF-8, or on systems other than
// Windows the locale's file-name encoding where that is another one.
std::string ToFileSystemPath(const wxString& path);

// A file's path made absolute and plain, as files are told apart.
wxString NormalPath(const wxString& path);

// A text of the replay layer's reports: ASCII with paths in the file system's
// encoding; anything that is no valid UTF-8 is taken as Windows-1252.
wxString FromReportText(const std::string& text);
