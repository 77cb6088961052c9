#pragma once

// Names for the cars of a merged replay that say which lap each one drives, so
// that the simulator's replay viewer tells them apart: "Ana Ruiz L4 1:26.707".

#include <cstddef>
#include <string>
#include <vector>

#include "replay/lap.h"

// The longest label in bytes of the replay's text encoding (Windows-1252, one
// byte a character).
constexpr size_t kMaxLabelBytes = 31;

// The label of a lap: the driver's name, "L" and the lap number as the lap
// lists count laps, and the lap time (left out when it was never measured).
// The name is shortened from its end so that the whole fits kMaxLabelBytes.
std::string LapLabel(const std::string& driverName, const cLap& lap);

// One label per lap, in order. A label that would equal an earlier one
// (capitals not counting) gets " #2", " #3"... with the name shortened to keep
// it within kMaxLabelBytes.
std::vector<std::string> LapLabels(const std::vector<const cLap*>& laps);
