/*
 * Runs the main window, in which laps from replay files are collected, sorted, removed and merged
 * into a new replay. held_ keeps the replays and their laps, while the table shows only pointers
 * into them, so a change to held_ is followed by RefreshLapTable, which refills the rows and
 * resets names and buttons. Files come in through the Add button or a drop, and both end in
 * RunAddDialog. MergeLaps takes the laps in the order shown, asks for a target and writes it on a
 * worker thread. Decisions about keys, buttons and notices are left to the Judge functions, and
 * the handlers here carry them out.
 */
#include "gui/main_dialog.h"

#include <optional>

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
#include "gui/sizer_borders.h"
#include "replay/report.h"
#include "gui/lap_list_ctrl.h"
#include "gui/lap_rows.h"
#include "gui/main_window_state.h"
#include "gui/main_window_texts.h"
#include "gui/pictures.h"
#include "gui/variant_texts.h"
#include "gui/wx_text.h"

namespace texts = main_window_texts;

namespace {

// wxString::FromUTF8 gives an empty string when the bytes are not valid UTF-8, so text from
// elsewhere has to be converted before it comes here.
wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// Shows a message box of the window; gives the button pressed (wxOK, wxYES, wxNO...).
int ShowNotice(const WindowNotice& notice, wxWindow* parent) {
    long style = wxOK;
    switch (notice.kind) {
        case WindowNotice::Kind::Plain: style = wxOK | wxCENTRE; break;
        case WindowNotice::Kind::Information: style = wxOK | wxICON_INFORMATION; break;
        case WindowNotice::Kind::Warning: style = wxOK | wxICON_EXCLAMATION; break;
        // The one kind with a choice: callers compare the result with wxYES, and closing the box
        // counts as not agreeing.
        case WindowNotice::Kind::Question: style = wxYES_NO | wxICON_QUESTION; break;
    }
    return wxMessageBox(Text(notice.text), Text(notice.caption), style, parent);
}

// The room between the window's controls, in DIPs.
constexpr int kTightGap = 3;   // around the rows of buttons and choices
constexpr int kGap = 5;        // around the boxes, the list and the buttons along the bottom
constexpr int kWideGap = 10;   // between neighbours in a row, around the names and the interval row
constexpr int kApartGap = 50;  // between the names, and between the buttons along the bottom

// A key the window acts on itself.
WindowKey KeyOf(const wxKeyEvent& event) {
    // Key events of this sort carry letters as capitals whether or not Shift is held, hence the
    // plain 'Z' below.
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    // The modifiers have to match exactly: Shift+Delete and Ctrl+Shift+Z both come out as Other
    // and go on to the focused control.
    if ((code == WXK_DELETE || code == WXK_NUMPAD_DELETE) && modifiers == wxMOD_NONE) return WindowKey::Delete;
    if (code == 'Z' && modifiers == wxMOD_CONTROL) return WindowKey::CtrlZ;
    return WindowKey::Other;
}

}  // namespace

// The steps depend on each other: the sizers need the controls, the fitting needs the panel's
// sizer, and the handlers are bound once everything they touch exists. The static FromDIP with a
// null window is used because the frame itself is not yet built while its base is being
// initialised.
MainDialog::MainDialog()
    : wxFrame(nullptr, wxID_ANY, variant_texts::OfProgram().windowTitle, wxDefaultPosition,
              wxWindow::FromDIP(wxSize(600, 600), nullptr), wxDEFAULT_FRAME_STYLE) {
    CreateControls();
    ArrangeControls();
    FitAndPlace();
    BindEvents();
    SetIcon(ApplicationIcon());
    ShowIntervalRow();
}

// In the order the keyboard visits them: each box before what it holds.
void MainDialog::CreateControls() {
    panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    CreateLapControls();
    CreateOptionControls();
    aboutButton_ = new wxButton(panel_, wxID_ABOUT, texts::kAboutButton);
    generateButton_ = new wxButton(panel_, wxID_SAVE, texts::kGenerateButton);
    // Nothing can be generated, removed or undone in an empty window; RefreshLapTable switches
    // these buttons from then on.
    generateButton_->Disable();
    exitButton_ = new wxButton(panel_, wxID_CLOSE, texts::kExitButton);
}

void MainDialog::CreateLapControls() {
    lapsBox_ = new wxStaticBox(panel_, wxID_ANY, texts::kLapsBox);
    // Names from the files end in "..." beyond a width a window can show.
    trackLabel_ =
        new wxStaticText(panel_, wxID_ANY, texts::kTrackPrefix, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    modLabel_ =
        new wxStaticText(panel_, wxID_ANY, texts::kModPrefix, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    // Only the width is capped; -1 leaves the height to the label.
    for (wxStaticText* label : {trackLabel_, modLabel_}) label->SetMaxSize(FromDIP(wxSize(400, -1)));

    lapTable_ = new LapTableCtrl(panel_);
    // The callback looks the path up in held_ whenever it is called, so the rows have to go before
    // the replays do, as the destructor sees to.
    lapTable_->View().SetFileColumn([this](const cLap* lap) { return wxString::FromUTF8(held_.SourcePath(lap)); });
    summaryLabel_ = new wxStaticText(panel_, wxID_ANY, wxEmptyString);
    // The view is given the label to write to; this window places it but never sets its text
    // itself.
    lapTable_->View().SetSummaryLabel(summaryLabel_);

    addButton_ = new wxButton(panel_, wxID_ADD, texts::kAddButton);
    removeButton_ = new wxButton(panel_, wxID_REMOVE, texts::kRemoveButton);
    removeButton_->Disable();
    // Takes back the last Remove (or Delete), also one that emptied the list.
    undoButton_ = new wxButton(panel_, wxID_UNDO, texts::kUndoButton);
    undoButton_->SetToolTip(texts::kUndoTip);
    undoButton_->Disable();
}

void MainDialog::CreateOptionControls() {
    optionsBox_ = new wxStaticBox(panel_, wxID_ANY, texts::kOptionsBox);
    syncLabel_ = new wxStaticText(panel_, wxID_ANY, texts::kSyncLabel);
    wxArrayString modes;
    // The position in this list is the mode itself: Choices passes the selected index on as the
    // merge mode, and StartOfLap is used as an index below. Reordering the texts alone would
    // change what each entry does.
    for (const char* mode : texts::kSyncModes) modes.Add(mode);
    syncChoice_ = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, modes);
    syncChoice_->SetSelection(StartOfLap);

    startEveryLabel_ = new wxStaticText(panel_, wxID_ANY, texts::kStartEveryLabel);
    // Whole seconds from 0 to 600, starting at 0.
    intervalSpin_ =
        new wxSpinCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 600, 0);
    secondsLabel_ = new wxStaticText(panel_, wxID_ANY, texts::kSecondsLabel);
    labelCheck_ = new wxCheckBox(panel_, wxID_ANY, texts::kLabelCarsCheck);
    labelCheck_->SetToolTip(texts::kLabelCarsTip);
    // Starts as last remembered; the handler bound in BindEvents stores each change at once,
    // without waiting for a merge.
    labelCheck_->SetValue(settings::LabelCars());
}

// The laps box over the options box over the buttons; the laps box takes the
// room the window is given.
void MainDialog::ArrangeControls() {
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(ArrangeLapControls(), BorderDips(this, kGap, wxALL).Proportion(1).Expand());
    mainSizer->Add(ArrangeOptionControls(), BorderDips(this, kGap, wxLEFT | wxRIGHT | wxBOTTOM).Expand());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(aboutButton_, BorderDips(this, kGap, wxALL).CentreVertical());
    buttons->Add(generateButton_, BorderDips(this, kApartGap, wxLEFT).CentreVertical());
    buttons->Add(exitButton_, BorderDips(this, kApartGap, wxLEFT).CentreVertical());
    mainSizer->Add(buttons, BorderDips(this, kGap, wxALL).CentreHorizontal());
    panel_->SetSizer(mainSizer);
}

// Only places controls that CreateLapControls has made; the caller puts the returned sizer into
// the main one, which then owns it. The table alone has a proportion, so spare height goes to it
// and not to the rows of labels and buttons.
wxSizer* MainDialog::ArrangeLapControls() {
    auto* lapsBox = new wxStaticBoxSizer(lapsBox_, wxVERTICAL);
    auto* namesRow = new wxBoxSizer(wxHORIZONTAL);
    namesRow->Add(trackLabel_, wxSizerFlags().CentreVertical());
    namesRow->Add(modLabel_, BorderDips(this, kApartGap, wxLEFT).CentreVertical());
    lapsBox->Add(namesRow, BorderDips(this, kWideGap, wxALL).Expand());
    lapsBox->Add(lapTable_, BorderDips(this, kGap, wxALL).Proportion(1).Expand());
    lapsBox->Add(summaryLabel_, BorderDips(this, kGap, wxLEFT | wxRIGHT | wxBOTTOM));

    auto* lapButtons = new wxBoxSizer(wxHORIZONTAL);
    lapButtons->Add(addButton_, wxSizerFlags().CentreVertical());
    lapButtons->Add(removeButton_, BorderDips(this, kWideGap, wxLEFT).CentreVertical());
    lapButtons->Add(undoButton_, BorderDips(this, kWideGap, wxLEFT).CentreVertical());
    lapsBox->Add(lapButtons, BorderDips(this, kTightGap, wxALL).CentreHorizontal());
    return lapsBox;
}

// Two centred rows and the check box, none with a proportion, so this box keeps its height when
// the window grows.
wxSizer* MainDialog::ArrangeOptionControls() {
    auto* optionsBox = new wxStaticBoxSizer(optionsBox_, wxVERTICAL);
    auto* syncRow = new wxBoxSizer(wxHORIZONTAL);
    syncRow->Add(syncLabel_, wxSizerFlags().CentreVertical());
    syncRow->Add(syncChoice_, BorderDips(this, kWideGap, wxLEFT).CentreVertical());
    optionsBox->Add(syncRow, BorderDips(this, kTightGap, wxALL).CentreHorizontal());

    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    intervalRow->Add(startEveryLabel_, wxSizerFlags().CentreVertical());
    intervalRow->Add(intervalSpin_, BorderDips(this, kWideGap, wxLEFT).CentreVertical());
    intervalRow->Add(secondsLabel_, wxSizerFlags().CentreVertical());
    optionsBox->Add(intervalRow, BorderDips(this, kWideGap, wxALL).CentreHorizontal());
    optionsBox->Add(labelCheck_, BorderDips(this, kGap, wxLEFT | wxRIGHT | wxBOTTOM).CentreHorizontal());
    return optionsBox;
}

void MainDialog::FitAndPlace() {
    CreateStatusBar();  // before the fitting, which leaves room for it
    // The window is fitted to the smallest size its controls can be laid out
    // in, and that becomes its minimum.
    SetMinSize(FromDIP(wxSize(400, 400)));
    panel_->GetSizer()->SetSizeHints(this);
    // Comes last, since the place depends on the size the fitting has just settled.
    PlaceInsideWorkArea(this, this);
}

void MainDialog::BindEvents() {
    lapTable_->Bind(wxEVT_KEY_DOWN, &MainDialog::OnTableKey, this);
    // Focus and selection can change separately, so both lead to the same handler and the status
    // bar follows either.
    lapTable_->Bind(wxEVT_LIST_ITEM_FOCUSED, &MainDialog::OnRowFocused, this);
    lapTable_->Bind(wxEVT_LIST_ITEM_SELECTED, &MainDialog::OnRowFocused, this);
    addButton_->Bind(wxEVT_BUTTON, &MainDialog::OnAddLaps, this);
    removeButton_->Bind(wxEVT_BUTTON, &MainDialog::OnRemoveLaps, this);
    undoButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { UndoRemove(); });
    syncChoice_->Bind(wxEVT_CHOICE, &MainDialog::OnSyncChoice, this);
    labelCheck_->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent&) { settings::RememberLabelCars(labelCheck_->GetValue()); });
    aboutButton_->Bind(wxEVT_BUTTON, &MainDialog::OnAbout, this);
    generateButton_->Bind(wxEVT_BUTTON, &MainDialog::MergeLaps, this);
    exitButton_->Bind(wxEVT_BUTTON, &MainDialog::OnExit, this);

    // Replay files dropped anywhere on the window.
    AcceptReplayDrops(this, lapTable_, [this](const std::vector<wxString>& paths) {
        // Not while a dialog of the window is open (the window is disabled then).
        if (IsEnabled()) OpenReplayFiles(paths);
    });
    Bind(wxEVT_CHAR_HOOK, &MainDialog::OnCharHook, this);
}

MainDialog::~MainDialog() {
    // The rows point into the replays.
    lapTable_->View().ClearRows();
    held_.Clear();
}

// The label's whole text, prefix included.
wxString MainDialog::GetTrackText() const { return trackLabel_->GetLabel(); }
wxString MainDialog::GetModText() const { return modLabel_->GetLabel(); }

// Gives the laps as the user has sorted them; MergeLaps and UndoRemove rely on this matching the
// row numbers.
std::vector<const cLap*> MainDialog::RowLaps() const { return lapTable_->Rows().ShownLaps(); }

wxString MainDialog::SourcePath(long row) const {
    // List events can carry -1 for no row. That and a row past the end give an empty path, which
    // blanks the status bar.
    if (row < 0 || static_cast<size_t>(row) >= lapTable_->Rows().Count()) return wxString();
    return wxString::FromUTF8(held_.SourcePath(lapTable_->Rows().Lap(static_cast<size_t>(row))));
}

void MainDialog::OnRowFocused(wxListEvent& event) {
    SetStatusText(SourcePath(event.GetIndex()));
    // Lets other handlers of the same event, the table's own among them, still run.
    event.Skip();
}

void MainDialog::OnTableKey(wxKeyEvent& event) {
    const size_t selected = static_cast<size_t>(lapTable_->GetSelectedItemCount());
    if (JudgeTableKey(KeyOf(event), selected) == KeyAction::RemoveSelected) {
        RemoveSelectedLaps();
        // Returning without Skip ends the key here, so the list does not act on it as well.
        return;
    }
    event.Skip();
}

wxString MainDialog::AskOutputPath(const wxString& folder, const wxString& name) {
    // An empty result means the dialog was cancelled. The overwrite prompt covers the name exactly
    // as the dialog returns it.
    return wxFileSelector(texts::kSaveDialogTitle, folder, name, "vcr", ReplayWildcard(),
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
}

void MainDialog::ShowNames(const std::string& track, const std::string& mod) {
    trackLabel_->SetLabel(texts::kTrackPrefix + FromReplayText(track));
    modLabel_->SetLabel(texts::kModPrefix + FromReplayText(mod));
    // New texts change the label widths, so the mod name has to be moved along behind the track
    // name.
    panel_->Layout();
}

void MainDialog::RefreshLapTable() {
    // With nothing held there are no names to ask for; the labels are emptied further down
    // instead.
    if (!held_.Empty()) ShowNames(held_.TrackName(), held_.ModName());

    // The rows are replaced, the columns stay: taking the columns away while
    // the list still counts rows would let a repaint in between (the status
    // bar repaints the window when the focused row goes) draw rows of no column.
    lapTable_->Hide();
    lapTable_->View().ShowRows(held_.Laps());
    lapTable_->Show();
    panel_->Layout();

    // Counted from the refilled table. At zero the order matters: rows first, then the replays
    // they point into, then the names.
    const size_t rows = lapTable_->Rows().Count();
    if (rows == 0) {
        lapTable_->View().ClearRows();  // before the laps go
        held_.SetAside();
        ShowNames(std::string(), std::string());
    }
    // Judged after SetAside, so that the undo button reflects what held_ can still bring back once
    // the list is empty.
    const LapButtons buttons = JudgeLapButtons(rows, held_.CanUndoRemove());
    removeButton_->Enable(buttons.remove);
    undoButton_->Enable(buttons.undo);
    generateButton_->Enable(buttons.generate);
    // The path shown belonged to a row that may be gone or have moved.
    SetStatusText(wxEmptyString);
}

// A snapshot of the option controls, so that the merge need not touch them from its worker thread.
MergeChoices MainDialog::Choices() const {
    MergeChoices choices;
    choices.mode = syncChoice_->GetSelection();
    choices.interval = intervalSpin_->GetValue();
    choices.labelCars = labelCheck_->GetValue();
    return choices;
}

void MainDialog::OnSyncChoice(wxCommandEvent&) { ShowIntervalRow(); }

// The row is greyed out, not hidden, so the layout stays put when the mode changes. Also called
// once from the constructor, as setting the first selection in code sends no event.
void MainDialog::ShowIntervalRow() {
    const bool applies = IntervalApplies(syncChoice_->GetSelection());
    startEveryLabel_->Enable(applies);
    intervalSpin_->Enable(applies);
    secondsLabel_->Enable(applies);
}

// Opens the files one after another, each in its own dialog. After one that added nothing, the
// user is asked about the rest: if the first of three is cancelled, 3 - 0 - 1 = 2 are still
// waiting. No question, or any answer but OK, ends the queue.
void MainDialog::OpenReplayFiles(const std::vector<wxString>& paths) {
    for (size_t i = 0; i < paths.size(); ++i) {
        if (RunAddDialog(paths[i])) continue;
        const std::optional<QueueQuestion> question = AskAboutQueue(paths.size() - i - 1);
        if (!question) break;
        // Cancel is the default button, so pressing Enter stops the queue.
        wxMessageDialog ask(this, Text(question->text), Text(question->caption),
                            wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
        ask.SetOKCancelLabels(Text(question->openLabel), Text(question->stopLabel));
        if (ask.ShowModal() != wxID_OK) break;
    }
}

void MainDialog::OnAddLaps(wxCommandEvent&) { RunAddDialog(wxString()); }

// True only when laps were taken over. An empty path opens the dialog without a file loaded.
bool MainDialog::RunAddDialog(const wxString& path) {
    AddDialog dialog(this, held_);
    if (!path.empty()) dialog.LoadFile(path);
    // The order of the two tests counts: TransferTo changes held_ and must run only after the
    // dialog was accepted, which it reports as 1.
    if (dialog.ShowModal() != 1 || !dialog.TransferTo(held_)) return false;
    RefreshLapTable();
    return true;
}

void MainDialog::OnRemoveLaps(wxCommandEvent&) {
    // The button can be pressed with no row selected, so the counts are judged first and a refusal
    // is shown in place of a removal.
    const std::optional<WindowNotice> refusal = JudgeRemove(static_cast<size_t>(lapTable_->GetItemCount()),
                                                            static_cast<size_t>(lapTable_->GetSelectedItemCount()));
    if (refusal) {
        ShowNotice(*refusal, nullptr);
        return;
    }
    RemoveSelectedLaps();
}

// Collects all the laps before removing any, because row numbers mean nothing once the table is
// refilled.
void MainDialog::RemoveSelectedLaps() {
    std::vector<const cLap*> selected;
    long row = -1;
    // Each search starts after the row given, so -1 begins at the top and a result of -1 ends the
    // loop.
    while ((row = lapTable_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        selected.push_back(lapTable_->Rows().Lap(static_cast<size_t>(row)));
    held_.Remove(selected);
    RefreshLapTable();
}

void MainDialog::UndoRemove() {
    // Checked here too, as the button and Ctrl+Z both lead to this method.
    if (!held_.CanUndoRemove()) return;
    const std::vector<const cLap*> back = held_.UndoRemove();
    RefreshLapTable();
    // The returned laps are looked up only after the refresh, when they have rows again; those
    // rows are then selected and the first is scrolled into view.
    const std::vector<size_t> rows = RowsOfLaps(RowLaps(), back);
    for (size_t row : rows)
        lapTable_->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (!rows.empty()) lapTable_->EnsureVisible(static_cast<long>(rows.front()));
}

void MainDialog::OnCharHook(wxKeyEvent& event) {
    // Ctrl+Z anywhere but in a field, which has an undo of its own.
    const bool inField = dynamic_cast<wxTextCtrl*>(FindFocus()) != nullptr;
    if (JudgeWindowKey(KeyOf(event), inField, held_.CanUndoRemove()) == KeyAction::UndoRemove) {
        UndoRemove();
        return;
    }
    // The hook sees a key before the focused control does; without Skip no ordinary typing would
    // reach it.
    event.Skip();
}

void MainDialog::OnAbout(wxCommandEvent&) { ShowNotice(AboutNotice(QUORVEL_VERSION), nullptr); }

void MainDialog::OnExit(wxCommandEvent&) { Close(true); }

// Gives the path in the form file functions take, or an empty string if the user cancels or
// declines to replace a file.
std::string MainDialog::ChooseOutputPath() {
    // No folder and no name of our own: the dialog starts where the system starts it.
    const wxString chosen = AskOutputPath(wxString(), wxString());
    if (chosen.empty()) return std::string();
    // The GTK save dialog keeps a name typed without an extension as it is, and
    // the simulators list only .vcr files. The dialog asked about replacing the
    // typed name, so the name with ".vcr" is asked about here.
    wxFileName target(chosen);
    // "race" becomes "race.vcr" and is asked about if that file exists; "race.old" has an
    // extension and is kept as typed.
    if (!target.HasExt()) {
        target.SetExt("vcr");
        if (target.FileExists() && ShowNotice(ReplaceNotice(target.GetFullName().utf8_string()), this) != wxYES)
            return std::string();
    }
    return ToFileSystemPath(target.GetFullPath());
}

void MainDialog::MergeLaps(wxCommandEvent&) {
    const std::vector<const cLap*> rows = RowLaps();
    const GenerateStart start = JudgeGenerate(rows.size());
    if (start.refusal) ShowNotice(*start.refusal, nullptr);
    // Going on depends on askForFile alone, not on whether a notice was shown.
    if (!start.askForFile) return;
    const std::string path = ChooseOutputPath();
    if (path.empty()) return;
    // Two forms of one path: `path` is for opening and comparing files, `shownPath` for messages.
    const std::string shownPath = FromReportText(ShownInMessage(path)).utf8_string();
    std::vector<std::string> sources;
    // Converted the same way as the target, so that the two can be compared.
    for (const std::string& source : held_.SourcePaths())
        sources.push_back(ToFileSystemPath(wxString::FromUTF8(source)));
    // Has to come before the merge, which reads from these sources while the target is written.
    if (const std::optional<WindowNotice> clash = JudgeOutputFile(path, sources, shownPath)) {
        ShowNotice(*clash, nullptr);
        return;
    }

    // Merged and written on a worker thread; what it reports comes back with it.
    const std::vector<const cVCRfile*> replays = held_.ReplayPointers();
    const MergeChoices choices = Choices();
    // Stands as the result unless the merge gets to set another, so work that ends early is not
    // reported as a success.
    MergeOutcome outcome = MergeOutcome::SaveFailed;
    CountingReporter reports;
    const std::string name = wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
    // The work refers to the locals of this method, and the outcome and the reports are read only
    // after RunWithProgress has returned.
    RunWithProgress(this, texts::kCaption, Text(texts::WritingText(name)), false, [&] {
        // Set up inside the work, so it collects just for the length of the merge.
        ScopedReporter collect(&reports);
        outcome = MergeLapsToFile(replays, rows, choices.mode, choices.interval, path, choices.labelCars);
    });
    // Stays without a value when nothing was reported, which MergeNotice can tell apart from an
    // empty text.
    std::optional<std::string> reported;
    if (!reports.Empty()) reported = FromReportText(reports.Lines()).utf8_string();
    if (const std::optional<WindowNotice> notice = MergeNotice(outcome, reported, shownPath))
        ShowNotice(*notice, nullptr);
}
