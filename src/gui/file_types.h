#pragma once

// The file types the file dialogs offer.

#include <wx/string.h>

#include "gui/variant_texts.h"

// Replay files first, then every file. Windows matches "*.vcr" in any letter
// case; the GTK file chooser matches patterns case by case, so there every
// spelling of the extension is listed ("RACE.VCR" is a replay too).
inline wxString ReplayWildcard() {
#ifdef __WXMSW__
    const wxString pattern = "*.vcr";
    const wxString all = "All files (*.*)|*.*";
#else
    wxString pattern;
    for (int spelling = 0; spelling < 8; ++spelling) {
        if (!pattern.empty()) pattern += ";";
        pattern += "*.";
        pattern += (spelling & 4) ? 'V' : 'v';
        pattern += (spelling & 2) ? 'C' : 'c';
        pattern += (spelling & 1) ? 'R' : 'r';
    }
    const wxString all = "All files (*)|*";
#endif
    return wxString(variant_texts::OfProgram().gameName) + " replay files (*.vcr)|" + pattern + "|" + all;
}
