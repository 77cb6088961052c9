#pragma once

#include <string>
#include <vector>

#include <wx/frame.h>

#include "gui/held_laps.h"
#include "gui/main_window_state.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class LapTableCtrl;
class wxListEvent;
class wxSizer;
class wxSpinCtrl;
class wxStaticBox;
class wxStaticText;

// The main window: the lap table, the synchronisation options and the buttons
// that add, remove and merge laps. A frame, despite its name.
class MainDialog : public wxFrame {
public:
    // Builds the whole window and leaves it hidden.
    MainDialog();
    ~MainDialog() override;

    // "Track : " or "Mod : " followed by the first replay's name, cut before its
    // last '.'; the bare prefix while no laps are held.
    wxString GetTrackText() const;
    wxString GetModText() const;

    // The laps the window holds; the add-laps dialog checks new files and
    // laps against them.
    const HeldLaps& Held() const { return held_; }

    // Rebuilds the labels and every row from the laps held in their natural
    // order, and enables "Remove" and "Generate..." exactly when rows remain.
    // With no row left, every replay is deleted.
    void RefreshLapTable();

    // Runs the add-laps dialog once per file, one after another, each opened
    // with its file loaded (the file the program was started with, files
    // dropped on the window). A dialog cancelled with files still to come
    // asks whether to open them or stop.
    void OpenReplayFiles(const std::vector<wxString>& paths);

    // The laps of the table's rows, in display order.
    std::vector<const cLap*> RowLaps() const;

    LapTableCtrl* LapTable() const { return lapTable_; }
    wxStaticText* SummaryLabel() const { return summaryLabel_; }
    wxChoice* SyncChoice() const { return syncChoice_; }
    wxSpinCtrl* IntervalSpin() const { return intervalSpin_; }
    wxStaticText* StartEveryLabel() const { return startEveryLabel_; }
    wxStaticText* SecondsLabel() const { return secondsLabel_; }
    // "Name each car after its lap": the merged replay's cars named after their laps.
    wxCheckBox* LabelCarsCheck() const { return labelCheck_; }
    // What "Generate..." merges with: the options as they are set.
    MergeChoices Choices() const;

protected:
    // Where "Generate..." writes; empty when the user cancels. The dialog
    // opens in `folder` with `name` filled in (both empty: "Generate..." gives
    // neither). A seam for tests: the GTK file dialog cannot be answered from
    // a modal-dialog hook.
    virtual wxString AskOutputPath(const wxString& folder, const wxString& name);

private:
    // The constructor's steps: the controls with their texts and first
    // states, the sizers that lay them out, the window fitted to them and
    // placed, and the handlers bound.
    void CreateControls();
    void CreateLapControls();
    void CreateOptionControls();
    void ArrangeControls();
    wxSizer* ArrangeLapControls();
    wxSizer* ArrangeOptionControls();
    void FitAndPlace();
    void BindEvents();

    void OnSyncChoice(wxCommandEvent& event);
    // Enables the "Start every" row exactly for the staggered start.
    void ShowIntervalRow();
    void OnAddLaps(wxCommandEvent& event);
    void OnRemoveLaps(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void MergeLaps(wxCommandEvent& event);
    void OnRowFocused(wxListEvent& event);
    void OnTableKey(wxKeyEvent& event);
    void RemoveSelectedLaps();
    // Brings back the laps of the last removal, selected.
    void UndoRemove();
    void OnCharHook(wxKeyEvent& event);

    // False when the dialog ended without adding laps (cancelled).
    bool RunAddDialog(const wxString& path);
    void ShowNames(const std::string& track, const std::string& mod);
    // The output path of "Generate...", with ".vcr" added to a bare name;
    // empty when the user cancels.
    std::string ChooseOutputPath();
    // The file a row's lap came from (full path); empty for a row that does not exist.
    wxString SourcePath(long row) const;

    wxStaticBox* lapsBox_ = nullptr;
    LapTableCtrl* lapTable_ = nullptr;
    wxStaticText* summaryLabel_ = nullptr;
    wxStaticText* modLabel_ = nullptr;
    wxStaticText* trackLabel_ = nullptr;
    wxStaticBox* optionsBox_ = nullptr;
    wxStaticText* syncLabel_ = nullptr;
    wxChoice* syncChoice_ = nullptr;
    wxSpinCtrl* intervalSpin_ = nullptr;
    wxStaticText* startEveryLabel_ = nullptr;
    wxStaticText* secondsLabel_ = nullptr;
    wxCheckBox* labelCheck_ = nullptr;
    wxButton* addButton_ = nullptr;
    wxButton* removeButton_ = nullptr;
    wxButton* undoButton_ = nullptr;
    wxButton* aboutButton_ = nullptr;
    wxButton* generateButton_ = nullptr;
    wxButton* exitButton_ = nullptr;
    wxWindow* panel_ = nullptr;
    HeldLaps held_;
};
