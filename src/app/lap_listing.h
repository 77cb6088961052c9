#pragma once

#include <string>

class cVCRfile;

// Every lap of every participant, one tab-separated line each under a heading
// line: driver, lap number as users count it, lap and sector times, "yes" or
// "no" for timed.
std::string LapListText(const cVCRfile& replay);

// The same as JSON: track, mod, session and the participants with their slot,
// name and laps; times in seconds (-1 for a time never measured, null for a
// value that is no number).
std::string LapListJson(const cVCRfile& replay);
