#include "gui/add_dialog.h"

#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "gui/add_dialog_state.h"
#include "gui/add_dialog_texts.h"
#include "gui/background_work.h"
#include "gui/file_drop.h"
#include "gui/file_types.h"
#include "gui/held_laps.h"
#include "gui/lap_chart_panel.h"
#include "gui/pace_list.h"
#include "assembly/session_report.h"
#include "replay/atomic_file_writer.h"
#include "replay/file_read.h"
#include "gui/settings.h"
#include "gui/sizer_borders.h"
#include "replay/layout_fit.h"
#include "replay/report.h"
#include "gui/lap_list_ctrl.h"
#include "gui/lap_rows.h"
#include "gui/variant_texts.h"
#include "gui/wx_text.h"

namespace texts = add_dialog_texts;
using add_dialog_state::DialogMessage;

namespace {

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }

// Shows `message` over `parent` (null: over no window); gives the button pressed.
int ShowMessage(const DialogMessage& message, wxWindow* parent) {
    long style = (message.asksYesNo ? wxYES_NO : wxOK) | (message.centred ? wxCENTRE : 0);
    style |= message.icon == DialogMessage::Icon::Information ? wxICON_INFORMATION : wxICON_EXCLAMATION;
    return wxMessageBox(FromUtf8(message.text), FromUtf8(message.caption), style, parent);
}

// The file field of the dialog opens what was typed into it when Enter is
// pressed, not at every keystroke: a path typed letter by letter names a file
// (and opened it, message box and all) before the player is done typing.
class ReplayPicker : public wxFilePickerCtrl {
public:
    using wxFilePickerCtrl::wxFilePickerCtrl;

protected:
    void UpdatePickerFromTextCtrl() override {}
};

// The program `name` when it is installed beside this one: its full path, else empty.
wxString ProgramBeside(const char* name) {
    wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    program.SetName(name);
#ifdef __WXMSW__
    program.SetExt("exe");
#else
    program.ClearExt();
#endif
    return program.FileExists() && program.GetFullPath() != wxStandardPaths::Get().GetExecutablePath()
               ? program.GetFullPath()
               : wxString();
}

// Starts `program` on the replay `path`, as a double-click on the file does.
void StartProgram(const wxString& program, const wxString& path) {
    const std::wstring programArg = program.ToStdWstring(), pathArg = path.ToStdWstring();
    const wchar_t* argv[] = {programArg.c_str(), pathArg.c_str(), nullptr};
    if (wxExecute(argv, wxEXEC_ASYNC) <= 0)
        ShowMessage(add_dialog_state::CannotStartMessage(program.utf8_string()), nullptr);
}

// Refuses, with a box over `parent`, a path that names no file to read.
bool RefusePath(const wxString& path, wxWindow* parent) {
    using add_dialog_state::PathKind;
    // A pipe or a device is there but is no file to read.
    const PathKind kind = wxFileName::DirExists(path)                   ? PathKind::Folder
                          : wxFileName::FileExists(path)                ? PathKind::File
                          : wxFileName::Exists(path, wxFILE_EXISTS_ANY) ? PathKind::Device
                                                                        : PathKind::Missing;
    const auto refusal = add_dialog_state::RefusePath(kind, path.utf8_string());
    if (refusal) ShowMessage(*refusal, parent);
    return refusal.has_value();
}

// A replay as read, and what the read reported.
struct ReplayRead {
    std::unique_ptr<cVCRfile> replay;  // null when it could not be read
    CountingReporter reports;
    bool otherGame = false;  // the bytes look like `game`'s replay
    Game game = Game::RFactor;
};

// Reads `path` on a worker thread, under a progress window over `parent`
// once it takes a moment; the replay and what the read reported come back
// together once the read is over. False when the user cancelled.
bool ReadReplay(const wxString& path, ReplayRead& read, wxWindow* parent) {
    const wxString name = wxFileName(path).GetFullName();
    bool loaded = false;
    const bool finished =
        RunWithProgress(parent, texts::kCaption, FromUtf8(texts::ReadingFile(name.utf8_string())), true, [&] {
            ScopedReporter collect(&read.reports);
            read.replay = std::make_unique<cVCRfile>();
            loaded = read.replay->Load(ToFileSystemPath(path)) && read.replay->header;
            // A second read of the bytes, only for a file that read with warnings
            // or could not be read: are they another game's replay?
            read.otherGame = !read.reports.Empty() && LooksLikeOtherGame(ToFileSystemPath(path), read.game);
        });
    if (!finished) return false;
    if (!loaded) read.replay.reset();
    return true;
}

// One box per file at most: what the read reported (with a hint when the
// bytes are the other game's, and the offer to open them in its program when
// that is installed beside this one), or the track refusal followed by that.
void TellWhatTheReadReported(const wxString& path, const ReplayRead& replayRead, const LoadVerdict& verdict) {
    add_dialog_state::FileRead read;
    read.verdict = verdict;
    read.name = FromReportText(ShownInMessage(ToFileSystemPath(wxFileName(path).GetFullName()))).utf8_string();
    read.reported = FromReportText(replayRead.reports.Lines()).utf8_string();
    const Game game = replayRead.game;
    const wxString otherProgram = replayRead.otherGame ? ProgramBeside(ProgramOfGame(game)) : wxString();
    if (replayRead.otherGame) read.otherGameHint = OpenWithHint(game);
    if (!otherProgram.empty()) read.otherProgram = ProgramOfGame(game);
    // Not over the dialog: the box stays in the middle of the screen.
    if (const auto message = add_dialog_state::ReadMessage(read)) {
        if (ShowMessage(*message, nullptr) == wxYES && message->asksYesNo) StartProgram(otherProgram, path);
    }
}

}  // namespace

AddDialog::AddDialog(wxWindow* parent, const HeldLaps& held)
    : wxDialog(parent, wxID_ANY, texts::kTitle, wxDefaultPosition, wxWindow::FromDIP(wxSize(600, 600), parent),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      held_(held) {
    // From the top down, which is also the order of the Tab key.
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(MakeSourceBox(), BorderDips(this, 5).Expand());
    mainSizer->Add(MakeSummaryBox(), BorderDips(this, 5).Expand());
    mainSizer->Add(MakeFilterRow(), BorderDips(this, 5, wxLEFT | wxRIGHT | wxTOP).Expand());
    AddViews(mainSizer);
    mainSizer->Add(MakeLinesUnder(), BorderDips(this, 10, wxLEFT | wxRIGHT).Expand());
    mainSizer->Add(MakeButtons(), BorderDips(this, 5).CenterHorizontal());
    chooseReportPath_ = [this](const wxString& folder, const wxString& name) {
        return wxFileSelector(texts::kReportDialogTitle, folder, name, texts::kReportExtension, texts::kReportWildcard,
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    };

    // Not fitted to its contents: the dialog opens at the size it was made with.
    SetSizer(mainSizer);
    SetMinSize(FromDIP(wxSize(400, 400)));
    Layout();
    PlaceInsideWorkArea(this, parent ? parent : this);
    UpdateTickedLabel();
    FillViews();

    Bind(wxEVT_CHAR_HOOK, &AddDialog::OnCharHook, this);
    // A replay file dropped on the dialog loads as a picked one.
    AcceptReplayDrops(this, lapList_, [this](const std::vector<wxString>& paths) { LoadFile(paths.front()); });
}

wxSizer* AddDialog::MakeSourceBox() {
    auto* sourceBox =
        new wxStaticBoxSizer(wxVERTICAL, this, wxString(texts::kSourceBox) + variant_texts::OfProgram().sourceSuffix);
    auto* sourceRow = new wxBoxSizer(wxHORIZONTAL);
    sourceRow->Add(new wxStaticText(this, wxID_ANY, texts::kSourceLabel), BorderDips(this, 5).CenterVertical());
    picker_ = new ReplayPicker(this, wxID_ANY, wxEmptyString, texts::kPickerPrompt, ReplayWildcard(), wxDefaultPosition,
                               wxDefaultSize, wxFLP_USE_TEXTCTRL | wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    picker_->Bind(wxEVT_FILEPICKER_CHANGED, &AddDialog::OnFileChanged, this);
    if (auto* browse = dynamic_cast<wxButton*>(picker_->GetPickerCtrl())) browse->SetLabel(texts::kBrowse);
    sourceRow->Add(picker_, BorderDips(this, 10).Proportion(1));
    sourceBox->Add(sourceRow, BorderDips(this, 5).Expand());

    auto* recentRow = new wxBoxSizer(wxHORIZONTAL);
    recentRow->Add(new wxStaticText(this, wxID_ANY, texts::kRecentLabel), BorderDips(this, 5).CenterVertical());
    recentChoice_ = new wxChoice(this, wxID_ANY);
    recentChoice_->Bind(wxEVT_CHOICE, &AddDialog::OnRecentFile, this);
    recentChoice_->SetMinSize(FromDIP(wxSize(100, -1)));  // long paths must not widen the dialog
    recentRow->Add(recentChoice_, BorderDips(this, 10, wxLEFT | wxRIGHT).Proportion(1).CenterVertical());
    sourceBox->Add(recentRow, BorderDips(this, 5, wxLEFT | wxRIGHT | wxBOTTOM).Expand());
    FillRecentFiles();
    return sourceBox;
}

wxSizer* AddDialog::MakeSummaryBox() {
    auto* summaryBox = new wxStaticBoxSizer(wxVERTICAL, this, texts::kSummaryBox);
    // Names from the file end in "..." where the box ends, however long they are.
    modLabel_ =
        new wxStaticText(this, wxID_ANY, texts::kModPrefix, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    trackLabel_ =
        new wxStaticText(this, wxID_ANY, texts::kTrackPrefix, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    sessionLabel_ = new wxStaticText(this, wxID_ANY, texts::kSessionPrefix);
    participantsLabel_ = new wxStaticText(this, wxID_ANY, texts::kParticipantsPrefix);
    // A vertical sizer has no vertical alignment to give (wxWidgets 3 asserts on one).
    for (wxStaticText* label : {modLabel_, trackLabel_, sessionLabel_, participantsLabel_})
        summaryBox->Add(label, BorderDips(this, 5).Expand());
    for (wxStaticText* label : {modLabel_, trackLabel_}) label->SetMaxSize(FromDIP(wxSize(600, -1)));
    return summaryBox;
}

wxSizer* AddDialog::MakeFilterRow() {
    auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
    filterRow->Add(new wxStaticText(this, wxID_ANY, texts::kFilterLabel), BorderDips(this, 5).CenterVertical());
    filterField_ = new wxTextCtrl(this, wxID_ANY);
    filterField_->SetHint(texts::kFilterHint);
    filterField_->Bind(wxEVT_TEXT, &AddDialog::OnFilter, this);
    filterRow->Add(filterField_, BorderDips(this, 5, wxLEFT | wxRIGHT).Proportion(1).CenterVertical());
    // The list, or a chart of the laps in its place.
    filterRow->Add(new wxStaticText(this, wxID_ANY, texts::kViewLabel), BorderDips(this, 5).CenterVertical());
    viewChoice_ = new wxChoice(this, wxID_ANY);
    viewChoice_->Bind(wxEVT_CHOICE, &AddDialog::OnView, this);
    filterRow->Add(viewChoice_, BorderDips(this, 5, wxRIGHT).CenterVertical());
    reportButton_ = new wxButton(this, wxID_ANY, texts::kReportButton);
    reportButton_->Bind(wxEVT_BUTTON, &AddDialog::OnSaveReport, this);
    reportButton_->Disable();  // until a file is shown
    filterRow->Add(reportButton_, BorderDips(this, 5, wxRIGHT).CenterVertical());
    return filterRow;
}

void AddDialog::AddViews(wxSizer* sizer) {
    lapList_ = new LapCheckListCtrl(this);
    lapList_->ClearAll();  // the two columns the control starts with; a file brings its own
    lapList_->Bind(wxEVT_KEY_DOWN, &AddDialog::OnListKey, this);
    lapList_->Bind(wxEVT_LIST_ITEM_SELECTED, &AddDialog::OnListChanged, this);
    sizer->Add(lapList_, BorderDips(this, 5).Proportion(1).Expand());
    chartPanel_ = new LapChartPanel(this, lapList_);
    chartPanel_->SetTicksChanged([this] {
        lapList_->Refresh();
        UpdateTickedLabel();
    });
    chartPanel_->Hide();
    sizer->Add(chartPanel_, BorderDips(this, 5).Proportion(1).Expand());
    paceList_ = new PaceListCtrl(this);
    paceList_->Hide();
    sizer->Add(paceList_, BorderDips(this, 5).Proportion(1).Expand());
}

wxSizer* AddDialog::MakeLinesUnder() {
    auto* linesUnder = new wxBoxSizer(wxHORIZONTAL);
    summaryLabel_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    lapList_->View().SetSummaryLabel(summaryLabel_);
    linesUnder->Add(summaryLabel_, wxSizerFlags(1).CenterVertical());
    tickedLabel_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    linesUnder->Add(tickedLabel_, BorderDips(this, 10, wxLEFT).CenterVertical());
    return linesUnder;
}

wxSizer* AddDialog::MakeButtons() {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* fastestButton = new wxButton(this, ID_FASTEST_LAPS, texts::kFastestLaps);
    fastestButton->Bind(wxEVT_BUTTON, &AddDialog::OnFastestLaps, this);
    buttons->Add(fastestButton, BorderDips(this, 10, wxRIGHT).CenterVertical());
    auto* addButton = new wxButton(this, wxID_SAVE, texts::kAdd);
    addButton->Bind(wxEVT_BUTTON, &AddDialog::OnAdd, this);
    buttons->Add(addButton, BorderDips(this, 5).CenterVertical());
    auto* cancelButton = new wxButton(this, wxID_CANCEL, texts::kCancel);
    cancelButton->Bind(wxEVT_BUTTON, &AddDialog::OnCancel, this);
    buttons->Add(cancelButton, BorderDips(this, 10, wxLEFT).CenterVertical());
    return buttons;
}

AddDialog::~AddDialog() {
    // The rows point into the replay.
    lapList_->View().ClearRows();
    chartPanel_->SetReplay(nullptr);
}

void AddDialog::LoadFile(const wxString& path) {
    picker_->SetPath(path);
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
    wxTextCtrl* field = picker_->GetTextCtrl();
    const wxString typed = field ? field->GetValue() : wxString();
    if (add_dialog_state::OnEnter(field && event.GetEventObject() == field, typed.utf8_string(),
                                  loadedPath_.utf8_string()) == add_dialog_state::EnterDoes::OpenTyped) {
        CallAfter([this, typed] { LoadFile(typed); });
        return;
    }
    // Enter is "Add" (which asks for a tick where none is).
    CallAfter([this] {
        wxCommandEvent add(wxEVT_BUTTON, wxID_SAVE);
        OnAdd(add);
    });
}

void AddDialog::Load(const wxString& path) {
    if (RefusePath(path, this)) {
        RestorePicker();
        return;
    }
    ReplayRead read;
    if (!ReadReplay(path, read, this)) {  // cancelled: the file shown before stays
        RestorePicker();
        return;
    }
    const LoadVerdict verdict = JudgeLoadedFile(held_, read.replay.get(), read.reports.HasErrors());
    TellWhatTheReadReported(path, read, verdict);
    // Not shown: the file shown before stays, and the picker the path picked.
    if (!verdict.shown) return;

    lapList_->View().ClearRows();  // the rows point into the replay being replaced
    chartPanel_->SetReplay(nullptr);
    loadedReplay_ = std::move(read.replay);
    loadedPath_ = path;
    settings::RememberRecentFile(path);
    FillRecentFiles();
    ShowReplay();
}

void AddDialog::FillRecentFiles() {
    recentFiles_ = settings::RecentFiles();
    recentChoice_->Clear();
    // The first item says what the others are, so the closed list is never blank.
    recentChoice_->Append(FromUtf8(texts::RecentFilesHeading(recentFiles_.size())));
    for (const wxString& file : recentFiles_) recentChoice_->Append(file);
    recentChoice_->SetSelection(0);
    recentChoice_->Enable(!recentFiles_.empty());
}

void AddDialog::OnRecentFile(wxCommandEvent& event) {
    const std::optional<size_t> index = add_dialog_state::RecentFileOfItem(event.GetSelection(), recentFiles_.size());
    recentChoice_->SetSelection(0);
    if (!index) return;
    const wxString path = recentFiles_[*index];
    if (!wxFileName::FileExists(path)) {
        ShowMessage(add_dialog_state::RecentFileGoneMessage(path.utf8_string()), this);
        settings::ForgetRecentFile(path);
        FillRecentFiles();
        return;
    }
    LoadFile(path);
    // The list of recent files keeps Enter and Escape to itself under GTK:
    // the work goes on in the laps, and so does the keyboard.
    if (loadedPath_ == path) {
        if (lapList_->IsShown())
            lapList_->SetFocus();
        else
            chartPanel_->DrawingArea()->SetFocus();
    }
}

void AddDialog::OnFilter(wxCommandEvent&) {
    lapList_->View().SetFilter(filterField_->GetValue());
    chartPanel_->SetFilter(filterField_->GetValue());
    paceList_->SetFilter(filterField_->GetValue());
    UpdateTickedLabel();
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
        std::vector<bool> ticked;
        long row = -1;
        while ((row = lapList_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1) {
            selected.push_back(row);
            ticked.push_back(lapList_->IsChecked(row));
        }
        const bool tick = add_dialog_state::TickOnSpace(ticked);
        for (long r : selected) lapList_->Check(r, tick);
        UpdateTickedLabel();
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        wxCommandEvent add(wxEVT_BUTTON, wxID_SAVE);
        OnAdd(add);
        return;
    }
    event.Skip();
}

void AddDialog::RestorePicker() { picker_->SetPath(loadedPath_); }

void AddDialog::UpdateTickedLabel() {
    // From the row model: every tick of "Fastest Laps" comes here.
    const LapRowModel& rows = lapList_->Rows();
    tickedLabel_->SetLabel(FromUtf8(texts::TickedLine(rows.TickedCount(), rows.TotalCount())));
    Layout();
}

void AddDialog::OnListChanged(wxListEvent& event) {
    UpdateTickedLabel();
    event.Skip();
}

void AddDialog::ShowReplay() {
    const cVCRheader& header = *loadedReplay_->header;
    // As text, not as a label: a '&' in a name is no mnemonic.
    modLabel_->SetLabelText(FromUtf8(texts::ModLine(FromReplayText(ShownName(header.modName)).utf8_string())));
    trackLabel_->SetLabelText(FromUtf8(texts::TrackLine(FromReplayText(ShownName(header.trackName)).utf8_string())));
    sessionLabel_->SetLabel(FromUtf8(texts::SessionLine(SessionTypeName(header.sessionType))));
    participantsLabel_->SetLabel(FromUtf8(texts::ParticipantsLine(header.participantCount)));

    lapList_->Hide();
    lapList_->View().ShowRows(FullyTimedLaps(*loadedReplay_));
    lapList_->Show();
    if (lapList_->GetItemCount() == 0) summaryLabel_->SetLabel(texts::kNoTimedLap);
    chartPanel_->SetReplay(loadedReplay_.get());
    paceList_->SetReplay(loadedReplay_.get());
    reportButton_->Enable();
    FillViews();
    UpdateTickedLabel();
    Layout();
}

void AddDialog::OnFastestLaps(wxCommandEvent&) {
    // Every lap unticked, hidden ones too; then the fastest of the rows shown.
    lapList_->View().Rows().UntickAll();
    lapList_->Refresh();
    const std::vector<const cLap*> laps = lapList_->Rows().ShownLaps();
    const std::vector<const cLap*> rows(laps.begin(), laps.end());
    for (const size_t row : FastestLapRows(rows)) lapList_->Check(static_cast<long>(row), true);
    chartPanel_->Refresh();
    UpdateTickedLabel();
}

void AddDialog::OnAdd(wxCommandEvent&) {
    if (!loadedReplay_) return;

    // Ticked rows hidden by the filter count too. The list as a whole holds
    // at most kMaxAssembledLaps (every lap of a merged replay needs a slot id
    // of its own), and an Add that would pass that adds nothing. A lap the
    // list holds already is held once more.
    const AddVerdict verdict = JudgeTickedLaps(held_, lapList_->Rows().TickedLaps());
    if (const auto refusal = add_dialog_state::RefuseAdd(verdict)) {
        ShowMessage(*refusal, this);
        return;
    }

    std::unique_ptr<cVCRfile> assembled = AssembleTickedLaps(*loadedReplay_, verdict.laps);
    lapList_->View().ClearRows();  // the rows point into the source replay
    chartPanel_->SetReplay(nullptr);
    paceList_->SetReplay(nullptr);
    loadedReplay_ = std::move(assembled);
    Finish(1);
}

bool AddDialog::TransferTo(HeldLaps& held) {
    if (GetReturnCode() != 1 || !loadedReplay_) return false;
    // The laps' markers were read, and anything odd in them shown, with their
    // file: the model indexes them again without a word.
    held.Add(std::move(loadedReplay_), NormalPath(loadedPath_).utf8_string());
    return true;
}

void AddDialog::OnCancel(wxCommandEvent&) { Finish(0); }

void AddDialog::FillViews() {
    const std::string current = viewChoice_->GetStringSelection().utf8_string();
    const std::vector<std::string> names = add_dialog_state::ViewNames(chartPanel_->CanShow(ChartKind::Positions));
    viewChoice_->Clear();
    for (const std::string& name : names) viewChoice_->Append(FromUtf8(name));
    viewChoice_->SetSelection(static_cast<int>(add_dialog_state::KeptView(names, current)));
    wxCommandEvent chosen(wxEVT_CHOICE, viewChoice_->GetId());
    chosen.SetInt(viewChoice_->GetSelection());
    OnView(chosen);
}

void AddDialog::OnView(wxCommandEvent&) {
    using Pane = add_dialog_state::ViewShown::Pane;
    const add_dialog_state::ViewShown view = add_dialog_state::ViewOf(viewChoice_->GetStringSelection().utf8_string());
    const bool pace = view.pane == Pane::Pace;
    const bool chart = view.pane == Pane::Chart;
    if (chart) {
        chartPanel_->ShowKind(view.chart);
        // The driver of the row selected in the list comes to the front.
        const long row = lapList_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row >= 0 && static_cast<size_t>(row) < lapList_->Rows().Count())
            chartPanel_->PickDriver(lapList_->Rows().Lap(static_cast<size_t>(row))->participant);
    }
    lapList_->Show(!chart && !pace);
    chartPanel_->Show(chart);
    paceList_->Show(pace);
    Layout();
}

void AddDialog::OnSaveReport(wxCommandEvent&) {
    if (!loadedReplay_) return;
    const wxFileName source(loadedPath_);
    const wxString chosen = chooseReportPath_(settings::LastFolder(settings::Folder::Export),
                                              FromUtf8(texts::ReportName(source.GetName().utf8_string())));
    if (chosen.empty()) return;
    settings::RememberFolder(settings::Folder::Export, chosen);
    wxFileName target(chosen);
    if (!target.HasExt()) target.SetExt(texts::kReportExtension);
    const std::string path = ToFileSystemPath(target.GetFullPath());
    const std::string shown = FromReportText(ShownInMessage(path)).utf8_string();
    // The replay the page is made of is never the page's file.
    if (IsSameFile(path, ToFileSystemPath(loadedPath_))) {
        ShowMessage(add_dialog_state::ReportOverReplayMessage(shown), this);
        return;
    }

    // Made and written on a worker thread; a long race takes a moment.
    const cVCRfile& replay = *loadedReplay_;
    const std::string fileName = source.GetFullName().utf8_string();
    bool saved = false;
    CountingReporter reports;
    const wxString writing = FromUtf8(texts::WritingFile(target.GetFullName().utf8_string()));
    RunWithProgress(this, texts::kCaption, writing, false, [&] {
        ScopedReporter collect(&reports);
        const std::string html = SessionReportHtml(replay, fileName);
        AtomicFileWriter file(path);
        saved = file.Open() == AtomicFileWriter::OpenResult::Opened && file.Write(html.data(), html.size()) &&
                file.Commit();
    });
    const std::string reported = reports.Empty() ? std::string() : FromReportText(reports.Lines()).utf8_string();
    ShowMessage(add_dialog_state::ReportMessage(saved, shown, reported), this);
}

void AddDialog::Finish(int code) {
    SetReturnCode(code);
    // Tests answer ShowModal through the modal-dialog hook, without a modal loop to end.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
