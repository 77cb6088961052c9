#include "gui/pace_list.h"

#include <wx/settings.h>

#include "gui/wx_text.h"

PaceListCtrl::PaceListCtrl(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VRULES) {
    for (size_t c = 0; c < kPaceColumns; ++c)
        InsertColumn(static_cast<long>(c), PaceColumnHeading(c), c == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT);
    SetColumnWidth(0, FromDIP(180));
}

void PaceListCtrl::SetReplay(const cVCRfile* replay) {
    table_ = replay ? PaceTable(AnalysePace(*replay)) : std::vector<PaceTableRow>();
    Fill();
}

void PaceListCtrl::SetFilter(const wxString& text) {
    filter_ = text.Lower();
    Fill();
}

void PaceListCtrl::Fill() {
    Freeze();
    DeleteAllItems();
    bool shown = false;  // the driver row above a stint row is shown
    long row = 0;
    for (const PaceTableRow& entry : table_) {
        const wxString name = entry.stint ? "    " + wxString(entry.name) : FromReplayText(entry.name);
        if (!entry.stint) shown = filter_.empty() || name.Lower().Contains(filter_);
        if (!shown) continue;
        InsertItem(row, name);
        for (size_t c = 1; c < kPaceColumns; ++c) SetItem(row, static_cast<long>(c), wxString(entry.cells[c - 1]));
        if (entry.stint) SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        ++row;
    }
    for (size_t c = 1; c < kPaceColumns; ++c)
        SetColumnWidth(static_cast<long>(c), wxLIST_AUTOSIZE_USEHEADER);
    Thaw();
}
