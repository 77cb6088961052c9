/*
 * Reduces a set of laps to best times, theoretical bests, and marks and gaps for the rows.
 * AnalyseLaps needs two passes, because no row can be marked before the bests are final: the first
 * folds the laps into the session's and the drivers' BestTimes, the second compares the rows with
 * them. The order lap time, sector 1, 2, 3 is shared by TimesOf, BitsAtBest and LapTimeBit and
 * must change in all three together.
 */
#include "assembly/lap_analysis.h"

#include <cmath>
#include <unordered_map>

#include "replay/participant.h"

bool IsMeasured(float time) { return IsTimeMeasured(time); }

int64_t TimeInMilliseconds(float time) {
    // A float32 times 1000 is exact in double, so the rounding is exact too.
    // Beyond a billion seconds nothing is a lap; the bound keeps the sums in range.
    constexpr double kLargestMs = 1e12;
    // Adding 0.5 and flooring sends halves upwards: 0.0625 s is 62.5 ms and gives 63, while
    // -0.0625 s gives -62.
    double ms = std::floor(static_cast<double>(time) * 1000.0 + 0.5);
    // The comparison is negated because a comparison with NaN is false; written as ms >=
    // kLargestMs it would let NaN reach the integer cast, which is undefined.
    if (!(ms < kLargestMs)) ms = kLargestMs;  // also NaN
    if (ms < -kLargestMs) ms = -kLargestMs;
    return static_cast<int64_t>(ms);
}

const DriverBests* LapAnalysis::Driver(const std::string& driverName) const {
    for (const DriverBests& driver : drivers)
        if (driver.driverName == driverName) return &driver;
    return nullptr;
}

namespace {

std::array<float, 4> TimesOf(const cLap& lap) { return {lap.lapTime, lap.sector1, lap.sector2, lap.sector3}; }

// The measured check has to come first, or a stored -1 would win as the smallest time.
void Improve(std::optional<float>& best, float time) {
    if (IsMeasured(time) && (!best || time < *best)) best = time;
}

void TakeLap(BestTimes& best, const cLap& lap) {
    Improve(best.lap, lap.lapTime);
    Improve(best.sectors[0], lap.sector1);
    Improve(best.sectors[1], lap.sector2);
    Improve(best.sectors[2], lap.sector3);
}

// To be called after the last TakeLap. The sectors may come from different laps: 28.5, 31.25 and
// 24.0 give 83.75 even if nobody drove that lap.
void SumSectors(BestTimes& best) {
    if (!best.sectors[0] || !best.sectors[1] || !best.sectors[2]) return;
    best.theoretical = static_cast<double>(*best.sectors[0]) + static_cast<double>(*best.sectors[1]) +
                       static_cast<double>(*best.sectors[2]);
}

// The bits of the times of `lap` that equal the best ones.
uint8_t BitsAtBest(const BestTimes& best, const cLap& lap) {
    const std::array<std::optional<float>, 4> bests = {best.lap, best.sectors[0], best.sectors[1], best.sectors[2]};
    const std::array<float, 4> times = TimesOf(lap);
    uint8_t bits = 0;
    // Index i sets bit 1 << i, so a lap holding the best lap time and the best sector 2 gives 1 |
    // 4 = 5. Exact float comparison works because the best was copied unchanged from one of the
    // laps.
    for (int i = 0; i < 4; ++i)
        if (bests[i] && IsMeasured(times[i]) && times[i] == *bests[i]) bits |= static_cast<uint8_t>(1u << i);
    return bits;
}

}  // namespace

BestTimes BestTimesOf(const std::vector<const cLap*>& laps) {
    BestTimes best;
    for (const cLap* lap : laps) TakeLap(best, *lap);
    SumSectors(best);
    return best;
}

// The row pointers and their participant pointers are dereferenced unchecked and must not be null.
LapAnalysis AnalyseLaps(const std::vector<const cLap*>& rows) {
    LapAnalysis analysis;
    std::unordered_map<std::string, size_t> driverIndex;
    std::vector<size_t> rowDriver(rows.size());
    std::vector<size_t> driverRows;  // by driver

    for (size_t row = 0; row < rows.size(); ++row) {
        const cLap& lap = *rows[row];
        const std::string& name = lap.participant->driverName;
        auto found = driverIndex.find(name);
        if (found == driverIndex.end()) {
            // The map holds an index, not a pointer, since push_back may move the drivers.
            // `drivers` and `driverRows` grow together so that one index fits both.
            found = driverIndex.emplace(name, analysis.drivers.size()).first;
            analysis.drivers.push_back(DriverBests{name, {}});
            driverRows.push_back(0);
        }
        rowDriver[row] = found->second;
        ++driverRows[found->second];
        TakeLap(analysis.drivers[found->second].best, lap);
        TakeLap(analysis.session, lap);
    }
    SumSectors(analysis.session);
    for (DriverBests& driver : analysis.drivers) SumSectors(driver.best);

    analysis.rows.resize(rows.size());
    const bool hasBest = analysis.session.lap.has_value();
    const int64_t bestMs = hasBest ? TimeInMilliseconds(*analysis.session.lap) : 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        const cLap& lap = *rows[row];
        LapMarks& marks = analysis.rows[row];
        marks.sessionBest = BitsAtBest(analysis.session, lap);
        // A driver's only row is trivially that driver's best: marking it says nothing.
        if (driverRows[rowDriver[row]] > 1)
            marks.personalBest = BitsAtBest(analysis.drivers[rowDriver[row]].best, lap) & ~marks.sessionBest;
        // Both times are rounded before subtracting: 90.0004 and 90.0006 become 90000 and 90001
        // ms, a gap of 1 ms. The best lap itself gets 0.
        if (hasBest && IsMeasured(lap.lapTime)) marks.gapMs = TimeInMilliseconds(lap.lapTime) - bestMs;
    }
    return analysis;
}
