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
#include "replay/layout_fit.h"
#include "replay/report.h"
#include "gui/lap_list_ctrl.h"
#include "gui/lap_rows.h"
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
        wxMessageBox("Could not start \"" + program + "\".", "Quorvel", wxOK | wxICON_EXCLAMATION);
}

}  // namespace

AddDialog::AddDialog(wxWindow* parent, const HeldLaps& held)
    : wxDialog(parent, wxID_ANY, "Add Laps", wxDefaultPosition, wxWindow::FromDIP(wxSize(600, 600), parent),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      held_(held) {
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    auto* sourceBox =
        new wxStaticBoxSizer(wxVERTICAL, this, wxString("Source file") + variant_texts::OfProgram().sourceSuffix);
    auto* sourceRow = new wxBoxSizer(wxHORIZONTAL);
    sourceRow->Add(new wxStaticText(this, wxID_ANY, "Source file : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    picker_ = new ReplayPicker(this, wxID_ANY, wxEmptyString, "Select a replay file", ReplayWildcard(),
                                  wxDefaultPosition, wxDefaultSize,
                                  wxFLP_USE_TEXTCTRL | wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    picker_->Bind(wxEVT_FILEPICKER_CHANGED, &AddDialog::OnFileChanged, this);
    if (auto* browse = dynamic_cast<wxButton*>(picker_->GetPickerCtrl())) browse->SetLabel("&Browse...");
    sourceRow->Add(picker_, 1, wxALL, 10);
    sourceBox->Add(sourceRow, 0, wxALL | wxEXPAND, 5);
    auto* recentRow = new wxBoxSizer(wxHORIZONTAL);
    recentRow->Add(new wxStaticText(this, wxID_ANY, "Recent files : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    recentChoice_ = new wxChoice(this, wxID_ANY);
    recentChoice_->Bind(wxEVT_CHOICE, &AddDialog::OnRecentFile, this);
    recentChoice_->SetMinSize(FromDIP(wxSize(100, -1)));  // long paths must not widen the dialog
    recentRow->Add(recentChoice_, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    sourceBox->Add(recentRow, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
    FillRecentFiles();
    mainSizer->Add(sourceBox, 0, wxALL | wxEXPAND, 5);

    auto* summaryBox = new wxStaticBoxSizer(wxVERTICAL, this, "File summary");
    // Names from the file end in "..." where the box ends, however long they are.
    modLabel_ = new wxStaticText(this, wxID_ANY, "Mod : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    trackLabel_ = new wxStaticText(this, wxID_ANY, "Track : ", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    sessionLabel_ = new wxStaticText(this, wxID_ANY, "Session : ");
    participantsLabel_ = new wxStaticText(this, wxID_ANY, "Participants : ");
    // A vertical sizer has no vertical alignment to give (wxWidgets 3 asserts on one).
    for (wxStaticText* label : {modLabel_, trackLabel_, sessionLabel_, participantsLabel_})
        summaryBox->Add(label, 0, wxALL | wxEXPAND, 5);
    for (wxStaticText* label : {modLabel_, trackLabel_}) label->SetMaxSize(FromDIP(wxSize(600, -1)));
    mainSizer->Add(summaryBox, 0, wxALL | wxEXPAND, 5);

    auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
    filterRow->Add(new wxStaticText(this, wxID_ANY, "Fi&lter drivers : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    filterField_ = new wxTextCtrl(this, wxID_ANY);
    filterField_->SetHint("part of a driver's name");
    filterField_->Bind(wxEVT_TEXT, &AddDialog::OnFilter, this);
    filterRow->Add(filterField_, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    // The list, or a chart of the laps in its place.
    filterRow->Add(new wxStaticText(this, wxID_ANY, "&View : "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    viewChoice_ = new wxChoice(this, wxID_ANY);
    viewChoice_->Bind(wxEVT_CHOICE, &AddDialog::OnView, this);
    filterRow->Add(viewChoice_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    reportButton_ = new wxButton(this, wxID_ANY, "Save &report...");
    reportButton_->Bind(wxEVT_BUTTON, &AddDialog::OnSaveReport, this);
    reportButton_->Disable();  // until a file is shown
    filterRow->Add(reportButton_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    mainSizer->Add(filterRow, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 5);

    lapList_ = new LapCheckListCtrl(this);
    lapList_->ClearAll();  // the two columns the control starts with; a file brings its own
    lapList_->Bind(wxEVT_KEY_DOWN, &AddDialog::OnListKey, this);
    lapList_->Bind(wxEVT_LIST_ITEM_SELECTED, &AddDialog::OnListChanged, this);
    mainSizer->Add(lapList_, 1, wxALL | wxEXPAND, 5);
    chartPanel_ = new LapChartPanel(this, lapList_);
    chartPanel_->SetTicksChanged([this] {
        lapList_->Refresh();
        UpdateTickedLabel();
    });
    chartPanel_->Hide();
    mainSizer->Add(chartPanel_, 1, wxALL | wxEXPAND, 5);
    paceList_ = new PaceListCtrl(this);
    paceList_->Hide();
    mainSizer->Add(paceList_, 1, wxALL | wxEXPAND, 5);
    chooseReportPath_ = [this](const wxString& folder, const wxString& name) {
        return wxFileSelector("Save report", folder, name, "html", "HTML files (*.html)|*.html",
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    };
    auto* linesUnder = new wxBoxSizer(wxHORIZONTAL);
    summaryLabel_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    lapList_->View().SetSummaryLabel(summaryLabel_);
    linesUnder->Add(summaryLabel_, 1, wxALIGN_CENTER_VERTICAL);
    tickedLabel_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    linesUnder->Add(tickedLabel_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    mainSizer->Add(linesUnder, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* fastestButton = new wxButton(this, ID_FASTEST_LAPS, "&Fastest Laps");
    fastestButton->Bind(wxEVT_BUTTON, &AddDialog::OnFastestLaps, this);
    buttons->Add(fastestButton, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    auto* addButton = new wxButton(this, wxID_SAVE, "&Add");
    addButton->Bind(wxEVT_BUTTON, &AddDialog::OnAdd, this);
    buttons->Add(addButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* cancelButton = new wxButton(this, wxID_CANCEL, "&Cancel");
    cancelButton->Bind(wxEVT_BUTTON, &AddDialog::OnCancel, this);
    buttons->Add(cancelButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    mainSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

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
    if (field && event.GetEventObject() == field && !field->GetValue().empty() && field->GetValue() != loadedPath_) {
        const wxString typed = field->GetValue();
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
    const wxString name = wxFileName(path).GetFullName();
    if (wxFileName::DirExists(path)) {
        wxMessageBox("\"" + path + "\" is a folder, not a replay file.", "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        RestorePicker();
        return;
    }
    if (!wxFileName::FileExists(path)) {
        // A pipe or a device is there but is no file to read.
        const bool there = wxFileName::Exists(path, wxFILE_EXISTS_ANY);
        wxMessageBox("\"" + path + (there ? "\" is a pipe or a device, not a regular file." : "\" is not there."),
                     "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        RestorePicker();
        return;
    }

    // Read on a worker thread; the replay and what the read reported come back
    // together once the read is over.
    std::unique_ptr<cVCRfile> replay;
    CountingReporter reports;
    bool loaded = false, otherGame = false;
    Game game = Game::RFactor;
    const bool finished = RunWithProgress(this, "Quorvel", "Reading " + name + "...", true, [&] {
        ScopedReporter collect(&reports);
        replay = std::make_unique<cVCRfile>();
        loaded = replay->Load(ToFileSystemPath(path)) && replay->header;
        // A second read of the bytes, only for a file that read with warnings
        // or could not be read: are they another game's replay?
        otherGame = !reports.Empty() && LooksLikeOtherGame(ToFileSystemPath(path), game);
    });
    if (!finished) {  // cancelled: the file shown before stays
        RestorePicker();
        return;
    }
    if (!loaded) replay.reset();

    // One box per file at most: what the read reported (with a hint when the
    // bytes are the other game's), or the track refusal followed by that.
    const LoadVerdict verdict = JudgeLoadedFile(held_, replay.get(), reports.HasErrors());
    wxString reported = FromReportText(reports.Lines());
    if (otherGame) reported += wxString("\n\n") + OpenWithHint(game);
    if (!reported.empty()) reported = FromReportText(ShownInMessage(ToFileSystemPath(name))) + ":\n" + reported;
    if (verdict.otherTrack) {
        wxString text = "Selected file is from a different track to the laps that have already been loaded.";
        if (!reported.empty()) text += "\n\n" + reported;
        wxMessageBox(text, "Quorvel", wxOK | wxICON_EXCLAMATION, nullptr);
    } else if (!reported.empty()) {
        // The other game's program, when it is installed beside this one, is
        // offered in the same box.
        const wxString otherProgram = otherGame ? ProgramBeside(ProgramOfGame(game)) : wxString();
        if (!otherProgram.empty()) {
            if (wxMessageBox(reported + wxString::Format("\n\nOpen it in %s now?", ProgramOfGame(game)), "Message",
                             wxYES_NO | wxCENTRE | wxICON_EXCLAMATION, nullptr) == wxYES)
                StartProgram(otherProgram, path);
        } else {
            wxMessageBox(reported, "Message",
                         wxOK | wxCENTRE | (verdict.warning ? wxICON_EXCLAMATION : wxICON_INFORMATION), nullptr);
        }
    }
    // Not shown: the file shown before stays, and the picker the path picked.
    if (!verdict.shown) return;

    lapList_->View().ClearRows();  // the rows point into the replay being replaced
    chartPanel_->SetReplay(nullptr);
    loadedReplay_ = std::move(replay);
    loadedPath_ = path;
    settings::RememberRecentFile(path);
    FillRecentFiles();
    ShowReplay();
}

void AddDialog::FillRecentFiles() {
    recentFiles_ = settings::RecentFiles();
    recentChoice_->Clear();
    // The first item says what the others are, so the closed list is never blank.
    recentChoice_->Append(recentFiles_.empty() ? wxString("No file opened yet")
                                             : recentFiles_.size() == 1 ? wxString("Open the last file")
                                             : wxString::Format("Open one of the last %zu files", recentFiles_.size()));
    for (const wxString& file : recentFiles_) recentChoice_->Append(file);
    recentChoice_->SetSelection(0);
    recentChoice_->Enable(!recentFiles_.empty());
}

void AddDialog::OnRecentFile(wxCommandEvent& event) {
    const int index = event.GetSelection() - 1;  // after the first item, which names the list
    recentChoice_->SetSelection(0);
    if (index < 0 || static_cast<size_t>(index) >= recentFiles_.size()) return;
    const wxString path = recentFiles_[static_cast<size_t>(index)];
    if (!wxFileName::FileExists(path)) {
        wxMessageBox(path + "\nThis file is no longer there.", "Quorvel", wxOK | wxICON_EXCLAMATION, this);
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
        long row = -1;
        while ((row = lapList_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1) selected.push_back(row);
        bool allTicked = true;
        for (long r : selected) allTicked = allTicked && lapList_->IsChecked(r);
        for (long r : selected) lapList_->Check(r, !allTicked);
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
    tickedLabel_->SetLabel(rows.TotalCount() == 0 ? wxString()
                                                 : wxString::Format("%zu of %zu laps ticked", rows.TickedCount(),
                                                                    rows.TotalCount()));
    Layout();
}

void AddDialog::OnListChanged(wxListEvent& event) {
    UpdateTickedLabel();
    event.Skip();
}

void AddDialog::ShowReplay() {
    const cVCRheader& header = *loadedReplay_->header;
    // As text, not as a label: a '&' in a name is no mnemonic.
    modLabel_->SetLabelText("Mod : " + FromReplayText(ShownName(header.modName)));
    trackLabel_->SetLabelText("Track : " + FromReplayText(ShownName(header.trackName)));
    sessionLabel_->SetLabel(wxString("Session : ") + SessionTypeName(header.sessionType));
    participantsLabel_->SetLabel(wxString::Format("Participants : %u", header.participantCount));

    lapList_->Hide();
    lapList_->View().ShowRows(FullyTimedLaps(*loadedReplay_));
    lapList_->Show();
    if (lapList_->GetItemCount() == 0)
        summaryLabel_->SetLabel("No lap in this file has a lap time and all three sector times.");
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

    // Ticked rows hidden by the filter count too.
    const std::vector<const cLap*> all = lapList_->Rows().TickedLaps();
    if (all.empty()) {
        wxMessageBox("Please tick one or more laps to add first.", "Error", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The list as a whole holds at most kMaxAssembledLaps (every lap of a
    // merged replay needs a slot id of its own), and an Add that would pass
    // that adds nothing. A lap the list holds already is held once more.
    static_assert(kMaxAssembledLaps == 250, "the messages name the limit");
    const AddVerdict verdict = JudgeTickedLaps(held_, all);
    const std::vector<const cLap*>& ticked = verdict.laps;
    const size_t held = verdict.held, room = verdict.room;
    if (verdict.TooMany()) {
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
        wxMessageBox(text, "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        return;
    }

    std::unique_ptr<cVCRfile> assembled = AssembleTickedLaps(*loadedReplay_, ticked);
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
    const wxString current = viewChoice_->GetStringSelection();
    viewChoice_->Clear();
    viewChoice_->Append("List");
    viewChoice_->Append("Lap times chart");
    if (chartPanel_->CanShow(ChartKind::Positions)) {
        viewChoice_->Append("Positions chart");
        viewChoice_->Append("Gaps chart");
    }
    viewChoice_->Append("Pace");
    const int keep = viewChoice_->FindString(current);
    viewChoice_->SetSelection(keep == wxNOT_FOUND ? 0 : keep);
    wxCommandEvent chosen(wxEVT_CHOICE, viewChoice_->GetId());
    chosen.SetInt(viewChoice_->GetSelection());
    OnView(chosen);
}

void AddDialog::OnView(wxCommandEvent&) {
    const wxString view = viewChoice_->GetStringSelection();
    const bool pace = view == "Pace";
    const bool chart = !pace && viewChoice_->GetSelection() > 0;
    if (chart) {
        chartPanel_->ShowKind(view == "Positions chart" ? ChartKind::Positions
                              : view == "Gaps chart"    ? ChartKind::Gaps
                                                        : ChartKind::LapTimes);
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
                                              source.GetName() + " report.html");
    if (chosen.empty()) return;
    settings::RememberFolder(settings::Folder::Export, chosen);
    wxFileName target(chosen);
    if (!target.HasExt()) target.SetExt("html");
    const std::string path = ToFileSystemPath(target.GetFullPath());
    const wxString shown = FromReportText(ShownInMessage(path));
    // The replay the page is made of is never the page's file.
    if (IsSameFile(path, ToFileSystemPath(loadedPath_))) {
        wxMessageBox("The report cannot replace the replay it is made of, " + shown + ". Choose another file name.",
                     "Quorvel", wxOK | wxICON_EXCLAMATION, this);
        return;
    }

    // Made and written on a worker thread; a long race takes a moment.
    const cVCRfile& replay = *loadedReplay_;
    const std::string fileName = source.GetFullName().utf8_string();
    bool saved = false;
    CountingReporter reports;
    RunWithProgress(this, "Quorvel", "Writing " + target.GetFullName() + "...", false, [&] {
        ScopedReporter collect(&reports);
        const std::string html = SessionReportHtml(replay, fileName);
        AtomicFileWriter file(path);
        saved = file.Open() == AtomicFileWriter::OpenResult::Opened && file.Write(html.data(), html.size()) &&
                file.Commit();
    });
    if (saved)
        wxMessageBox("Saved the report to " + shown, "Quorvel", wxOK | wxICON_INFORMATION, this);
    else
        wxMessageBox(reports.Empty() ? "ERROR: unable to write file '" + shown + "'" : FromReportText(reports.Lines()),
                     "Quorvel", wxOK | wxICON_EXCLAMATION, this);
}

void AddDialog::Finish(int code) {
    SetReturnCode(code);
    // Tests answer ShowModal through the modal-dialog hook, without a modal loop to end.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
