#pragma once

#include <string>

class cVCRfile;

// Every lap of every participant, one tab-separated line each under a heading
// line: driver, lap number as users count it, lap and sector times ("-" for a
// time never measured), "yes" or "no" for timed.
std::string LapListText(const cVCRfile& replay);

// The same as JSON: track, mod, session and the participants with their slot,
// name and laps; times in seconds (-1 for a time never measured, null for a
// value that is no number). The best lap, best sectors and theoretical best of
// every participant's driver and of all drivers, over the laps the add-laps
// dialog lists (null where there is none). Each participant's "pace" (see
// assembly/pace.h): its figures, its stints in a race, and every timed lap
// against its average; null without a timed lap.
std::string LapListJson(const cVCRfile& replay);

// Every lap as CSV, as the lap lists export it, with a "Timed" column; gaps to
// the best of the laps the add-laps dialog lists, for those laps; then each
// lap against its driver's pace, whether it counts for the pace, and in a race
// its stint.
std::string LapListCsv(const cVCRfile& replay);
