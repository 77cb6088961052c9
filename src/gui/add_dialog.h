#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "replay/vcrfile.h"

class MainDialog;
class LapCheckListCtrl;
class LapChartPanel;
class wxButton;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxListEvent;
class wxChoice;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

// The modal dialog behind "Add...": picks one replay file, shows its summary
// and its completely timed laps, and assembles the ticked laps into a new
// replay. Ends with 1 after "Add" and 0 when cancelled.
class AddDialog : public wxDialog {
public:
    enum { ID_FASTEST_LAPS = 6000 };

    explicit AddDialog(MainDialog* parent);
    ~AddDialog() override;

    // Loads a replay as picking it in the picker does, and shows its path there.
    void LoadFile(const wxString& path);

    // The replay the dialog holds: the one shown, or after "Add" the assembled
    // one. The caller takes it over.
    std::unique_ptr<cVCRfile> TakeReplay() { return std::move(loadedReplay); }
    const cVCRfile* LoadedReplay() const { return loadedReplay.get(); }

    // After "Add": for each participant of the assembled replay, in order, the
    // slot of the participant of the file that drove its lap.
    const std::vector<uint8_t>& SourceSlots() const { return sourceSlots; }

    // The file shown (as picked); empty while none is.
    const wxString& LoadedPath() const { return loadedPath; }

    wxFilePickerCtrl* FilePicker() const { return picker; }
    // The files opened last, newest first, after an item that names the list;
    // picking one loads it.
    wxChoice* RecentChoice() const { return recentChoice; }
    wxTextCtrl* FilterField() const { return filterField; }
    wxStaticText* TickedLabel() const { return tickedLabel; }
    LapCheckListCtrl* LapList() const { return lapList; }
    wxStaticText* SummaryLabel() const { return summaryLabel; }
    wxStaticText* ModLabel() const { return modLabel; }
    wxStaticText* TrackLabel() const { return trackLabel; }
    wxStaticText* SessionLabel() const { return sessionLabel; }
    wxStaticText* ParticipantsLabel() const { return participantsLabel; }
    // The view shown in place of the list: "List", "Lap times chart" and, for
    // a race, "Positions chart" and "Gaps chart".
    wxChoice* ViewChoice() const { return viewChoice; }
    LapChartPanel* ChartPanel() const { return chartPanel; }

private:
    void OnFileChanged(wxFileDirPickerEvent& event);
    // Reads the file and shows it; refuses (with a box) a folder, a path that
    // names nothing, an unreadable file and one of another track.
    void Load(const wxString& path);
    void OnCharHook(wxKeyEvent& event);
    void ShowReplay();
    // The picker shows the file that is loaded (empty: none).
    void RestorePicker();
    void UpdateAddButton();
    void FillRecentFiles();
    void OnRecentFile(wxCommandEvent& event);
    void OnFilter(wxCommandEvent& event);
    void OnListKey(wxKeyEvent& event);
    void OnListChanged(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnFastestLaps(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void Finish(int code);
    void OnView(wxCommandEvent& event);
    // Fills the view choice for the loaded replay and shows the chosen view.
    void FillViews();

    LapCheckListCtrl* lapList = nullptr;
    wxStaticText* summaryLabel = nullptr;
    wxStaticText* modLabel = nullptr;
    wxStaticText* trackLabel = nullptr;
    wxStaticText* sessionLabel = nullptr;
    wxStaticText* participantsLabel = nullptr;
    wxFilePickerCtrl* picker = nullptr;
    wxButton* addButton = nullptr;
    wxChoice* recentChoice = nullptr;
    wxTextCtrl* filterField = nullptr;
    wxStaticText* tickedLabel = nullptr;
    wxChoice* viewChoice = nullptr;
    LapChartPanel* chartPanel = nullptr;
    std::vector<wxString> recentFiles;
    wxString loadedPath;
    std::vector<uint8_t> sourceSlots;
    std::unique_ptr<cVCRfile> loadedReplay;
    MainDialog* mainDialog;

    // Whether each column was last sorted ascending; reset by every new dialog.
    static constexpr int kColumns = 8;
    static bool sortAscending[kColumns];

    wxDECLARE_EVENT_TABLE();
};
