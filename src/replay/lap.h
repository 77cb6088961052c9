#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "replay/timeslice.h"

class cParticipant;

// Longer than any session lasts (eleven and a half days): a time beyond it is
// damage, not a measurement.
constexpr float kLongestSessionTime = 1.0e6f;

// A time counts as measured only when it is above zero and within a
// session's length: a damaged or hostile file can hold an infinite, a NaN or
// an absurd time.
inline bool IsTimeMeasured(float time) {
    return std::isfinite(time) && time > 0.0f && time <= kLongestSessionTime;
}
// A moment that can be on a session's time line.
inline bool IsTimeOnLine(float time) { return std::isfinite(time) && std::fabs(time) <= kLongestSessionTime; }

// The events of a lap, in the order of the replay, handed out as handles.
// Each is kept as the number of its slice (cTimeSliceList::NumberAt) and its
// place there (cTimeSlice::PlaceOf), packed: the step from the slice before
// and the place, a few bytes an event. They refer to the slice list of the
// replay that was indexed, which must outlive them.
class cLapEvents {
public:
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // What the events take packed, and room for n bytes of them.
    size_t PackedBytes() const { return bytes_.size(); }
    void ReservePacked(size_t n) { bytes_.reserve(n); }
    cEvent front() const { return *begin(); }
    cEvent back() const { return list_->Stored(lastSlice_).EventFrom(lastAt_); }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = cEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = cEvent;
        cEvent operator*() const {
            const uint8_t* p = at_;
            const uint32_t slice = static_cast<uint32_t>(int64_t(slice_) + Unzigzag(Varint(p)));
            const uint32_t place = static_cast<uint32_t>(Varint(p));
            return list_->Stored(slice).EventFrom(place);
        }
        Iterator& operator++() {
            slice_ = static_cast<uint32_t>(int64_t(slice_) + Unzigzag(Varint(at_)));
            Varint(at_);
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        friend class cLapEvents;
        Iterator(const cTimeSliceList* list, const uint8_t* at) : list_(list), at_(at) {}
        const cTimeSliceList* list_;
        const uint8_t* at_;
        uint32_t slice_ = 0;  // of the event before
    };
    Iterator begin() const { return Iterator(list_, bytes_.data()); }
    Iterator end() const { return Iterator(list_, bytes_.data() + bytes_.size()); }

    // Adds the event at `place` of the slice numbered `slice` of `list`;
    // every event of a lap comes from one list.
    void Add(const cTimeSliceList& list, uint32_t slice, uint32_t place) {
        list_ = &list;
        const int64_t step = int64_t(slice) - int64_t(count_ ? lastSlice_ : 0);
        PutVarint(step < 0 ? (uint64_t(-step) << 1) - 1 : uint64_t(step) << 1);
        PutVarint(place);
        lastSlice_ = slice;
        lastAt_ = place;
        ++count_;
    }

private:
    static uint64_t Varint(const uint8_t*& p) {
        uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            const uint8_t b = *p++;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
    }
    static int64_t Unzigzag(uint64_t v) { return v & 1 ? -int64_t((v + 1) >> 1) : int64_t(v >> 1); }
    void PutVarint(uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<uint8_t>(v));
    }

    const cTimeSliceList* list_ = nullptr;
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
    uint32_t lastSlice_ = 0, lastAt_ = 0;
};

// One lap of one participant. It refers to events owned by the slices of the
// replay that was indexed; that replay must outlive the lap.
class cLap {
public:
    explicit cLap(cParticipant* owner) : participant(owner) {}

    cParticipant* participant;
    int lapNumber = 0;  // stored number, counting from 0
    float lapTime = -1.0f;
    float sector1 = -1.0f;
    float sector2 = -1.0f;
    float sector3 = -1.0f;
    float startTime = 0.0f;
    float endTime = FLT_MAX;
    cLapEvents events;
    bool removed = false;

    bool IsTimed() const { return IsTimeMeasured(lapTime); }
};

using cLapList = std::vector<std::unique_ptr<cLap>>;
