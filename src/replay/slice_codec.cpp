#include "replay/slice_codec.h"

#include <cstring>
#include <string>
#include <vector>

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

namespace {

// A slice cut off by the end of the input: its records laid out in `out` as
// if the missing bytes were there, zeros for what is missing; an event with
// no byte left at all is an event of no participant (header word 255, extra
// byte 255). An event cut inside its header word or extra byte has extra
// byte 255.
void RebuildCutRecords(ByteReader& in, uint8_t count, std::vector<uint8_t>& out) {
    for (uint8_t i = 0; i < count; ++i) {
        const size_t at = out.size();
        out.resize(at + 5);
        uint8_t* word = out.data() + at;
        if (in.Remaining() >= 5) {
            std::memcpy(word, in.Take(5), 5);
        } else {
            const size_t have = in.ReadUpTo(word, 5);
            if (!have) StoreU32LE(word, 0xFFu);
            word[4] = 0xFF;
        }
        const uint32_t n = (LoadU32LE(word) >> 8) & eventHeaderLayout.sizeMask;
        out.resize(at + 5 + n);
        if (n) in.ReadUpTo(out.data() + at + 5, n);
    }
}

bool IsMarkerWord(const uint8_t* word) {
    const uint32_t h = LoadU32LE(word);
    return h >> 29 == 3 && ((h >> eventHeaderLayout.typeShift) & 0x3Fu) == 6 &&
           ((h >> 8) & eventHeaderLayout.sizeMask) >= 10;
}

}  // namespace

void ReadSlicesBefore(cTimeSliceList& list, ByteReader& in, size_t limit, SliceReadState& state) {
    // What each object costs in memory, with the growth room of the lists
    // that hold it; a line crossing also starts a lap. The figures are those
    // of the event and slice objects this program once kept per event, so the
    // bound refuses exactly the files it always refused.
    constexpr uint64_t kSliceCost = 24 + 2 * sizeof(void*);
    constexpr uint64_t kEventCost = 24 + 2 * sizeof(void*);
    constexpr uint64_t kLapCost = 72 + 8 * sizeof(void*);
    const size_t start = state.start;
    uint64_t& cost = state.cost;
    std::vector<uint8_t> rebuilt;
    while (!state.tooLarge && in.Remaining() >= 6 && in.Position() < limit) {
        if (state.bounded && cost > kObjectAllowance + kMaxObjectRatio * uint64_t(in.Position() - start)) {
            state.tooLarge = true;
            break;
        }
        const uint8_t* head = in.Take(6);
        const uint8_t count = head[4];
        const uint8_t flags = head[5];
        if (flags != 0) ReportMessage("WARNING: Unexpected replay data (1)");
        cTimeSlice& slice = list.AppendSlice(0);
        slice.time = LoadF32LE(head);
        slice.flags = flags;
        slice.eventCount = count;
        slice.capacity_ = count;
        slice.form_ = cTimeSlice::kRecords;
        cost += kSliceCost + kEventCost * count;
        // The records stay where they are, when all of them are there.
        const uint8_t* records = in.Here();
        const size_t remaining = in.Remaining();
        size_t at = 0;
        uint8_t whole = 0;
        for (; whole < count; ++whole) {
            if (remaining - at < 5) break;
            const uint32_t n = (LoadU32LE(records + at) >> 8) & eventHeaderLayout.sizeMask;
            if (remaining - at - 5 < n) break;
            if (IsMarkerWord(records + at)) cost += kLapCost;
            at += 5 + n;
        }
        if (whole == count) {
            slice.data_ = const_cast<uint8_t*>(records);
            in.Skip(at);
            continue;
        }
        // Cut off by the end of the input: the events keep what is there.
        rebuilt.assign(records, records + at);
        in.Skip(at);
        RebuildCutRecords(in, static_cast<uint8_t>(count - whole), rebuilt);
        for (size_t p = at; p < rebuilt.size(); p += 5 + ((LoadU32LE(&rebuilt[p]) >> 8) & eventHeaderLayout.sizeMask))
            if (IsMarkerWord(&rebuilt[p])) cost += kLapCost;
        slice.data_ = list.AllocatePayload(rebuilt.size());
        std::memcpy(slice.data_, rebuilt.data(), rebuilt.size());
    }
}

size_t EncodedSliceSize(const cTimeSlice& slice) {
    if (slice.form_ == cTimeSlice::kRecords) return 6 + slice.RecordBytes();
    size_t n = 6;
    for (const cEvent& e : slice) n += 5 + e.PayloadSize();
    return n;
}

uint8_t* EncodeSlice(uint8_t* p, const cTimeSlice& slice) {
    StoreF32LE(p, slice.time);
    p[4] = slice.eventCount;
    p[5] = slice.flags;
    p += 6;
    if (slice.form_ == cTimeSlice::kRecords) {
        // Laid out as in the file already.
        const size_t n = slice.RecordBytes();
        if (n) std::memcpy(p, slice.data_, n);
        return p + n;
    }
    for (const cEvent& e : slice) {
        StoreU32LE(p, e.header());
        p[4] = e.timeOffset();
        p += 5;
        const uint32_t n = e.PayloadSize();
        if (n) std::memcpy(p, e.payload(), n);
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
