#pragma once

#include <wx/sizer.h>
#include <wx/window.h>

// Sizer flags of an item with a border of `dips` on `sides`, scaled to the
// screen `window` is on. The windows give their borders in DIPs of their own
// rather than the toolkit's default border (6 pixels on GTK, not scaled).
inline wxSizerFlags BorderDips(const wxWindow* window, int dips, int sides = wxALL) {
    return wxSizerFlags().Border(sides, window->FromDIP(dips));
}
