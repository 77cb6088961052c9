#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "replay/byte_io.h"
#include "replay/game_variant.h"

class cTimeSlice;

// Header-word getters read the fields where the program's variant keeps them
// (eventHeaderLayout); setters always write the variant-0 positions, which is
// what the simulators expect of events we compose ourselves.

// One event: a header word, one extra byte and a payload. An event of a
// replay is a small handle to where those bytes are kept (in the replay's
// inflated bytes, or in storage of its slice list): reading or writing its
// fields reads or writes them there, and handles are made as they are asked
// for, so any number of them may name the same event. An event built by hand
// (default-constructed) keeps its bytes itself; copying it copies them.
class cEvent {
public:
    // An event of its own: header word 0, extra byte 0, no payload.
    cEvent();
    cEvent(const cEvent& other) { *this = other; }
    cEvent& operator=(const cEvent& other);
    cEvent(cEvent&&) noexcept = default;
    cEvent& operator=(cEvent&&) noexcept = default;

    cTimeSlice* slice = nullptr;

    uint32_t header() const { return LoadU32LE(word_); }
    void SetHeader(uint32_t h) { StoreU32LE(word_, h); }
    uint8_t timeOffset() const { return word_[4]; }
    void SetTimeOffset(uint8_t v) { word_[4] = v; }
    // PayloadSize() bytes.
    uint8_t* payload() const { return payload_; }

    // Asks for the event's bytes to be fetched into the cache.
    void Prefetch() const {
        __builtin_prefetch(word_);
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(payload_) + 56));
    }

    // Whether both name the same bytes (the same event of a replay).
    bool SameAs(const cEvent& other) const { return word_ == other.word_; }

    uint8_t Slot() const { return word_[0]; }
    uint32_t PayloadSize() const { return (header() >> 8) & eventHeaderLayout.sizeMask; }
    uint32_t Type() const { return (header() >> eventHeaderLayout.typeShift) & 0x3Fu; }
    uint32_t EventClass() const { return header() >> 29; }

    // Class 3, type 6, and a payload long enough to hold the fields we decode.
    // A shorter "marker" is carried as an ordinary event.
    bool IsLapMarker() const { return EventClass() == 3 && Type() == 6 && PayloadSize() >= 10; }

    void SetEventClass(uint32_t v) { SetBits(29, 3, v); }
    void SetAux2(uint32_t v) { SetBits(27, 2, v); }
    void SetAux3(uint32_t v) { SetBits(24, 3, v); }
    void SetType(uint32_t v) { SetBits(18, 6, v); }
    void SetSlot(uint32_t v) { word_[0] = static_cast<uint8_t>(v); }
    // Writes bits 8-17, then replaces the payload by a zeroed one of
    // PayloadSize() bytes (as read back by this variant). Only for an event
    // built by hand: an event of a slice keeps its size, as the slice's bytes
    // are laid out by it.
    void SetPayloadSize(uint32_t size);
    // Copies PayloadSize() bytes from bytes.
    void SetPayload(const uint8_t* bytes) { if (PayloadSize()) std::memcpy(payload_, bytes, PayloadSize()); }

    struct LapMarker {
        float elapsed = 0;
        float crossing = 0;
        uint8_t lapNumber = 0;
        int sector = 0;  // 1 line crossing, 2 end of sector 1, 3 end of sector 2, 0 unknown code
    };
    // Decodes a lap marker; an unknown sector code gives sector 0 (the caller
    // tells the user). Only for events with IsLapMarker().
    LapMarker DecodeLapMarker() const;

    // Class 3, type 6, and a payload that reaches the crossing time (bytes
    // 4-7): a copy moved in time moves that time too, also in a marker too
    // short to be decoded.
    bool HasCrossingTime() const { return EventClass() == 3 && Type() == 6 && PayloadSize() >= 8; }

    // Crossing time of a lap marker (payload bytes 4-7).
    float CrossingTime() const;
    void SetCrossingTime(float t);

private:
    friend class cTimeSlice;
    friend class cTimeSliceList;
    // A handle: the header word and extra byte at `word`, the payload at `payload`.
    cEvent(cTimeSlice* s, uint8_t* word, uint8_t* payload) : slice(s), word_(word), payload_(payload) {}
    void SetBits(unsigned shift, unsigned width, uint32_t v) {
        const uint32_t mask = ((1u << width) - 1u) << shift;
        SetHeader((header() & ~mask) | ((v << shift) & mask));
    }

    uint8_t* word_ = nullptr;     // header word (4 bytes) and extra byte
    uint8_t* payload_ = nullptr;
    std::unique_ptr<uint8_t[]> own_;  // an event built by hand: word and payload
    uint32_t ownSize_ = 0;
};
