#pragma once

#include <memory>
#include <vector>

#include "replay/vcrfile.h"

// The most laps one new replay may hold: every lap needs a slot id of its own.
constexpr int kMaxAssembledLaps = 250;

// The add-laps assembly: the given laps of `source`, in order, each a participant
// of its own starting at time 0, with the roster event. Counts are copied from
// the source header. The caller keeps the laps at kMaxAssembledLaps or fewer.
std::unique_ptr<cVCRfile> AssembleTickedLaps(const cVCRfile& source, const std::vector<const cLap*>& laps);
