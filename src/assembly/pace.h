#pragma once

// A driver's pace over a session, beyond the best lap: the average of the laps
// near the driver's best (in- and out-laps, spins and pit stops left out), how
// far those laps spread, the best run of five laps in a row, each lap against
// the average, and for a race the stints between pit stops.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "replay/vcrfile.h"

// Laps within this many times the driver's best lap count for the pace.
constexpr double kPaceFactor = 1.07;
// A race lap this many times slower than the driver's median lap (a pit stop,
// a long stop on track) ends a stint.
constexpr double kStintBreakFactor = 1.2;
// The laps of the best run in a row.
constexpr int kRunLaps = 5;

// The figures of a set of laps of one participant.
struct PaceFigures {
    int laps = 0;     // laps with a measured lap time
    int counted = 0;  // ... of them within kPaceFactor of the driver's best
    std::optional<double> average;  // of the counted laps, seconds
    // Standard deviation of the counted laps (n - 1), seconds; none below two laps.
    std::optional<double> spread;
    // The best average of kRunLaps laps of consecutive numbers, each timed.
    std::optional<double> bestRun;
    int bestRunFirstLap = 0;  // as the lap lists number laps; 0 without a run
};

// One timed lap of the participant, in lap order.
struct PaceLap {
    const cLap* lap = nullptr;
    int number = 0;        // as the lap lists number laps (stored number + 1)
    bool counted = false;  // within kPaceFactor of the driver's best
    // The lap time minus the driver's average; none without an average.
    std::optional<double> againstPace;
    int stint = 0;  // race: the stint the lap belongs to (1, 2, ...); otherwise 0
};

struct Stint {
    int firstLap = 0, lastLap = 0;  // as the lap lists number laps
    PaceFigures figures;
};

struct DriverPace {
    const cParticipant* participant = nullptr;
    std::string driverName;  // Windows-1252, as in the replay
    std::optional<float> best;  // the best lap time
    PaceFigures figures;
    std::vector<PaceLap> laps;
    // A race: its stints in order, split after the laps much slower than the
    // driver's pace (each stint ends with such laps); empty for other sessions.
    std::vector<Stint> stints;
};

struct SessionPace {
    bool race = false;
    // One per participant with a timed lap, in the order of the header; two
    // participants of one name (a driver who rejoined) are two entries.
    std::vector<DriverPace> drivers;
};

// The pace of every participant of the replay. A lap counts with a measured
// lap time; sector times play no part. Of two laps of one number the first
// counts, as the charts take them.
SessionPace AnalysePace(const cVCRfile& replay);

// The pace of one participant's laps (timed laps in any order; untimed ones
// are left out). `race` splits the laps into stints.
DriverPace PaceOfLaps(const cParticipant* participant, const std::vector<const cLap*>& laps, bool race);

// The pace as a table, as the add-laps dialog lists it: one row per driver,
// fastest pace first, and in a race under each driver of more than one stint
// a row per stint; under each driver in `opened` a row per timed lap, with
// the lap time in the "Best lap" column, whether it counts under "Counted",
// its time against the driver's pace under "Pace" and its stint under "Stints".
constexpr size_t kPaceColumns = 8;
// "Driver", "Best lap", "Laps", "Counted", "Pace", "Spread (s)", "Best 5 in a row", "Stints".
const char* PaceColumnHeading(size_t column);
struct PaceTableRow {
    bool stint = false;
    bool lap = false;
    const cParticipant* participant = nullptr;  // whose row it is
    // The first column: a driver row's name (Windows-1252, as in the replay),
    // a stint row's "Stint 2, laps 21-40", a lap row's "Lap 7" (ASCII).
    std::string name;
    std::string cells[kPaceColumns - 1];  // the other columns (ASCII)
};
std::vector<PaceTableRow> PaceTable(const SessionPace& pace, const std::set<const cParticipant*>& opened = {});
