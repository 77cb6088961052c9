#pragma once

#include <functional>
#include <vector>

#include <wx/dnd.h>
#include <wx/event.h>

// Takes files dropped on a window and hands the replay files (".vcr" in any
// letter case) among them to `open`, after the drop is over: a drop must not
// wait for the dialogs the files open. A drop without a replay file is
// refused and opens nothing.
class ReplayFileDrop : public wxFileDropTarget {
public:
    using Open = std::function<void(const std::vector<wxString>& paths)>;

    ReplayFileDrop(wxEvtHandler* owner, Open open) : owner_(owner), open_(std::move(open)) {}

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

    // The replay files among `files`, in their order.
    static std::vector<wxString> ReplayFiles(const wxArrayString& files);

private:
    wxEvtHandler* owner_;
    Open open_;
};

// Opens the replay files dropped on `window` or on `list`, a child of it that
// takes drops of its own.
void AcceptReplayDrops(wxWindow* window, wxWindow* list, const ReplayFileDrop::Open& open);
