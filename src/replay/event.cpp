/*
 * Manages the bytes behind an event and decodes lap markers. Access goes through word_ and
 * payload_, which point into own_ (five bytes, then the payload) or at bytes kept elsewhere.
 * Whatever replaces own_ must re-aim both.
 */
#include "replay/event.h"

cEvent::cEvent() : own_(new uint8_t[5]()), ownSize_(5) {
    word_ = own_.get();
    payload_ = word_ + 5;
}

cEvent& cEvent::operator=(const cEvent& other) {
    if (this == &other) return *this;
    slice = other.slice;
    if (other.own_) {
        own_.reset(new uint8_t[other.ownSize_]);
        ownSize_ = other.ownSize_;
        std::memcpy(own_.get(), other.own_.get(), ownSize_);
        word_ = own_.get();
        payload_ = word_ + 5;
    } else {
        own_.reset();
        ownSize_ = 0;
        // The copy shares the source's bytes, so writes through either show in both.
        word_ = other.word_;
        payload_ = other.payload_;
    }
    return *this;
}

void cEvent::SetPayloadSize(uint32_t size) {
    SetBits(8, 10, size);
    // Read back through the variant's mask: 600 gives 88 where the mask is 511.
    const uint32_t n = PayloadSize();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[5 + n]());
    // Must precede the move into own_, which frees the bytes word_ may point to.
    std::memcpy(bytes.get(), word_, 5);
    own_ = std::move(bytes);
    ownSize_ = 5 + n;
    word_ = own_.get();
    payload_ = word_ + 5;
}

// No size check here; HasCrossingTime() must hold.
float cEvent::CrossingTime() const { return LoadF32LE(payload_ + 4); }

void cEvent::SetCrossingTime(float t) { StoreF32LE(payload_ + 4, t); }

cEvent::LapMarker cEvent::DecodeLapMarker() const {
    LapMarker m;
    m.elapsed = LoadF32LE(payload_);
    m.crossing = LoadF32LE(payload_ + 4);
    m.lapNumber = payload_[8];
    // The whole byte must match, so 0x41 gives sector 0.
    switch (payload_[9]) {
        case 0x00: m.sector = 1; break;
        case 0x40: m.sector = 2; break;
        case 0x80: m.sector = 3; break;
        default: m.sector = 0; break;
    }
    return m;
}
