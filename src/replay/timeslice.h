#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "replay/big_buffer.h"
#include "replay/event.h"

class ByteReader;
struct SliceReadState;
class cTimeSliceList;

// A moment of the replay holding up to 255 events. Its events are kept in one
// of three ways: a slice read from a file keeps where its first record starts
// (header word, extra byte, payload, one record after the other, as in the
// file); a slice built with one event keeps that event's word itself and its
// payload elsewhere; a slice built with more keeps an array of (word,
// payload) places. The events are handed out as handles (cEvent) to those
// bytes.
class cTimeSlice {
public:
    float time = 0.0f;
    uint8_t eventCount = 0;
    uint8_t flags = 0;

    // The i-th event (i < eventCount).
    cEvent EventAt(size_t i) const;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = cEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = cEvent;
        cEvent operator*() const;
        Iterator& operator++();
        bool operator==(const Iterator& o) const { return index_ == o.index_; }
        bool operator!=(const Iterator& o) const { return index_ != o.index_; }

    private:
        friend class cTimeSlice;
        Iterator(const cTimeSlice* s, size_t index, uint8_t* at) : slice_(s), index_(index), at_(at) {}
        const cTimeSlice* slice_;
        size_t index_;
        uint8_t* at_;  // the record, for a slice read from a file
    };
    Iterator begin() const;
    Iterator end() const { return Iterator(this, eventCount, nullptr); }

    // Where the event (the index-th of this slice) is, as laps keep it
    // (cLapEvents::Ref::at).
    uint32_t PlaceOf(const cEvent& event, size_t index) const {
        return form_ == kRecords ? static_cast<uint32_t>(event.word_ - data_) : static_cast<uint32_t>(index);
    }

    // time = source.time - offset; flags copied.
    void InitShifted(const cTimeSlice& source, float offset);

private:
    friend class cTimeSliceList;
    friend class cLapEvents;
    friend void ReadSlicesBefore(cTimeSliceList&, ByteReader&, size_t, SliceReadState&);
    friend size_t EncodedSliceSize(const cTimeSlice&);
    friend uint8_t* EncodeSlice(uint8_t*, const cTimeSlice&);

    enum Form : uint8_t { kRecords, kOne, kPlaces };
    struct Place {
        uint8_t* word;
        uint8_t* payload;
    };
    // The event whose record starts `at` bytes after the first (kRecords), or
    // the at-th event (the other forms).
    cEvent EventFrom(uint32_t at) const;
    // The bytes of all records, for a slice read from a file.
    size_t RecordBytes() const;

    uint8_t capacity_ = 0;
    Form form_ = kRecords;
    uint8_t word_[5] = {};       // kOne: the event's header word and extra byte
    uint8_t* data_ = nullptr;    // kRecords: first record; kOne: payload; kPlaces: Place array
};

// The replay body: slices in order, plus the storage their events and payloads
// live in. Slices never move in memory once created, and keep their number
// (the order they were added in) also across Sort, so laps can refer to their
// events by slice number and place.
class cTimeSliceList {
public:
    cTimeSliceList() = default;
    ~cTimeSliceList();
    cTimeSliceList(const cTimeSliceList&) = delete;
    cTimeSliceList& operator=(const cTimeSliceList&) = delete;

    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    cTimeSlice& operator[](size_t i) { return Stored(order_[i]); }
    const cTimeSlice& operator[](size_t i) const { return Stored(order_[i]); }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = cTimeSlice*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = cTimeSlice*;
        cTimeSlice* operator*() const { return &list_->Stored(*at_); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        friend class cTimeSliceList;
        Iterator(const cTimeSliceList* list, const uint32_t* at) : list_(list), at_(at) {}
        const cTimeSliceList* list_;
        const uint32_t* at_;
    };
    Iterator begin() const { return Iterator(this, order_.data()); }
    Iterator end() const { return Iterator(this, order_.data() + order_.size()); }

    // The number of the i-th slice in order (as laps refer to it), and the
    // slice of a number.
    uint32_t NumberAt(size_t i) const { return order_[i]; }
    cTimeSlice& Stored(uint32_t number) const { return chunks_[number >> kChunkBits][number & kChunkMask]; }

    // Appends a new slice with room for `capacity` events (eventCount 0).
    cTimeSlice& AppendSlice(uint8_t capacity);
    // Drops the last slice (a slice whose reading failed).
    void PopLastSlice();

    // Appends a shifted copy of `event` to `slice` (which grows when it has no
    // room): eventCount grows by one and the copy's slice is set. The copy has
    // a header word of its own. Its payload is a copy too, unless sharing is
    // on (ShareSourceBytes) and the event is one of a replay: then it is the
    // source event's payload itself, whose bytes must outlive this list. A
    // copy whose crossing time moves always has a payload of its own.
    cEvent AddShiftedCopy(cTimeSlice& slice, const cEvent& event, float offset);
    void ShareSourceBytes(bool share) { shareSource_ = share; }

    // Sorts by ascending time; slices of equal times keep their order.
    void Sort();

    // Total of the slices' eventCount values.
    uint64_t TotalEvents() const;

    // Payload storage. Adopt hands a whole buffer to the list (the reader's
    // decompressed body), so records can stay where they are read.
    uint8_t* AllocatePayload(size_t n);
    void AdoptBuffer(BigBytes buffer);
    void ReserveSlices(size_t n) { order_.reserve(n); }

private:
    static constexpr unsigned kChunkBits = 12;
    static constexpr uint32_t kChunkMask = (1u << kChunkBits) - 1;
    cTimeSlice::Place* AllocatePlaces(size_t n);

    std::vector<std::unique_ptr<cTimeSlice[]>> chunks_;
    uint32_t stored_ = 0;
    std::vector<uint32_t> order_;
    bool shareSource_ = false;

    struct ByteBlock {
        BigBytes bytes;
        size_t used = 0, capacity = 0;
    };
    std::vector<ByteBlock> byteBlocks_;
    std::vector<BigBytes> adopted_;
};
