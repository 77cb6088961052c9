#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

// Runs `work` on a worker thread while the calling (UI) thread waits for it
// with the windows still repainting. Work that lasts longer than a moment gets
// a progress dialog (`title`, `message`, the busy cursor) that shows what the
// work reports through its thread's progress observer (replay/progress.h), or
// pulses while it reports nothing; with `canCancel` it has a "Cancel" button.
// Whatever `work` reports through the replay layer's reporter goes to the
// worker thread's reporter, which `work` installs itself.
//
// Returns false when the user cancelled: the work was asked to stop and its
// result is to be dropped. In every case the work has ended on return.
bool RunWithProgress(wxWindow* parent, const wxString& title, const wxString& message, bool canCancel,
                     const std::function<void()>& work);

// For tests: called on the UI thread while it waits (at least once per run);
// returning true presses "Cancel".
extern std::function<bool()> gProgressCancelHook;
