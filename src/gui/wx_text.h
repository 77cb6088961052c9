#pragma once

#include <string>

#include <wx/string.h>

// The window layer's edge between replay bytes, file names and wxString.

// A replay text (Windows-1252 bytes) for display: every byte shows as the
// character the simulator meant.
wxString FromReplayText(const std::string& bytes);

// A path the user chose, in the file system's encoding (UTF-8 on Linux), for
// Load and Save.
std::string ToFileSystemPath(const wxString& path);

// A text of the replay layer's reports: ASCII with paths in the file system's
// encoding; anything that is no valid UTF-8 is taken as Windows-1252.
wxString FromReportText(const std::string& text);
