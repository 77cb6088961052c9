#pragma once

#include <cstddef>

#include "replay/header.h"
#include "replay/timeslice.h"

// Distributes the events of `slices` over the laps of the header's
// participants, by slot, from the lap markers: a line crossing ends a lap
// (its time, number and end) and starts the next, the ends of sectors 1 and 2
// give the sector times. A marker of any other sector code is reported
// ("Unexpected sector number") and stays in its lap as an ordinary event.
// Participants whose laps are already indexed are left as they are.
void IndexLaps(cVCRheader& header, cTimeSliceList& slices);

// The same in steps, as the slices are read: each Feed takes the next slices
// of the list, in order, and the steps together index as IndexLaps does.
class LapIndexer {
public:
    explicit LapIndexer(cVCRheader& header);
    // Indexes the slices from the first not fed yet up to (not including) `end`.
    void Feed(cTimeSliceList& slices, size_t end);

private:
    bool skip_ = false;  // indexed before
    size_t fed_ = 0;
    // Lookups by slot go through a table of the first participant per slot.
    cParticipant* bySlot_[256] = {};
    cLap* current_[256] = {};
    bool startUnknown_[256] = {};  // the current lap began at a crossing of no usable time
};
