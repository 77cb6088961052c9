#pragma once

// What the window mode remembers between runs, kept in the toolkit's config
// object (wxConfigBase::Get: ~/.config/Quorvel on Linux, the registry on
// Windows). Without a config object nothing is read or written and every
// value is its default.

#include <vector>

#include <wx/string.h>

#include "gui/lap_rows.h"

class wxConfigBase;
class wxTopLevelWindow;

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
enum class Folder { Replays, Output, Export };

// The folder of the file last chosen in that dialog; empty when none was.
wxString LastFolder(Folder which);
// Remembers the folder of `path` (a file chosen in that dialog).
void RememberFolder(Folder which, const wxString& path);

// Gives the window the size (of its inside) and position it had when it was last closed,
// moved onto a screen that is there now and shrunk to fit it. A window seen
// for the first time keeps what it has. `key` names the window ("MainWindow").
void RestoreGeometry(wxTopLevelWindow* window, const wxString& key);
void SaveGeometry(const wxTopLevelWindow* window, const wxString& key);

// The synchronisation choice and the staggered interval.
int SyncModeChoice(int fallback);
int SyncInterval(int fallback);
void RememberSync(int mode, int interval);
// "Name each car after its lap": off unless it was turned on.
bool LabelCars();
void RememberLabelCars(bool on);

// The sort of a lap list, kept under `list` ("LapTable"): its column and
// that column's direction. A list never sorted keeps none; a column the
// list cannot sort by is not taken up.
void LoadSort(const wxString& list, LapListSort& sort);
void SaveSort(const wxString& list, const LapListSort& sort);

// The replay files opened last, the newest first, at most kRecentFiles.
constexpr size_t kRecentFiles = 8;
std::vector<wxString> RecentFiles();
// Puts `path` first (once) and forgets the oldest beyond kRecentFiles.
void RememberRecentFile(const wxString& path);
// Takes `path` (as RecentFiles gave it) off the list.
void ForgetRecentFile(const wxString& path);

}  // namespace settings
