/*
 * Manages payload ownership and decodes lap markers; the ownership flag decides whether a payload
 * is freed here, and the fixed-offset reads do not check its size.
 */
#include "replay/event.h"

#include "replay/byte_io.h"

cEvent& cEvent::operator=(cEvent&& other) noexcept {
    if (this != &other) {
        ReleasePayload();
        slice = other.slice;
        payload = other.payload;
        header = other.header;
        timeOffset = other.timeOffset;
        ownsPayload_ = other.ownsPayload_;
        // The source keeps its header, so its PayloadSize() can be nonzero beside a null payload.
        other.payload = nullptr;
        other.ownsPayload_ = false;
    }
    return *this;
}

void cEvent::ReleasePayload() {
    if (ownsPayload_) delete[] payload;
    payload = nullptr;
    ownsPayload_ = false;
}

void cEvent::SetPayloadSize(uint32_t size) {
    SetBits(8, 10, size);
    ReleasePayload();
    // Only ten bits were stored, so a size of 1025 reads back as at most 1.
    const uint32_t n = PayloadSize();
    payload = new uint8_t[n ? n : 1]();
    ownsPayload_ = true;
}


float cEvent::CrossingTime() const { return LoadF32LE(payload + 4); }

void cEvent::SetCrossingTime(float t) { StoreF32LE(payload + 4, t); }

cEvent::LapMarker cEvent::DecodeLapMarker() const {
    LapMarker m;
    m.elapsed = LoadF32LE(payload);
    m.crossing = LoadF32LE(payload + 4);
    m.lapNumber = payload[8];
    switch (payload[9]) {
        case 0x00: m.sector = 1; break;
        case 0x40: m.sector = 2; break;
        case 0x80: m.sector = 3; break;
        default: m.sector = 0; break;
    }
    return m;
}
