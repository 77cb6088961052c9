#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

// The program's pictures: from the resources on Windows, compiled in elsewhere.

// 16 x 16 tick pictures with transparency.
wxBitmap UncheckedPicture();
wxBitmap CheckedPicture();

// The 32 x 32 application icon.
wxIcon ApplicationIcon();
