#include "gui/checklistctrl.h"

#include "gui/pictures.h"

namespace {
constexpr int kPictureSize = 16;
constexpr int kUnchecked = 0;
constexpr int kChecked = 1;
}  // namespace

wxIMPLEMENT_CLASS(wxCheckListCtrl, wxListCtrl);

wxBEGIN_EVENT_TABLE(wxCheckListCtrl, wxListCtrl)
    EVT_LEFT_DOWN(wxCheckListCtrl::OnLeftDown)
wxEND_EVENT_TABLE()

wxCheckListCtrl::wxCheckListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
    : wxListCtrl(parent, id, pos, size, style), imageList_(kPictureSize, kPictureSize, true, 1) {
    SetImageList(&imageList_, wxIMAGE_LIST_SMALL);
    imageList_.Add(UncheckedPicture());
    imageList_.Add(CheckedPicture());
    InsertColumn(0, "Item", wxLIST_FORMAT_LEFT);
    InsertColumn(1, "Value", wxLIST_FORMAT_LEFT);
}

bool wxCheckListCtrl::IsChecked(long item) const {
    wxListItem info;
    info.SetId(item);
    info.SetColumn(0);
    info.SetMask(wxLIST_MASK_IMAGE);
    if (item < 0 || item >= GetItemCount()) return false;
    if (IsVirtual()) return OnGetItemImage(item) == kChecked;
    return GetItem(info) && info.GetImage() == kChecked;
}

void wxCheckListCtrl::Check(long item, bool checked) {
    if (IsVirtual()) {
        if (item >= 0 && item < GetItemCount()) {
            StoreItemImage(item, checked ? kChecked : kUnchecked);
            RefreshItem(item);
        }
    } else {
        SetItemImage(item, checked ? kChecked : kUnchecked);
    }

    wxListEvent notification(wxEVT_LIST_ITEM_SELECTED, GetId());
    notification.SetEventObject(this);
    GetEventHandler()->ProcessEvent(notification);
}

wxRect wxCheckListCtrl::PictureRect(long item) const {
    wxRect cell;
    if (item < 0 || item >= GetItemCount() || !GetSubItemRect(item, 0, cell, wxLIST_RECT_ICON)) return wxRect();
    // The generic list (GTK) draws the rows in a child window below the column
    // headers and hands that window's mouse events on to us in its own
    // coordinates, while item rectangles count from our top. Its hit test does
    // not tell the picture from the rest of the row either, so the rectangle is
    // worked out here: the picture sits at the left of the first cell, centred
    // in the row.
    const wxPoint centre(cell.x + cell.width / 2, cell.y + cell.height / 2);
    for (const wxWindow* child : GetChildren()) {
        if (child->GetRect().Contains(centre)) {
            cell.Offset(-child->GetPosition());
            break;
        }
    }
    return wxRect(cell.x, cell.y + (cell.height - kPictureSize) / 2, kPictureSize, kPictureSize);
}

void wxCheckListCtrl::OnLeftDown(wxMouseEvent& event) {
    if (!event.LeftDown()) {
        event.Skip();
        return;
    }
    int flags = 0;
    const long item = HitTest(event.GetPosition(), flags);
    if (item >= 0 && PictureRect(item).Contains(event.GetPosition())) {
        Check(item, !IsChecked(item));
        return;  // consumed: a click on the picture does not change the selection
    }
    event.Skip();
}
