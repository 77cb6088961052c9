/*
 * Filters dropped paths down to existing replay files and queues them on the owner's event loop,
 * so the drop handler returns before anything is opened.
 */
#include "gui/file_drop.h"

#include <wx/filename.h>
#include <wx/window.h>

std::vector<wxString> ReplayFileDrop::ReplayFiles(const wxArrayString& files) {
    std::vector<wxString> replays;
    for (const wxString& file : files)
        if (wxFileName(file).GetExt().IsSameAs("vcr", false) && wxFileName::FileExists(file)) replays.push_back(file);
    return replays;
}

bool ReplayFileDrop::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    std::vector<wxString> replays = ReplayFiles(files);
    if (replays.empty()) return false;
    owner_->CallAfter([open = open_, replays] { open(replays); });
    return true;
}

void AcceptReplayDrops(wxWindow* window, wxWindow* list, const ReplayFileDrop::Open& open) {
    // A window owns and deletes its drop target, so each of the two needs its own object.
    window->SetDropTarget(new ReplayFileDrop(window, open));
    list->SetDropTarget(new ReplayFileDrop(window, open));
}
