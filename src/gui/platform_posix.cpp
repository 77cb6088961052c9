// What the windows need of the platform, where wxWidgets draws it all (GTK).
#include <wx/listctrl.h>

#include "gui/header_arrow.h"

void ShowHeaderSortArrow(wxListCtrl& list, int column, bool ascending) {
    if (column < 0)
        list.RemoveSortIndicator();
    else
        list.ShowSortIndicator(column, ascending);
}

int HeaderSortArrow(const wxListCtrl& list, int column) {
    if (list.GetSortIndicator() != column) return 0;
    return list.IsAscendingSortIndicator() ? 1 : -1;
}
