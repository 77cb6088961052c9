#pragma once

// How the two lap lists order their rows, kept apart from the widgets so that
// it can be checked without a window. Which laps they show is chosen in
// assembly/lap_pick.h; the widgets only map their rows to those laps.

#include "assembly/lap_pick.h"
#include "replay/text.h"
#include "replay/vcrfile.h"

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
