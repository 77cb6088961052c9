/*
 * Orders, filters and sums up laps for the lap lists by shuffling indexes, never the laps. Assign
 * stores the natural order in laps_; sorted_ holds every index in sort order, and order_ is what
 * the filter lets through of it, so a change to sorted_ or filter_ has to end in ApplyFilter.
 * Ticks and analysis are filed by natural index and so need no change when rows move. LapListSort
 * turns heading clicks into the comparator that LapRowModel sorts by.
 */
#include "gui/lap_rows.h"

#include <algorithm>
#include <numeric>

namespace {

template <typename T>
int Order(const T& a, const T& b) {
    if (a < b) return -1;
    if (b < a) return 1;
    return 0;  // equal, or a NaN is involved
}

// Names byte by byte as unsigned values, capitals counting; a name that
// begins the other first.
int CompareNames(const std::string& a, const std::string& b) {
    // "Al" against "Alan" shares two equal bytes, so the sizes decide: 2 < 4 gives -1.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return Order(a.size(), b.size());
}

}  // namespace

int LapComparator::operator()(const cLap& a, const cLap& b) const {
    int order = 0;
    switch (key) {
        case LapSortKey::Owner:
            // This key alone looks beyond the lap itself, so both laps need a participant.
            order = CompareNames(a.participant->driverName, b.participant->driverName);
            break;
        case LapSortKey::LapNumber: order = Order(a.lapNumber, b.lapNumber); break;
        case LapSortKey::LapTime: order = Order(a.lapTime, b.lapTime); break;
        case LapSortKey::Sector1: order = Order(a.sector1, b.sector1); break;
        case LapSortKey::Sector2: order = Order(a.sector2, b.sector2); break;
        case LapSortKey::Sector3: order = Order(a.sector3, b.sector3); break;
        case LapSortKey::None: break;
    }
    // A tie stays 0 in either direction, so a descending sort leaves equal laps in the sequence
    // they had instead of reversing them.
    return ascending ? order : -order;
}

LapSortKey SortKeyOf(LapColumn column) {
    switch (column) {
        case LapColumn::Owner: return LapSortKey::Owner;
        case LapColumn::Lap: return LapSortKey::LapNumber;
        case LapColumn::Time: return LapSortKey::LapTime;
        case LapColumn::Sector1: return LapSortKey::Sector1;
        case LapColumn::Sector2: return LapSortKey::Sector2;
        case LapColumn::Sector3: return LapSortKey::Sector3;
        case LapColumn::Gap: return LapSortKey::LapTime;
    }
    return LapSortKey::None;
}

// keys_ is declared ahead of ascending_ and so is filled before its size is read here. Every
// direction starts at 0, which the first click flips to ascending.
LapListSort::LapListSort(std::vector<LapSortKey> columnKeys)
    : keys_(std::move(columnKeys)), ascending_(keys_.size(), 0) {}

bool LapListSort::Sorts(int column) const {
    return column >= 0 && static_cast<size_t>(column) < keys_.size() &&
           keys_[static_cast<size_t>(column)] != LapSortKey::None;
}

bool LapListSort::Click(int column) {
    if (!Sorts(column)) return false;
    char& ascending = ascending_[static_cast<size_t>(column)];
    ascending = !ascending;
    column_ = column;
    return true;
}

LapComparator LapListSort::Order() const {
    if (column_ < 0) return LapComparator{LapSortKey::None, true};
    return LapComparator{keys_[static_cast<size_t>(column_)], Ascending()};
}

void LapRowModel::Assign(std::vector<const cLap*> laps) {
    laps_ = std::move(laps);
    sorted_.resize(laps_.size());
    std::iota(sorted_.begin(), sorted_.end(), size_t{0});
    ticked_.assign(laps_.size(), 0);
    // Analysed in natural order, so that analysis_.rows lines up with laps_ whatever sort follows.
    analysis_ = AnalyseLaps(std::vector<const cLap*>(laps_.begin(), laps_.end()));
    ApplyFilter();
}

void LapRowModel::SetFilter(Filter filter) {
    filter_ = std::move(filter);
    ApplyFilter();
}

void LapRowModel::ApplyFilter() {
    order_.clear();
    for (size_t index : sorted_)
        if (!filter_ || filter_(*laps_[index])) order_.push_back(index);
}

size_t LapRowModel::TickedCount() const {
    return static_cast<size_t>(std::count(ticked_.begin(), ticked_.end(), 1));
}

std::vector<const cLap*> LapRowModel::TickedLaps() const {
    std::vector<const cLap*> laps;
    for (size_t index : sorted_)
        if (ticked_[index]) laps.push_back(laps_[index]);
    return laps;
}

void LapRowModel::Sort(const LapComparator& order) {
    // Starts from the present order: sorting by lap time and then by owner leaves each owner's
    // laps in time order.
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [&](size_t a, size_t b) { return order(*laps_[a], *laps_[b]) < 0; });
    ApplyFilter();
}

std::vector<const cLap*> LapRowModel::ShownLaps() const {
    std::vector<const cLap*> laps;
    laps.reserve(order_.size());
    for (size_t index : order_) laps.push_back(laps_[index]);
    return laps;
}

std::vector<LapTableRow> LapRowModel::TableRows(const std::vector<size_t>* rows) const {
    std::vector<LapTableRow> table;
    // The marks are pointed to, not copied, so a table must be used before the next Assign
    // replaces analysis_. A row that is not shown throws std::out_of_range.
    auto add = [&](size_t row) { table.push_back({Lap(row), &Marks(row)}); };
    if (rows) {
        for (size_t row : *rows) add(row);
    } else {
        for (size_t row = 0; row < Count(); ++row) add(row);
    }
    return table;
}

// The lap count takes in laps that a filter hides. One lap of one driver without a best gives "1
// lap, 1 driver, theoretical best -".
std::string LapSummaryText(const LapRowModel& rows) {
    const size_t laps = rows.TotalCount();
    const size_t drivers = rows.Analysis().drivers.size();
    const std::optional<double>& best = rows.Analysis().session.theoretical;
    return std::to_string(laps) + (laps == 1 ? " lap, " : " laps, ") + std::to_string(drivers) +
           (drivers == 1 ? " driver, " : " drivers, ") + "theoretical best " + (best ? FormatLapTime(*best) : "-");
}
