#include "gui/add_dialog.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "gui/background_work.h"
#include "replay/layout_fit.h"
#include "replay/report.h"
#include "gui/lap_list_ctrl.h"
#include "gui/lap_rows.h"
#include "gui/main_dialog.h"
#include "gui/variant_texts.h"
#include "gui/wx_text.h"

namespace {

// What each column of the lap list sorts by; the tick column sorts nothing,
// the gap sorts as the lap time.
constexpr LapSortKey kColumnKeys[] = {LapSortKey::None,    LapSortKey::Owner,   LapSortKey::LapNumber,
                                      LapSortKey::LapTime, LapSortKey::Sector1, LapSortKey::Sector2,
                                      LapSortKey::Sector3, LapSortKey::LapTime};

}  // namespace

bool AddDialog::sortAscending[AddDialog::kColumns];

wxBEGIN_EVENT_TABLE(AddDialog, wxDialog)
    EVT_BUTTON(wxID_SAVE, AddDialog::OnAdd)
    EVT_BUTTON(wxID_CANCEL, AddDialog::OnCancel)
    EVT_BUTTON(AddDialog::ID_FASTEST_LAPS, AddDialog::OnFastestLaps)
    EVT_FILEPICKER_CHANGED(wxID_ANY, AddDialog::OnFileChanged)
    EVT_LIST_COL_CLICK(wxID_ANY, AddDialog::OnColumnClick)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, AddDialog::OnListChanged)
wxEND_EVENT_TABLE()

AddDialog::AddDialog(MainDialog* parent)
    : wxDialog(parent, wxID_ANY, "Add Laps", wxDefaultPosition, wxSize(600, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mainDialog(parent) {
    for (bool& ascending : sortAscending) ascending = false;

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    auto* sourceBox =
        new wxStaticBoxSizer(wxVERTICAL, this, wxString("Source file") + variant_texts::kSourceSuffix);
    auto* sourceRow = new wxBoxSizer(wxHORIZONTAL);
    sourceRow->Add(new wxStaticText(this, wxID_ANY, "Source file : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    const wxString wildcard = wxString(variant_texts::kGameName) + variant_texts::kReplayWildcardTail;
    picker = new wxFilePickerCtrl(this, wxID_ANY, wxEmptyString, "Select a replay file", wildcard,
                                  wxDefaultPosition, wxDefaultSize,
                                  wxFLP_USE_TEXTCTRL | wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    sourceRow->Add(picker, 1, wxALL, 10);
    sourceBox->Add(sourceRow, 0, wxALL | wxEXPAND, 5);
    mainSizer->Add(sourceBox, 0, wxALL | wxEXPAND, 5);

    auto* summaryBox = new wxStaticBoxSizer(wxVERTICAL, this, "File summary");
    modLabel = new wxStaticText(this, wxID_ANY, "Mod : ");
    trackLabel = new wxStaticText(this, wxID_ANY, "Track : ");
    sessionLabel = new wxStaticText(this, wxID_ANY, "Session : ");
    participantsLabel = new wxStaticText(this, wxID_ANY, "Participants : ");
    // A vertical sizer has no vertical alignment to give (wxWidgets 3 asserts on one).
    for (wxStaticText* label : {modLabel, trackLabel, sessionLabel, participantsLabel})
        summaryBox->Add(label, 0, wxALL, 5);
    mainSizer->Add(summaryBox, 0, wxALL | wxEXPAND, 5);

    lapList = new LapCheckListCtrl(this);
    lapList->ClearAll();
    mainSizer->Add(lapList, 1, wxALL | wxEXPAND, 5);
    summaryLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
    lapList->View().SetSummaryLabel(summaryLabel);
    mainSizer->Add(summaryLabel, 0, wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_FASTEST_LAPS, "Fastest Laps"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    addButton = new wxButton(this, wxID_SAVE, "Add");
    addButton->Disable();  // until a lap is ticked
    buttons->Add(addButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    mainSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    SetSizer(mainSizer);
    SetMinSize(wxSize(400, 400));
    // Not fitted to the contents: the dialog opens at 600 x 600.
    Layout();
}

AddDialog::~AddDialog() {
    // The rows point into the replay.
    lapList->View().ClearRows();
}

void AddDialog::LoadFile(const wxString& path) {
    picker->SetPath(path);
    wxFileDirPickerEvent picked(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), path);
    OnFileChanged(picked);
}

void AddDialog::OnFileChanged(wxFileDirPickerEvent& event) {
    // The picker reports every keystroke in its text field, whether the text
    // names a file yet or not; only an existing file is a pick.
    if (!wxFileName::FileExists(event.GetPath())) return;
    const wxString path = event.GetPath();
    const wxString name = wxFileName(path).GetFullName();

    // Read on a worker thread; the replay and what the read reported come back
    // together once the read is over.
    std::unique_ptr<cVCRfile> replay;
    CountingReporter reports;
    bool loaded = false, otherGame = false;
    const bool finished = RunWithProgress(this, "Quorvel", "Reading " + name + "...", true, [&] {
        ScopedReporter collect(&reports);
        replay = std::make_unique<cVCRfile>();
        loaded = replay->Load(ToFileSystemPath(path)) && replay->header;
        // A second walk through the bytes, only for a file that read with warnings.
        otherGame = loaded && !reports.Empty() && LooksLikeOtherLayout(*replay);
    });
    if (!finished) {  // cancelled: the file shown before stays
        RestorePicker();
        return;
    }
    if (!loaded) replay.reset();

    // Everything about this file in one box: what the read reported, a hint when
    // the bytes are the other game's, the track refusal.
    wxString text = FromReportText(reports.Lines());
    if (otherGame) text += wxString("\n\n") + variant_texts::kOtherGameHint;
    bool refused = false;
    const cVCRheader* held = mainDialog->HeldHeader();
    if (replay && held && IsOtherTrack(held->trackName, replay->header->trackName)) {
        refused = true;
        if (!text.empty()) text += "\n\n";
        text += "Selected file is from a different track (" + FromReplayText(ShownName(replay->header->trackName)) +
                ") to the laps that have already been loaded (" + FromReplayText(ShownName(held->trackName)) + ").";
    }
    if (!text.empty()) {
        const bool failed = !replay || refused || reports.HasErrors();
        wxMessageBox(FromReportText(ShownInMessage(ToFileSystemPath(name))) + ":\n" + text, "Quorvel",
                     wxOK | (failed ? wxICON_EXCLAMATION : wxICON_INFORMATION), this);
    }
    if (!replay || refused) {
        RestorePicker();
        return;
    }

    lapList->View().ClearRows();  // the rows point into the replay being replaced
    loadedReplay = std::move(replay);
    loadedPath = path;
    ShowReplay();
}

void AddDialog::RestorePicker() { picker->SetPath(loadedPath); }

void AddDialog::UpdateAddButton() {
    // From the row model: every tick of "Fastest Laps" comes here.
    const LapRowModel& rows = lapList->Rows();
    bool ticked = false;
    for (size_t row = 0; row < rows.Count() && !ticked; ++row) ticked = rows.Ticked(row);
    addButton->Enable(ticked);
}

void AddDialog::OnListChanged(wxListEvent& event) {
    UpdateAddButton();
    event.Skip();
}

void AddDialog::ShowReplay() {
    const cVCRheader& header = *loadedReplay->header;
    modLabel->SetLabel("Mod : " + FromReplayText(ShownName(header.modName)));
    trackLabel->SetLabel("Track : " + FromReplayText(ShownName(header.trackName)));
    sessionLabel->SetLabel(wxString("Session : ") + SessionTypeName(header.sessionType));
    participantsLabel->SetLabel(wxString::Format("Participants : %u", header.participantCount));

    lapList->ClearAll();
    lapList->View().InsertColumns();
    lapList->Hide();
    lapList->View().ShowRows(FullyTimedLaps(*loadedReplay));
    lapList->Show();
    if (lapList->GetItemCount() == 0)
        summaryLabel->SetLabel("No lap in this file has a lap time and all three sector times.");
    UpdateAddButton();
    Layout();
}

void AddDialog::OnColumnClick(wxListEvent& event) {
    const int column = event.GetColumn();
    if (column < 0 || column >= kColumns) return;
    sortAscending[column] = !sortAscending[column];
    lapList->View().Sort(column, kColumnKeys[column], sortAscending[column]);
}

void AddDialog::OnFastestLaps(wxCommandEvent&) {
    const long count = lapList->GetItemCount();
    for (long row = 0; row < count; ++row) lapList->Check(row, false);
    const std::vector<const cLap*> laps = lapList->Rows().ShownLaps();
    const std::vector<const cLap*> rows(laps.begin(), laps.end());
    for (const size_t row : FastestLapRows(rows)) lapList->Check(static_cast<long>(row), true);
    UpdateAddButton();
}

void AddDialog::OnAdd(wxCommandEvent&) {
    if (!loadedReplay) return;

    std::vector<const cLap*> ticked;
    const long count = lapList->GetItemCount();
    for (long row = 0; row < count; ++row)
        if (lapList->IsChecked(row)) ticked.push_back(lapList->Rows().Lap(static_cast<size_t>(row)));

    if (ticked.empty()) {
        wxMessageBox("Please tick one or more laps to add first.", "Error", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // Every lap of the new replay needs a slot id of its own.
    static_assert(kMaxAssembledLaps == 250, "the message names the limit");
    if (ticked.size() > static_cast<size_t>(kMaxAssembledLaps)) {
        wxMessageBox("A maximum of 250 laps can be added at once. Please untick some laps and try again.", "Error",
                     wxOK | wxICON_EXCLAMATION, this);
        return;
    }

    std::unique_ptr<cVCRfile> assembled = AssembleTickedLaps(*loadedReplay, ticked);
    lapList->View().ClearRows();  // the rows point into the source replay
    loadedReplay = std::move(assembled);
    Finish(1);
}

void AddDialog::OnCancel(wxCommandEvent&) { Finish(0); }

void AddDialog::Finish(int code) {
    SetReturnCode(code);
    // Tests answer ShowModal through the modal-dialog hook, without a modal loop to end.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
