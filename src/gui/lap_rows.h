#pragma once

// What the two lap lists show and how they order it, kept apart from the
// widgets so that it can be checked without a window. The widgets only map
// their rows to the laps these functions choose.

#include <cstddef>
#include <string>
#include <vector>

#include "replay/text.h"
#include "replay/vcrfile.h"

// The text up to, not including, its last '.'; empty when there is no '.' or
// the last '.' is the first character ("Sample Ring.gdb" gives "Sample Ring").
std::string CutBeforeLastDot(const std::string& text);

// What a lap list column sorts by.
enum class LapSortKey { None, Owner, LapNumber, LapTime, Sector1, Sector2, Sector3 };

// Orders two laps by one key in one direction: negative when `a` comes first.
// Owner names compare byte by byte as unsigned values (capitals count, a name
// that begins the other sorts first); a comparison involving a NaN, and every
// comparison by LapSortKey::None, gives 0.
struct LapComparator {
    LapSortKey key = LapSortKey::None;
    bool ascending = true;

    int operator()(const cLap& a, const cLap& b) const;
};

// The main window's rows in their natural order: every lap of every replay,
// participant by participant, whose lap time is above zero and that the user
// has not removed. Sector times play no part.
std::vector<cLap*> ListedLaps(const std::vector<const cVCRfile*>& replays);

// The add-laps dialog's rows: laps whose lap time and three sector times are
// all above zero, participant by participant.
std::vector<cLap*> FullyTimedLaps(const cVCRfile& replay);

// "Fastest Laps": the rows to tick, ascending. One row per distinct driver name
// (exact bytes): the one with the smallest lap time, the upper row of equal times.
std::vector<size_t> FastestLapRows(const std::vector<const cLap*>& rows);

// The track check of the add-laps dialog. `shownMod` and `shownTrack` are the
// names the main window shows (empty while it holds no laps). A new file is
// refused only when both are shown and its track name, cut before its last
// '.', differs from the shown one byte for byte.
bool RefusesTrack(const std::string& shownMod, const std::string& shownTrack, const std::string& newTrackName);
