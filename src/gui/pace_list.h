#pragma once

#include <vector>

#include <wx/listctrl.h>

#include "assembly/pace.h"

// The add-laps dialog's pace view: every driver's pace over the loaded
// replay, fastest first, and in a race the stints of those who stopped. The
// dialog's driver filter hides drivers as it hides their laps in the list.
// Activating a driver's row (a double click, Enter) lists that driver's laps
// against the pace under it, or folds them away again.
class PaceListCtrl : public wxListCtrl {
public:
    explicit PaceListCtrl(wxWindow* parent);

    // The replay whose pace is shown (null: none). Only read here.
    void SetReplay(const cVCRfile* replay);
    // Shows only the drivers whose name holds `text`, capitals not counting.
    void SetFilter(const wxString& text);

    // The rows the table has for the replay, and those shown now.
    const std::vector<PaceTableRow>& Table() const { return table_; }
    size_t ShownCount() const { return static_cast<size_t>(GetItemCount()); }
    // Opens or folds the laps of the driver whose row is shown at `row`; a
    // stint's or lap's row stands for its driver.
    void ToggleLaps(long row);

private:
    void Fill();
    void OnActivated(wxListEvent& event);

    SessionPace pace_;
    std::set<const cParticipant*> opened_;
    std::vector<PaceTableRow> table_;
    std::vector<size_t> shown_;  // the table row of each list row
    wxString filter_;
};
