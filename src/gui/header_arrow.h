#pragma once

// The sort arrow in a list's column heading, drawn by the platform's own
// header. The generic list (GTK) draws the arrow wxWidgets is told of; the
// native list of Windows hands the arrow wxWidgets sets on to its header on
// Windows itself, but not under Wine, so there it is set on the header.

class wxListCtrl;

// Shows the arrow in the heading of `column`, up when `ascending`, and none
// in the others; `column` -1 takes every arrow away.
void ShowHeaderSortArrow(wxListCtrl& list, int column, bool ascending);
// The arrow the heading of `column` shows: 1 up, -1 down, 0 none.
int HeaderSortArrow(const wxListCtrl& list, int column);
