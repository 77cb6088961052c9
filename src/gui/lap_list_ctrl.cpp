#include "gui/lap_list_ctrl.h"

#include <algorithm>
#include <unordered_set>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "gui/header_arrow.h"
#include "gui/main_window_texts.h"
#include "gui/settings.h"
#include "gui/wx_text.h"
#include "replay/file_io.h"
#include "replay/participant.h"

namespace {

// The order here fixes the list columns: headings, sort keys and cell lookups all go through this
// array. FitColumns sets its widths one after another in the same order by hand, so a change here
// needs one there too.
constexpr LapColumn kTableColumns[] = {LapColumn::Owner,   LapColumn::Lap,     LapColumn::Time,
                                       LapColumn::Sector1, LapColumn::Sector2, LapColumn::Sector3,
                                       LapColumn::Gap};
constexpr int kTableColumnCount = sizeof kTableColumns / sizeof kTableColumns[0];

// Room the list keeps around a cell's text.
constexpr int kCellMargin = 16;

// Starts above wxWidgets' own ids, so it cannot clash with wxID_COPY in the same menu.
enum { ID_EXPORT_CSV = wxID_HIGHEST + 1 };

// Whether the list draws the attributes OnGetItemColumnAttr gives; the generic
// list of GTK draws only whole-row ones.
#if defined(__WXMSW__) || defined(__WXQT__)
constexpr bool kCellColours = true;
#else
constexpr bool kCellColours = false;
#endif

constexpr int kPictureSize = 16;  // in DIPs

// A filled square in the middle of a transparent picture `size` pixels wide,
// with a white rim so that it stands out on dark rows too.
wxBitmap Square(const wxColour& colour, int size) {
    wxImage image(size, size);
    image.InitAlpha();
    const int low = size * 3 / 16, high = size - 1 - low;
    const int rim = std::max(1, size / 16);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool inside = x >= low && x <= high && y >= low && y <= high;
            const bool edge = inside && (x < low + rim || x > high - rim || y < low + rim || y > high - rim);
            const wxColour& c = edge ? *wxWHITE : colour;
            image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    }
    return wxBitmap(image);
}

// What each list column sorts by: the tick column, when there is one, nothing.
std::vector<LapSortKey> ColumnKeys(bool tickColumn) {
    // Entry i belongs to list column i. The File column gets no entry, so its number lies past the
    // end and a click on it sorts nothing.
    std::vector<LapSortKey> keys;
    if (tickColumn) keys.push_back(LapSortKey::None);
    for (LapColumn column : kTableColumns) keys.push_back(SortKeyOf(column));
    return keys;
}

// Gives the bit to test in a lap's marks. Owner, Lap and Gap give 0, which matches no mark, so
// those cells never get a best-time colour or square.
uint8_t BitOf(LapColumn column) {
    switch (column) {
        case LapColumn::Time: return kLapTimeBit;
        case LapColumn::Sector1: return kSector1Bit;
        case LapColumn::Sector2: return kSector2Bit;
        case LapColumn::Sector3: return kSector3Bit;
        default: return 0;
    }
}

}  // namespace

// White on these reads on light and dark themes alike (contrast above 5:1).
const wxColour& LapListView::SessionBestColour() {
    static const wxColour purple(0x6A, 0x1B, 0x9A);
    return purple;
}

const wxColour& LapListView::PersonalBestColour() {
    static const wxColour green(0x1B, 0x6E, 0x20);
    return green;
}

LapListView::LapListView(wxListCtrl* list, bool tickColumn, wxImageList& images)
    : list_(list),
      tickColumn_(tickColumn),
      sort_(ColumnKeys(tickColumn)),
      sessionBest_(*wxWHITE, SessionBestColour(), wxNullFont),
      personalBest_(*wxWHITE, PersonalBestColour(), wxNullFont),
      sessionBestImage_(images.Add(Square(SessionBestColour(), list->FromDIP(kPictureSize)))),
      personalBestImage_(images.Add(Square(PersonalBestColour(), list->FromDIP(kPictureSize)))) {
    list_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { OnKeyDown(event); });
    list_->Bind(wxEVT_LIST_COL_CLICK, &LapListView::OnColumnClick, this);
    list_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { OnContextMenu(event); });
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        Stretch();
    });
}

// With a tick column, list column 3 is table index 2, Time, and column 0 becomes -1 and is
// refused. `out` is left unset when this gives false.
bool LapListView::ColumnOf(long column, LapColumn& out) const {
    const long index = tickColumn_ ? column - 1 : column;
    if (index < 0 || index >= kTableColumnCount) return false;  // also File
    out = kTableColumns[index];
    return true;
}

// Comes right after the table columns: 7 without a tick column, 8 with one. Without a path
// function it is -1, which equals no real column.
long LapListView::FileColumn() const {
    return filePath_ ? (tickColumn_ ? 1 : 0) + kTableColumnCount : -1;
}

void LapListView::InsertColumns() {
    int c = 0;
    if (tickColumn_) list_->InsertColumn(c++, main_window_texts::kTickHeading, wxLIST_FORMAT_CENTRE);
    for (LapColumn column : kTableColumns)
        list_->InsertColumn(c++, LapColumnHeading(column),
                            column == LapColumn::Owner ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_CENTRE);
    if (filePath_) list_->InsertColumn(c++, main_window_texts::kFileHeading, wxLIST_FORMAT_LEFT);
}

void LapListView::EmptyList() {
    // The list keeps its selection by position (and "all selected" through any
    // count change), so the selection goes first. Emptying the list moves its
    // focus away, and whoever hears of that may repaint at once: the rows it
    // still counts are the model's until the model changes.
    if (list_->GetItemCount() > 0) list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list_->SetItemCount(0);
}

void LapListView::RowsChanged(const std::unordered_set<const cLap*>& selected) {
    // Called with the list emptied (EmptyList) before the model changed; the
    // selection is given back to the laps that had it.
    list_->SetItemCount(static_cast<long>(rows_.Count()));
    // Laps that the model no longer shows are simply not found, so they lose their selection.
    if (!selected.empty())
        for (size_t row = 0; row < rows_.Count(); ++row)
            if (selected.count(rows_.Lap(row)))
                list_->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The same number of rows may now hold other laps, so the visible cells are repainted whatever
    // the count did.
    list_->Refresh();
}

void LapListView::ShowRows(std::vector<const cLap*> laps) {
    EmptyList();
    if (list_->GetColumnCount() == 0) InsertColumns();
    // New rows come in their natural order; the columns keep their directions.
    rows_.Assign(std::move(laps));
    sort_.Unsort();
    ShowHeaderSortArrow(*list_, -1, true);
    RowsChanged();
    FitColumns();
    if (summary_) summary_->SetLabel(wxString::FromUTF8(LapSummaryText(rows_)));
}

void LapListView::ClearRows() {
    EmptyList();
    rows_.Assign({});
    if (summary_) summary_->SetLabel(wxString::FromUTF8(LapSummaryText(rows_)));
}

void LapListView::SetFilter(const wxString& text) {
    // Row numbers mean something else once the filter changes, so the selected laps are noted
    // first. A selected lap that the filter hides is not selected again when a later filter shows
    // it.
    std::unordered_set<const cLap*> selected;
    for (size_t row : SelectedRows()) selected.insert(rows_.Lap(row));
    // Both sides are lowered before comparing, so "ann" finds "Hannah" and "ANNA". The model keeps
    // the filter after this method returns, which is why the lambda holds its own copy of the
    // text.
    const wxString wanted = text.Lower();
    EmptyList();
    if (wanted.empty())
        rows_.SetFilter({});
    else
        rows_.SetFilter([wanted](const cLap& lap) {
            return FromReplayText(lap.participant->driverName).Lower().Contains(wanted);
        });
    RowsChanged(selected);
}

void LapListView::SelectAll() {
    // Item -1 stands for all items of a virtual list, which avoids a loop over the rows.
    if (list_->GetItemCount() > 0) list_->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

namespace {

// What the widest cells of the time columns hold: the highest lap number and,
// for the lap time and each sector, the longest time measured and the longest
// text of a time never measured (FormatLapTime counts it back from the hour:
// "59:59.000").
struct WidestCells {
    long long lapNumber = 0;
    float longest[4] = {0, 0, 0, 0};
    wxString unmeasured[4];
};

WidestCells FindWidestCells(const LapRowModel& rows) {
    WidestCells widest;
    for (size_t row = 0; row < rows.Count(); ++row) {
        const cLap& lap = *rows.Lap(row);
        widest.lapNumber = std::max(widest.lapNumber, static_cast<long long>(lap.lapNumber) + 1);
        const float times[4] = {lap.lapTime, lap.sector1, lap.sector2, lap.sector3};
        for (int i = 0; i < 4; ++i) {
            if (IsMeasured(times[i])) {
                widest.longest[i] = std::max(widest.longest[i], times[i]);
            } else {
                const wxString text = LapListTimeText(times[i]);
                if (text.length() > widest.unmeasured[i].length()) widest.unmeasured[i] = text;
            }
        }
    }
    return widest;
}

}  // namespace

int LapListView::TextWidth(const wxString& text) const { return list_->GetTextExtent(text).x; }

// Widths from the few distinct texts instead of from every row, so a long list
// costs little here: the tick pictures, the widest driver name, lap number and
// times (never narrower than their headings), the gap as wide as the time.
void LapListView::FitColumns() {
    sizing_ = true;
    const int margin = list_->FromDIP(kCellMargin);
    int c = 0;
    if (tickColumn_) {
        const int tick = std::max(list_->FromDIP(kPictureSize), TextWidth(main_window_texts::kTickHeading));
        list_->SetColumnWidth(c++, tick + margin);
    }

    int owner = TextWidth(LapColumnHeading(LapColumn::Owner));
    for (const DriverBests& driver : rows_.Analysis().drivers)
        owner = std::max(owner, TextWidth(FromReplayText(driver.driverName)));
    list_->SetColumnWidth(c++, owner + margin);

    const WidestCells widest = FindWidestCells(rows_);
    const int lap = std::max(TextWidth(LapColumnHeading(LapColumn::Lap)), TextWidth(std::to_string(widest.lapNumber)));
    list_->SetColumnWidth(c++, lap + margin);
    c = FitTimeColumns(c, widest.longest, widest.unmeasured);
    if (filePath_) list_->SetColumnWidth(c++, FileColumnWidth() + margin);

    fitted_.clear();
    for (int column = 0; column < list_->GetColumnCount(); ++column) fitted_.push_back(list_->GetColumnWidth(column));
    sizing_ = false;
    Stretch();
}

int LapListView::FitTimeColumns(int first, const float longest[4], const wxString unmeasured[4]) {
    const int margin = list_->FromDIP(kCellMargin);
    // Room for a best-time square where the list draws one.
    const int picture = kCellColours ? 0 : list_->FromDIP(kPictureSize) + list_->FromDIP(4);
    const LapColumn columns[4] = {LapColumn::Time, LapColumn::Sector1, LapColumn::Sector2, LapColumn::Sector3};
    int c = first;
    int time = 0;
    for (int i = 0; i < 4; ++i) {
        const int width = std::max({TextWidth(LapColumnHeading(columns[i])),
                                    TextWidth(LapListTimeText(longest[i])) + picture, TextWidth(unmeasured[i])});
        if (i == 0) time = width;
        list_->SetColumnWidth(c++, width + margin);
    }
    list_->SetColumnWidth(c++, std::max(TextWidth(LapColumnHeading(LapColumn::Gap)), time - picture) + margin);
    return c;
}

int LapListView::FileColumnWidth() const {
    int file = TextWidth(main_window_texts::kFileHeading);
    std::unordered_set<const cParticipant*> seen;  // one name per replay participant is plenty
    for (size_t row = 0; row < rows_.Count(); ++row)
        if (seen.insert(rows_.Lap(row)->participant).second) file = std::max(file, TextWidth(FileName(rows_.Lap(row))));
    return file;
}

// Uses the fitted widths, not the stretched ones, so the result does not grow with the window. It
// is meaningful only after FitColumns has run.
int LapListView::NeededWidth() const {
    int width = 0;
    for (int w : fitted_) width += w;
    // The list's frame and a vertical scroll bar.
    return width + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_) + 8;
}

void LapListView::Stretch() {
    // The count differs after HeadingsWidth, which leaves fitted widths behind but no columns;
    // nothing may be sized then.
    if (sizing_ || fitted_.empty() || static_cast<int>(fitted_.size()) != list_->GetColumnCount()) return;
    sizing_ = true;
    const int room = list_->GetClientSize().x - NeededWidth();
    // The names take the room: the file name where there is one, else the driver's.
    const long owner = tickColumn_ ? 1 : 0;
    const long file = FileColumn();
    for (int column = 0; column < static_cast<int>(fitted_.size()); ++column) {
        int width = fitted_[column];
        // Without spare room the columns go back to their fitted widths. With 100 to spare and a
        // File column, the owner gets 33 and the file 67; taking the remainder for the file loses
        // no pixel to rounding.
        if (room > 0) {
            if (file >= 0 && column == owner) width += room / 3;
            if (file >= 0 && column == file) width += room - room / 3;
            if (file < 0 && column == owner) width += room;
        }
        if (list_->GetColumnWidth(column) != width) list_->SetColumnWidth(column, width);
    }
    sizing_ = false;
}

bool LapListView::SortBy(int column) {
    if (!sort_.Click(column)) return false;
    // A virtual list keeps its selection by position: take it along with the rows.
    std::unordered_set<const cLap*> selected;
    for (size_t row : SelectedRows()) selected.insert(rows_.Lap(row));
    rows_.Sort(sort_.Order());
    if (!selected.empty()) {
        list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        for (size_t row = 0; row < rows_.Count(); ++row)
            if (selected.count(rows_.Lap(row)))
                list_->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    ShowHeaderSortArrow(*list_, sort_.Column(), sort_.Ascending());
    // The rows moved under the scroll position: the selected row stays in
    // view, or without one the top of the list comes into view.
    const long first = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (list_->GetItemCount() > 0) list_->EnsureVisible(first >= 0 ? first : 0);
    list_->Refresh();
    return true;
}

void LapListView::OnColumnClick(wxListEvent& event) { SortBy(event.GetColumn()); }

wxString LapListView::Text(long row, long column) const {
    LapColumn shown;
    if (row < 0 || static_cast<size_t>(row) >= rows_.Count()) return wxString();
    if (column == FileColumn()) return FileName(rows_.Lap(row));
    if (!ColumnOf(column, shown)) return wxString();
    const cLap& lap = *rows_.Lap(row);
    if (shown == LapColumn::Owner) return FromReplayText(lap.participant->driverName);
    return wxString(LapListCellText(lap, &rows_.Marks(row), shown));  // ASCII
}

wxItemAttr* LapListView::Attr(long row, long column) const {
    // The list only reads the attribute; its callbacks are const. Every cell
    // gets one: the native list of Windows paints a cell given none in the
    // colours of the cell before it, so a best time's colours would run on
    // through the rest of the row.
    auto* plain = const_cast<wxItemAttr*>(&plain_);
    LapColumn shown;
    if (row < 0 || static_cast<size_t>(row) >= rows_.Count() || !ColumnOf(column, shown)) return plain;
    const uint8_t bit = BitOf(shown);
    const LapMarks& marks = rows_.Marks(row);
    if (marks.sessionBest & bit) return const_cast<wxItemAttr*>(&sessionBest_);
    if (marks.personalBest & bit) return const_cast<wxItemAttr*>(&personalBest_);
    return plain;
}

int LapListView::Image(long row, long column) const {
    if (kCellColours) return -1;
    // Attr gives the address of one of the two members or null, so comparing addresses tells which
    // kind of best the cell holds.
    const wxItemAttr* attr = Attr(row, column);
    if (attr == &sessionBest_) return sessionBestImage_;
    if (attr == &personalBest_) return personalBestImage_;
    return -1;
}

std::vector<size_t> LapListView::SelectedRows() const {
    std::vector<size_t> rows;
    long row = -1;
    // The search begins after the row passed in, so -1 starts at the top and the rows come out in
    // display order. Positions beyond the model's rows are dropped, so callers may index the model
    // with the result.
    while ((row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        if (static_cast<size_t>(row) < rows_.Count()) rows.push_back(static_cast<size_t>(row));
    return rows;
}

wxString LapListView::FileName(const cLap* lap) const {
    return filePath_ ? wxFileName(filePath_(lap)).GetFullName() : wxString();
}

std::vector<LapTableRow> LapListView::TableRows(const std::vector<size_t>* rows) const {
    std::vector<LapTableRow> table = rows_.TableRows(rows);
    if (filePath_)
        for (LapTableRow& row : table) {
            const wxString path = filePath_(row.lap);
            row.fileName = wxFileName(path).GetFullName().utf8_string();
            row.filePath = path.utf8_string();
        }
    return table;
}

std::string LapListView::SelectionText() const {
    const std::vector<size_t> selected = SelectedRows();
    return LapTableTabText(TableRows(&selected), static_cast<bool>(filePath_));
}

bool LapListView::CopySelection() const {
    // Leaves early so that an empty selection does not touch what the clipboard holds.
    if (SelectedRows().empty()) return false;
    wxClipboardLocker clipboard;
    if (!clipboard) return false;
    // The clipboard takes ownership of the data object, so it must not be deleted here. The locker
    // closes the clipboard on return.
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(SelectionText())));
}

bool LapListView::ExportCsv(const std::string& path) const {
    // TableRows without an argument takes the rows on show, so laps hidden by the filter are not
    // exported.
    const std::string csv = "\xEF\xBB\xBF" + LapTableCsv(TableRows(), false, static_cast<bool>(filePath_));
    AtomicFileWriter file(path);
    // The steps run in order and stop at the first failure, so Commit is reached only after the
    // whole text was written.
    return file.Open() == AtomicFileWriter::OpenResult::Opened && file.Write(csv.data(), csv.size()) && file.Commit();
}

void LapListView::OnKeyDown(wxKeyEvent& event) {
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+C passes on to the list. Handled keys are
    // not skipped; all others are, which keeps the list's own keys such as the arrows working.
    if (event.GetKeyCode() == 'C' && event.GetModifiers() == wxMOD_CONTROL) {
        CopySelection();
        return;
    }
    if (event.GetKeyCode() == 'A' && event.GetModifiers() == wxMOD_CONTROL) {
        SelectAll();
        return;
    }
    event.Skip();
}

void LapListView::OnContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(wxID_COPY, main_window_texts::kCopyItem);
    menu.Append(ID_EXPORT_CSV, main_window_texts::kExportItem);
    menu.Enable(wxID_COPY, list_->GetSelectedItemCount() > 0);
    menu.Enable(ID_EXPORT_CSV, rows_.Count() > 0);
    switch (list_->GetPopupMenuSelectionFromUser(menu)) {
        case wxID_COPY: CopySelection(); break;
        case ID_EXPORT_CSV: AskAndExport(); break;
        default: break;
    }
}

void LapListView::AskAndExport() {
    wxWindow* top = wxGetTopLevelParent(list_);
    const wxString folder = settings::LastFolder(settings::Folder::Export);
    const wxString name = main_window_texts::kExportName;
    const wxString path = askExportPath_ ? askExportPath_(folder, name)
                                         : wxFileSelector(main_window_texts::kExportDialogTitle, folder, name, "csv",
                                                          main_window_texts::kExportWildcard,
                                                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, top);
    if (path.empty()) return;
    settings::RememberFolder(settings::Folder::Export, path);
    if (!ExportCsv(ToFileSystemPath(path)))
        wxMessageBox(wxString::FromUTF8(main_window_texts::ExportFailedText(path.utf8_string())),
                     main_window_texts::kCaption, wxOK | wxICON_EXCLAMATION, top);
}

void PlaceInsideWorkArea(wxTopLevelWindow* window, const wxWindow* screenOf) {
    const int display = wxDisplay::GetFromWindow(screenOf);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    window->SetSize(std::min(window->GetSize().x, screen.width), std::min(window->GetSize().y, screen.height));
    // Placed by the program, wholly inside the work area: over the middle of
    // the window it belongs to (the main window: of the work area). Left to
    // the window manager, the window came up partly below a 1024-pixel screen.
    const wxRect over = screenOf && screenOf != window ? screenOf->GetScreenRect() : screen;
    const wxSize size = window->GetSize();
    wxPoint at(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
    at.x = std::max(screen.x, std::min(at.x, screen.GetRight() + 1 - size.x));
    at.y = std::max(screen.y, std::min(at.y, screen.GetBottom() + 1 - size.y));
    window->Move(at);
}

LapTableCtrl::LapTableCtrl(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VRULES | wxLC_VIRTUAL),
      images_(FromDIP(kPictureSize), FromDIP(kPictureSize), true, 2),
      view_(this, false, images_) {
    SetImageList(&images_, wxIMAGE_LIST_SMALL);
}

// The squares go into the base class's own picture list. The base is constructed before `view_`,
// so Pictures() can be used here.
LapCheckListCtrl::LapCheckListCtrl(wxWindow* parent)
    : wxCheckListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                      wxLC_REPORT | wxLC_VRULES | wxLC_VIRTUAL),
      view_(this, true, Pictures()) {}

int LapCheckListCtrl::OnGetItemColumnImage(long item, long column) const {
    return column == 0 ? OnGetItemImage(item) : view_.Image(item, column);
}

int LapCheckListCtrl::OnGetItemImage(long item) const {
    // A row outside the model shows picture 0, the same one as an unticked row.
    if (item < 0 || static_cast<size_t>(item) >= view_.Rows().Count()) return 0;
    return view_.Rows().Ticked(static_cast<size_t>(item)) ? 1 : 0;
}

void LapCheckListCtrl::StoreItemImage(long item, int image) {
    // Image 1 means ticked and any other number unticks, the counterpart of OnGetItemImage. Rows
    // outside the model are ignored.
    if (item >= 0 && static_cast<size_t>(item) < view_.Rows().Count())
        view_.Rows().SetTicked(static_cast<size_t>(item), image == 1);
}
