#include "replay/timeslice.h"

// Reads and writes the replay format described in docs/replay-format.md.

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {
// Event blocks grow geometrically, so a small replay stays small and a large
// one needs few blocks.
constexpr size_t kFirstEventBlock = 1024;
constexpr size_t kLargestEventBlock = size_t(1) << 20;
constexpr size_t kByteBlock = size_t(1) << 20;
}  // namespace

void cTimeSlice::InitShifted(const cTimeSlice& source, float offset) {
    time = source.time - offset;
    flags = source.flags;
}

cTimeSliceList::~cTimeSliceList() {
    for (EventBlock& b : eventBlocks_)
        for (size_t i = 0; i < b.used; ++i) b.events[i].~cEvent();
}

cEvent* cTimeSliceList::AllocateEvents(size_t n) {
    if (eventBlocks_.empty() || eventBlocks_.back().capacity - eventBlocks_.back().used < n) {
        EventBlock block;
        const size_t grow = eventBlocks_.empty() ? kFirstEventBlock
                                                 : std::min(kLargestEventBlock, eventBlocks_.back().capacity * 2);
        block.capacity = std::max(grow, n);
        block.memory = AllocateBig(block.capacity * sizeof(cEvent));
        block.events = reinterpret_cast<cEvent*>(block.memory.get());
        eventBlocks_.push_back(std::move(block));
    }
    // Made as they are handed out: a block's memory is written once, by
    // whoever fills the events, and its tail never.
    EventBlock& b = eventBlocks_.back();
    cEvent* p = b.events + b.used;
    for (size_t i = 0; i < n; ++i) new (&p[i]) cEvent();
    b.used += n;
    return p;
}

uint8_t* cTimeSliceList::AllocatePayload(size_t n) {
    if (byteBlocks_.empty() || byteBlocks_.back().capacity - byteBlocks_.back().used < n) {
        ByteBlock block;
        block.capacity = std::max(kByteBlock, n);
        block.bytes = AllocateBig(block.capacity);
        byteBlocks_.push_back(std::move(block));
    }
    ByteBlock& b = byteBlocks_.back();
    uint8_t* p = b.bytes.get() + b.used;
    b.used += n;
    return p;
}

void cTimeSliceList::AdoptBuffer(BigBytes buffer) { adopted_.push_back(std::move(buffer)); }

cTimeSlice& cTimeSliceList::AppendSlice(uint8_t capacity) {
    store_.emplace_back();
    cTimeSlice& s = store_.back();
    s.capacity_ = capacity;
    s.events_ = capacity ? AllocateEvents(capacity) : nullptr;
    order_.push_back(&s);
    return s;
}

void cTimeSliceList::PopLastSlice() {
    if (order_.empty()) return;
    if (order_.back() == &store_.back()) store_.pop_back();
    order_.pop_back();
}

cEvent& cTimeSliceList::AddShiftedCopy(cTimeSlice& slice, const cEvent& event, float offset) {
    if (slice.eventCount >= slice.capacity_) {
        // Only slices built by hand grow; their events move to a larger array.
        const size_t grown = std::min<size_t>(255, size_t(slice.capacity_) * 2 + 1);
        cEvent* moved = AllocateEvents(grown);
        for (size_t i = 0; i < slice.eventCount; ++i) moved[i] = std::move(slice.events_[i]);
        slice.events_ = moved;
        slice.capacity_ = static_cast<uint8_t>(grown);
    }
    cEvent& copy = slice.events_[slice.eventCount++];
    copy.slice = &slice;
    copy.header = event.header;
    copy.timeOffset = event.timeOffset;
    const uint32_t n = copy.PayloadSize();
    copy.payload = AllocatePayload(n ? n : 1);
    if (n) std::memcpy(copy.payload, event.payload, n);
    if (copy.HasCrossingTime()) copy.SetCrossingTime(copy.CrossingTime() - offset);
    return copy;
}

void cTimeSliceList::Sort() {
    // A total order even for times that are not numbers (they go last), so a
    // damaged file cannot break the sort. Slices of equal times keep the order
    // they were added in, so a new replay depends only on its laps and their
    // order, not on how its sources were put together.
    // The keys sit beside the pointers, so comparing them touches no slice;
    // the sort sees the same comparisons as on the slices themselves.
    struct Keyed {
        float key;
        cTimeSlice* slice;
    };
    std::vector<Keyed> keyed(order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        const float t = order_[i]->time;
        keyed[i] = {std::isnan(t) ? std::numeric_limits<float>::infinity() : t, order_[i]};
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = keyed[i].slice;
}

uint64_t cTimeSliceList::TotalEvents() const {
    uint64_t n = 0;
    for (const cTimeSlice* s : order_) n += s->eventCount;
    return n;
}
