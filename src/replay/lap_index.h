#pragma once

#include "replay/header.h"
#include "replay/timeslice.h"

// Distributes the events of `slices` over the laps of the header's
// participants, by slot, from the lap markers: a line crossing ends a lap
// (its time, number and end) and starts the next, the ends of sectors 1 and 2
// give the sector times. A marker of any other sector code is reported
// ("Unexpected sector number") and stays in its lap as an ordinary event.
// Participants whose laps are already indexed are left as they are.
void IndexLaps(cVCRheader& header, cTimeSliceList& slices);
