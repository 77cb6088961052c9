/*
 * Supplies the tick pictures and the application icon, from the executable's icon resources in the
 * Windows build of wxWidgets and from the XPM images included below on other platforms.
 */
#include "gui/pictures.h"

#ifdef __WXMSW__

wxBitmap UncheckedPicture() { return wxBitmap(wxIcon("unchecked", wxBITMAP_TYPE_ICO_RESOURCE, 16, 16)); }
wxBitmap CheckedPicture() { return wxBitmap(wxIcon("checked", wxBITMAP_TYPE_ICO_RESOURCE, 16, 16)); }
wxIcon ApplicationIcon() { return wxIcon("AAAAAAAAAAAAAAAA", wxBITMAP_TYPE_ICO_RESOURCE); }

#else

#include "gui/res/checked.xpm"
#include "gui/res/quorvel.xpm"
#include "gui/res/unchecked.xpm"

wxBitmap UncheckedPicture() { return wxBitmap(unchecked_xpm); }
wxBitmap CheckedPicture() { return wxBitmap(checked_xpm); }
wxIcon ApplicationIcon() { return wxIcon(quorvel_xpm); }

#endif
