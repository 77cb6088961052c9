#pragma once

// Timing figures over a set of laps, as players read them in any timing tool:
// best lap and sectors of the session and of each driver, theoretical bests and
// every lap's gap to the best lap. Shared by the lap lists and the command line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/lap.h"

// A lap or sector time that was measured: a finite value above zero. A time
// never measured (-1), zero or not a number is none.
bool IsMeasured(float time);

// The four times of a lap, as bits of a mark.
enum LapTimeBit : uint8_t { kLapTimeBit = 1, kSector1Bit = 2, kSector2Bit = 4, kSector3Bit = 8 };

// The best times of one driver or of the whole set.
struct BestTimes {
    std::optional<float> lap;
    std::array<std::optional<float>, 3> sectors;
    // The sum of the three best sectors, added in double; none unless all
    // three were measured.
    std::optional<double> theoretical;
};

struct DriverBests {
    std::string driverName;  // Windows-1252, as in the replay
    BestTimes best;
};

// What the analysis says about one row.
struct LapMarks {
    uint8_t sessionBest = 0;   // LapTimeBits of the times that equal the set's best
    uint8_t personalBest = 0;  // ... that equal the driver's best and are no session best, where the
                               // driver has more than one row
    // Milliseconds behind the set's best lap, both times rounded to the
    // millisecond as they are shown (so the gap matches the shown times); none
    // for a row without a measured lap time.
    std::optional<int64_t> gapMs;
};

struct LapAnalysis {
    BestTimes session;
    // One entry per distinct driver name (exact bytes, capitals count), in the
    // order the drivers first appear among the rows.
    std::vector<DriverBests> drivers;
    std::vector<LapMarks> rows;  // one per row, in the order given

    // The driver's entry, or nullptr when no row has that name.
    const DriverBests* Driver(const std::string& driverName) const;
};

// Analyses the rows (laps that refer to their participants). Only measured
// times count; a row whose lap time was not measured still names its driver.
// Equal best times are all marked.
LapAnalysis AnalyseLaps(const std::vector<const cLap*>& rows);

// The best times over the laps, whoever drove them.
BestTimes BestTimesOf(const std::vector<const cLap*>& laps);

// The time in whole milliseconds, half a millisecond rounding up, as the lap
// lists show it. Exact for every float32 of a lap time.
int64_t TimeInMilliseconds(float time);
