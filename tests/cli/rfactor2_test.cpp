// rFactor 2 replays through quorvel-rf2 (linked into its tests only): what it
// writes has no block after the participants, carries payloads of up to 511
// bytes and the lap markers' header words unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "compression.h"
#include "golden_case.h"
#include "replay/game_variant.h"
#include "replay_file_builder.h"
#include "run_program.h"
#include "samples.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One event as the bytes have it; a lap marker's crossing time (payload
// bytes 4-7), which a new replay shifts, is zeroed.
using Event = std::tuple<uint8_t, uint32_t, uint8_t, std::string>;  // slot, word without slot, offset, payload

// A replay walked byte by byte the rFactor 2 way (no block after the
// participants, 9-bit payload sizes, the type from bit 17), independently of
// the program's reader.
struct Walked {
    bool headerWhole = false;
    bool endsOnLastByte = false;
    float checkValue = 0;
    uint32_t sliceCount = 0, eventCount = 0;
    uint64_t slices = 0;
    std::vector<Event> events;
    std::vector<uint32_t> markerWords;  // class 3, type 6
    uint32_t largestPayload = 0;
};

uint32_t U32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float F32(const std::string& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

Walked Walk(const std::string& b) {
    Walked w;
    size_t p = 44 + 9;
    auto have = [&](size_t n) { return p <= b.size() && b.size() - p >= n; };
    for (int text = 0; text < 4; ++text) {
        if (!have(4)) return w;
        const uint32_t n = U32(b, p);
        p += 4;
        if (!have(n)) return w;
        p += n;
    }
    if (!have(8)) return w;
    const uint32_t participants = U32(b, p + 4);
    p += 8;
    for (uint32_t i = 0; i < participants; ++i) {
        if (!have(2) || !have(83u + static_cast<uint8_t>(b[p + 1]))) return w;
        p += 83u + static_cast<uint8_t>(b[p + 1]);
    }
    if (!have(24)) return w;
    w.sliceCount = U32(b, p);
    w.eventCount = U32(b, p + 4);
    w.checkValue = F32(b, p + 8);
    p += 24;
    w.headerWhole = true;
    while (have(6)) {
        const uint8_t count = static_cast<uint8_t>(b[p + 4]);
        p += 6;
        ++w.slices;
        for (uint8_t i = 0; i < count; ++i) {
            if (!have(5)) return w;
            const uint32_t word = U32(b, p);
            const uint8_t offset = static_cast<uint8_t>(b[p + 4]);
            const uint32_t size = (word >> 8) & 0x1FFu;
            p += 5;
            if (!have(size)) return w;
            std::string payload = b.substr(p, size);
            p += size;
            const bool marker = word >> 29 == 3 && ((word >> 17) & 0x3Fu) == 6;
            if (marker) {
                w.markerWords.push_back(word & ~0xFFu);
                if (size >= 8) std::memset(&payload[4], 0, 4);
            }
            w.largestPayload = std::max(w.largestPayload, size);
            w.events.emplace_back(static_cast<uint8_t>(word & 0xFFu), word & ~0xFFu, offset, payload);
        }
    }
    w.endsOnLastByte = p == b.size();
    return w;
}

Walked WalkFile(const std::string& path) {
    const std::string raw = ReadFile(path);
    std::string bytes;
    EXPECT_TRUE(qtest::Inflate(raw, bytes)) << path << " is no gzip file";
    return Walk(bytes);
}

// Every event of `out` but the merge's roster (slot 255) is an event of `in`
// with the same header word (its slot aside: a merge may give a lap another),
// time offset and payload bytes.
void ExpectEventsTakenWhole(const Walked& in, const Walked& out, const std::string& name) {
    using Bytes = std::tuple<uint32_t, uint8_t, std::string>;
    auto bytes = [](const Event& e) { return Bytes{std::get<1>(e), std::get<2>(e), std::get<3>(e)}; };
    std::map<Bytes, int> available;
    for (const Event& e : in.events) ++available[bytes(e)];
    int foreign = 0;
    for (const Event& e : out.events)
        if (std::get<0>(e) != 255 && available[bytes(e)]-- <= 0) ++foreign;
    EXPECT_EQ(foreign, 0) << name << ": events that are not the input's, byte for byte";
}

void ExpectOwnLayout(const Walked& w, const std::string& name) {
    ASSERT_TRUE(w.headerWhole) << name;
    // The check value straight after the participants and the two counts: no block between.
    EXPECT_EQ(w.checkValue, -10.0f) << name;
    EXPECT_TRUE(w.endsOnLastByte) << name;
    EXPECT_EQ(w.sliceCount, w.slices) << name;
    EXPECT_EQ(w.eventCount, w.events.size()) << name;
    EXPECT_FALSE(w.markerWords.empty()) << name;
}

// Every driver's fastest lap, one file each, and the merge of them: each file
// in the rFactor 2 layout, its events and lap markers the input's.
void ExtractAndMerge(const std::string& work, const Walked& input, size_t drivers, uint32_t* largest) {
    const ProgramRun extract =
        RunProgramUnderTest(ProgramUnderTest(), {"-input", "in.vcr", "-output", "o.vcr", "-fastest"}, work);
    ASSERT_EQ(extract.status, 0) << extract.err;
    const ProgramRun merge = RunProgramUnderTest(ProgramUnderTest(), {"-merge", "-output", "m.vcr", "-input", "in.vcr"}, work);
    ASSERT_EQ(merge.status, 0) << merge.err;

    std::vector<std::string> outputs;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.path().filename().string().rfind("o_", 0) == 0) outputs.push_back(entry.path().string());
    EXPECT_EQ(outputs.size(), drivers);
    outputs.push_back(work + "/m.vcr");
    const std::set<uint32_t> inputMarkers(input.markerWords.begin(), input.markerWords.end());
    for (const std::string& path : outputs) {
        const std::string name = fs::path(path).filename().string();
        const Walked out = WalkFile(path);
        ExpectOwnLayout(out, name);
        ExpectEventsTakenWhole(input, out, name);
        for (uint32_t word : out.markerWords) EXPECT_TRUE(inputMarkers.count(word)) << name << std::hex << word;
        *largest = std::max(*largest, out.largestPayload);

        // And the program reads its own output without a word.
        const ProgramRun list = RunProgramUnderTest(ProgramUnderTest(), {"-input", name, "-list", "-log", "l.log"}, work);
        EXPECT_EQ(list.status, 0) << name;
        EXPECT_EQ(WithUnixLineEnds(list.err), "") << name;
        fs::remove(work + "/l.log");
    }
}

TEST(CommandLine, RFactor2SampleLapsKeepTheirLayout) {
    QUORVEL_REQUIRE_SAMPLES(dir);
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    fs::copy_file(dir + "/race-v4.vcr", work + "/in.vcr");
    const Walked input = WalkFile(work + "/in.vcr");
    ExpectOwnLayout(input, "race-v4.vcr");
    uint32_t largest = 0;
    ExtractAndMerge(work, input, 4, &largest);
}

// A generated race whose payloads run up to 511 bytes, with every type, so
// that the 9-bit size and bit 17 matter.
TEST(CommandLine, RFactor2PayloadsUpTo511Bytes) {
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    const std::string bytes = qtest::GenerateRace(4, 3, 4, 30.0f).Bytes();
    {
        std::ofstream(work + "/in.vcr", std::ios::binary) << bytes;
    }
    const Walked input = Walk(bytes);
    ExpectOwnLayout(input, "generated");
    ASSERT_EQ(input.largestPayload, 511u);
    uint32_t largest = 0;
    ExtractAndMerge(work, input, 3, &largest);
    EXPECT_GT(largest, 255u) << "no payload of more than 255 bytes came out";
}

}  // namespace
