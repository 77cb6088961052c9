#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/participant.h"

class ByteReader;
class ByteWriter;

// The signature every replay starts with; byte 38 becomes '$' in compressed files.
constexpr char kSignature[] = "//[[gMb1.002f (c)2006    ]] [[            ]]";
constexpr size_t kSignatureSize = 44;
constexpr size_t kCompressedMarkAt = 38;

// Whether bytes (at least kSignatureSize of them) start with the signature
// header Read accepts for a plain or compressed file. Reports nothing.
bool SignatureMatches(const uint8_t* bytes, size_t size, bool compressed);
constexpr std::array<uint8_t, 9> kExpectedFormatBytes = {0x0A, 0x49, 0x52, 0x53, 0x52,
                                                         0x66, 0x66, 0x86, 0x3F};

class cVCRheader {
public:
    std::string signature = std::string(kSignature, kSignatureSize);
    std::array<uint8_t, 9> formatBytes = kExpectedFormatBytes;
    std::string modName;
    std::string headerText2;
    std::string headerText3;
    std::string trackName;
    uint8_t miscByte = 0;
    uint8_t sessionType = 0;
    uint16_t miscWord = 0;
    uint32_t participantCount = 0;
    cParticipantList participants;
    uint32_t sliceCount = 0;
    uint32_t eventCount = 0;
    float checkValue = -10.0f;
    float startTime = 0.0f;
    float endTime = 0.0f;
    float duration = 0.0f;

    // Reads the header; warnings are reported and reading goes on. False, after
    // "ERROR: Header data error", when the signature differs or the header
    // cannot be read whole.
    bool Read(ByteReader& in, bool compressed);
    // Read as a game with (rFactor, Game Stock Car) or without (rFactor 2) the
    // block after the participants; Read takes this build's game.
    bool ReadAs(ByteReader& in, bool compressed, bool extraBlock);
    void Write(ByteWriter& out) const;

    // Every field but the participants; leaves no participants and a count of 0.
    void CopyFrom(const cVCRheader& other);
    void SetCompressedMark(bool compressed);
    void SetStartTime(float t);
    void SetDuration(float d);
    void SetSessionFlag(bool flag);

    // Appends n copies of the participant under free slots; returns the last
    // one added, or nullptr when n <= 0.
    cParticipant* AddParticipantCopy(const cParticipant& participant, int n);
    const cParticipant* FindParticipant(uint8_t slot) const;
    // Case of ASCII letters ignored.
    const cParticipant* FindParticipantByName(const std::string& name) const;
    const cParticipant* FirstParticipant() const;
};

// Display name of a session type for this build's game variant.
const char* SessionTypeName(unsigned value);
