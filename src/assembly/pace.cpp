#include "assembly/pace.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "assembly/lap_analysis.h"
#include "assembly/lap_chart.h"
#include "replay/participant.h"

namespace {

// The figures of laps [from, to) of `laps`.
PaceFigures FiguresOf(const std::vector<PaceLap>& laps, size_t from, size_t to) {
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
            figures.spread = std::sqrt(squares / (figures.counted - 1));
        }
    }
    // Runs of consecutive lap numbers; the window slides over each.
    for (size_t first = from; first + kRunLaps <= to; ++first) {
        if (laps[first + kRunLaps - 1].number - laps[first].number != kRunLaps - 1) continue;
        double run = 0;
        for (size_t i = first; i < first + kRunLaps; ++i) run += laps[i].lap->lapTime;
        run /= kRunLaps;
        if (!figures.bestRun || run < *figures.bestRun) {
            figures.bestRun = run;
            figures.bestRunFirstLap = laps[first].number;
        }
    }
    return figures;
}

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
        if (!normalSeen) continue;
        size_t end = i;
        while (end < laps.size() && slow[end]) ++end;
        if (end == laps.size()) break;  // slow to the end: no stint after them
        pace.stints.push_back({laps[start].number, laps[end - 1].number, FiguresOf(laps, start, end)});
        start = end;
        i = end - 1;
        normalSeen = false;
    }
    pace.stints.push_back({laps[start].number, laps.back().number, FiguresOf(laps, start, laps.size())});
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
    for (PaceLap& lap : pace.laps) lap.counted = lap.lap->lapTime <= limit;
    pace.figures = FiguresOf(pace.laps, 0, pace.laps.size());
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
        if (!pace.laps.empty()) session.drivers.push_back(std::move(pace));
    }
    return session;
}
