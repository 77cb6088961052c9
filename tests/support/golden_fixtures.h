#pragma once

// The replays the command-line cases run on, built field by field. The case
// files name them (`input: race`); the hand-written cases call them directly.

#include <cstdint>
#include <string>
#include <vector>

#include "replay_builder.h"

// "Jürgen Weiß" as a replay holds it, and as the user types it.
extern const std::string kJurgen1252;
extern const std::string kJurgenUtf8;

// Three drivers. Stored lap numbers: 0 the out-lap (untimed), then the flying
// laps, 0 again for the open lap.
//   Alex Marlow, slot 3: 1 = 100 s (30, 35, 35), 2 = 92 s (28, 33, 31)
//   Ben Ortiz, slot 7:   1 = 96 s (29.5, 34, 32.5), 2 = 94.5 s without sector markers
//   Jürgen Weiß, slot 9: 1 = 98 s (30, 30, 38)
ReplayBuilder Race();
//   Solo Driver, slot 5: 1 = 95 s (30, 30, 35)
ReplayBuilder Solo();
// A lap whose time is infinite, after a timed one:
//   Alex Marlow, slot 3: 2 = 100 s (30, 35, 35), 3 = inf (30, 35, then inf)
ReplayBuilder InfiniteLap();

// The first session type the variant names with `prefix` ("Race", "Practice").
uint8_t SessionNamed(const std::string& prefix);

// A race whose names need escaping in XML, two participants of one name among them.
//   Alex <&> "Fast", slot 3: 90, 91, 92 s;  Twin, slot 4: 95, 96 s;
//   Twin, slot 5: 94 s;                      Jürgen Weiß, slot 9: 93, 140 s
ReplayBuilder ChartRace(const std::string& session);

// Writes the fixture called `name` to `path`. False when no fixture has that
// name or the file cannot be written.
bool WriteFixture(const std::string& name, const std::string& path);
bool FixtureExists(const std::string& name);
// Every fixture name, sorted.
std::vector<std::string> FixtureNames();
