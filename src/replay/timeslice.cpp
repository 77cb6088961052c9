#include "replay/timeslice.h"

// Reads and writes the replay format described in docs/replay-format.md.

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {
constexpr size_t kByteBlock = size_t(1) << 20;

uint32_t RecordSize(const uint8_t* record) {
    return 5 + ((LoadU32LE(record) >> 8) & eventHeaderLayout.sizeMask);
}
}  // namespace

cEvent cTimeSlice::EventFrom(uint32_t at) const {
    cTimeSlice* self = const_cast<cTimeSlice*>(this);
    switch (form_) {
        case kRecords: return cEvent(self, data_ + at, data_ + at + 5);
        case kOne: return cEvent(self, self->word_, data_);
        case kPlaces: break;
    }
    const Place& p = reinterpret_cast<const Place*>(data_)[at];
    return cEvent(self, p.word, p.payload);
}

cEvent cTimeSlice::EventAt(size_t i) const {
    if (form_ != kRecords) return EventFrom(static_cast<uint32_t>(i));
    uint32_t at = 0;
    for (size_t k = 0; k < i; ++k) at += RecordSize(data_ + at);
    return EventFrom(at);
}

size_t cTimeSlice::RecordBytes() const {
    size_t at = 0;
    for (size_t k = 0; k < eventCount; ++k) at += RecordSize(data_ + at);
    return at;
}

cTimeSlice::Iterator cTimeSlice::begin() const { return Iterator(this, 0, form_ == kRecords ? data_ : nullptr); }

cEvent cTimeSlice::Iterator::operator*() const {
    if (slice_->form_ == kRecords) return cEvent(const_cast<cTimeSlice*>(slice_), at_, at_ + 5);
    return slice_->EventFrom(static_cast<uint32_t>(index_));
}

cTimeSlice::Iterator& cTimeSlice::Iterator::operator++() {
    if (slice_->form_ == kRecords) at_ += RecordSize(at_);
    ++index_;
    return *this;
}

void cTimeSlice::InitShifted(const cTimeSlice& source, float offset) {
    time = source.time - offset;
    flags = source.flags;
}

cTimeSliceList::~cTimeSliceList() = default;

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

cTimeSlice::Place* cTimeSliceList::AllocatePlaces(size_t n) {
    // Aligned for the pointers the places hold.
    constexpr size_t kAlign = alignof(cTimeSlice::Place);
    if (!byteBlocks_.empty()) {
        ByteBlock& b = byteBlocks_.back();
        b.used = std::min(b.capacity, (b.used + kAlign - 1) / kAlign * kAlign);
    }
    return reinterpret_cast<cTimeSlice::Place*>(AllocatePayload(n * sizeof(cTimeSlice::Place)));
}

void cTimeSliceList::AdoptBuffer(BigBytes buffer) { adopted_.push_back(std::move(buffer)); }

cTimeSlice& cTimeSliceList::AppendSlice(uint8_t capacity) {
    if ((stored_ >> kChunkBits) >= chunks_.size())
        chunks_.push_back(std::unique_ptr<cTimeSlice[]>(new cTimeSlice[size_t(1) << kChunkBits]));
    const uint32_t number = stored_;
    order_.push_back(number);
    ++stored_;
    cTimeSlice& s = Stored(number);
    s.capacity_ = capacity;
    if (capacity <= 1) {
        s.form_ = cTimeSlice::kOne;
    } else {
        s.form_ = cTimeSlice::kPlaces;
        s.data_ = reinterpret_cast<uint8_t*>(AllocatePlaces(capacity));
    }
    return s;
}

void cTimeSliceList::PopLastSlice() {
    if (order_.empty()) return;
    if (order_.back() + 1 == stored_) {
        --stored_;
        Stored(stored_) = cTimeSlice();
    }
    order_.pop_back();
}

cEvent cTimeSliceList::AddShiftedCopy(cTimeSlice& slice, const cEvent& event, float offset) {
    const uint32_t n = event.PayloadSize();
    const bool moves = event.HasCrossingTime();
    uint8_t* payload = event.payload();
    // An event built by hand keeps its bytes itself, and may go before the copy.
    if (!shareSource_ || moves || event.own_) {
        payload = AllocatePayload(n ? n : 1);
        if (n) std::memcpy(payload, event.payload(), n);
    }
    uint32_t at = 0;  // where the copy is in the slice
    switch (slice.form_) {
        case cTimeSlice::kOne:
            if (slice.eventCount == 0) {
                std::memcpy(slice.word_, event.word_, 5);
                slice.data_ = payload;
                slice.eventCount = 1;
                break;
            }
            [[fallthrough]];
        case cTimeSlice::kPlaces:
            if (slice.eventCount >= slice.capacity_ || slice.form_ == cTimeSlice::kOne) {
                // A slice built by hand outgrew its room: its places move to a larger array.
                const size_t grown = std::min<size_t>(255, size_t(slice.capacity_) * 2 + 1);
                cTimeSlice::Place* moved = AllocatePlaces(grown);
                for (size_t i = 0; i < slice.eventCount; ++i) {
                    const cEvent e = slice.EventFrom(static_cast<uint32_t>(i));
                    uint8_t* word = AllocatePayload(5);
                    std::memcpy(word, e.word_, 5);
                    moved[i] = {word, e.payload_};
                }
                slice.form_ = cTimeSlice::kPlaces;
                slice.data_ = reinterpret_cast<uint8_t*>(moved);
                slice.capacity_ = static_cast<uint8_t>(grown);
            }
            {
                uint8_t* word = AllocatePayload(5);
                std::memcpy(word, event.word_, 5);
                reinterpret_cast<cTimeSlice::Place*>(slice.data_)[slice.eventCount] = {word, payload};
                at = slice.eventCount++;
            }
            break;
        case cTimeSlice::kRecords: {
            // A slice read from a file: its records and the new one are laid
            // out anew, at the same places from the slice's start.
            const size_t before = slice.RecordBytes();
            uint8_t* records = AllocatePayload(before + 5 + n);
            if (before) std::memcpy(records, slice.data_, before);
            std::memcpy(records + before, event.word_, 5);
            if (n) std::memcpy(records + before + 5, payload, n);
            slice.data_ = records;
            ++slice.eventCount;
            slice.capacity_ = std::max(slice.capacity_, slice.eventCount);
            at = static_cast<uint32_t>(before);
            break;
        }
    }
    cEvent copy = slice.EventFrom(at);
    if (moves) copy.SetCrossingTime(copy.CrossingTime() - offset);
    return copy;
}

void cTimeSliceList::Sort() {
    // A total order even for times that are not numbers (they go last), so a
    // damaged file cannot break the sort. Slices of equal times keep the order
    // they were added in, so a new replay depends only on its laps and their
    // order, not on how its sources were put together.
    // The keys sit beside the numbers, so comparing them touches no slice.
    struct Keyed {
        float key;
        uint32_t number;
    };
    const size_t n = order_.size();
    std::vector<Keyed> keyed(n);
    // Where each run of slices already in order begins: a new replay is its
    // laps one after the other, each in the order of its source.
    std::vector<size_t> runs;
    for (size_t i = 0; i < n; ++i) {
        const float t = Stored(order_[i]).time;
        keyed[i] = {std::isnan(t) ? std::numeric_limits<float>::infinity() : t, order_[i]};
        if (i == 0 || keyed[i].key < keyed[i - 1].key) runs.push_back(i);
    }
    if (runs.size() <= 1) return;
    constexpr size_t kMostRuns = 4096;
    if (runs.size() > kMostRuns) {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        for (size_t i = 0; i < n; ++i) order_[i] = keyed[i].number;
        return;
    }
    // The runs merged two by two, each with the next, until one is left: of
    // equal times the earlier run's slice comes first, which is the order a
    // stable sort gives.
    runs.push_back(n);
    std::vector<Keyed> other(n);
    auto earlier = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
    while (runs.size() > 2) {
        std::vector<size_t> merged;
        merged.reserve(runs.size() / 2 + 2);
        size_t r = 0;
        for (; r + 2 < runs.size(); r += 2) {
            merged.push_back(runs[r]);
            std::merge(keyed.begin() + runs[r], keyed.begin() + runs[r + 1], keyed.begin() + runs[r + 1],
                       keyed.begin() + runs[r + 2], other.begin() + runs[r], earlier);
        }
        if (r + 1 < runs.size()) {  // an odd run out stays as it is
            merged.push_back(runs[r]);
            std::copy(keyed.begin() + runs[r], keyed.begin() + runs[r + 1], other.begin() + runs[r]);
        }
        merged.push_back(n);
        runs = std::move(merged);
        keyed.swap(other);
    }
    for (size_t i = 0; i < n; ++i) order_[i] = keyed[i].number;
}

uint64_t cTimeSliceList::TotalEvents() const {
    uint64_t n = 0;
    for (const uint32_t number : order_) n += Stored(number).eventCount;
    return n;
}
