#pragma once

// What the window mode remembers between runs, kept in the toolkit's config
// object (wxConfigBase::Get: ~/.config/Quorvel on Linux, the registry on
// Windows): the recent files, the export's folder and "Name each car after
// its lap", nothing the windows start with of their own. Without a config
// object nothing is read or written and every value is its default.

#include <vector>

#include <wx/string.h>

class wxConfigBase;

namespace settings {

// The settings file at `path` as the config object, read defensively: lines
// the toolkit could not take (not UTF-8, an empty key, no '=', a broken
// group, an overlong line, a key given twice) are left out, so reading never
// stops on an assertion or a flood of messages. A file that cannot be used
// at all (above kMaxSettingsBytes, unreadable, or without one usable line)
// is renamed to "<path>.unreadable" and not read. `notice` is then one
// sentence for the user, else empty. The object writes the settings back to
// `path` when it is deleted, without the lines left out.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
wxConfigBase* OpenSettingsFile(const wxString& path, wxString& notice);
// The lines of a settings text the toolkit can take; `dropped` counts the others.
wxString UsableSettingsLines(const wxString& text, size_t& dropped);

// The folders the file dialogs opened last, by dialog.
enum class Folder { Export };

// The folder of the file last chosen in that dialog; empty when none was.
wxString LastFolder(Folder which);
// Remembers the folder of `path` (a file chosen in that dialog).
void RememberFolder(Folder which, const wxString& path);

// "Name each car after its lap": off unless it was turned on.
bool LabelCars();
void RememberLabelCars(bool on);

// The replay files opened last, the newest first, at most kRecentFiles.
constexpr size_t kRecentFiles = 8;
std::vector<wxString> RecentFiles();
// Puts `path` first (once) and forgets the oldest beyond kRecentFiles.
void RememberRecentFile(const wxString& path);
// Takes `path` (as RecentFiles gave it) off the list.
void ForgetRecentFile(const wxString& path);

}  // namespace settings
