/*
 * Turns replays into flat lists of lap pointers and resolves a user's picks against such a list.
 * The lists come from one walk over participants and laps, which differs between them only in its
 * filter. Picks mark rows in a shared table of flags, and the marked rows are read out in row
 * order at the end. The pointers still belong to the replays, so a result can be used only as long
 * as its replay lives.
 */
#include "assembly/lap_pick.h"

#include <algorithm>
#include <cstdint>
#include <map>

std::string CutBeforeLastDot(const std::string& text) {
    const size_t dot = text.rfind('.');
    // Differs from TrackStem here: "ANY_DEV_ONLY" gives an empty text, where TrackStem returns the
    // whole name.
    if (dot == std::string::npos) return std::string();
    return text.substr(0, dot);
}

namespace {

// Appends to `out` without clearing it, which lets ListedLaps gather several replays into one
// list. A replay without a header or a participant without laps adds nothing.
template <typename Keep>
void CollectLaps(const cVCRfile& replay, const Keep& keep, std::vector<const cLap*>& out) {
    if (!replay.header) return;
    for (const auto& participant : replay.header->participants) {
        if (!participant->laps) continue;
        for (const auto& lap : *participant->laps)
            if (keep(*lap)) out.push_back(lap.get());
    }
}

// The track name without its file extension; the whole name when it has none.
std::string TrackStem(const std::string& trackName) {
    const size_t dot = trackName.rfind('.');
    return dot == std::string::npos ? trackName : trackName.substr(0, dot);
}

}  // namespace

std::vector<const cLap*> ListedLaps(const std::vector<const cVCRfile*>& replays) {
    std::vector<const cLap*> laps;
    for (const cVCRfile* replay : replays)
        CollectLaps(*replay, [](const cLap& lap) { return lap.IsTimed() && !lap.removed; }, laps);
    return laps;
}

std::vector<const cLap*> FullyTimedLaps(const cVCRfile& replay) {
    std::vector<const cLap*> laps;
    // The filter does not look at `removed`, so a lap the user removed from the main list is still
    // offered here.
    CollectLaps(
        replay,
        [](const cLap& lap) {
            return IsTimeMeasured(lap.lapTime) && IsTimeMeasured(lap.sector1) && IsTimeMeasured(lap.sector2) &&
                   IsTimeMeasured(lap.sector3);
        },
        laps);
    return laps;
}

std::vector<size_t> FastestLapRows(const std::vector<const cLap*>& rows) {
    std::map<std::string, size_t> best;  // driver name -> row
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::string& name = rows[row]->participant->driverName;
        auto found = best.find(name);
        // The comparison is strict, so with times 92.1, 91.8, 91.8 for one name the second row
        // stays.
        if (found == best.end())
            best.emplace(name, row);
        else if (rows[row]->lapTime < rows[found->second]->lapTime)
            found->second = row;
    }
    std::vector<size_t> ticked;
    ticked.reserve(best.size());
    for (const auto& entry : best) ticked.push_back(entry.second);
    // The map yields rows by driver name, not by position: "B" on row 0 and "A" on row 1 come out
    // as 1, 0. Sorting restores ascending order.
    std::sort(ticked.begin(), ticked.end());
    return ticked;
}

std::string ShownName(const std::string& name) { return TrackStem(name); }

bool IsOtherTrack(const std::string& heldTrackName, const std::string& newTrackName) {
    return TrackStem(heldTrackName) != TrackStem(newTrackName);
}

namespace {

// Ticks the rows `pick` asks for; false when it asks for none.
bool TickRows(const std::vector<const cLap*>& rows, const LapPick& pick, std::vector<bool>& ticked) {
    bool any = false;
    // A row ticked by an earlier pick still counts as found, so overlapping picks all succeed.
    auto tick = [&](size_t row) {
        ticked[row] = true;
        any = true;
    };
    if (pick.lapNumber > 0) {
        // With a driver, the upper row of that lap, as the extraction takes the
        // first participant of the name that has it; without, every car's row.
        for (size_t row = 0; row < rows.size(); ++row) {
            const cLap& lap = *rows[row];
            // Lap 3 matches the stored number 2. The stored number is widened before 1 is added,
            // so the sum is formed in 64 bits.
            if (static_cast<int64_t>(lap.lapNumber) + 1 != pick.lapNumber) continue;
            if (pick.driver.empty()) {
                tick(row);
            } else if (lap.participant->driverName == pick.driver) {
                tick(row);
                break;
            }
        }
        return any;
    }
    for (const size_t row : FastestLapRows(rows))
        if (pick.driver.empty() || rows[row]->participant->driverName == pick.driver) tick(row);
    return any;
}

}  // namespace

bool PickLaps(const cVCRfile& replay, const std::vector<LapPick>& picks, std::vector<const cLap*>& laps,
              size_t& failedPick) {
    const std::vector<const cLap*> listed = FullyTimedLaps(replay);
    const std::vector<const cLap*> rows(listed.begin(), listed.end());
    std::vector<bool> ticked(rows.size(), false);
    for (size_t i = 0; i < picks.size(); ++i) {
        if (!TickRows(rows, picks[i], ticked)) {
            failedPick = i;
            return false;
        }
    }
    // Reached only when every pick has found a row; on failure `laps` keeps its old contents. An
    // empty list of picks succeeds and leaves `laps` empty.
    laps.clear();
    for (size_t row = 0; row < rows.size(); ++row)
        if (ticked[row]) laps.push_back(listed[row]);
    return true;
}
