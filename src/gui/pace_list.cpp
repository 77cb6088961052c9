/*
 * Shows the pace of a replay's drivers in stages: the analysis goes into pace_, PaceTable makes
 * table_ from it and the opened drivers, and Fill lists the rows that pass the filter. A new
 * replay runs all of these, a toggle starts at the table, and a new filter only refills. shown_
 * holds indices into table_, so Fill must follow every rebuild of the table.
 */
#include "gui/pace_list.h"

#include <wx/settings.h>

#include "gui/wx_text.h"

PaceListCtrl::PaceListCtrl(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VRULES) {
    for (size_t c = 0; c < kPaceColumns; ++c)
        InsertColumn(static_cast<long>(c), PaceColumnHeading(c), c == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT);
    // Set once here, because Fill sizes only the columns from 1 on.
    SetColumnWidth(0, FromDIP(180));
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &PaceListCtrl::OnActivated, this);
}

void PaceListCtrl::SetReplay(const cVCRfile* replay) {
    pace_ = replay ? AnalysePace(*replay) : SessionPace();
    // The set holds participant addresses taken from the previous table, so it is emptied before
    // the new one is built.
    opened_.clear();
    table_ = PaceTable(pace_, opened_);
    Fill();
}

void PaceListCtrl::SetFilter(const wxString& text) {
    filter_ = text.Lower();
    Fill();
}

void PaceListCtrl::OnActivated(wxListEvent& event) { ToggleLaps(event.GetIndex()); }

void PaceListCtrl::ToggleLaps(long row) {
    if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return;
    // Goes from list row to table row to driver, and must be read before table_ is replaced below.
    const cParticipant* driver = table_[shown_[static_cast<size_t>(row)]].participant;
    // erase returns 0 when the driver was folded, and only then is he inserted.
    if (!opened_.erase(driver)) opened_.insert(driver);
    table_ = PaceTable(pace_, opened_);
    Fill();
    // The driver's own row stays the selected one.
    for (size_t i = 0; i < shown_.size(); ++i) {
        const PaceTableRow& entry = table_[shown_[i]];
        // Stint and lap rows carry a participant too; the driver's own row has neither. It is
        // searched for anew because Fill deleted the old items.
        if (entry.participant == driver && !entry.stint && !entry.lap) {
            SetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            EnsureVisible(static_cast<long>(i));
            break;
        }
    }
}

void PaceListCtrl::Fill() {
    Freeze();
    DeleteAllItems();
    shown_.clear();
    bool shown = false;  // the driver row above a stint row is shown
    long row = 0;
    for (size_t i = 0; i < table_.size(); ++i) {
        const PaceTableRow& entry = table_[i];
        const bool driver = !entry.stint && !entry.lap;
        const wxString name = driver ? FromReplayText(entry.name) : wxString(entry.lap ? "        " : "    ") + entry.name;
        // Only a driver's row sets this; the rows under it inherit it, so the table must list each
        // driver before his stints and laps. With "ana", the laps under "Ana Ruiz" stay although
        // their own names are not tested.
        if (driver) shown = filter_.empty() || name.Lower().Contains(filter_);
        if (!shown) continue;
        InsertItem(row, name);
        // The cells leave out the name, so column 1 shows cells[0].
        for (size_t c = 1; c < kPaceColumns; ++c) SetItem(row, static_cast<long>(c), wxString(entry.cells[c - 1]));
        if (!driver) SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        shown_.push_back(i);
        ++row;
    }
    for (size_t c = 1; c < kPaceColumns; ++c)
        SetColumnWidth(static_cast<long>(c), wxLIST_AUTOSIZE_USEHEADER);
    Thaw();
}
