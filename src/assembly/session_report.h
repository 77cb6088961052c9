#pragma once

// A session as one HTML page to share: the file, its track, mod and session;
// the pace of every driver (stints for a race); best and theoretical best
// times; the lap-time chart, and for a race the position and gap charts; every
// listed lap with its best marks. Self-contained: styles and charts are inline,
// it needs no script and loads nothing (its Content-Security-Policy forbids
// every load). Reads on a phone and a wide screen, light and dark, and prints.

#include <string>

#include "replay/vcrfile.h"

// The whole page (UTF-8). `fileName` is the replay's file name (UTF-8) for the
// heading; every text from the replay is escaped.
std::string SessionReportHtml(const cVCRfile& replay, const std::string& fileName);

// UTF-8 text for HTML: &, <, >, " and ' escaped, control characters and bytes
// that are no UTF-8 shown as '?'.
std::string HtmlText(const std::string& utf8);
