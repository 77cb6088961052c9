/*
 * Turns in-memory descriptions of a replay into the bytes of a file, and generates whole races to
 * fill them. A ReplayFileBuilder collects participants and slices; HeaderBytes and BodyBytes then
 * write them through the small Put helpers, which append little-endian fields in a fixed order.
 * Lengths and counts come from the data unless an optional override is set, in which case the
 * stated number may disagree with what follows it. GenerateRace fills a builder from a seed, and
 * equal arguments give an equal race.
 */
#include "replay_file_builder.h"

#include <cstring>

namespace qtest {

namespace {

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void PutU16(std::string& out, uint16_t v) {
    PutU8(out, uint8_t(v));
    PutU8(out, uint8_t(v >> 8));
}
void PutU32(std::string& out, uint32_t v) { out += U32Bytes(v); }
void PutF32(std::string& out, float v) { out += F32Bytes(v); }

void PutText(std::string& out, const LengthText& t) {
    PutU32(out, t.length ? *t.length : static_cast<uint32_t>(t.text.size()));
    out += t.text;
}

// Exactly 32 bytes come out: longer text is cut, with no terminator, and shorter text is padded
// with zeros.
void PutFixed32(std::string& out, const std::string& text) {
    std::string field = text.substr(0, 32);
    field.resize(32, '\0');
    out += field;
}

void PutParticipant(std::string& out, const ParticipantRecord& p) {
    PutU8(out, p.slot);
    // The length is a single byte, so without an override a name has to stay within 255 bytes.
    PutU8(out, p.nameLength ? *p.nameLength : static_cast<uint8_t>(p.name.size()));
    out += p.name;
    PutU8(out, p.reserved);
    PutFixed32(out, p.text1);
    PutFixed32(out, p.text2);
    out.append(reinterpret_cast<const char*>(p.opaque.data()), p.opaque.size());
    PutF32(out, p.tail1);
    PutF32(out, p.tail2);
}

void PutExtra(std::string& out, const ExtraBlock& b) {
    PutU32(out, b.word1);
    PutU32(out, b.word2);
    PutU32(out, b.Count1());
    // With a Count1() of zero the block consists of these three words, and any entries are left
    // out.
    if (b.Count1() == 0) return;
    PutU32(out, b.word3);
    PutU32(out, b.word4);
    PutU32(out, static_cast<uint32_t>(b.count2 ? *b.count2 : static_cast<int32_t>(b.entries.size())));
    for (const ExtraEntry& e : b.entries) {
        PutU32(out, e.id);
        PutText(out, e.text);
        for (uint32_t w : e.words) PutU32(out, w);
        PutU32(out, static_cast<uint32_t>(e.count3 ? *e.count3 : static_cast<int32_t>(e.bytes.size())));
        out += e.bytes;
    }
}

}  // namespace

std::string Signature(bool compressed) {
    std::string s = "//[[gMb1.002f (c)2006    ]] [[            ]]";
    s[kMarkAt] = compressed ? '$' : ' ';
    return s;
}

std::string U32Bytes(uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 0x01020304 gives 04 03 02
    // 01.
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    return std::string(b, 4);
}

std::string F32Bytes(float v) {
    uint32_t u;
    // Copies the bit pattern without converting the value, so 1.0f becomes 0x3F800000 and is
    // written as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    return U32Bytes(u);
}

// The header states the payload size cut to its field while the payload stays whole, so the two
// agree only up to MaxPayload. Slot 7, size 10, type 6 and class 3 give 0x60180A07 in variant 0
// and 0x600C0A07 in the others.
Event MakeEvent(int variant, word::Slot slot, word::Type type, word::Class eventClass, const std::string& payload,
                uint8_t timeOffset) {
    Event e;
    e.header = EventHeaderWord(variant, slot, word::Size{static_cast<uint32_t>(payload.size())}, type, eventClass);
    e.timeOffset = timeOffset;
    e.payload = payload;
    return e;
}

Event LapMarker(int variant, uint8_t slot, float elapsed, float crossing, uint8_t lapNumber, uint8_t sectorCode,
                size_t payloadSize) {
    std::string p = F32Bytes(elapsed) + F32Bytes(crossing);
    p.push_back(static_cast<char>(lapNumber));
    p.push_back(static_cast<char>(sectorCode));
    // The fields take 4 + 4 + 1 + 1 = 10 bytes; a larger payloadSize pads with zeros, a smaller
    // one cuts fields off.
    p.resize(payloadSize, '\0');
    return MakeEvent(variant, word::Slot{slot}, word::Type{6}, word::Class{3}, p);
}

ReplayFileBuilder::ReplayFileBuilder(int v) : variant(v), signature(Signature(false)) {
    if (v != 4) extra = ExtraBlock{};
}

// Changes only the mark in the signature; HeaderBytes and BodyBytes still return uncompressed
// bytes.
ReplayFileBuilder& ReplayFileBuilder::MarkCompressed(bool compressed) {
    signature[kMarkAt] = compressed ? '$' : ' ';
    return *this;
}

// The reference points into the participants vector, so finish with it before adding another
// participant, which may move the storage.
ParticipantRecord& ReplayFileBuilder::AddParticipant(uint8_t slot, const std::string& name) {
    ParticipantRecord p;
    p.slot = slot;
    p.name = name;
    p.text1 = "car.veh";
    p.text2 = "Team";
    participants.push_back(p);
    return participants.back();
}

// As with AddParticipant, the reference is good only until the next slice is added.
Slice& ReplayFileBuilder::AddSlice(float time, std::vector<Event> events) {
    Slice s;
    s.time = time;
    s.events = std::move(events);
    slices.push_back(std::move(s));
    return slices.back();
}

std::string ReplayFileBuilder::HeaderBytes() const {
    std::string out = signature;
    out.append(reinterpret_cast<const char*>(formatBytes.data()), formatBytes.size());
    PutText(out, modName);
    PutText(out, headerText2);
    PutText(out, headerText3);
    PutText(out, trackName);
    PutU8(out, miscByte);
    PutU8(out, sessionType);
    PutU16(out, miscWord);
    PutU32(out, participantCount ? *participantCount : static_cast<uint32_t>(participants.size()));
    for (const ParticipantRecord& p : participants) PutParticipant(out, p);
    if (extra) PutExtra(out, *extra);
    // Counts the events actually held; a slice's own eventCount override doesn't enter the sum.
    uint32_t events = 0;
    for (const Slice& s : slices) events += static_cast<uint32_t>(s.events.size());
    PutU32(out, sliceCount ? *sliceCount : static_cast<uint32_t>(slices.size()));
    PutU32(out, eventCount ? *eventCount : events);
    PutF32(out, checkValue);
    PutF32(out, startTime);
    PutF32(out, endTime);
    PutF32(out, duration);
    return out;
}

std::string ReplayFileBuilder::SliceBytes(const Slice& s) {
    std::string out;
    PutF32(out, s.time);
    PutU8(out, s.eventCount ? *s.eventCount : static_cast<uint8_t>(s.events.size()));
    PutU8(out, s.flags);
    for (const Event& e : s.events) {
        PutU32(out, e.header);
        PutU8(out, e.timeOffset);
        out += e.payload;
    }
    return out;
}

std::string ReplayFileBuilder::BodyBytes() const {
    std::string out;
    for (const Slice& s : slices) out += SliceBytes(s);
    return out;
}

ReplayFileBuilder GenerateRace(int variant, int drivers, int laps, float lapSeconds, uint32_t seed) {
    ReplayFileBuilder b(variant);
    b.sessionType = 7;
    b.miscByte = 0x2A;
    b.miscWord = 0xBEEF;
    for (int d = 0; d < drivers; ++d) {
        ParticipantRecord& p = b.AddParticipant(static_cast<uint8_t>(d), "Driver " + std::to_string(d + 1));
        p.text1 = "car" + std::to_string(d) + ".veh";
        p.text2 = d % 2 ? "Works" : "Privateer";
        for (size_t i = 0; i < p.opaque.size(); ++i) p.opaque[i] = static_cast<uint8_t>(seed * 31 + d * 8 + i);
        p.tail1 = 1.5f * static_cast<float>(d);
        p.tail2 = -1.0e32f;
    }

    // Seed 0 shares the sequence of seed 1. Adding, removing or moving a draw changes all later
    // values for the same seed.
    uint32_t state = seed ? seed : 1;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };

    const float step = 0.1f;
    // The five extra slices leave room for staggered drivers: one 90-second lap gives 905 slices,
    // and driver 4 finishes in the last, 904.
    const int sliceTotal = static_cast<int>(static_cast<float>(laps) * lapSeconds / step) + 5;
    const uint32_t maxPayload = MaxPayload(variant);
    uint32_t eventIndex = 0;
    for (int i = 0; i < sliceTotal; ++i) {
        const float t = static_cast<float>(i) * step;
        Slice& s = b.AddSlice(t);
        for (int d = 0; d < drivers; ++d) {
            // Sizes run 0, 37, 74 and so on, wrapping after the largest payload. As 37 is odd and
            // the modulus a power of two, each size occurs once before the cycle repeats.
            std::string payload((eventIndex * 37u) % (maxPayload + 1), '\0');
            for (char& c : payload) c = static_cast<char>(next());
            ++eventIndex;
            // One draw per statement: the order of a call's arguments is the compiler's choice.
            const uint32_t type = next() % 6;
            const uint32_t eventClass = next() % 3;
            const uint8_t timeOffset = static_cast<uint8_t>(next());
            s.events.push_back(MakeEvent(variant, word::Slot{static_cast<uint8_t>(d)}, word::Type{type},
                                         word::Class{eventClass}, payload, timeOffset));
            // Markers land in the slice that passes a third of a lap for this driver.
            const int perThird = static_cast<int>(lapSeconds / 3.0f / step);
            // Driver d runs d slices behind driver 0. With 90-second laps perThird is 300, so
            // driver 2 gets markers at slices 302, 602 and 902; the last has third 3, lap 0 and
            // the line-crossing code. Slice 1202 then starts lap 1, whose time counts from slice
            // 902. perThird is a divisor, so lapSeconds must be long enough to make it nonzero.
            const int shifted = i - d;
            if (shifted > 0 && shifted % perThird == 0 && shifted / perThird <= laps * 3) {
                const int third = shifted / perThird;
                const int lap = (third - 1) / 3;
                const float lapStart = static_cast<float>(lap * 3 * perThird + d) * step;
                const uint8_t codes[3] = {kEndOfSector1, kEndOfSector2, kLineCrossing};
                s.events.push_back(LapMarker(variant, static_cast<uint8_t>(d), t - lapStart, t,
                                             static_cast<uint8_t>(lap), codes[(third - 1) % 3], 10 + next() % 6));
            }
        }
        if (i % 17 == 3)
            s.events.push_back(MakeEvent(variant, word::Slot{255}, word::Type{5}, word::Class{3}, "roster"));
    }
    b.startTime = 0.0f;
    // This equals the time of the last slice, whose index is sliceTotal - 1.
    b.duration = static_cast<float>(sliceTotal - 1) * step;
    b.endTime = b.duration;
    return b;
}

}  // namespace qtest
