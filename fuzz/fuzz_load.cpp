// Loads arbitrary bytes as a replay. The first byte's low two bits choose how
// the rest reaches the reader: as the file itself (0, 3), or as the content of
// a gzip (1) or zlib (2) file, so mutations land in the decompressed header and
// body rather than in the deflate stream. What loaded is walked lap by lap,
// written out and loaded again: the written form must load back to the same
// bytes. Then its laps are merged into a new replay (the first byte's upper
// bits choose the synchronisation and interval), which must do the same.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assembly/merge.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace {

class DiscardReporter : public Reporter {
public:
    void Message(const std::string&) override {}
    void Error(const std::string&) override {}
};

std::string Deflate(const uint8_t* data, size_t size, bool gzip) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out(deflateBound(&z, static_cast<uLong>(size)) + 32, '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Touches everything the lap index points at, so a dangling event or slice
// pointer shows up under AddressSanitizer.
uint64_t WalkLaps(const cVCRfile& replay) {
    uint64_t sum = 0;
    for (const auto& p : replay.header->participants) {
        if (const cLap* fastest = p->FastestLap()) sum += fastest->lapNumber;
        sum += p->HasTimedLap();
        if (!p->laps) continue;
        for (const auto& lap : *p->laps) {
            for (const cEvent e : lap->events) {
                sum += e.header() + (e.slice ? e.slice->eventCount : 0);
                if (e.PayloadSize()) sum += e.payload()[0] + e.payload()[e.PayloadSize() - 1];
                if (e.Slot() != p->slot) std::abort();  // a lap holds only its participant's events
            }
        }
    }
    return sum;
}

// Serialises the replay, loads that again (gzip-wrapped when it carries the
// compressed mark) and checks it comes back byte for byte.
void CheckWritesBackStable(const cVCRfile& replay, const char* what) {
    const std::string written = replay.Serialize();
    const bool marked = written.size() > 38 && written[38] == '$';
    const std::string again =
        marked ? Deflate(reinterpret_cast<const uint8_t*>(written.data()), written.size(), true) : written;
    cVCRfile reloaded;
    if (!reloaded.LoadFromMemory(reinterpret_cast<const uint8_t*>(again.data()), again.size(), "again.vcr")) {
        std::fprintf(stderr, "the written %s replay does not load again\n", what);
        std::abort();
    }
    if (reloaded.Serialize() != written) {
        std::fprintf(stderr, "the written %s replay loads back to different bytes\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] & 3;
    const int sync = (data[0] >> 2) % 5;
    const int interval = (data[0] >> 5) * 5;
    ++data;
    --size;
    std::string wrapped;
    if (mode == 1 || mode == 2) {
        wrapped = Deflate(data, size, mode == 1);
        data = reinterpret_cast<const uint8_t*>(wrapped.data());
        size = wrapped.size();
    }

    DiscardReporter quiet;
    ScopedReporter scope(&quiet);
    cVCRfile replay;
    if (!replay.LoadFromMemory(data, size, "fuzz.vcr")) return 0;
    if (!replay.header || !replay.slices) std::abort();
    volatile uint64_t sink = WalkLaps(replay);
    (void)sink;

    CheckWritesBackStable(replay, "loaded");

    // Merging rewrites the laps' slots in place, so it comes after the check above.
    std::vector<const cLap*> rows;
    for (const auto& p : replay.header->participants)
        if (p->laps)
            for (const auto& lap : *p->laps)
                if (rows.size() < size_t(kMaxAssembledLaps)) rows.push_back(lap.get());
    std::unique_ptr<cVCRfile> merged = BuildMergedReplay({&replay}, rows, sync, interval);
    if (!merged || !merged->header) std::abort();
    CheckWritesBackStable(*merged, "merged");
    return 0;
}
