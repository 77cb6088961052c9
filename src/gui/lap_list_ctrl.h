#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "gui/checklistctrl.h"
#include "gui/lap_rows.h"

class wxTopLevelWindow;

class wxStaticText;

// What both lap lists share. The lists are virtual: every row is drawn from a
// LapRowModel, so a sort only reorders the model's rows and each cell can have
// a colour of its own. Session-best times show in purple, each driver's own
// bests in green, both as a fixed background with white text so they read the
// same on light and dark themes. The generic list (GTK) draws no per-cell
// attributes; there each such cell shows a purple or green square picture
// before its time instead. Ctrl+A selects every row; Ctrl+C and the context menu's "Copy" put the
// selected rows on the clipboard (tab-separated, with a heading row); "Export
// as CSV..." writes the whole list.
class LapListView {
public:
    // `tickColumn`: column 0 holds the tick pictures (the add-laps dialog).
    // `images` is the list's small-image list; the two best-time squares are
    // added to it.
    LapListView(wxListCtrl* list, bool tickColumn, wxImageList& images);

    // The label that shows the summary line of the rows; may stay unset.
    void SetSummaryLabel(wxStaticText* label) { summary_ = label; }
    // Adds a "File" column after the others, showing the name of the file
    // `path` gives for a row's lap (the main window: the file the lap came
    // from). Copies and exports carry it too, the export with the full path.
    void SetFileColumn(std::function<wxString(const cLap*)> path) { filePath_ = std::move(path); }

    // Replaces every row (nothing ticked, in their natural order: the sort
    // arrow goes, each column keeps its direction); inserts the columns when
    // the list has none yet, fits the widths and updates the summary.
    void ShowRows(std::vector<const cLap*> laps);
    // Drops every row (before the laps they show go away); columns stay.
    void ClearRows();
    // Inserts the column headings (the tick column, then Owner ... Gap, File).
    void InsertColumns();
    // A click on a column's heading: sorts by that column, ascending and
    // descending in turn (each column on its own), and shows the arrow in its
    // heading. A column that sorts nothing (the ticks) changes nothing and
    // gives false.
    bool SortBy(int column);
    // Shows only rows whose driver name holds `text`, capitals not counting
    // (all rows when it is empty). Hidden rows keep their ticks.
    void SetFilter(const wxString& text);
    // Selects every shown row.
    void SelectAll();

    // The width the list needs to show every column without a scroll bar.
    int NeededWidth() const;

    LapRowModel& Rows() { return rows_; }
    const LapRowModel& Rows() const { return rows_; }

    // The backgrounds of session-best and personal-best cells.
    static const wxColour& SessionBestColour();
    static const wxColour& PersonalBestColour();

    // For the list's virtual callbacks.
    wxString Text(long row, long column) const;
    // The attribute of a cell: a best time's colours, or for every other
    // cell (and a row or column that does not exist) PlainAttr.
    wxItemAttr* Attr(long row, long column) const;
    // An attribute without colours or font of its own: the list's colours.
    const wxItemAttr& PlainAttr() const { return plain_; }
    // The picture before a cell's text: a best-time square where the list
    // cannot colour the cell, otherwise none (-1).
    int Image(long row, long column) const;

    // The rows for copying and export (all when `rows` is null), with their files.
    std::vector<LapTableRow> TableRows(const std::vector<size_t>* rows = nullptr) const;
    // The name of the file of a row's lap.
    wxString FileName(const cLap* lap) const;
    // The selected rows with a heading row, tab-separated (UTF-8).
    std::string SelectionText() const;
    // Puts SelectionText on the clipboard; false when nothing is selected or
    // the clipboard cannot be opened.
    bool CopySelection() const;
    // Writes every row, in the order shown, as CSV to `path` (UTF-8 with a
    // byte-order mark, so spreadsheets read the names right); false on failure.
    bool ExportCsv(const std::string& path) const;
    // "Export as CSV...": asks for the file (in the folder of the last export)
    // and writes it, saying so when that fails.
    void AskAndExport();
    // Where the export writes, asked in `folder` with `name` filled in; empty
    // when the user cancels. A seam for tests: the GTK file dialog cannot be
    // answered from a modal-dialog hook.
    using AskPath = std::function<wxString(const wxString& folder, const wxString& name)>;
    void SetExportPathAsker(AskPath ask) { askExportPath_ = std::move(ask); }

private:
    // The table column a list column shows; false for the tick column and File.
    bool ColumnOf(long column, LapColumn& out) const;
    long FileColumn() const;
    std::vector<size_t> SelectedRows() const;
    // Takes every row off the list, before the model's rows change.
    void EmptyList();
    // The model's rows are new: the count, and the selection given to the
    // rows of the laps in `selected`.
    void RowsChanged(const std::unordered_set<const cLap*>& selected = {});
    void FitColumns();
    // Sets the widths of the lap time, sector and gap columns from column
    // `first` on, from the widest times of each (by time column); gives the
    // column after them.
    int FitTimeColumns(int first, const float longest[4], const wxString unmeasured[4]);
    // The width of the File column's widest text.
    int FileColumnWidth() const;
    int TextWidth(const wxString& text) const;
    // Spreads the room the window leaves beyond the fitted widths over the
    // name columns, so the columns fill the list.
    void Stretch();
    void OnKeyDown(wxKeyEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    wxListCtrl* list_;
    bool tickColumn_;
    wxStaticText* summary_ = nullptr;
    std::function<wxString(const cLap*)> filePath_;
    AskPath askExportPath_;
    LapRowModel rows_;
    std::vector<int> fitted_;  // by list column
    // Set while the columns are being sized: a width change may show or hide
    // the horizontal scroll bar, and on Windows the size event that follows
    // comes at once, in the middle of the sizing.
    bool sizing_ = false;
    LapListSort sort_;
    wxItemAttr plain_;
    wxItemAttr sessionBest_;
    wxItemAttr personalBest_;
    int sessionBestImage_;
    int personalBestImage_;
};

// Places `window` at its size (cut to the work area) over the middle of
// `screenOf` (of the work area when that is the window itself), wholly inside
// the work area of the screen that shows `screenOf`.
void PlaceInsideWorkArea(wxTopLevelWindow* window, const wxWindow* screenOf);

// The main window's lap table.
class LapTableCtrl : public wxListCtrl {
public:
    explicit LapTableCtrl(wxWindow* parent);

    LapListView& View() { return view_; }
    const LapRowModel& Rows() const { return view_.Rows(); }

protected:
    wxString OnGetItemText(long item, long column) const override { return view_.Text(item, column); }
    wxItemAttr* OnGetItemColumnAttr(long item, long column) const override { return view_.Attr(item, column); }
    int OnGetItemImage(long) const override { return -1; }
    int OnGetItemColumnImage(long item, long column) const override { return view_.Image(item, column); }

private:
    wxImageList images_;
    LapListView view_;
};

// The add-laps dialog's lap list: a tick picture in column 0; the ticks live
// in the row model, so they follow their rows through a sort.
class LapCheckListCtrl : public wxCheckListCtrl {
public:
    explicit LapCheckListCtrl(wxWindow* parent);

    LapListView& View() { return view_; }
    const LapRowModel& Rows() const { return view_.Rows(); }

protected:
    wxString OnGetItemText(long item, long column) const override { return view_.Text(item, column); }
    wxItemAttr* OnGetItemColumnAttr(long item, long column) const override { return view_.Attr(item, column); }
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    void StoreItemImage(long item, int image) override;

private:
    LapListView view_;
};
