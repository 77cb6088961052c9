#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/timeslice.h"

class ByteReader;
class ByteWriter;

// The byte layout of the time slices after the header (docs/replay-format.md):
// per slice its time, event count and flags, then per event its header word,
// its extra byte and its payload.

// Reads slices from `in` until it ends: a slice cut off by the end keeps its
// events, with zeros for what is missing. Payloads point into the reader's
// bytes, which the caller hands to the list with AdoptBuffer. With tooLarge
// given, reading stops (and sets it) once the slices, events and the laps they
// will make would take more memory than the bytes read so far allow
// (kMaxObjectRatio, kObjectAllowance).
void ReadSlices(cTimeSliceList& list, ByteReader& in, bool* tooLarge = nullptr);

// The most bytes one slice can take: a slice that starts this far before the
// end of the bytes there are so far is whole.
constexpr size_t kMaxSliceBytes = 6 + 255 * (5 + 1023);

// ReadSlices in steps, over bytes that grow between the steps: each step
// reads the slices that start before `limit` (or all, when limit is past the
// end) and leaves `in` where the next slice starts. The state carries the
// memory bound over the steps, so the steps decide as one ReadSlices would.
struct SliceReadState {
    size_t start = 0;  // where the slices begin
    uint64_t cost = 0;
    bool bounded = true;   // false: no memory bound
    bool tooLarge = false;  // stopped at the bound
};
void ReadSlicesBefore(cTimeSliceList& list, ByteReader& in, size_t limit, SliceReadState& state);

// How many bytes the slice takes in the file.
size_t EncodedSliceSize(const cTimeSlice& slice);
// Writes the slice's EncodedSliceSize bytes at `out`; returns the end.
uint8_t* EncodeSlice(uint8_t* out, const cTimeSlice& slice);
// The same, appended to a growing byte string.
void WriteSlice(ByteWriter& out, const cTimeSlice& slice);
