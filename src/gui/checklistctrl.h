#pragma once

#include <wx/imaglist.h>
#include <wx/listctrl.h>

// A report list whose rows carry a tick picture in their first column (a check
// box as the theme draws it, at the window's DPI); a left click on the picture
// ticks or unticks the row. The tick state is the row's
// image index: 1 ticked, 0 not. A virtual list (wxLC_VIRTUAL) gives the index
// through OnGetItemImage and keeps it through StoreItemImage.
class wxCheckListCtrl : public wxListCtrl {
public:
    wxCheckListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    // False also for a row that does not exist.
    bool IsChecked(long item) const;
    // Sets the tick and sends an item-selected notification (with no row in it),
    // also when the row already had that state.
    void Check(long item, bool checked);

    // The rectangle of a row's tick picture, in the coordinates of this
    // control's mouse events; empty for a row that does not exist.
    wxRect PictureRect(long item) const;
    // The side of the tick pictures in pixels: 16 DIPs, drawn by the theme.
    int PictureSize() const { return pictureSize_; }

protected:
    wxImageList& Pictures() { return imageList_; }
    // Where a virtual list keeps a row's new image index; Check calls it.
    virtual void StoreItemImage(long, int) {}

private:
    void OnLeftDown(wxMouseEvent& event);

    int pictureSize_;
    wxImageList imageList_;

    wxDECLARE_CLASS(wxCheckListCtrl);
    wxDECLARE_EVENT_TABLE();
};
