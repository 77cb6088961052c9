/*
 * Tallies how a replay's slice bytes read under a candidate event layout, and turns the tallies
 * into a verdict on which game the replay belongs to. The byte-level walk feeds both routes: a
 * loaded replay is first written back to bytes, while a file on disk is read again and its header
 * parsed under each game's rules to find where the slices start. Both verdicts favour the
 * program's own format, so another is named only when the own one does not read cleanly.
 */
#include "replay/layout_fit.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "replay/byte_io.h"
#include "replay/file_read.h"
#include "replay/inflate.h"
#include "replay/progress.h"
#include "replay/report.h"
#include "replay/slice_codec.h"
#include "replay/vcrfile.h"

LayoutFit MeasureLayoutFit(const uint8_t* data, size_t size, EventLayout layout, const bool (&participantSlots)[256]) {
    // Wide keeps the size in bits 8 to 17 and the type from bit 18; Narrow has one size bit less,
    // so its type starts at 17. A Wide word 0x180A00 holds size 10 and type 6; read as Narrow it
    // still gives size 10 but type 12, so its lap marker goes unseen.
    const uint32_t sizeMask = layout == EventLayout::Wide ? 0x3FFu : 0x1FFu;
    const uint32_t typeShift = layout == EventLayout::Wide ? 18 : 17;
    LayoutFit fit;
    const uint8_t* p = data;
    const uint8_t* const end = data + size;
    float previousTime = -INFINITY;
    bool wentAstray = false;
    // A slice header takes 6 bytes: time, event count, flags. A shorter remainder ends the loop
    // with p before end, which leaves endsWithSlice false.
    while (end - p >= 6) {
        const float time = LoadF32LE(p);
        const uint8_t count = p[4];
        const uint8_t flags = p[5];
        p += 6;
        ++fit.slices;
        if (flags != 0 || !std::isfinite(time) || time < previousTime) ++fit.oddSlices;
        // Only finite times are remembered: after a NaN no comparison would show a jump back, and
        // after +infinity every finite time would seem one.
        if (std::isfinite(time)) previousTime = time;
        for (uint8_t i = 0; i < count; ++i) {
            if (end - p < 5) {
                wentAstray = true;
                break;
            }
            const uint32_t word = LoadU32LE(p);
            p += 5;
            const uint32_t payloadSize = (word >> 8) & sizeMask;
            // Comparing with the bytes left avoids forming a pointer beyond the buffer.
            if (static_cast<size_t>(end - p) < payloadSize) {
                wentAstray = true;
                break;
            }
            ++fit.events;
            const uint8_t slot = static_cast<uint8_t>(word & 0xFFu);
            if (slot != 255 && !participantSlots[slot]) ++fit.strayEvents;
            const uint32_t type = (word >> typeShift) & 0x3Fu;
            // The sector code is read at payload byte 9, hence the minimum of 10.
            if (word >> 29 == 3 && type == 6 && payloadSize >= 10) {
                const uint8_t sector = p[9];
                const bool known = sector == 0x00 || sector == 0x40 || sector == 0x80;
                if (known && std::isfinite(LoadF32LE(p)) && std::isfinite(LoadF32LE(p + 4)))
                    ++fit.lapMarkers;
                else
                    ++fit.badMarkers;
            }
            p += payloadSize;
        }
        if (wentAstray) break;
    }
    fit.endsWithSlice = !wentAstray && p == end;
    return fit;
}

LayoutFit MeasureLayoutFit(const cVCRfile& replay, EventLayout layout) {
    bool slots[256] = {};
    if (replay.header)
        for (const auto& participant : replay.header->participants) slots[participant->slot] = true;
    // The slices written back as they were read give the bytes they came from.
    std::string bytes;
    if (replay.slices) {
        ByteWriter out(bytes);
        for (const cTimeSlice* slice : *replay.slices) WriteSlice(out, *slice);
    }
    // An event cut off by the end of the file was filled up with zeros.
    if (bytes.size() > replay.sliceBytes) bytes.resize(replay.sliceBytes);
    return MeasureLayoutFit(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), layout, slots);
}

bool LooksLikeOtherLayout(const cVCRfile& replay) {
    const EventLayout other = kBuildLayout == EventLayout::Wide ? EventLayout::Narrow : EventLayout::Wide;
    return MeasureLayoutFit(replay, other).Clean() && !MeasureLayoutFit(replay, kBuildLayout).Clean();
}

Game GameOfVariant(int variant) {
    if (variant == 0) return Game::RFactor;
    if (variant == 4) return Game::RFactor2;
    return Game::StockCar;
}

namespace {

// Takes every report and shows none.
class Silence : public Reporter {
public:
    void Message(const std::string&) override {}
    void Error(const std::string&) override {}
    bool CountsRepeats() const override { return true; }
};

}  // namespace

bool ReadsCleanlyAs(const uint8_t* data, size_t size, Game game) {
    if (size < kSignatureSize) return false;
    Silence silence;
    // Declared after silence, so it is destroyed first and never outlasts the reporter it points
    // to.
    ScopedReporter quiet(&silence);
    cVCRheader header;
    ByteReader in(data, size);
    const bool compressed = data[kCompressedMarkAt] == '$';
    if (!header.ReadAs(in, compressed, game != Game::RFactor2)) return false;
    // Written as a negated <= so that a NaN check value is refused too.
    if (!(std::fabs(static_cast<double>(header.checkValue) + 10.0) <= 1e-9)) return false;
    bool slots[256] = {};
    for (const auto& participant : header.participants) slots[participant->slot] = true;
    // What the header reader left over begins with the first slice.
    const size_t at = size - in.Remaining();
    const EventLayout layout = game == Game::RFactor ? EventLayout::Wide : EventLayout::Narrow;
    return MeasureLayoutFit(data + at, size - at, layout, slots).Clean();
}

bool LooksLikeOtherGame(const std::string& path, Game& game) {
    // The progress of the load this follows stays full; a request to stop
    // still ends the read.
    ScopedProgressStage done(cVCRfile::kLoadSteps, cVCRfile::kLoadSteps, cVCRfile::kLoadSteps);
    try {
        ByteBuffer raw;
        if (ReadWholeFile(path, raw) != ReadResult::Read) return false;
        ByteBuffer inflated;
        const ByteBuffer* bytes = &raw;
        if (!SignatureMatches(raw.data.get(), raw.size, false) && !SignatureMatches(raw.data.get(), raw.size, true)) {
            if (InflateAuto(raw.data.get(), raw.size, inflated) != InflateResult::Complete) return false;
            // The compressed bytes are dropped before the parsing; from here on bytes must point
            // to inflated.
            raw = ByteBuffer();
            bytes = &inflated;
        }
        const Game own = GameOfVariant(gameVariant);
        if (ReadsCleanlyAs(bytes->data.get(), bytes->size, own)) return false;
        int fits = 0;
        for (Game other : {Game::RFactor, Game::StockCar, Game::RFactor2}) {
            if (other == own || !ReadsCleanlyAs(bytes->data.get(), bytes->size, other)) continue;
            game = other;
            ++fits;
        }
        // Two matching games are as inconclusive as none. With two, game has still been
        // overwritten, so it means something only when true is returned.
        return fits == 1;
    } catch (const std::bad_alloc&) {
        return false;  // the load before has said what there is to say
    }
}

const char* ProgramOfGame(Game game) {
    switch (game) {
        case Game::RFactor: return "quorvel";
        case Game::StockCar: return "quorvel-gsc";
        case Game::RFactor2: return "quorvel-rf2";
    }
    return "";
}

const char* OpenWithHint(Game game) {
    switch (game) {
        case Game::RFactor: return "This looks like an rFactor replay: open it with quorvel.";
        case Game::StockCar: return "This looks like a Game Stock Car replay: open it with quorvel-gsc.";
        case Game::RFactor2: return "This looks like an rFactor 2 replay: open it with quorvel-rf2.";
    }
    return "";
}
