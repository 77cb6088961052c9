#include "replay/header.h"

// Reads and writes the replay format described in docs/replay-format.md.

#include <cmath>

#include "replay/byte_io.h"
#include "replay/game_variant.h"
#include "replay/report.h"

namespace {

constexpr char kHeaderError[] = "ERROR: Header data error";

bool Reject() {
    ReportMessage(kHeaderError);
    return false;
}

// A uint32 length, then that many bytes, cut at the first zero byte. The
// caller checks the reader once for the record the text is part of.
void ReadText(ByteReader& in, std::string& text) {
    uint32_t n;
    in.U32(n);
    const uint8_t* bytes = in.Take(n);
    text = bytes ? CutAtZero(bytes, n) : std::string();
}

void WriteText(ByteWriter& out, const std::string& text) {
    out.U32(static_cast<uint32_t>(text.size()));
    out.Bytes(text.data(), text.size());
}

// The block after the participants: read record by record and thrown away.
bool SkipExtraBlock(ByteReader& in) {
    uint32_t ignored, count1;
    in.U32(ignored);
    in.U32(ignored);
    in.U32(count1);
    if (!in.Ok()) return false;
    if (count1 == 0) return true;
    uint32_t raw2;
    in.U32(ignored);
    in.U32(ignored);
    in.U32(raw2);
    if (!in.Ok()) return false;
    const int32_t count2 = static_cast<int32_t>(raw2);
    // Each entry takes at least 48 bytes, so running out of input ends the loop.
    for (int32_t i = 0; i < count2; ++i) {
        std::string text;
        uint32_t raw3;
        in.U32(ignored);
        ReadText(in, text);
        in.Skip(36);
        in.U32(raw3);
        if (!in.Ok()) return false;
        const int32_t count3 = static_cast<int32_t>(raw3);
        if (count3 > 0 && !in.Skip(static_cast<size_t>(count3))) return false;
    }
    return true;
}

}  // namespace

// Each record is read field by field and the reader checked once after it:
// a read past the end gives zeros and leaves the reader failed.
bool cVCRheader::Read(ByteReader& in, bool compressed) { return ReadAs(in, compressed, gameVariant != 4); }

bool cVCRheader::ReadAs(ByteReader& in, bool compressed, bool extraBlock) {
    signature.assign(kSignature, kSignatureSize);
    SetCompressedMark(compressed);
    for (size_t i = 0; i < kSignatureSize; ++i) {
        const uint8_t b = in.U8Or255();
        if (i >= 18 && i <= 20) continue;  // the year digits may hold anything
        if (b != static_cast<uint8_t>(signature[i])) return Reject();
    }

    in.Read(formatBytes.data(), formatBytes.size());
    if (!in.Ok()) return Reject();
    for (size_t i = 0; i < formatBytes.size(); ++i)
        if (formatBytes[i] != kExpectedFormatBytes[i]) ReportMessage("WARNING: Unexpected header data (1)");

    ReadText(in, modName);
    ReadText(in, headerText2);
    ReadText(in, headerText3);
    ReadText(in, trackName);
    in.U8(miscByte);
    in.U8(sessionType);
    in.U16(miscWord);
    in.U32(participantCount);
    if (!in.Ok()) return Reject();

    participants.clear();
    // Records are read one by one: a count larger than the input ends at the
    // first record that is not there, before anything is allocated for it.
    for (uint32_t i = 0; i < participantCount; ++i) {
        auto p = std::make_unique<cParticipant>();
        if (!p->Read(in)) return Reject();
        participants.push_back(std::move(p));
    }
    if (extraBlock && !SkipExtraBlock(in)) return Reject();

    in.U32(sliceCount);
    in.U32(eventCount);
    in.F32(checkValue);
    if (!in.Ok()) return Reject();
    if (!(std::fabs(static_cast<double>(checkValue) + 10.0) <= 1e-9))
        ReportMessage("WARNING: Unexpected header data (3)");
    in.F32(startTime);
    in.F32(endTime);
    in.F32(duration);
    if (!in.Ok()) return Reject();
    return true;
}

void cVCRheader::Write(ByteWriter& out) const {
    out.Bytes(signature.data(), kSignatureSize);
    out.Bytes(formatBytes.data(), formatBytes.size());
    WriteText(out, modName);
    WriteText(out, headerText2);
    WriteText(out, headerText3);
    WriteText(out, trackName);
    out.U8(miscByte);
    out.U8(sessionType);
    out.U16(miscWord);
    out.U32(participantCount);
    for (const auto& p : participants) p->Write(out);
    if (gameVariant != 4) out.Zeros(12);
    out.U32(sliceCount);
    out.U32(eventCount);
    out.F32(checkValue);
    out.F32(startTime);
    out.F32(endTime);
    out.F32(duration);
}

void cVCRheader::CopyFrom(const cVCRheader& other) {
    signature = other.signature;
    formatBytes = other.formatBytes;
    modName = other.modName;
    headerText2 = other.headerText2;
    headerText3 = other.headerText3;
    trackName = other.trackName;
    miscByte = other.miscByte;
    sessionType = other.sessionType;
    miscWord = other.miscWord;
    sliceCount = other.sliceCount;
    eventCount = other.eventCount;
    checkValue = other.checkValue;
    startTime = other.startTime;
    endTime = other.endTime;
    duration = other.duration;
    participantCount = 0;
    participants.clear();
}

bool SignatureMatches(const uint8_t* bytes, size_t size, bool compressed) {
    if (size < kSignatureSize) return false;
    for (size_t i = 0; i < kSignatureSize; ++i) {
        if (i >= 18 && i <= 20) continue;  // the year digits may hold anything
        const char expected = i == kCompressedMarkAt ? (compressed ? '$' : ' ') : kSignature[i];
        if (bytes[i] != static_cast<uint8_t>(expected)) return false;
    }
    return true;
}

void cVCRheader::SetCompressedMark(bool compressed) {
    if (signature.size() < kSignatureSize) signature.assign(kSignature, kSignatureSize);
    signature[kCompressedMarkAt] = compressed ? '$' : ' ';
}

void cVCRheader::SetStartTime(float t) {
    startTime = t;
    endTime = t + duration;
}

void cVCRheader::SetDuration(float d) {
    duration = d;
    endTime = startTime + d;
}

void cVCRheader::SetSessionFlag(bool flag) {
    sessionType = flag ? uint8_t(sessionType | 0x80) : uint8_t(sessionType & 0x7F);
}

cParticipant* cVCRheader::AddParticipantCopy(const cParticipant& source, int n) {
    cParticipant* last = nullptr;
    for (int k = 0; k < n; ++k) {
        bool used[256] = {};
        for (const auto& p : participants) used[p->slot] = true;
        // From the source slot up to 254, then from 0 up to the source slot; the
        // source slot itself (shared) only when every id is taken. 255 means
        // "no participant" in events, so it is offered only to a source that has it.
        const unsigned s = source.slot;
        unsigned chosen = s;
        if (!used[s]) {
            chosen = s;
        } else {
            bool found = false;
            for (unsigned c = (s == 255 ? 0 : s + 1); c <= 254 && !found; ++c)
                if (!used[c]) { chosen = c; found = true; }
            for (unsigned c = 0; c < s && c <= 254 && !found; ++c)
                if (!used[c]) { chosen = c; found = true; }
        }
        auto copy = std::make_unique<cParticipant>();
        copy->CopyValuesFrom(source);
        copy->slot = static_cast<uint8_t>(chosen);
        last = copy.get();
        participants.push_back(std::move(copy));
        ++participantCount;
    }
    return last;
}

const cParticipant* cVCRheader::FindParticipant(uint8_t slot) const {
    for (const auto& p : participants)
        if (p->slot == slot) return p.get();
    return nullptr;
}

namespace {
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

const cParticipant* cVCRheader::FindParticipantByName(const std::string& name) const {
    for (const auto& p : participants) {
        const std::string& d = p->driverName;
        if (d.size() != name.size()) continue;
        size_t i = 0;
        while (i < d.size() && AsciiLower(d[i]) == AsciiLower(name[i])) ++i;
        if (i == d.size()) return p.get();
    }
    return nullptr;
}

const cParticipant* cVCRheader::FirstParticipant() const {
    return participants.empty() ? nullptr : participants.front().get();
}

const char* SessionTypeName(unsigned value) {
    static const char* const kVariant1[] = {"Testing",      "Practice 1",   "Practice 2",   "Practice 3",
                                            "Practice 4",   "Qualifying 1", "Qualifying 2", "Qualifying 3",
                                            "Qualifying 4", "Warmup",       "Race 1",       "Race 2",
                                            "Race 3",       "Race 4"};
    static const char* const kOther[] = {"Testing",    "Practice 1", "Practice 2", "Practice 3",
                                         "Practice 4", "Qualifying", "Warmup",     "Race"};
    if (gameVariant == 1 || gameVariant == 3) {
        if (value < sizeof kVariant1 / sizeof *kVariant1) return kVariant1[value];
    } else if (value < sizeof kOther / sizeof *kOther) {
        return kOther[value];
    }
    return "UNKNOWN";
}
