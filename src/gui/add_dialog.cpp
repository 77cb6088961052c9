#include "gui/add_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "gui/background_work.h"
#include "gui/file_drop.h"
#include "gui/file_types.h"
#include "gui/lap_chart_panel.h"
#include "gui/settings.h"
#include "replay/layout_fit.h"
#include "replay/report.h"
#include "gui/lap_list_ctrl.h"
#include "gui/lap_rows.h"
#include "gui/main_dialog.h"
#include "gui/variant_texts.h"
#include "gui/wx_text.h"

namespace {

// The file field of the dialog opens what was typed into it when Enter is
// pressed, not at every keystroke: a path typed letter by letter names a file
// (and opened it, message box and all) before the player is done typing.
class ReplayPicker : public wxFilePickerCtrl {
public:
    using wxFilePickerCtrl::wxFilePickerCtrl;

protected:
    void UpdatePickerFromTextCtrl() override {}
};

// What each column of the lap list sorts by; the tick column sorts nothing,
// the gap sorts as the lap time.
constexpr LapSortKey kColumnKeys[] = {LapSortKey::None,    LapSortKey::Owner,   LapSortKey::LapNumber,
                                      LapSortKey::LapTime, LapSortKey::Sector1, LapSortKey::Sector2,
                                      LapSortKey::Sector3, LapSortKey::LapTime};

const char kListName[] = "AddLapsList";
const char kWindowName[] = "AddLapsDialog";

}  // namespace

bool AddDialog::sortAscending[AddDialog::kColumns];

wxBEGIN_EVENT_TABLE(AddDialog, wxDialog)
    EVT_BUTTON(wxID_SAVE, AddDialog::OnAdd)
    EVT_BUTTON(wxID_CANCEL, AddDialog::OnCancel)
    EVT_BUTTON(AddDialog::ID_FASTEST_LAPS, AddDialog::OnFastestLaps)
    EVT_FILEPICKER_CHANGED(wxID_ANY, AddDialog::OnFileChanged)
    EVT_LIST_COL_CLICK(wxID_ANY, AddDialog::OnColumnClick)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, AddDialog::OnListChanged)
    EVT_CHOICE(wxID_ANY, AddDialog::OnRecentFile)
    EVT_TEXT(wxID_ANY, AddDialog::OnFilter)
    EVT_CHAR_HOOK(AddDialog::OnCharHook)
wxEND_EVENT_TABLE()

AddDialog::AddDialog(MainDialog* parent)
    : wxDialog(parent, wxID_ANY, "Add Laps", wxDefaultPosition, wxWindow::FromDIP(wxSize(600, 600), parent),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mainDialog(parent) {
    for (bool& ascending : sortAscending) ascending = false;

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    auto* sourceBox =
        new wxStaticBoxSizer(wxVERTICAL, this, wxString("Source file") + variant_texts::OfProgram().sourceSuffix);
    auto* sourceRow = new wxBoxSizer(wxHORIZONTAL);
    sourceRow->Add(new wxStaticText(this, wxID_ANY, "Source file : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    picker = new ReplayPicker(this, wxID_ANY, wxEmptyString, "Select a replay file", ReplayWildcard(),
                                  wxDefaultPosition, wxDefaultSize,
                                  wxFLP_USE_TEXTCTRL | wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    picker->SetInitialDirectory(settings::LastFolder(settings::Folder::Replays));
    if (auto* browse = dynamic_cast<wxButton*>(picker->GetPickerCtrl())) browse->SetLabel("&Browse...");
    sourceRow->Add(picker, 1, wxALL, 10);
    sourceBox->Add(sourceRow, 0, wxALL | wxEXPAND, 5);
    auto* recentRow = new wxBoxSizer(wxHORIZONTAL);
    recentRow->Add(new wxStaticText(this, wxID_ANY, "Recent files : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    recentChoice = new wxChoice(this, wxID_ANY);
    recentChoice->SetMinSize(FromDIP(wxSize(100, -1)));  // long paths must not widen the dialog
    recentRow->Add(recentChoice, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    sourceBox->Add(recentRow, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
    FillRecentFiles();
    mainSizer->Add(sourceBox, 0, wxALL | wxEXPAND, 5);

    auto* summaryBox = new wxStaticBoxSizer(wxVERTICAL, this, "File summary");
    // Names from the file end in "..." where the box ends, however long they are.
    modLabel = new wxStaticText(this, wxID_ANY, "Mod : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    trackLabel = new wxStaticText(this, wxID_ANY, "Track : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    sessionLabel = new wxStaticText(this, wxID_ANY, "Session : ");
    participantsLabel = new wxStaticText(this, wxID_ANY, "Participants : ");
    // A vertical sizer has no vertical alignment to give (wxWidgets 3 asserts on one).
    for (wxStaticText* label : {modLabel, trackLabel, sessionLabel, participantsLabel})
        summaryBox->Add(label, 0, wxALL | wxEXPAND, 5);
    for (wxStaticText* label : {modLabel, trackLabel}) label->SetMaxSize(FromDIP(wxSize(600, -1)));
    mainSizer->Add(summaryBox, 0, wxALL | wxEXPAND, 5);

    auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
    filterRow->Add(new wxStaticText(this, wxID_ANY, "Fi&lter drivers : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    filterField = new wxTextCtrl(this, wxID_ANY);
    filterField->SetHint("part of a driver's name");
    filterRow->Add(filterField, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    // The list, or a chart of the laps in its place.
    filterRow->Add(new wxStaticText(this, wxID_ANY, "&View : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    viewChoice = new wxChoice(this, wxID_ANY);
    viewChoice->Bind(wxEVT_CHOICE, &AddDialog::OnView, this);
    filterRow->Add(viewChoice, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    mainSizer->Add(filterRow, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 5);

    lapList = new LapCheckListCtrl(this);
    // Fitted to the headings once, for the width the dialog opens with.
    lapList->ClearAll();
    lapList->View().ShowRows({});
    const int listWidth = lapList->View().NeededWidth();
    lapList->ClearAll();
    lapList->Bind(wxEVT_KEY_DOWN, &AddDialog::OnListKey, this);
    mainSizer->Add(lapList, 1, wxALL | wxEXPAND, 5);
    chartPanel = new LapChartPanel(this, lapList);
    chartPanel->SetTicksChanged([this] {
        lapList->Refresh();
        UpdateAddButton();
    });
    chartPanel->Hide();
    mainSizer->Add(chartPanel, 1, wxALL | wxEXPAND, 5);
    auto* linesUnder = new wxBoxSizer(wxHORIZONTAL);
    summaryLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
    lapList->View().SetSummaryLabel(summaryLabel);
    linesUnder->Add(summaryLabel, 1, wxALIGN_CENTER_VERTICAL);
    tickedLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
    linesUnder->Add(tickedLabel, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    mainSizer->Add(linesUnder, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_FASTEST_LAPS, "&Fastest Laps"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    addButton = new wxButton(this, wxID_SAVE, "&Add");
    addButton->Disable();  // until a lap is ticked
    buttons->Add(addButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    mainSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    SetSizer(mainSizer);
    SetMinSize(FromDIP(wxSize(400, 400)));
    // Wide enough for every column, 600 high; then as it was left.
    const int display = wxDisplay::GetFromWindow(parent);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    SetSize(std::min(std::max(FromDIP(600), listWidth + FromDIP(30)), screen.width), std::min(FromDIP(600), screen.height));
    settings::RestoreGeometry(this, kWindowName);
    Layout();

    // The sort of the dialog before, taken up by the rows of the first file.
    const settings::ListSort sort = settings::Sort(kListName);
    if (sort.column >= 0 && sort.column < kColumns) {
        sortAscending[sort.column] = sort.ascending;
        lapList->View().KeepSort(sort.column, kColumnKeys[sort.column], sort.ascending);
    }
    UpdateAddButton();
    FillViews();

    // A replay file dropped on the dialog loads as a picked one.
    auto open = [this](const std::vector<wxString>& paths) { LoadFile(paths.front()); };
    SetDropTarget(new ReplayFileDrop(this, open));
    lapList->SetDropTarget(new ReplayFileDrop(this, open));
}

AddDialog::~AddDialog() {
    // The rows point into the replay.
    lapList->View().ClearRows();
    chartPanel->SetReplay(nullptr);
}

void AddDialog::LoadFile(const wxString& path) {
    picker->SetPath(path);
    Load(path);
}

void AddDialog::OnFileChanged(wxFileDirPickerEvent& event) { Load(event.GetPath()); }

void AddDialog::OnCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.GetModifiers() != wxMOD_NONE) {
        event.Skip();
        return;
    }
    // The work is done once the key has been handled, so a box it opens is
    // not answered by the same key.
    wxTextCtrl* field = picker->GetTextCtrl();
    if (field && event.GetEventObject() == field && !field->GetValue().empty() && field->GetValue() != loadedPath) {
        const wxString typed = field->GetValue();
        CallAfter([this, typed] { LoadFile(typed); });
        return;
    }
    if (addButton->IsEnabled()) {
        CallAfter([this] {
            wxCommandEvent add(wxEVT_BUTTON, wxID_SAVE);
            OnAdd(add);
        });
        return;
    }
    event.Skip();
}

void AddDialog::Load(const wxString& path) {
    const wxString name = wxFileName(path).GetFullName();
    if (wxFileName::DirExists(path)) {
        wxMessageBox("\"" + path + "\" is a folder, not a replay file.", "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        RestorePicker();
        return;
    }
    if (!wxFileName::FileExists(path)) {
        wxMessageBox("\"" + path + "\" is not there.", "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        RestorePicker();
        return;
    }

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
    if (otherGame) text += wxString("\n\n") + variant_texts::OfProgram().otherGameHint;
    bool refused = false;
    const cVCRheader* held = mainDialog->HeldHeader();
    if (replay && held && IsOtherTrack(held->trackName, replay->header->trackName)) {
        refused = true;
        if (!text.empty()) text += "\n\n";
        // Quoted, so that names that differ only in a blank or an underscore show it.
        text += "Selected file is from a different track (\"" + FromReplayText(ShownName(replay->header->trackName)) +
                "\") to the laps that have already been loaded (\"" + FromReplayText(ShownName(held->trackName)) +
                "\").";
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
    chartPanel->SetReplay(nullptr);
    loadedReplay = std::move(replay);
    loadedPath = path;
    settings::RememberFolder(settings::Folder::Replays, path);
    settings::RememberRecentFile(path);
    FillRecentFiles();
    ShowReplay();
}

void AddDialog::FillRecentFiles() {
    recentFiles = settings::RecentFiles();
    recentChoice->Clear();
    // The first item says what the others are, so the closed list is never blank.
    recentChoice->Append(recentFiles.empty() ? wxString("No file opened yet")
                                             : recentFiles.size() == 1 ? wxString("Open the last file")
                                             : wxString::Format("Open one of the last %zu files", recentFiles.size()));
    for (const wxString& file : recentFiles) recentChoice->Append(file);
    recentChoice->SetSelection(0);
    recentChoice->Enable(!recentFiles.empty());
}

void AddDialog::OnRecentFile(wxCommandEvent& event) {
    const int index = event.GetSelection() - 1;  // after the first item, which names the list
    recentChoice->SetSelection(0);
    if (event.GetEventObject() != recentChoice || index < 0 || static_cast<size_t>(index) >= recentFiles.size())
        return;
    const wxString path = recentFiles[static_cast<size_t>(index)];
    if (!wxFileName::FileExists(path)) {
        wxMessageBox(path + "\nThis file is no longer there.", "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        settings::ForgetRecentFile(path);
        FillRecentFiles();
        return;
    }
    LoadFile(path);
}

void AddDialog::OnFilter(wxCommandEvent& event) {
    if (event.GetEventObject() != filterField) {
        event.Skip();
        return;
    }
    lapList->View().SetFilter(filterField->GetValue());
    chartPanel->SetFilter(filterField->GetValue());
    UpdateAddButton();
}

void AddDialog::OnListKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (event.GetModifiers() != wxMOD_NONE) {
        event.Skip();
        return;
    }
    if (key == WXK_SPACE) {
        // Ticks the selected rows, or unticks them when all are ticked.
        std::vector<long> selected;
        long row = -1;
        while ((row = lapList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1) selected.push_back(row);
        bool allTicked = true;
        for (long r : selected) allTicked = allTicked && lapList->IsChecked(r);
        for (long r : selected) lapList->Check(r, !allTicked);
        UpdateAddButton();
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        if (addButton->IsEnabled()) {
            wxCommandEvent add(wxEVT_BUTTON, wxID_SAVE);
            OnAdd(add);
        }
        return;
    }
    event.Skip();
}

void AddDialog::RestorePicker() { picker->SetPath(loadedPath); }

void AddDialog::UpdateAddButton() {
    // From the row model: every tick of "Fastest Laps" comes here.
    const LapRowModel& rows = lapList->Rows();
    addButton->Enable(rows.TickedCount() > 0);
    tickedLabel->SetLabel(rows.TotalCount() == 0 ? wxString()
                                                 : wxString::Format("%zu of %zu laps ticked", rows.TickedCount(),
                                                                    rows.TotalCount()));
    Layout();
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

    lapList->Hide();
    lapList->View().ShowRows(FullyTimedLaps(*loadedReplay));
    lapList->Show();
    if (lapList->GetItemCount() == 0)
        summaryLabel->SetLabel("No lap in this file has a lap time and all three sector times.");
    chartPanel->SetReplay(loadedReplay.get());
    FillViews();
    UpdateAddButton();
    Layout();
    WidenToShowColumns(this, *lapList, lapList->View());
}

void AddDialog::OnColumnClick(wxListEvent& event) {
    const int column = event.GetColumn();
    if (column < 0 || column >= kColumns) return;
    sortAscending[column] = !sortAscending[column];
    lapList->View().Sort(column, kColumnKeys[column], sortAscending[column]);
    settings::RememberSort(kListName, {lapList->View().SortColumn(), lapList->View().SortAscending()});
}

void AddDialog::OnFastestLaps(wxCommandEvent&) {
    // Every lap unticked, hidden ones too; then the fastest of the rows shown.
    lapList->View().Rows().UntickAll();
    lapList->Refresh();
    const std::vector<const cLap*> laps = lapList->Rows().ShownLaps();
    const std::vector<const cLap*> rows(laps.begin(), laps.end());
    for (const size_t row : FastestLapRows(rows)) lapList->Check(static_cast<long>(row), true);
    chartPanel->Refresh();
    UpdateAddButton();
}

void AddDialog::OnAdd(wxCommandEvent&) {
    if (!loadedReplay) return;

    // Ticked rows hidden by the filter count too.
    const std::vector<const cLap*> all = lapList->Rows().TickedLaps();
    if (all.empty()) {
        wxMessageBox("Please tick one or more laps to add first.", "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // A lap the main window lists already is added once.
    std::vector<const cLap*> ticked;
    for (const cLap* lap : all)
        if (!mainDialog->HoldsLap(loadedPath, *lap)) ticked.push_back(lap);
    const size_t skipped = all.size() - ticked.size();

    // Every lap of a merged replay needs a slot id of its own: the list as a
    // whole holds at most kMaxAssembledLaps, and an Add that would pass that
    // adds nothing.
    static_assert(kMaxAssembledLaps == 250, "the messages name the limit");
    const size_t held = mainDialog->RowLaps().size();
    const size_t room = held < static_cast<size_t>(kMaxAssembledLaps) ? kMaxAssembledLaps - held : 0;
    if (ticked.size() > room) {
        wxString text;
        if (held == 0)
            text = "A maximum of 250 laps can be added at once. Please untick some laps and try again.";
        else if (room == 0)
            text = wxString::Format("The list holds %zu laps, the most one replay can take: no more laps can be added.",
                                    held);
        else
            text = wxString::Format("The list holds %zu laps and one replay takes at most 250: %zu more %s can be "
                                    "added. Please untick some laps and try again.",
                                    held, room, room == 1 ? "lap" : "laps");
        if (skipped > 0)
            text += wxString::Format("\n\n%zu of the ticked laps %s in the list already.", skipped,
                                     skipped == 1 ? "is" : "are");
        wxMessageBox(text, "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (skipped > 0)
        wxMessageBox(wxString::Format("%zu of the %zu ticked laps %s in the list already and %s skipped.", skipped,
                                      all.size(), skipped == 1 ? "is" : "are", skipped == 1 ? "was" : "were"),
                     "Quorvel", wxOK | wxICON_INFORMATION, this);
    if (ticked.empty()) {
        Finish(0);
        return;
    }

    std::unique_ptr<cVCRfile> assembled = AssembleTickedLaps(*loadedReplay, ticked);
    // The new replay's participants take the laps in this order, each under a
    // slot of its own: which participant of the file each lap was driven by.
    sourceSlots.clear();
    for (const cLap* lap : ticked) sourceSlots.push_back(lap->participant->slot);
    lapList->View().ClearRows();  // the rows point into the source replay
    chartPanel->SetReplay(nullptr);
    loadedReplay = std::move(assembled);
    Finish(1);
}

void AddDialog::OnCancel(wxCommandEvent&) { Finish(0); }

void AddDialog::FillViews() {
    const wxString current = viewChoice->GetStringSelection();
    viewChoice->Clear();
    viewChoice->Append("List");
    viewChoice->Append("Lap times chart");
    if (chartPanel->CanShow(ChartKind::Positions)) {
        viewChoice->Append("Positions chart");
        viewChoice->Append("Gaps chart");
    }
    const int keep = viewChoice->FindString(current);
    viewChoice->SetSelection(keep == wxNOT_FOUND ? 0 : keep);
    wxCommandEvent chosen(wxEVT_CHOICE, viewChoice->GetId());
    chosen.SetInt(viewChoice->GetSelection());
    OnView(chosen);
}

void AddDialog::OnView(wxCommandEvent&) {
    const int view = viewChoice->GetSelection();
    const bool chart = view > 0;
    if (chart)
        chartPanel->ShowKind(view == 1 ? ChartKind::LapTimes : view == 2 ? ChartKind::Positions : ChartKind::Gaps);
    lapList->Show(!chart);
    chartPanel->Show(chart);
    Layout();
}

void AddDialog::Finish(int code) {
    settings::SaveGeometry(this, kWindowName);
    SetReturnCode(code);
    // Tests answer ShowModal through the modal-dialog hook, without a modal loop to end.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
