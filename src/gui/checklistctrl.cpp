#include "gui/checklistctrl.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/renderer.h>

#include "gui/pictures.h"
#include "gui/tick_pixels.h"

namespace {
constexpr int kPictureSize = 16;  // in DIPs
constexpr int kUnchecked = 0;
constexpr int kChecked = 1;

// A check box as the platform's theme draws it in `window` (dark themes
// included), `size` pixels square, on a transparent ground: drawn once on
// black and once on white, the difference gives each pixel's coverage.
wxBitmap ThemedTickPicture(wxWindow* window, int size, bool checked) {
    wxImage grounds[2];
    const wxColour colours[2] = {*wxBLACK, *wxWHITE};
    for (int g = 0; g < 2; ++g) {
        wxBitmap bitmap(size, size, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(colours[g]));
            dc.Clear();
            wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(0, 0, size, size), checked ? static_cast<int>(wxCONTROL_CHECKED) : 0);
        }
        grounds[g] = bitmap.ConvertToImage();
    }
    if (!grounds[0].IsOk() || !grounds[1].IsOk()) return wxBitmap();
    wxImage picture(size, size);
    picture.InitAlpha();
    bool drawn = false;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int black[3] = {grounds[0].GetRed(x, y), grounds[0].GetGreen(x, y), grounds[0].GetBlue(x, y)};
            const int white[3] = {grounds[1].GetRed(x, y), grounds[1].GetGreen(x, y), grounds[1].GetBlue(x, y)};
            const tick_pixels::Rgba pixel = tick_pixels::OverGrounds(black, white);
            picture.SetRGB(x, y, pixel.r, pixel.g, pixel.b);
            picture.SetAlpha(x, y, pixel.a);
            drawn = drawn || pixel.a > 0;
        }
    return drawn ? wxBitmap(picture) : wxBitmap();
}

wxBitmap TickPicture(wxWindow* window, int size, bool checked) {
    wxBitmap themed = ThemedTickPicture(window, size, checked);
    if (themed.IsOk()) return themed;
    // The program's own pictures, scaled where the window's DPI asks for it.
    wxImage own = (checked ? CheckedPicture() : UncheckedPicture()).ConvertToImage();
    if (own.GetWidth() != size) own.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(own);
}
}  // namespace

wxIMPLEMENT_CLASS(wxCheckListCtrl, wxListCtrl);

wxBEGIN_EVENT_TABLE(wxCheckListCtrl, wxListCtrl)
    EVT_LEFT_DOWN(wxCheckListCtrl::OnLeftDown)
wxEND_EVENT_TABLE()

wxCheckListCtrl::wxCheckListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
    : wxListCtrl(parent, id, pos, size, style),
      pictureSize_(FromDIP(kPictureSize)),
      imageList_(pictureSize_, pictureSize_, true, 1) {
    SetImageList(&imageList_, wxIMAGE_LIST_SMALL);
    imageList_.Add(TickPicture(this, pictureSize_, false));
    imageList_.Add(TickPicture(this, pictureSize_, true));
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
    return wxRect(cell.x, cell.y + (cell.height - pictureSize_) / 2, pictureSize_, pictureSize_);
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
