#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "replay/vcrfile.h"

class HeldLaps;
class LapCheckListCtrl;
class LapChartPanel;
class PaceListCtrl;
class wxButton;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxListEvent;
class wxSizer;
class wxChoice;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

// The modal dialog behind "Add...": picks one replay file, shows its summary
// and its completely timed laps, and assembles the ticked laps into a new
// replay. Ends with 1 after "Add" and 0 when cancelled. Files of another
// track than the laps held are refused.
class AddDialog : public wxDialog {
public:
    enum { ID_FASTEST_LAPS = 6000 };

    AddDialog(wxWindow* parent, const HeldLaps& held);
    ~AddDialog() override;

    // Loads a replay as picking it in the picker does, and shows its path there.
    void LoadFile(const wxString& path);

    // After "Add": hands the assembled replay to `held`, with the file its laps
    // came from and the slot each of them had there. False, and `held` as it
    // was, when there is nothing to hand over (cancelled, or every lap ticked
    // was held already).
    bool TransferTo(HeldLaps& held);
    // The replay the dialog holds: the one shown, or after "Add" the assembled one.
    const cVCRfile* LoadedReplay() const { return loadedReplay_.get(); }

    // The file shown (as picked); empty while none is.
    const wxString& LoadedPath() const { return loadedPath_; }

    wxFilePickerCtrl* FilePicker() const { return picker_; }
    // The files opened last, newest first, after an item that names the list;
    // picking one loads it.
    wxChoice* RecentChoice() const { return recentChoice_; }
    wxTextCtrl* FilterField() const { return filterField_; }
    wxStaticText* TickedLabel() const { return tickedLabel_; }
    LapCheckListCtrl* LapList() const { return lapList_; }
    wxStaticText* SummaryLabel() const { return summaryLabel_; }
    wxStaticText* ModLabel() const { return modLabel_; }
    wxStaticText* TrackLabel() const { return trackLabel_; }
    wxStaticText* SessionLabel() const { return sessionLabel_; }
    wxStaticText* ParticipantsLabel() const { return participantsLabel_; }
    // The view shown in place of the list: "List", "Lap times chart" and, for
    // a race, "Positions chart" and "Gaps chart".
    wxChoice* ViewChoice() const { return viewChoice_; }
    LapChartPanel* ChartPanel() const { return chartPanel_; }
    // The "Pace" view: every driver's pace over the session.
    PaceListCtrl* PaceList() const { return paceList_; }
    // "Save report...": the loaded session as one HTML page.
    wxButton* ReportButton() const { return reportButton_; }
    // Where "Save report..." writes; empty when the user cancels. The dialog
    // opens in `folder` with `name` filled in. Replaceable for tests: the GTK
    // file dialog cannot be answered from a modal-dialog hook.
    using PathChooser = std::function<wxString(const wxString& folder, const wxString& name)>;
    void SetReportPathChooser(PathChooser chooser) { chooseReportPath_ = std::move(chooser); }

private:
    // The parts of the dialog, from the top down: the file picked and the
    // recent files, the file's summary, the filter and the view choice, the
    // list with the chart and the pace in its place, the lines under them and
    // the buttons.
    wxSizer* MakeSourceBox();
    wxSizer* MakeSummaryBox();
    wxSizer* MakeFilterRow();
    void AddViews(wxSizer* sizer);
    wxSizer* MakeLinesUnder();
    wxSizer* MakeButtons();

    void OnFileChanged(wxFileDirPickerEvent& event);
    // Reads the file and shows it; refuses (with a box) a folder, a path that
    // names nothing, an unreadable file and one of another track.
    void Load(const wxString& path);
    void OnCharHook(wxKeyEvent& event);
    void ShowReplay();
    // The picker shows the file that is loaded (empty: none).
    void RestorePicker();
    // "N of M laps ticked" under the list.
    void UpdateTickedLabel();
    void FillRecentFiles();
    void OnRecentFile(wxCommandEvent& event);
    void OnFilter(wxCommandEvent& event);
    void OnListKey(wxKeyEvent& event);
    void OnListChanged(wxListEvent& event);
    void OnFastestLaps(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void Finish(int code);
    void OnView(wxCommandEvent& event);
    void OnSaveReport(wxCommandEvent& event);
    // Fills the view choice for the loaded replay and shows the chosen view.
    void FillViews();

    LapCheckListCtrl* lapList_ = nullptr;
    wxStaticText* summaryLabel_ = nullptr;
    wxStaticText* modLabel_ = nullptr;
    wxStaticText* trackLabel_ = nullptr;
    wxStaticText* sessionLabel_ = nullptr;
    wxStaticText* participantsLabel_ = nullptr;
    wxFilePickerCtrl* picker_ = nullptr;
    wxChoice* recentChoice_ = nullptr;
    wxTextCtrl* filterField_ = nullptr;
    wxStaticText* tickedLabel_ = nullptr;
    wxChoice* viewChoice_ = nullptr;
    LapChartPanel* chartPanel_ = nullptr;
    PaceListCtrl* paceList_ = nullptr;
    wxButton* reportButton_ = nullptr;
    PathChooser chooseReportPath_;
    std::vector<wxString> recentFiles_;
    wxString loadedPath_;
    std::unique_ptr<cVCRfile> loadedReplay_;
    const HeldLaps& held_;
};
