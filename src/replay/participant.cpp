/*
 * Reads and writes one participant's record and keeps the list of laps built for it. Read and
 * Write must agree on field order and widths. Laps are no part of the record; they are added in
 * memory, the first one on demand.
 */
#include "replay/participant.h"

#include "replay/byte_io.h"
#include "replay/report.h"

namespace {
constexpr size_t kFixedText = 32;

// Always fills 32 bytes: "abc" is followed by 29 zeros, and longer text is cut.
void WriteFixedText(ByteWriter& out, const std::string& text) {
    const size_t n = text.size() < kFixedText ? text.size() : kFixedText;
    out.Bytes(text.data(), n);
    out.Zeros(kFixedText - n);
}
}  // namespace

bool cParticipant::Read(ByteReader& in) {
    // 83 fixed bytes plus the name: check the whole record once.
    if (in.Remaining() < 2) return false;
    const uint8_t* p = in.Here();
    const size_t nameLength = p[1];
    // 83 is 2 + 1 + 32 + 32 + 8 + 4 + 4, so a 10-byte name needs 93 bytes. The reads below rely on
    // this check, and a failed one leaves the fields untouched.
    if (in.Remaining() < 83 + nameLength) return false;
    slot = p[0];
    in.Skip(2);
    driverName = CutAtZero(in.Here(), nameLength);
    in.Skip(nameLength);
    in.U8(reservedByte);
    if (reservedByte != 0) ReportMessage("WARNING: Unexpected header data (4)");
    fixedText1 = CutAtZero(in.Here(), kFixedText);
    in.Skip(kFixedText);
    fixedText2 = CutAtZero(in.Here(), kFixedText);
    in.Skip(kFixedText);
    in.Read(opaqueBytes.data(), opaqueBytes.size());
    in.F32(tailValue1);
    in.F32(tailValue2);
    return true;
}

void cParticipant::Write(ByteWriter& out) const {
    // The length is stored in one byte; 256 would wrap to 0.
    const size_t n = driverName.size() < 255 ? driverName.size() : 255;
    out.U8(slot);
    out.U8(static_cast<uint8_t>(n));
    out.Bytes(driverName.data(), n);
    out.U8(reservedByte);
    WriteFixedText(out, fixedText1);
    WriteFixedText(out, fixedText2);
    out.Bytes(opaqueBytes.data(), opaqueBytes.size());
    out.F32(tailValue1);
    out.F32(tailValue2);
}

// Laps stay behind because each points back to its own participant.
void cParticipant::CopyValuesFrom(const cParticipant& other) {
    slot = other.slot;
    driverName = other.driverName;
    reservedByte = other.reservedByte;
    fixedText1 = other.fixedText1;
    fixedText2 = other.fixedText2;
    opaqueBytes = other.opaqueBytes;
    tailValue1 = other.tailValue1;
    tailValue2 = other.tailValue2;
}

cLap& cParticipant::AddLap() {
    if (!laps) laps = std::make_unique<cLapList>();
    // Each lap is allocated separately, so pointers to it survive growth of the list. It keeps
    // `this`, so the participant must stay at its address.
    laps->push_back(std::make_unique<cLap>(this));
    return *laps->back();
}

cLap& cParticipant::CurrentLap() {
    if (!laps || laps->empty()) return AddLap();
    return *laps->back();
}

const cLap* cParticipant::FindLap(int lapNumber) const {
    if (!laps) return nullptr;
    // A lap not yet closed still has number 0, so a search for 0 can find it.
    for (const auto& lap : *laps)
        if (lap->lapNumber == lapNumber) return lap.get();
    return nullptr;
}

const cLap* cParticipant::FastestLap() const {
    const cLap* best = nullptr;
    if (!laps) return nullptr;
    // The IsTimed test keeps out the -1 of open laps, which would otherwise win as smallest.
    for (const auto& lap : *laps)
        if (lap->IsTimed() && (!best || lap->lapTime < best->lapTime)) best = lap.get();
    return best;
}

bool cParticipant::HasTimedLap() const { return FastestLap() != nullptr; }
