#include "gui/main_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/display.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "assembly/merge.h"
#include "assembly/lap_pick.h"
#include "gui/add_dialog.h"
#include "gui/background_work.h"
#include "gui/file_drop.h"
#include "gui/file_types.h"
#include "gui/settings.h"
#include "replay/report.h"
#include "gui/lap_list_ctrl.h"
#include "gui/lap_rows.h"
#include "gui/pictures.h"
#include "gui/variant_texts.h"
#include "gui/wx_text.h"

namespace {

// What each column of the lap table sorts by; the gap sorts as the lap time.
constexpr LapSortKey kColumnKeys[] = {LapSortKey::Owner,   LapSortKey::LapNumber, LapSortKey::LapTime,
                                      LapSortKey::Sector1, LapSortKey::Sector2,   LapSortKey::Sector3,
                                      LapSortKey::LapTime};

// The version is the build's (the project version in CMakeLists.txt).
const char kAboutText[] =
    "Quorvel - version " QUORVEL_VERSION "\n"
    "\n"
    "Picks single laps out of replays and merges them into one replay,\n"
    "so that the laps race side by side in the simulator's replay viewer.\n"
    "\n"
    "Copyright (c) the Quorvel developers. Provided as is, without warranty of any kind.";

// The name of the lap table in the settings.
const char kTableName[] = "LapTable";
const char kWindowName[] = "MainWindow";

}  // namespace

wxString NormalPath(const wxString& path) {
    wxFileName file(path);
    file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return file.GetFullPath();
}

bool MainDialog::sortAscending[MainDialog::kColumns];

wxBEGIN_EVENT_TABLE(MainDialog, wxFrame)
    EVT_BUTTON(wxID_CLOSE, MainDialog::OnExit)
    EVT_BUTTON(wxID_ABOUT, MainDialog::OnAbout)
    EVT_BUTTON(wxID_SAVE, MainDialog::MergeLaps)
    EVT_BUTTON(wxID_ADD, MainDialog::OnAddLaps)
    EVT_BUTTON(wxID_REMOVE, MainDialog::OnRemoveLaps)
    EVT_LIST_COL_CLICK(wxID_ANY, MainDialog::OnColumnClick)
    EVT_LIST_ITEM_FOCUSED(wxID_ANY, MainDialog::OnRowFocused)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, MainDialog::OnRowFocused)
    EVT_CHOICE(wxID_ANY, MainDialog::OnSyncChoice)
    EVT_CLOSE(MainDialog::OnClose)
wxEND_EVENT_TABLE()

MainDialog::MainDialog()
    : wxFrame(nullptr, wxID_ANY, variant_texts::OfProgram().windowTitle, wxDefaultPosition, wxWindow::FromDIP(wxSize(600, 600), nullptr),
              wxDEFAULT_FRAME_STYLE) {
    for (bool& ascending : sortAscending) ascending = false;

    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // Laps
    auto* lapsBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Laps");
    auto* namesRow = new wxBoxSizer(wxHORIZONTAL);
    // Names from the files end in "..." beyond a width a window can show.
    trackLabel = new wxStaticText(panel, wxID_ANY, "Track : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    modLabel = new wxStaticText(panel, wxID_ANY, "Mod : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    for (wxStaticText* label : {trackLabel, modLabel}) label->SetMaxSize(FromDIP(wxSize(400, -1)));
    namesRow->Add(trackLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    namesRow->Add(modLabel, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 50);
    lapsBox->Add(namesRow, 0, wxALL | wxEXPAND, 10);

    lapTable = new LapTableCtrl(panel);
    lapTable->View().SetFileColumn([this](const cLap* lap) {
        const auto found = sourceOf.find(lap->participant);
        return found == sourceOf.end() ? wxString() : found->second;
    });
    // Fitted to the headings once, for the width the window opens with.
    lapTable->ClearAll();
    lapTable->View().ShowRows({});
    const int tableWidth = lapTable->View().NeededWidth();
    lapTable->ClearAll();
    lapTable->Bind(wxEVT_KEY_DOWN, &MainDialog::OnTableKey, this);
    lapsBox->Add(lapTable, 1, wxALL | wxEXPAND, 5);
    summaryLabel = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    lapTable->View().SetSummaryLabel(summaryLabel);
    lapsBox->Add(summaryLabel, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* lapButtons = new wxBoxSizer(wxHORIZONTAL);
    lapButtons->Add(new wxButton(panel, wxID_ADD, "&Add..."), 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    removeButton = new wxButton(panel, wxID_REMOVE, "&Remove");
    removeButton->Disable();
    lapButtons->Add(removeButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    lapsBox->Add(lapButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 3);
    mainSizer->Add(lapsBox, 1, wxALL | wxEXPAND, 5);

    // Options
    auto* optionsBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Options");
    auto* syncRow = new wxBoxSizer(wxHORIZONTAL);
    syncRow->Add(new wxStaticText(panel, wxID_ANY, "Synchronise laps at: "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    const wxString modes[] = {"Start of lap", "Start of sector 2", "Start of sector 3", "End of lap",
                              "Staggered start"};
    syncChoice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(modes), modes);
    syncChoice->SetSelection(settings::SyncMode(StartOfLap));
    syncRow->Add(syncChoice, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    optionsBox->Add(syncRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 3);

    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    startEveryLabel = new wxStaticText(panel, wxID_ANY, "Start every:");
    intervalSpin = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 0, 600, settings::SyncInterval(0));
    intervalSpin->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent& event) {
        settings::RememberSync(syncChoice->GetSelection(), intervalSpin->GetValue());
        event.Skip();
    });
    secondsLabel = new wxStaticText(panel, wxID_ANY, "  seconds");
    intervalRow->Add(startEveryLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    intervalRow->Add(intervalSpin, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    intervalRow->Add(secondsLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    optionsBox->Add(intervalRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    mainSizer->Add(optionsBox, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);

    // Buttons
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, wxID_ABOUT, "A&bout..."), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    generateButton = new wxButton(panel, wxID_SAVE, "&Generate...");
    generateButton->Disable();
    buttons->Add(generateButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 50);
    buttons->Add(new wxButton(panel, wxID_CLOSE, "E&xit"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 50);
    mainSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    panel->SetSizer(mainSizer);
    // The controls' own minimum, never smaller than 400 x 400 (the sizer alone
    // would let the window shrink below that where the controls are small).
    mainSizer->SetSizeHints(this);
    wxSize least = GetMinSize();
    least.IncTo(FromDIP(wxSize(400, 400)));
    SetMinSize(least);
    CreateStatusBar();

    // Wide enough for every column of the table (the box and the window
    // frame around it), tall enough for a dozen rows; then as it was left.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND
                                        ? 0u
                                        : static_cast<unsigned>(wxDisplay::GetFromWindow(this)))
                              .GetClientArea();
    SetSize(std::min(std::max(FromDIP(600), tableWidth + FromDIP(40)), screen.width), std::min(FromDIP(640), screen.height));
    settings::RestoreGeometry(this, kWindowName);

    // The sort of the last run, taken up by the first rows.
    const settings::ListSort sort = settings::Sort(kTableName);
    if (sort.column >= 0 && sort.column < kColumns) {
        sortAscending[sort.column] = sort.ascending;
        lapTable->View().KeepSort(sort.column, kColumnKeys[sort.column], sort.ascending);
    }

    // Replay files dropped anywhere on the window.
    auto open = [this](const std::vector<wxString>& paths) {
        // Not while a dialog of the window is open (the window is disabled then).
        if (IsEnabled()) OpenReplayFiles(paths);
    };
    SetDropTarget(new ReplayFileDrop(this, open));
    lapTable->SetDropTarget(new ReplayFileDrop(this, open));

    SetIcon(ApplicationIcon());

    wxCommandEvent initial(wxEVT_CHOICE, syncChoice->GetId());
    initial.SetInt(syncChoice->GetSelection());
    OnSyncChoice(initial);
}

MainDialog::~MainDialog() {
    // The rows point into the replays.
    lapTable->View().ClearRows();
    replays.clear();
}

wxString MainDialog::GetTrackText() const { return trackLabel->GetLabel(); }
wxString MainDialog::GetModText() const { return modLabel->GetLabel(); }

std::vector<const cLap*> MainDialog::RowLaps() const { return lapTable->Rows().ShownLaps(); }

bool MainDialog::HoldsLap(const wxString& path, const cLap& lap) const {
    const wxString file = NormalPath(path);
    for (const cLap* held : RowLaps()) {
        if (held->lapNumber != lap.lapNumber) continue;
        const auto from = sourceOf.find(held->participant);
        const auto slot = sourceSlotOf.find(held->participant);
        if (from != sourceOf.end() && from->second == file && slot != sourceSlotOf.end() &&
            slot->second == lap.participant->slot)
            return true;
    }
    return false;
}

wxString MainDialog::SourcePath(long row) const {
    if (row < 0 || static_cast<size_t>(row) >= lapTable->Rows().Count()) return wxString();
    const auto found = sourceOf.find(lapTable->Rows().Lap(static_cast<size_t>(row))->participant);
    return found == sourceOf.end() ? wxString() : found->second;
}

void MainDialog::OnRowFocused(wxListEvent& event) {
    SetStatusText(SourcePath(event.GetIndex()));
    event.Skip();
}

void MainDialog::OnTableKey(wxKeyEvent& event) {
    if ((event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE) &&
        event.GetModifiers() == wxMOD_NONE && lapTable->GetSelectedItemCount() > 0) {
        RemoveSelectedLaps();
        return;
    }
    event.Skip();
}


std::vector<const cVCRfile*> MainDialog::ReplayPointers() const {
    std::vector<const cVCRfile*> all;
    for (const auto& replay : replays) all.push_back(replay.get());
    return all;
}

wxString MainDialog::AskOutputPath(const wxString& folder, const wxString& name) {
    return wxFileSelector("Select replay file", folder, name, "vcr", ReplayWildcard(),
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
}

void MainDialog::ShowNames(const std::string& track, const std::string& mod) {
    shownTrack = track;
    shownMod = mod;
    trackLabel->SetLabel("Track : " + FromReplayText(track));
    modLabel->SetLabel("Mod : " + FromReplayText(mod));
    panel->Layout();
}

void MainDialog::RefreshLapTable() {
    if (!replays.empty()) {
        const cVCRheader& first = *replays.front()->header;
        ShowNames(ShownName(first.trackName), ShownName(first.modName));
    }
    sourceOf.clear();
    sourceSlotOf.clear();
    for (size_t i = 0; i < replays.size() && i < replayPaths.size() && i < replaySlots.size(); ++i) {
        const auto& participants = replays[i]->header->participants;
        for (size_t p = 0; p < participants.size(); ++p) {
            const cParticipant* participant = participants[p].get();
            sourceOf[participant] = replayPaths[i];
            sourceSlotOf[participant] = p < replaySlots[i].size() ? replaySlots[i][p] : participant->slot;
        }
    }

    // The rows are replaced, the columns stay: taking the columns away while
    // the list still counts rows would let a repaint in between (the status
    // bar repaints the window when the focused row goes) draw rows of no column.
    lapTable->Hide();
    lapTable->View().ShowRows(ListedLaps(ReplayPointers()));
    lapTable->Show();
    panel->Layout();

    const bool hasRows = lapTable->Rows().Count() > 0;
    if (!hasRows) {
        lapTable->View().ClearRows();  // before the laps go
        replays.clear();
        replayPaths.clear();
        replaySlots.clear();
        sourceOf.clear();
        sourceSlotOf.clear();
        unsavedLaps = false;
        ShowNames(std::string(), std::string());
    }
    removeButton->Enable(hasRows);
    generateButton->Enable(hasRows);
    SetStatusText(wxEmptyString);
    WidenToShowColumns(this, *lapTable, lapTable->View());
}

void MainDialog::OnSyncChoice(wxCommandEvent&) {
    const bool staggered = syncChoice->GetSelection() == StaggeredStart;
    startEveryLabel->Enable(staggered);
    intervalSpin->Enable(staggered);
    secondsLabel->Enable(staggered);
    settings::RememberSync(syncChoice->GetSelection(), intervalSpin->GetValue());
}

void MainDialog::OpenReplayFiles(const std::vector<wxString>& paths) {
    for (const wxString& path : paths) RunAddDialog(path);
}

void MainDialog::OnAddLaps(wxCommandEvent&) { RunAddDialog(wxString()); }

void MainDialog::RunAddDialog(const wxString& path) {
    AddDialog dialog(this);
    if (!path.empty()) dialog.LoadFile(path);
    if (dialog.ShowModal() != 1) return;
    std::unique_ptr<cVCRfile> replay = dialog.TakeReplay();
    if (!replay) return;
    {
        // The laps' markers were read, and anything odd in them shown, with
        // their file: indexing them again repeats no warning.
        CountingReporter repeated;
        ScopedReporter quiet(&repeated);
        replay->IndexLaps();
    }
    replays.push_back(std::move(replay));
    replayPaths.push_back(NormalPath(dialog.LoadedPath()));
    replaySlots.push_back(dialog.SourceSlots());
    unsavedLaps = true;
    RefreshLapTable();
}

void MainDialog::OnRemoveLaps(wxCommandEvent&) {
    if (lapTable->GetItemCount() == 0 || lapTable->GetSelectedItemCount() == 0) {
        wxMessageBox("No laps selected", "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    RemoveSelectedLaps();
}

void MainDialog::RemoveSelectedLaps() {    std::vector<const cLap*> selected;
    long row = -1;
    while ((row = lapTable->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        selected.push_back(lapTable->Rows().Lap(static_cast<size_t>(row)));
    // The rows show the laps read-only; the window marks them in the replays it owns.
    for (const auto& replay : replays)
        for (const auto& participant : replay->header->participants)
            if (participant->laps)
                for (const auto& lap : *participant->laps)
                    if (std::find(selected.begin(), selected.end(), lap.get()) != selected.end()) lap->removed = true;
    unsavedLaps = true;
    RefreshLapTable();
}

void MainDialog::OnAbout(wxCommandEvent&) { wxMessageBox(kAboutText, "About", wxOK | wxCENTRE, nullptr); }

void MainDialog::OnExit(wxCommandEvent&) { Close(); }

void MainDialog::OnClose(wxCloseEvent& event) {
    const long rows = lapTable->GetItemCount();
    if (event.CanVeto() && unsavedLaps && rows > 0 &&
        wxMessageBox(wxString::Format("Discard the %ld laps in the list?", rows), "Quorvel",
                     wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) {
        event.Veto();
        return;
    }
    settings::SaveGeometry(this, kWindowName);
    Destroy();
}

void MainDialog::OnColumnClick(wxListEvent& event) {
    const int column = event.GetColumn();
    if (column < 0 || column >= kColumns) return;
    sortAscending[column] = !sortAscending[column];
    lapTable->View().Sort(column, kColumnKeys[column], sortAscending[column]);
    settings::RememberSort(kTableName, {lapTable->View().SortColumn(), lapTable->View().SortAscending()});
}

std::string MainDialog::ChooseOutputPath() {
    const wxString name =
        FromReplayText(SuggestedReplayName(shownTrack.empty() ? std::string() : shownTrack, RowLaps().size()));
    const wxString chosen = AskOutputPath(settings::LastFolder(settings::Folder::Output), name);
    if (chosen.empty()) return std::string();
    settings::RememberFolder(settings::Folder::Output, chosen);
    // The GTK save dialog keeps a name typed without an extension as it is, and
    // the simulators list only .vcr files. The dialog asked about replacing the
    // typed name, so the name with ".vcr" is asked about here.
    wxFileName target(chosen);
    if (!target.HasExt()) {
        target.SetExt("vcr");
        if (target.FileExists() &&
            wxMessageBox(wxString::Format("A file named \"%s\" already exists. Do you want to replace it?",
                                          target.GetFullName()),
                         "Quorvel", wxYES_NO | wxICON_QUESTION, this) != wxYES)
            return std::string();
    }
    return ToFileSystemPath(target.GetFullPath());
}

void MainDialog::MergeLaps(wxCommandEvent&) {
    const std::vector<const cLap*> rows = RowLaps();
    if (rows.empty()) return;
    if (rows.size() > static_cast<size_t>(kMaxAssembledLaps)) {
        wxMessageBox(kTooManyLapsText, "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    const std::string path = ChooseOutputPath();
    if (path.empty()) return;
    // Writing over a file the laps come from would lose it.
    for (const wxString& source : replayPaths)
        if (IsSameFile(path, ToFileSystemPath(source))) {
            wxMessageBox("The laps come from " + FromReportText(ShownInMessage(path)) +
                             "; it cannot be replaced by the merged replay. Choose another file name.",
                         "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
            return;
        }

    // Merged and written on a worker thread; what it reports comes back with it.
    const std::vector<const cVCRfile*> sources = ReplayPointers();
    const int mode = syncChoice->GetSelection();
    const int interval = intervalSpin->GetValue();
    MergeOutcome outcome = MergeOutcome::SaveFailed;
    CountingReporter reports;
    RunWithProgress(this, "Quorvel", "Writing " + wxFileName(wxString::FromUTF8(path)).GetFullName() + "...", false,
                    [&] {
                        ScopedReporter collect(&reports);
                        outcome = MergeLapsToFile(sources, rows, mode, interval, path);
                    });
    const wxString shownPath = FromReportText(ShownInMessage(path));
    switch (outcome) {
        case MergeOutcome::Saved:
            unsavedLaps = false;
            wxMessageBox(wxString::Format("Saved %zu laps to %s", rows.size(), shownPath), "Quorvel",
                         wxOK | wxICON_INFORMATION, nullptr);
            break;
        case MergeOutcome::SaveFailed: {
            // What the writer reported names the file; the rare failure it does
            // not report (out of memory while merging) is named here.
            const wxString text = reports.Empty() ? "ERROR: unable to write file '" + shownPath + "'"
                                                  : FromReportText(reports.Lines());
            wxMessageBox(text, "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
            break;
        }
        case MergeOutcome::TooManyLaps:
        case MergeOutcome::NothingToMerge:
        case MergeOutcome::Cancelled:
            break;
    }
}
