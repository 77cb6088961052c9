#pragma once

// Which laps of a replay the lap lists offer and which of them a pick takes,
// kept free of any window so that the window mode and the command line choose
// laps through the same code.

#include <cstddef>
#include <string>
#include <vector>

#include "replay/vcrfile.h"

// The text up to, not including, its last '.'; empty when there is no '.' or
// the last '.' is the first character ("Sample Ring.gdb" gives "Sample Ring").
std::string CutBeforeLastDot(const std::string& text);

// The main window's rows in their natural order: every lap of every replay,
// participant by participant, whose lap time is above zero and that the user
// has not removed. Sector times play no part.
std::vector<const cLap*> ListedLaps(const std::vector<const cVCRfile*>& replays);

// The add-laps dialog's rows: laps whose lap time and three sector times are
// all above zero, participant by participant.
std::vector<const cLap*> FullyTimedLaps(const cVCRfile& replay);

// "Fastest Laps": the rows to tick, ascending. One row per distinct driver name
// (exact bytes): the one with the smallest lap time, the upper row of equal times.
std::vector<size_t> FastestLapRows(const std::vector<const cLap*>& rows);

// A mod or track name as the windows show it: without its file extension
// ("Sample Ring.gdb" gives "Sample Ring"), whole when it has no '.'
// ("ANY_DEV_ONLY").
std::string ShownName(const std::string& name);

// Whether a replay whose header names the track `newTrackName` comes from
// another track than laps whose replay names `heldTrackName`. The stored names
// compare without their file extension ("Test Ring.gdb" and "Test Ring.trk"
// are one track) and byte for byte, so capitals count; a name without a '.'
// compares whole.
bool IsOtherTrack(const std::string& heldTrackName, const std::string& newTrackName);

// What one pick ticks in the add-laps dialog's rows. With a driver: that
// driver's row of the lap, or with no lap number the driver's fastest row.
// Without one: every row of the lap, or with no lap number what "Fastest Laps"
// ticks. Driver names are replay bytes and match exactly, capitals counting.
struct LapPick {
    std::string driver;  // empty: every driver
    int lapNumber = 0;   // as the lap lists number laps (stored number + 1); 0: the fastest
};

// The laps one run of the add-laps dialog on `replay` adds when the user ticks
// the rows every pick asks for and presses "Add": the ticked rows in row order,
// each once. False when a pick ticks no row; `failedPick` is then its index.
bool PickLaps(const cVCRfile& replay, const std::vector<LapPick>& picks, std::vector<const cLap*>& laps,
              size_t& failedPick);
