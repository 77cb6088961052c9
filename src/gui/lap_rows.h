#pragma once

// How the two lap lists order their rows, kept apart from the widgets so that
// it can be checked without a window. Which laps they show is chosen in
// assembly/lap_pick.h; the widgets only ask the row model for what to draw.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "assembly/lap_analysis.h"
#include "assembly/lap_pick.h"
#include "assembly/lap_table_text.h"
#include "replay/text.h"
#include "replay/vcrfile.h"

// What a lap list column sorts by.
enum class LapSortKey { None, Owner, LapNumber, LapTime, Sector1, Sector2, Sector3 };

// Orders two laps by one key in one direction: negative when `a` comes first.
// Owner names compare byte by byte as unsigned values, capitals counting ("Zoe"
// before "alan"), a name that begins the other first. A comparison involving a
// NaN, and every comparison by LapSortKey::None, gives 0.
struct LapComparator {
    LapSortKey key = LapSortKey::None;
    bool ascending = true;

    int operator()(const cLap& a, const cLap& b) const;
};

// What a column of the lap lists sorts by: the gap sorts as the lap time.
LapSortKey SortKeyOf(LapColumn column);

// How one lap list is sorted: what each of its columns sorts by, the column
// it is sorted by and the direction each column was last sorted in, so that
// each column alternates on its own, starting ascending. A column that sorts
// by nothing (the ticks) never becomes the sorted column.
class LapListSort {
public:
    // `columnKeys`: what each list column sorts by, from column 0; columns
    // beyond them sort nothing.
    explicit LapListSort(std::vector<LapSortKey> columnKeys);

    // A click on a column's heading: flips that column's direction and sorts
    // by it. False (and the sort as it was) for a column that sorts nothing.
    bool Click(int column);
    // New rows come in their natural order: no column is the sorted one any
    // more, and every column keeps the direction it was last sorted in.
    void Unsort() { column_ = -1; }

    // The column sorted by; -1 while none is.
    int Column() const { return column_; }
    // The direction of that column; true while none is sorted.
    bool Ascending() const { return column_ < 0 || ascending_[static_cast<size_t>(column_)]; }
    // The order of the rows: by the sorted column's key in its direction
    // (LapSortKey::None while no column is sorted).
    LapComparator Order() const;

private:
    bool Sorts(int column) const;

    std::vector<LapSortKey> keys_;  // by list column
    std::vector<char> ascending_;   // by list column, as last sorted
    int column_ = -1;
};

// The rows of one lap list: their laps in natural order, the order they are
// shown in, their ticks and what the analysis says about them. A filter may
// hide rows; hidden rows keep their ticks and their place in the sort. Rows
// are numbered as shown, 0 at the top. The rows do not own their laps.
class LapRowModel {
public:
    // Which laps are shown; an empty function shows every lap.
    using Filter = std::function<bool(const cLap&)>;

    // Replaces every row: natural order, nothing ticked, analysed afresh. The
    // filter stays.
    void Assign(std::vector<const cLap*> laps);

    // Shows only the laps `filter` accepts, in the order of the last sort.
    void SetFilter(Filter filter);

    // Rows shown.
    size_t Count() const { return order_.size(); }
    // Every lap, shown or hidden, and how many of them are ticked.
    size_t TotalCount() const { return laps_.size(); }
    size_t TickedCount() const;
    // The ticked laps, shown or hidden, in the order of the last sort.
    std::vector<const cLap*> TickedLaps() const;
    const cLap* Lap(size_t row) const { return laps_.at(order_.at(row)); }
    const LapMarks& Marks(size_t row) const { return analysis_.rows.at(order_.at(row)); }
    const LapAnalysis& Analysis() const { return analysis_; }
    bool Ticked(size_t row) const { return ticked_.at(order_.at(row)) != 0; }
    void SetTicked(size_t row, bool ticked) { ticked_.at(order_.at(row)) = ticked ? 1 : 0; }
    // Unticks every lap, shown or hidden.
    void UntickAll() { ticked_.assign(ticked_.size(), 0); }

    // Reorders the rows; equal ones keep their order, ticks stay with their rows.
    void Sort(const LapComparator& order);

    // The laps in the order shown.
    std::vector<const cLap*> ShownLaps() const;
    // The given rows (all rows when `rows` is null) for copying and export.
    std::vector<LapTableRow> TableRows(const std::vector<size_t>* rows = nullptr) const;

private:
    void ApplyFilter();

    std::vector<const cLap*> laps_;   // natural order
    std::vector<size_t> sorted_; // every natural index, in sort order
    std::vector<size_t> order_;  // shown row -> natural index
    Filter filter_;
    std::vector<char> ticked_;   // by natural index
    LapAnalysis analysis_;       // by natural index
};

// The line under a list: "12 laps, 3 drivers, theoretical best 1:29.500"
// ("-" without a theoretical best).
std::string LapSummaryText(const LapRowModel& rows);
