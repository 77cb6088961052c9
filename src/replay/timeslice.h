#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "replay/big_buffer.h"
#include "replay/event.h"

class ByteReader;
struct SliceReadState;
class cTimeSliceList;

// A moment of the replay holding up to 255 events. The events of a slice are
// contiguous and owned by the slice list's storage.
class cTimeSlice {
public:
    float time = 0.0f;
    uint8_t eventCount = 0;
    uint8_t flags = 0;

    cEvent& EventAt(size_t i) { return events_[i]; }
    const cEvent& EventAt(size_t i) const { return events_[i]; }
    cEvent* begin() { return events_; }
    cEvent* end() { return events_ + eventCount; }
    const cEvent* begin() const { return events_; }
    const cEvent* end() const { return events_ + eventCount; }

    // time = source.time - offset; flags copied.
    void InitShifted(const cTimeSlice& source, float offset);

private:
    friend class cTimeSliceList;
    friend void ReadSlicesBefore(cTimeSliceList&, ByteReader&, size_t, SliceReadState&);
    cEvent* events_ = nullptr;
    uint8_t capacity_ = 0;
};

// The replay body: slices in order, plus the storage their events and payloads
// live in. Slices and events never move in memory once created, so laps can
// keep pointers to events and events to their slices, also across SortSlices.
class cTimeSliceList {
public:
    cTimeSliceList() = default;
    ~cTimeSliceList();
    cTimeSliceList(const cTimeSliceList&) = delete;
    cTimeSliceList& operator=(const cTimeSliceList&) = delete;

    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    cTimeSlice& operator[](size_t i) { return *order_[i]; }
    const cTimeSlice& operator[](size_t i) const { return *order_[i]; }
    std::vector<cTimeSlice*>::const_iterator begin() const { return order_.begin(); }
    std::vector<cTimeSlice*>::const_iterator end() const { return order_.end(); }

    // Appends a new slice with room for `capacity` events (eventCount 0).
    cTimeSlice& AppendSlice(uint8_t capacity);
    // Drops the last slice (a slice whose reading failed).
    void PopLastSlice();

    // Appends a shifted copy of `event` to `slice` (which must have room):
    // eventCount grows by one and the copy's slice is set.
    cEvent& AddShiftedCopy(cTimeSlice& slice, const cEvent& event, float offset);

    // Sorts by ascending time; slices of equal times keep their order.
    void Sort();

    // Total of the slices' eventCount values.
    uint64_t TotalEvents() const;

    // Payload storage. Adopt hands a whole buffer to the list (the reader's
    // decompressed body), so payloads can point into it without a copy.
    uint8_t* AllocatePayload(size_t n);
    void AdoptBuffer(BigBytes buffer);
    void ReserveSlices(size_t n) { order_.reserve(n); }

private:
    cEvent* AllocateEvents(size_t n);

    std::deque<cTimeSlice> store_;
    std::vector<cTimeSlice*> order_;

    struct EventBlock {
        BigBytes memory;
        cEvent* events = nullptr;
        size_t used = 0, capacity = 0;
    };
    std::vector<EventBlock> eventBlocks_;

    struct ByteBlock {
        BigBytes bytes;
        size_t used = 0, capacity = 0;
    };
    std::vector<ByteBlock> byteBlocks_;
    std::vector<BigBytes> adopted_;
};
