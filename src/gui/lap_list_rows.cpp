/*
 * Ties list rows to laps by keeping each lap's pointer as the row's item data, which reading back
 * and sorting both rely on. The laps must outlive the rows that point at them.
 */
#include "gui/lap_list_rows.h"

void SetRowLap(wxListCtrl& list, long row, const cLap* lap) {
    list.SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(lap));
}

cLap* RowLap(const wxListCtrl& list, long row) { return reinterpret_cast<cLap*>(list.GetItemData(row)); }

std::vector<cLap*> RowLaps(const wxListCtrl& list) {
    std::vector<cLap*> laps;
    const long count = list.GetItemCount();
    laps.reserve(static_cast<size_t>(count));
    for (long row = 0; row < count; ++row) laps.push_back(RowLap(list, row));
    return laps;
}

void SetLapColumns(wxListCtrl& list, long row, int lapColumn, const cLap& lap) {
    list.SetItem(row, lapColumn, wxString::Format("%d", lap.lapNumber + 1));
    const float times[] = {lap.lapTime, lap.sector1, lap.sector2, lap.sector3};
    for (int i = 0; i < 4; ++i) list.SetItem(row, lapColumn + 1 + i, FormatLapTime(times[i]));
}

namespace {

// SortItems passes the item data of two rows, not their positions, so every row needs a lap set
// before sorting; a null one would be dereferenced here. The third value carries the comparator's
// address.
int wxCALLBACK CompareRows(wxIntPtr a, wxIntPtr b, wxIntPtr order) {
    return (*reinterpret_cast<const LapComparator*>(order))(*reinterpret_cast<const cLap*>(a),
                                                             *reinterpret_cast<const cLap*>(b));
}

}  // namespace

void SortRows(wxListCtrl& list, const LapComparator& order) {
    list.SortItems(CompareRows, reinterpret_cast<wxIntPtr>(&order));
}
