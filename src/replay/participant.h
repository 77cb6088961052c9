#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replay/lap.h"

class ByteReader;
class ByteWriter;

// One car and driver. Events name it by its slot.
class cParticipant {
public:
    uint8_t slot = 0;
    std::string driverName;  // at most 255 bytes, Windows-1252
    uint8_t reservedByte = 0;
    std::string fixedText1;  // at most 32 bytes
    std::string fixedText2;  // at most 32 bytes
    std::array<uint8_t, 8> opaqueBytes{};
    float tailValue1 = 0.0f;
    float tailValue2 = 0.0f;
    std::unique_ptr<cLapList> laps;  // absent until the first lap

    // Reads one record; false when the input ends inside it.
    bool Read(ByteReader& in);
    void Write(ByteWriter& out) const;
    // Copies every field but the laps.
    void CopyValuesFrom(const cParticipant& other);

    cLap& CurrentLap();
    cLap& AddLap();
    // First lap with that stored number, or nullptr.
    const cLap* FindLap(int lapNumber) const;
    // Timed lap with the smallest lapTime (the first of equal ones), or nullptr.
    const cLap* FastestLap() const;
    bool HasTimedLap() const;
};

using cParticipantList = std::vector<std::unique_ptr<cParticipant>>;
