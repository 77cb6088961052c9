#include "gui/main_dialog.h"

#include <algorithm>
#include <unordered_set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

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

// The version is the build's (the project version in CMakeLists.txt).
const char kAboutText[] =
    "Quorvel - version " QUORVEL_VERSION "\n"
    "\n"
    "Picks single laps out of replays and merges them into one replay,\n"
    "so that the laps race side by side in the simulator's replay viewer.\n"
    "\n"
    "Copyright (c) the Quorvel developers. Provided as is, without warranty of any kind.";

}  // namespace

MainDialog::MainDialog()
    : wxFrame(nullptr, wxID_ANY, variant_texts::OfProgram().windowTitle, wxDefaultPosition, wxWindow::FromDIP(wxSize(600, 600), nullptr),
              wxDEFAULT_FRAME_STYLE) {
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // Laps
    auto* lapsBox = new wxStaticBoxSizer(wxVERTICAL, panel_, "Laps");
    auto* namesRow = new wxBoxSizer(wxHORIZONTAL);
    // Names from the files end in "..." beyond a width a window can show.
    trackLabel_ = new wxStaticText(panel_, wxID_ANY, "Track : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    modLabel_ = new wxStaticText(panel_, wxID_ANY, "Mod : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    for (wxStaticText* label : {trackLabel_, modLabel_}) label->SetMaxSize(FromDIP(wxSize(400, -1)));
    namesRow->Add(trackLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    namesRow->Add(modLabel_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 50);
    lapsBox->Add(namesRow, 0, wxALL | wxEXPAND, 10);

    lapTable_ = new LapTableCtrl(panel_);
    lapTable_->View().SetFileColumn([this](const cLap* lap) { return wxString::FromUTF8(held_.SourcePath(lap)); });
    lapTable_->Bind(wxEVT_KEY_DOWN, &MainDialog::OnTableKey, this);
    lapTable_->Bind(wxEVT_LIST_ITEM_FOCUSED, &MainDialog::OnRowFocused, this);
    lapTable_->Bind(wxEVT_LIST_ITEM_SELECTED, &MainDialog::OnRowFocused, this);
    lapsBox->Add(lapTable_, 1, wxALL | wxEXPAND, 5);
    summaryLabel_ = new wxStaticText(panel_, wxID_ANY, wxEmptyString);
    lapTable_->View().SetSummaryLabel(summaryLabel_);
    lapsBox->Add(summaryLabel_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* lapButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* addButton = new wxButton(panel_, wxID_ADD, "&Add...");
    addButton->Bind(wxEVT_BUTTON, &MainDialog::OnAddLaps, this);
    lapButtons->Add(addButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    removeButton_ = new wxButton(panel_, wxID_REMOVE, "&Remove");
    removeButton_->Bind(wxEVT_BUTTON, &MainDialog::OnRemoveLaps, this);
    removeButton_->Disable();
    lapButtons->Add(removeButton_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    // Takes back the last Remove (or Delete), also one that emptied the list.
    undoButton_ = new wxButton(panel_, wxID_UNDO, "&Undo");
    undoButton_->SetToolTip("Bring back the laps removed last (Ctrl+Z)");
    undoButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { UndoRemove(); });
    undoButton_->Disable();
    lapButtons->Add(undoButton_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    lapsBox->Add(lapButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 3);
    mainSizer->Add(lapsBox, 1, wxALL | wxEXPAND, 5);

    // Options
    auto* optionsBox = new wxStaticBoxSizer(wxVERTICAL, panel_, "Options");
    auto* syncRow = new wxBoxSizer(wxHORIZONTAL);
    syncRow->Add(new wxStaticText(panel_, wxID_ANY, "Synchronise laps at: "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    const wxString modes[] = {"Start of lap", "Start of sector 2", "Start of sector 3", "End of lap",
                              "Staggered start"};
    syncChoice_ = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(modes), modes);
    syncChoice_->SetSelection(StartOfLap);
    syncChoice_->Bind(wxEVT_CHOICE, &MainDialog::OnSyncChoice, this);
    syncRow->Add(syncChoice_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    optionsBox->Add(syncRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 3);

    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    startEveryLabel_ = new wxStaticText(panel_, wxID_ANY, "Start every:");
    intervalSpin_ = new wxSpinCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 0, 600, 0);
    secondsLabel_ = new wxStaticText(panel_, wxID_ANY, "  seconds");
    intervalRow->Add(startEveryLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    intervalRow->Add(intervalSpin_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    intervalRow->Add(secondsLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    optionsBox->Add(intervalRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    labelCheck_ = new wxCheckBox(panel_, wxID_ANY, "&Name each car after its lap");
    labelCheck_->SetToolTip("Each car of the generated replay is named after the lap it drives: "
                            "driver, lap and lap time, as \"Ana Ruiz L4 1:26.707\".");
    labelCheck_->SetValue(settings::LabelCars());
    labelCheck_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { settings::RememberLabelCars(labelCheck_->GetValue()); });
    optionsBox->Add(labelCheck_, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, 5);
    mainSizer->Add(optionsBox, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);

    // Buttons
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* aboutButton = new wxButton(panel_, wxID_ABOUT, "A&bout...");
    aboutButton->Bind(wxEVT_BUTTON, &MainDialog::OnAbout, this);
    buttons->Add(aboutButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    generateButton_ = new wxButton(panel_, wxID_SAVE, "&Generate...");
    generateButton_->Bind(wxEVT_BUTTON, &MainDialog::MergeLaps, this);
    generateButton_->Disable();
    buttons->Add(generateButton_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 50);
    auto* exitButton = new wxButton(panel_, wxID_CLOSE, "E&xit");
    exitButton->Bind(wxEVT_BUTTON, &MainDialog::OnExit, this);
    buttons->Add(exitButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 50);
    mainSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    panel_->SetSizer(mainSizer);
    CreateStatusBar();  // before the fitting, which leaves room for it
    // The window is fitted to the smallest size its controls can be laid out
    // in, and that becomes its minimum.
    SetMinSize(FromDIP(wxSize(400, 400)));
    mainSizer->SetSizeHints(this);
    PlaceInsideWorkArea(this, this);

    // Replay files dropped anywhere on the window.
    AcceptReplayDrops(this, lapTable_, [this](const std::vector<wxString>& paths) {
        // Not while a dialog of the window is open (the window is disabled then).
        if (IsEnabled()) OpenReplayFiles(paths);
    });

    SetIcon(ApplicationIcon());
    Bind(wxEVT_CHAR_HOOK, &MainDialog::OnCharHook, this);

    wxCommandEvent initial(wxEVT_CHOICE, syncChoice_->GetId());
    initial.SetInt(syncChoice_->GetSelection());
    OnSyncChoice(initial);
}

MainDialog::~MainDialog() {
    // The rows point into the replays.
    lapTable_->View().ClearRows();
    held_.Clear();
}

wxString MainDialog::GetTrackText() const { return trackLabel_->GetLabel(); }
wxString MainDialog::GetModText() const { return modLabel_->GetLabel(); }

std::vector<const cLap*> MainDialog::RowLaps() const { return lapTable_->Rows().ShownLaps(); }

wxString MainDialog::SourcePath(long row) const {
    if (row < 0 || static_cast<size_t>(row) >= lapTable_->Rows().Count()) return wxString();
    return wxString::FromUTF8(held_.SourcePath(lapTable_->Rows().Lap(static_cast<size_t>(row))));
}

void MainDialog::OnRowFocused(wxListEvent& event) {
    SetStatusText(SourcePath(event.GetIndex()));
    event.Skip();
}

void MainDialog::OnTableKey(wxKeyEvent& event) {
    if ((event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE) &&
        event.GetModifiers() == wxMOD_NONE && lapTable_->GetSelectedItemCount() > 0) {
        RemoveSelectedLaps();
        return;
    }
    event.Skip();
}


wxString MainDialog::AskOutputPath(const wxString& folder, const wxString& name) {
    return wxFileSelector("Select replay file", folder, name, "vcr", ReplayWildcard(),
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
}

void MainDialog::ShowNames(const std::string& track, const std::string& mod) {
    trackLabel_->SetLabel("Track : " + FromReplayText(track));
    modLabel_->SetLabel("Mod : " + FromReplayText(mod));
    panel_->Layout();
}

void MainDialog::RefreshLapTable() {
    if (!held_.Empty()) ShowNames(held_.TrackName(), held_.ModName());

    // The rows are replaced, the columns stay: taking the columns away while
    // the list still counts rows would let a repaint in between (the status
    // bar repaints the window when the focused row goes) draw rows of no column.
    lapTable_->Hide();
    lapTable_->View().ShowRows(held_.Laps());
    lapTable_->Show();
    panel_->Layout();

    const bool hasRows = lapTable_->Rows().Count() > 0;
    if (!hasRows) {
        lapTable_->View().ClearRows();  // before the laps go
        held_.SetAside();
        ShowNames(std::string(), std::string());
    }
    removeButton_->Enable(hasRows);
    undoButton_->Enable(held_.CanUndoRemove());
    generateButton_->Enable(hasRows);
    SetStatusText(wxEmptyString);
}

void MainDialog::OnSyncChoice(wxCommandEvent&) {
    const bool staggered = syncChoice_->GetSelection() == StaggeredStart;
    startEveryLabel_->Enable(staggered);
    intervalSpin_->Enable(staggered);
    secondsLabel_->Enable(staggered);
}

void MainDialog::OpenReplayFiles(const std::vector<wxString>& paths) {
    for (size_t i = 0; i < paths.size(); ++i) {
        if (RunAddDialog(paths[i])) continue;
        const size_t left = paths.size() - i - 1;
        if (left == 0) break;
        // One Cancel need not be one of hundreds: the rest can be let go at once.
        wxMessageDialog ask(this,
                            left == 1 ? wxString("1 more dropped file is waiting to be opened.")
                                      : wxString::Format("%zu more dropped files are waiting to be opened.", left),
                            "Quorvel", wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
        ask.SetOKCancelLabels(left == 1 ? "&Open it" : "&Open the next", "&Stop");
        if (ask.ShowModal() != wxID_OK) break;
    }
}

void MainDialog::OnAddLaps(wxCommandEvent&) { RunAddDialog(wxString()); }

bool MainDialog::RunAddDialog(const wxString& path) {
    AddDialog dialog(this, held_);
    if (!path.empty()) dialog.LoadFile(path);
    if (dialog.ShowModal() != 1 || !dialog.TransferTo(held_)) return false;
    RefreshLapTable();
    return true;
}

void MainDialog::OnRemoveLaps(wxCommandEvent&) {
    if (lapTable_->GetItemCount() == 0 || lapTable_->GetSelectedItemCount() == 0) {
        wxMessageBox("No laps selected", "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    RemoveSelectedLaps();
}

void MainDialog::RemoveSelectedLaps() {
    std::vector<const cLap*> selected;
    long row = -1;
    while ((row = lapTable_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        selected.push_back(lapTable_->Rows().Lap(static_cast<size_t>(row)));
    held_.Remove(selected);
    RefreshLapTable();
}

void MainDialog::UndoRemove() {
    if (!held_.CanUndoRemove()) return;
    const std::vector<const cLap*> back = held_.UndoRemove();
    RefreshLapTable();
    const std::unordered_set<const cLap*> restored(back.begin(), back.end());
    long first = -1;
    for (size_t row = 0; row < lapTable_->Rows().Count(); ++row)
        if (restored.count(lapTable_->Rows().Lap(row))) {
            lapTable_->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            if (first < 0) first = static_cast<long>(row);
        }
    if (first >= 0) lapTable_->EnsureVisible(first);
}

void MainDialog::OnCharHook(wxKeyEvent& event) {
    // Ctrl+Z anywhere but in a field, which has an undo of its own.
    const bool inField = dynamic_cast<wxTextCtrl*>(FindFocus()) != nullptr;
    if (event.GetKeyCode() == 'Z' && event.GetModifiers() == wxMOD_CONTROL && !inField &&
        held_.CanUndoRemove()) {
        UndoRemove();
        return;
    }
    event.Skip();
}

void MainDialog::OnAbout(wxCommandEvent&) { wxMessageBox(kAboutText, "About", wxOK | wxCENTRE, nullptr); }

void MainDialog::OnExit(wxCommandEvent&) { Close(true); }

std::string MainDialog::ChooseOutputPath() {
    // No folder and no name of our own: the dialog starts where the system starts it.
    const wxString chosen = AskOutputPath(wxString(), wxString());
    if (chosen.empty()) return std::string();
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
    for (const std::string& source : held_.SourcePaths())
        if (IsSameFile(path, ToFileSystemPath(wxString::FromUTF8(source)))) {
            wxMessageBox("The laps come from " + FromReportText(ShownInMessage(path)) +
                             "; it cannot be replaced by the merged replay. Choose another file name.",
                         "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
            return;
        }

    // Merged and written on a worker thread; what it reports comes back with it.
    const std::vector<const cVCRfile*> sources = held_.ReplayPointers();
    const int mode = syncChoice_->GetSelection();
    const int interval = intervalSpin_->GetValue();
    const bool labelCars = labelCheck_->GetValue();
    MergeOutcome outcome = MergeOutcome::SaveFailed;
    CountingReporter reports;
    RunWithProgress(this, "Quorvel", "Writing " + wxFileName(wxString::FromUTF8(path)).GetFullName() + "...", false,
                    [&] {
                        ScopedReporter collect(&reports);
                        outcome = MergeLapsToFile(sources, rows, mode, interval, path, labelCars);
                    });
    const wxString shownPath = FromReportText(ShownInMessage(path));
    switch (outcome) {
        case MergeOutcome::Saved:
            wxMessageBox("File saved successfully", "Quorvel", wxOK | wxICON_INFORMATION, nullptr);
            break;
        case MergeOutcome::SaveFailed: {
            // One box: what went wrong comes under "ERROR!". What the writer
            // reported names the file; the rare failure it does not report (out
            // of memory while merging) is named here.
            const wxString why = reports.Empty() ? "ERROR: unable to write file '" + shownPath + "'"
                                                 : FromReportText(reports.Lines());
            wxMessageBox("ERROR!\n\n" + why, "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
            break;
        }
        case MergeOutcome::TooManyLaps:
        case MergeOutcome::NothingToMerge:
        case MergeOutcome::Cancelled:
            break;
    }
}
