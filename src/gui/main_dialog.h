#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/frame.h>

#include "replay/vcrfile.h"

class wxButton;
class wxCloseEvent;
class wxChoice;
class LapTableCtrl;
class wxListEvent;
class wxSpinCtrl;
class wxStaticText;

// A file's path made absolute and plain, as files are told apart.
wxString NormalPath(const wxString& path);

// The replays the main window holds, in the order they were added. Removing a
// replay deletes it and every lap of it.
using cVCRfilelist = std::vector<std::unique_ptr<cVCRfile>>;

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
    // The same names as replay bytes (empty while no laps are held), for the
    // add-laps dialog's track check.
    const std::string& ShownTrackName() const { return shownTrack; }
    const std::string& ShownModName() const { return shownMod; }
    // The header of the first replay held, whose stored track name the
    // add-laps dialog checks new files against; nullptr while none is held.
    const cVCRheader* HeldHeader() const { return replays.empty() ? nullptr : replays.front()->header.get(); }
    // Whether the rows changed since the last successful "Generate...".
    bool HasUnsavedLaps() const { return unsavedLaps; }

    // Rebuilds the labels and every row from `replays` in their natural order,
    // and enables "Remove" and "Generate..." exactly when rows remain. With no
    // row left, every replay is deleted.
    void RefreshLapTable();

    // Runs the add-laps dialog once per file, one after another, each opened
    // with its file loaded (the file the program was started with, files
    // dropped on the window).
    void OpenReplayFiles(const std::vector<wxString>& paths);

    // Whether the rows hold this lap of the file at `path` already: the same
    // file, the same participant of it (its slot, whatever the driver's name)
    // and the same lap number.
    bool HoldsLap(const wxString& path, const cLap& lap) const;
    // The file a row's lap came from (full path); empty for a row that does not exist.
    wxString SourcePath(long row) const;

    // The laps of the table's rows, in display order.
    std::vector<const cLap*> RowLaps() const;
    const cVCRfilelist& Replays() const { return replays; }

    LapTableCtrl* LapTable() const { return lapTable; }
    wxStaticText* SummaryLabel() const { return summaryLabel; }
    wxChoice* SyncChoice() const { return syncChoice; }
    wxSpinCtrl* IntervalSpin() const { return intervalSpin; }
    wxStaticText* StartEveryLabel() const { return startEveryLabel; }
    wxStaticText* SecondsLabel() const { return secondsLabel; }

protected:
    // Where "Generate..." writes; empty when the user cancels. The dialog
    // opens in `folder` with `name` filled in. A seam for tests: the GTK file
    // dialog cannot be answered from a modal-dialog hook.
    virtual wxString AskOutputPath(const wxString& folder, const wxString& name);

private:
    void OnSyncChoice(wxCommandEvent& event);
    void OnAddLaps(wxCommandEvent& event);
    void OnRemoveLaps(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void MergeLaps(wxCommandEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnRowFocused(wxListEvent& event);
    void OnTableKey(wxKeyEvent& event);
    void RemoveSelectedLaps();

    void RunAddDialog(const wxString& path);
    void ShowNames(const std::string& track, const std::string& mod);
    // The output path of "Generate...", with ".vcr" added to a bare name;
    // empty when the user cancels.
    std::string ChooseOutputPath();
    std::vector<const cVCRfile*> ReplayPointers() const;

    LapTableCtrl* lapTable = nullptr;
    wxStaticText* summaryLabel = nullptr;
    wxStaticText* modLabel = nullptr;
    wxStaticText* trackLabel = nullptr;
    wxChoice* syncChoice = nullptr;
    wxSpinCtrl* intervalSpin = nullptr;
    wxStaticText* startEveryLabel = nullptr;
    wxStaticText* secondsLabel = nullptr;
    wxButton* generateButton = nullptr;
    wxButton* removeButton = nullptr;
    wxWindow* panel = nullptr;
    cVCRfilelist replays;
    // The file each replay of `replays` was assembled from, by index.
    std::vector<wxString> replayPaths;
    // The slot each replay's participants had in that file, by replay and participant.
    std::vector<std::vector<uint8_t>> replaySlots;
    // The file of each row's participant and its slot there, rebuilt with the rows.
    std::unordered_map<const cParticipant*, wxString> sourceOf;
    std::unordered_map<const cParticipant*, uint8_t> sourceSlotOf;
    std::string shownTrack;
    std::string shownMod;
    bool unsavedLaps = false;

    // Whether each column was last sorted ascending; kept across rebuilds.
    static constexpr int kColumns = 7;
    static bool sortAscending[kColumns];

    wxDECLARE_EVENT_TABLE();
};
