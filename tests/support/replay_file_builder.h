#pragma once

// Writes replay files field by field, for tests. Every field of the header,
// the participant records, the extra block, the slices and the events is a
// plain member, so a test can damage any one of them (a count that lies, a
// length longer than the file, a byte that is not what a reader expects) and
// then cut the result at any byte. Nothing here depends on the build's game
// variant: where the layout depends on it, the variant is a parameter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "header_word.h"

namespace qtest {

constexpr size_t kSignatureBytes = 44;
constexpr size_t kMarkAt = 38;  // blank in plain files, '$' in compressed ones

// "//[[gMb1.002f (c)2006    ]] [[            ]]", with '$' at byte 38 when compressed.
std::string Signature(bool compressed);

constexpr std::array<uint8_t, 9> kFormatBytes = {0x0A, 0x49, 0x52, 0x53, 0x52, 0x66, 0x66, 0x86, 0x3F};

// uint32 byte count, then the bytes.
struct LengthText {
    std::string text;
    std::optional<uint32_t> length;  // written in place of text.size()
};

struct ParticipantRecord {
    uint8_t slot = 0;
    std::string name;
    std::optional<uint8_t> nameLength;  // written in place of the name's size
    uint8_t reserved = 0;
    std::string text1;  // written as exactly 32 bytes: zero-padded or cut
    std::string text2;
    std::array<uint8_t, 8> opaque{};
    float tail1 = 0.0f;
    float tail2 = 0.0f;
};

struct ExtraEntry {
    uint32_t id = 0;
    LengthText text;
    std::array<uint32_t, 9> words{};
    std::optional<int32_t> count3;  // written in place of bytes.size()
    std::string bytes;
};

// The block between the participants and the slice count in every variant
// but 4. count1 defaults to 1 when there are entries and 0 otherwise; with a
// count1 of 0 nothing after it is written.
struct ExtraBlock {
    uint32_t word1 = 0, word2 = 0;
    std::optional<uint32_t> count1;
    uint32_t word3 = 0, word4 = 0;
    std::optional<int32_t> count2;  // written in place of entries.size()
    std::vector<ExtraEntry> entries;

    uint32_t Count1() const { return count1 ? *count1 : (entries.empty() ? 0u : 1u); }
};

struct Event {
    uint32_t header = 0;
    uint8_t timeOffset = 0;
    std::string payload;  // written as is, whatever the header word says
};

struct Slice {
    float time = 0.0f;
    std::optional<uint8_t> eventCount;  // written in place of events.size()
    uint8_t flags = 0;
    std::vector<Event> events;
};

// An event whose header word states the payload's size.
Event MakeEvent(int variant, word::Slot slot, word::Type type, word::Class eventClass, const std::string& payload,
                uint8_t timeOffset = 0);

constexpr uint8_t kLineCrossing = 0x00;
constexpr uint8_t kEndOfSector1 = 0x40;
constexpr uint8_t kEndOfSector2 = 0x80;

// A lap marker (class 3, type 6): elapsed, crossing, lap number, sector code.
// A payloadSize below 10 gives the first payloadSize bytes of that payload;
// above 10 the payload is padded with zeros.
Event LapMarker(int variant, uint8_t slot, float elapsed, float crossing, uint8_t lapNumber, uint8_t sectorCode,
                size_t payloadSize = 10);

std::string U32Bytes(uint32_t v);
std::string F32Bytes(float v);

class ReplayFileBuilder {
public:
    // A replay with the expected signature (plain), format bytes and check
    // value, and an empty extra block unless the variant is 4.
    explicit ReplayFileBuilder(int variant);

    int variant;
    std::string signature;  // written as its bytes, no length
    std::array<uint8_t, 9> formatBytes = kFormatBytes;
    LengthText modName{"Test Series.rfm", {}};
    LengthText headerText2{"1.0", {}};
    LengthText headerText3{"LOCAL", {}};
    LengthText trackName{"Test Ring.gdb", {}};
    uint8_t miscByte = 0;
    uint8_t sessionType = 0;
    uint16_t miscWord = 0;
    std::optional<uint32_t> participantCount;  // written in place of participants.size()
    std::vector<ParticipantRecord> participants;
    std::optional<ExtraBlock> extra;  // absent: no block at all
    std::optional<uint32_t> sliceCount;  // defaults: what the body holds
    std::optional<uint32_t> eventCount;
    float checkValue = -10.0f;
    float startTime = 0.0f;
    float endTime = 0.0f;
    float duration = 0.0f;
    std::vector<Slice> slices;

    // Signature byte 38 as a compressed (or plain) file has it.
    ReplayFileBuilder& MarkCompressed(bool compressed = true);
    // The Add functions return the new element, valid until the next Add.
    ParticipantRecord& AddParticipant(uint8_t slot, const std::string& name);
    // Appends a slice holding the events.
    Slice& AddSlice(float time, std::vector<Event> events = {});

    std::string HeaderBytes() const;
    std::string BodyBytes() const;
    std::string Bytes() const { return HeaderBytes() + BodyBytes(); }

    static std::string SliceBytes(const Slice& slice);
};

// A deterministic little race: `drivers` participants (slots 0..drivers-1),
// a slice every 0.1 s with one event per driver, payload sizes cycling from
// 0 bytes up to the variant's maximum, varied time offsets, lap markers with
// sector codes every lapSeconds, and a slot-255 event now and then.
ReplayFileBuilder GenerateRace(int variant, int drivers, int laps, float lapSeconds = 6.0f, uint32_t seed = 1);

}  // namespace qtest
