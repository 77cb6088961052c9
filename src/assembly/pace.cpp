/*
 * Works out how fast and how evenly drivers lapped, and lays the result out as table rows.
 * AnalysePace hands each participant's laps to PaceOfLaps, which orders them, marks those close to
 * the best time as counted and gets the figures from FiguresOf. For a race, SplitStints then cuts
 * the same laps into stints with figures of their own. PaceTable only reads the finished
 * SessionPace. The counted marks must be set before FiguresOf runs, since average and spread rest
 * on them.
 */
#include "assembly/pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "assembly/lap_analysis.h"
#include "assembly/lap_chart.h"
#include "replay/participant.h"
#include "replay/text.h"

namespace {

// The figures of laps [from, to) of `laps`.
PaceFigures FiguresOf(const std::vector<PaceLap>& laps, size_t from, size_t to) {
    // Average and spread use counted laps only, while the best run below takes every lap in the
    // range. Both optionals stay empty when there are too few laps.
    PaceFigures figures;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        ++figures.laps;
        if (!laps[i].counted) continue;
        ++figures.counted;
        sum += laps[i].lap->lapTime;
    }
    if (figures.counted > 0) {
        const double average = sum / figures.counted;
        figures.average = average;
        if (figures.counted > 1) {
            double squares = 0;
            for (size_t i = from; i < to; ++i)
                if (laps[i].counted) squares += (laps[i].lap->lapTime - average) * (laps[i].lap->lapTime - average);
            // Sample standard deviation, dividing by one less than the count, hence the need for
            // two laps. Times of 90, 92 and 94 s average 92, the squares sum to 8, and the spread
            // is sqrt(8 / 2) = 2 s.
            figures.spread = std::sqrt(squares / (figures.counted - 1));
        }
    }
    // Runs of consecutive lap numbers; the window slides over each.
    for (size_t first = from; first + kRunLaps <= to; ++first) {
        // Lap numbers are distinct and ascending, so the ends differ by kRunLaps - 1 exactly when
        // no number is missing. For a run of 5, laps 3 to 7 differ by 4 and pass; 3, 4, 5, 6, 8
        // differ by 5 and are skipped.
        if (laps[first + kRunLaps - 1].number - laps[first].number != kRunLaps - 1) continue;
        double run = 0;
        for (size_t i = first; i < first + kRunLaps; ++i) run += laps[i].lap->lapTime;
        run /= kRunLaps;
        // The strict comparison keeps the earliest of equally fast runs.
        if (!figures.bestRun || run < *figures.bestRun) {
            figures.bestRun = run;
            figures.bestRunFirstLap = laps[first].number;
        }
    }
    return figures;
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; for an even count it
// averages the middle two: 90, 92, 94, 100 gives 93.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Splits the laps into stints: a run of slow laps ends the stint it follows
// when laps of the driver's pace come after it. Slow laps before the first
// normal one (a slow first lap) belong to the first stint.
void SplitStints(DriverPace& pace) {
    std::vector<PaceLap>& laps = pace.laps;
    if (laps.empty()) return;
    std::vector<double> times;
    for (const PaceLap& lap : laps) times.push_back(lap.lap->lapTime);
    // The median barely moves for a few very slow laps, where an average would rise and could hide
    // them.
    const double limit = Median(times) * kStintBreakFactor;
    std::vector<bool> slow(laps.size());
    for (size_t i = 0; i < laps.size(); ++i) slow[i] = laps[i].lap->lapTime > limit;

    size_t start = 0;
    bool normalSeen = false;
    for (size_t i = 0; i < laps.size(); ++i) {
        if (!slow[i]) {
            normalSeen = true;
            continue;
        }
        // Slow laps can only close a stint that already has a normal lap.
        if (!normalSeen) continue;
        size_t end = i;
        while (end < laps.size() && slow[end]) ++end;
        if (end == laps.size()) break;  // slow to the end: no stint after them
        // The slow laps go to the stint they end: with laps 1 to 10 and only 5 and 6 slow, the
        // stints are 1-6 and 7-10.
        pace.stints.push_back({laps[start].number, laps[end - 1].number, FiguresOf(laps, start, end)});
        start = end;
        // The loop's own increment then lands on `end`, the first normal lap of the new stint.
        i = end - 1;
        normalSeen = false;
    }
    pace.stints.push_back({laps[start].number, laps.back().number, FiguresOf(laps, start, laps.size())});
    // Laps and stints both ascend, so one forward walk suffices. It cannot run past the last
    // stint, whose lastLap is the number of the last lap.
    size_t stint = 0;
    for (PaceLap& lap : laps) {
        while (lap.number > pace.stints[stint].lastLap) ++stint;
        lap.stint = static_cast<int>(stint) + 1;
    }
}

}  // namespace

DriverPace PaceOfLaps(const cParticipant* participant, const std::vector<const cLap*>& laps, bool race) {
    DriverPace pace;
    pace.participant = participant;
    if (participant) pace.driverName = participant->driverName;
    // The map also puts the laps in ascending order, which FiguresOf and SplitStints depend on. An
    // unmeasured lap is never entered, so it does not block a later measured one with the same
    // number.
    std::map<int, const cLap*> byNumber;  // the first lap of each number
    for (const cLap* lap : laps)
        if (lap && IsMeasured(lap->lapTime)) byNumber.emplace(lap->lapNumber, lap);
    for (const auto& [number, lap] : byNumber) {
        PaceLap entry;
        entry.lap = lap;
        entry.number = number + 1;
        pace.laps.push_back(entry);
        if (!pace.best || lap->lapTime < *pace.best) pace.best = lap->lapTime;
    }
    if (pace.laps.empty()) return pace;
    const double limit = static_cast<double>(*pace.best) * kPaceFactor;
    // The limit needs the best of all laps, so this cannot be folded into the loop above.
    for (PaceLap& lap : pace.laps) lap.counted = lap.lap->lapTime <= limit;
    pace.figures = FiguresOf(pace.laps, 0, pace.laps.size());
    // Reading the average requires at least one counted lap. The best lap provides it as long as
    // kPaceFactor is not below 1.
    for (PaceLap& lap : pace.laps) lap.againstPace = lap.lap->lapTime - *pace.figures.average;
    if (race) SplitStints(pace);
    return pace;
}

SessionPace AnalysePace(const cVCRfile& replay) {
    SessionPace session;
    if (!replay.header) return session;
    session.race = IsRaceSession(*replay.header);
    for (const auto& participant : replay.header->participants) {
        if (!participant->laps) continue;
        std::vector<const cLap*> laps;
        for (const auto& lap : *participant->laps)
            if (!lap->removed) laps.push_back(lap.get());
        DriverPace pace = PaceOfLaps(participant.get(), laps, session.race);
        // Drivers left without a measured lap get no entry.
        if (!pace.laps.empty()) session.drivers.push_back(std::move(pace));
    }
    return session;
}

namespace {

std::string TimeText(const std::optional<double>& seconds) { return seconds ? FormatLapTime(*seconds) : "-"; }

std::string SpreadText(const std::optional<double>& seconds) {
    if (!seconds) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *seconds);
    return text;
}

// Fills cells 1 to 5 only; the caller sets 0 and 6. The name is held outside the cells, so cell n
// belongs under heading n + 1.
void FillFigures(std::string* cells, const PaceFigures& f) {
    cells[1] = std::to_string(f.laps);
    cells[2] = std::to_string(f.counted);
    cells[3] = TimeText(f.average);
    cells[4] = SpreadText(f.spread);
    cells[5] = f.bestRun ? TimeText(f.bestRun) + " (laps " + std::to_string(f.bestRunFirstLap) + "-" +
                               std::to_string(f.bestRunFirstLap + kRunLaps - 1) + ")"
                         : "-";
}

}  // namespace

const char* PaceColumnHeading(size_t column) {
    static const char* const kHeadings[kPaceColumns] = {"Driver", "Best lap", "Laps", "Counted", "Pace",
                                                        "Spread (s)", "Best 5 in a row", "Stints"};
    return column < kPaceColumns ? kHeadings[column] : "";
}

std::vector<PaceTableRow> PaceTable(const SessionPace& pace, const std::set<const cParticipant*>& opened) {
    std::vector<const DriverPace*> order;
    for (const DriverPace& driver : pace.drivers) order.push_back(&driver);
    std::stable_sort(order.begin(), order.end(), [](const DriverPace* a, const DriverPace* b) {
        // A driver without an average sorts last, and the stable sort keeps equal averages in
        // session order.
        return a->figures.average.value_or(HUGE_VAL) < b->figures.average.value_or(HUGE_VAL);
    });
    std::vector<PaceTableRow> rows;
    for (const DriverPace* driver : order) {
        PaceTableRow row;
        row.participant = driver->participant;
        row.name = driver->driverName;
        row.cells[0] = driver->best ? FormatLapTime(*driver->best) : "-";
        FillFigures(row.cells, driver->figures);
        row.cells[6] = pace.race ? std::to_string(driver->stints.size()) : "-";
        rows.push_back(row);
        // A single stint gets no row, as it would repeat the driver's own figures.
        for (size_t i = 0; driver->stints.size() > 1 && i < driver->stints.size(); ++i) {
            const Stint& stint = driver->stints[i];
            PaceTableRow line;
            line.participant = driver->participant;
            line.stint = true;
            line.name = "Stint " + std::to_string(i + 1) + ", laps " + std::to_string(stint.firstLap) + "-" +
                        std::to_string(stint.lastLap);
            FillFigures(line.cells, stint.figures);
            line.cells[0] = line.cells[6] = "";
            rows.push_back(line);
        }
        // Lap rows follow only for participants in `opened`; stint rows above do not depend on it.
        if (!opened.count(driver->participant)) continue;
        for (const PaceLap& lap : driver->laps) {
            PaceTableRow line;
            line.participant = driver->participant;
            line.lap = true;
            line.name = "Lap " + std::to_string(lap.number);
            line.cells[0] = FormatLapTime(lap.lap->lapTime);
            // Lap rows reuse the driver columns: "Counted" says yes or no, and "Pace" holds the
            // signed difference from the driver's average, such as "+0.412".
            line.cells[2] = lap.counted ? "yes" : "no";
            if (lap.againstPace) {
                char text[32];
                std::snprintf(text, sizeof text, "%+.3f", *lap.againstPace);
                line.cells[3] = text;
            }
            // Stint numbers are assigned only for races, so the cell stays empty otherwise.
            if (pace.race) line.cells[6] = std::to_string(lap.stint);
            rows.push_back(line);
        }
    }
    return rows;
}
