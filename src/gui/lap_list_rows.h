#pragma once

#include <vector>

#include <wx/listctrl.h>

#include "gui/lap_rows.h"

// Both lap lists keep the lap a row shows as the row's item data; the rows
// never own their laps.

void SetRowLap(wxListCtrl& list, long row, const cLap* lap);
cLap* RowLap(const wxListCtrl& list, long row);
// The laps of all rows, in display order.
std::vector<cLap*> RowLaps(const wxListCtrl& list);

// Fills the lap number (stored number + 1) into `lapColumn` and the lap time
// and the three sector times into the four columns after it.
void SetLapColumns(wxListCtrl& list, long row, int lapColumn, const cLap& lap);

// Reorders the rows by their laps; the laps themselves do not change.
void SortRows(wxListCtrl& list, const LapComparator& order);
