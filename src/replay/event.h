#pragma once

#include <cstdint>
#include <cstring>

#include "replay/game_variant.h"

class cTimeSlice;

// Header-word getters read the fields where the program's variant keeps them
// (eventHeaderLayout); setters always write the variant-0 positions, which is
// what the simulators expect of events we compose ourselves.

// One event: a header word, one extra byte and a payload. The payload bytes live
// in storage owned by the replay's slice list (or, for an event built by hand
// with SetPayloadSize, by the event itself).
class cEvent {
public:
    cEvent() = default;
    ~cEvent() { ReleasePayload(); }
    cEvent(const cEvent&) = delete;
    cEvent& operator=(const cEvent&) = delete;
    cEvent(cEvent&& other) noexcept { *this = static_cast<cEvent&&>(other); }
    cEvent& operator=(cEvent&& other) noexcept;

    cTimeSlice* slice = nullptr;
    uint8_t* payload = nullptr;  // PayloadSize() bytes
    uint32_t header = 0;
    uint8_t timeOffset = 0;

    uint8_t Slot() const { return static_cast<uint8_t>(header & 0xFFu); }
    uint32_t PayloadSize() const { return (header >> 8) & eventHeaderLayout.sizeMask; }
    uint32_t Type() const { return (header >> eventHeaderLayout.typeShift) & 0x3Fu; }
    uint32_t EventClass() const { return header >> 29; }

    // Class 3, type 6, and a payload long enough to hold the fields we decode.
    // A shorter "marker" is carried as an ordinary event.
    bool IsLapMarker() const { return EventClass() == 3 && Type() == 6 && PayloadSize() >= 10; }

    void SetEventClass(uint32_t v) { SetBits(29, 3, v); }
    void SetAux2(uint32_t v) { SetBits(27, 2, v); }
    void SetAux3(uint32_t v) { SetBits(24, 3, v); }
    void SetType(uint32_t v) { SetBits(18, 6, v); }
    void SetSlot(uint32_t v) { SetBits(0, 8, v); }
    // Writes bits 8-17, then replaces the payload by a zeroed one of PayloadSize()
    // bytes (as read back by this variant) owned by the event.
    void SetPayloadSize(uint32_t size);
    // Copies PayloadSize() bytes from bytes.
    void SetPayload(const uint8_t* bytes) { if (PayloadSize()) std::memcpy(payload, bytes, PayloadSize()); }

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
    friend class cTimeSliceList;
    void SetBits(unsigned shift, unsigned width, uint32_t v) {
        const uint32_t mask = ((1u << width) - 1u) << shift;
        header = (header & ~mask) | ((v << shift) & mask);
    }
    void ReleasePayload();
    bool ownsPayload_ = false;
};
