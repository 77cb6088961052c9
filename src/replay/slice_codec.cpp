#include "replay/slice_codec.h"

#include <cstring>
#include <string>

#include "replay/byte_io.h"
#include "replay/lap.h"
#include "replay/read_limits.h"
#include "replay/report.h"

void ReadSlices(cTimeSliceList& list, ByteReader& in, bool* tooLarge) {
    SliceReadState state;
    state.start = in.Position();
    state.bounded = tooLarge != nullptr;
    ReadSlicesBefore(list, in, ~size_t(0), state);
    if (tooLarge) *tooLarge = state.tooLarge;
}

void ReadSlicesBefore(cTimeSliceList& list, ByteReader& in, size_t limit, SliceReadState& state) {
    // What each object costs in memory, with the growth room of the lists
    // that hold it; a line crossing also starts a lap.
    constexpr uint64_t kSliceCost = sizeof(cTimeSlice) + 2 * sizeof(void*);
    constexpr uint64_t kEventCost = sizeof(cEvent) + 2 * sizeof(cEvent*);
    constexpr uint64_t kLapCost = sizeof(cLap) + 8 * sizeof(void*);
    const size_t start = state.start;
    uint64_t& cost = state.cost;
    while (!state.tooLarge && in.Remaining() >= 6 && in.Position() < limit) {
        if (state.bounded && cost > kObjectAllowance + kMaxObjectRatio * uint64_t(in.Position() - start)) {
            state.tooLarge = true;
            break;
        }
        const uint8_t* head = in.Take(6);
        const uint8_t count = head[4];
        const uint8_t flags = head[5];
        if (flags != 0) ReportMessage("WARNING: Unexpected replay data (1)");
        cTimeSlice& slice = list.AppendSlice(count);
        slice.time = LoadF32LE(head);
        slice.flags = flags;
        slice.eventCount = count;
        cost += kSliceCost + kEventCost * count;
        for (uint8_t i = 0; i < count; ++i) {
            cEvent& e = slice.events_[i];
            e.slice = &slice;
            if (in.Remaining() >= 5) {
                const uint8_t* word = in.Take(5);
                e.header = LoadU32LE(word);
                e.timeOffset = word[4];
            } else {
                // Cut off inside the header word or the extra byte: the bytes
                // that are there, zero for the rest; no byte at all is an event
                // of no participant.
                uint8_t word[5];
                const size_t have = in.ReadUpTo(word, 5);
                e.header = have ? LoadU32LE(word) : 0xFFu;
                e.timeOffset = 0xFF;
            }
            const uint32_t n = e.PayloadSize();
            if (e.IsLapMarker()) cost += kLapCost;
            if (const uint8_t* p = in.Remaining() >= n ? in.Take(n) : nullptr) {
                e.payload = const_cast<uint8_t*>(p);
            } else {
                // Payload cut off by the end of the input: keep what is there.
                e.payload = list.AllocatePayload(n);
                in.ReadUpTo(e.payload, n);
            }
        }
    }
}

size_t EncodedSliceSize(const cTimeSlice& slice) {
    size_t n = 6;
    for (const cEvent& e : slice) n += 5 + e.PayloadSize();
    return n;
}

uint8_t* EncodeSlice(uint8_t* p, const cTimeSlice& slice) {
    StoreF32LE(p, slice.time);
    p[4] = slice.eventCount;
    p[5] = slice.flags;
    p += 6;
    for (const cEvent& e : slice) {
        StoreU32LE(p, e.header);
        p[4] = e.timeOffset;
        p += 5;
        const uint32_t n = e.PayloadSize();
        if (n) std::memcpy(p, e.payload, n);
        p += n;
    }
    return p;
}

void WriteSlice(ByteWriter& out, const cTimeSlice& slice) {
    std::string& bytes = out.Buffer();
    const size_t at = bytes.size();
    bytes.resize(at + EncodedSliceSize(slice));
    EncodeSlice(reinterpret_cast<uint8_t*>(&bytes[at]), slice);
}
