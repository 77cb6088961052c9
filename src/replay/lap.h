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

// The events of a lap, in the order of the replay: each kept as the number of
// its slice and its place there (8 bytes), handed out as handles. They refer
// to the slice list of the replay that was indexed, which must outlive them.
class cLapEvents {
public:
    struct Ref {
        uint32_t slice;  // cTimeSliceList::NumberAt
        uint32_t at;     // where in the slice (cTimeSlice::EventFrom)
    };

    size_t size() const { return refs_.size(); }
    bool empty() const { return refs_.empty(); }
    void reserve(size_t n) { refs_.reserve(n); }
    cEvent operator[](size_t i) const { return Resolve(refs_[i]); }
    cEvent front() const { return Resolve(refs_.front()); }
    cEvent back() const { return Resolve(refs_.back()); }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = cEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = cEvent;
        cEvent operator*() const { return events_->Resolve(*at_); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        friend class cLapEvents;
        Iterator(const cLapEvents* events, const Ref* at) : events_(events), at_(at) {}
        const cLapEvents* events_;
        const Ref* at_;
    };
    Iterator begin() const { return Iterator(this, refs_.data()); }
    Iterator end() const { return Iterator(this, refs_.data() + refs_.size()); }

    // Adds the event at `at` of the slice numbered `slice` of `list`; every
    // event of a lap comes from one list.
    void Add(const cTimeSliceList& list, uint32_t slice, uint32_t at) {
        list_ = &list;
        refs_.push_back({slice, at});
    }

private:
    cEvent Resolve(const Ref& r) const { return list_->Stored(r.slice).EventFrom(r.at); }
    const cTimeSliceList* list_ = nullptr;
    std::vector<Ref> refs_;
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
