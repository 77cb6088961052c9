// What the windows need of Windows beyond wxWidgets.
#include <wx/listctrl.h>
#include <wx/msw/wrapcctl.h>

#include "gui/header_arrow.h"

namespace {

HWND HeaderOf(const wxListCtrl& list) { return ListView_GetHeader(static_cast<HWND>(list.GetHandle())); }

}  // namespace

// Sets the arrow flags in the native header as well, which is where HeaderSortArrow reads them. A
// negative column matches no header item, so every arrow is cleared.
void ShowHeaderSortArrow(wxListCtrl& list, int column, bool ascending) {
    if (column < 0)
        list.RemoveSortIndicator();
    else
        list.ShowSortIndicator(column, ascending);
    HWND header = HeaderOf(list);
    if (!header) return;
    const int count = Header_GetItemCount(header);
    for (int c = 0; c < count; ++c) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        if (!Header_GetItem(header, c, &item)) continue;
        // Both arrow bits go first, so a column turning from up to down never holds both; the
        // other format bits, such as alignment, are kept.
        int format = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == column) format |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        if (format == item.fmt) continue;
        item.fmt = format;
        Header_SetItem(header, c, &item);
    }
}

int HeaderSortArrow(const wxListCtrl& list, int column) {
    HWND header = HeaderOf(list);
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    // A column the header does not have counts as one without an arrow.
    if (!header || !Header_GetItem(header, column, &item)) return 0;
    return (item.fmt & HDF_SORTUP) ? 1 : (item.fmt & HDF_SORTDOWN) ? -1 : 0;
}
