// The shared sample replays, written by an independent generator, against the
// lap tables an independent reader found in them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ostream>

#include "collecting_reporter.h"
#include "compression.h"
#include "cp1252.h"
#include "replay_test_util.h"
#include "samples.h"
#include "temp_dir.h"

using namespace qtest;

namespace {

struct Sample {
    const char* name;
    int variant;  // as the samples' README names it
};

// The name is also the base of the sample's file names, so it must match the files on disk. A
// variant without a row here gets no tests from this suite.
const Sample kSamples[] = {
    {"race-v0", 0}, {"practice-v0-plain", 0}, {"quirks-v0", 0}, {"race-v1", 1}, {"race-v4", 4},
};

// GoogleTest finds this through the argument's type, so it has to stay in Sample's namespace.
// Without it, failures would show the struct's raw bytes.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

std::vector<Sample> SamplesOfThisVariant() {
    std::vector<Sample> out;
    for (const Sample& s : kSamples)
        if (s.variant == gameVariant) out.push_back(s);
    return out;
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string out;
    // Two digits plus the zero that snprintf appends. Bytes come out in lower case with leading
    // zeros, so 0x0A 0xFF gives "0aff", which is compared as text with the table.
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        out += b;
    }
    return out;
}

// Texts in the tables are Unicode; the replay holds Windows-1252 bytes.
using Json = nlohmann::json;
// A value that is not a string makes get throw, so a malformed table cannot pass as an empty text.
std::string Str(const Json& v) { return v.get<std::string>(); }
std::string Text(const Json& v) { return Utf8ToCp1252(Str(v)); }
// The table's number is read as a double and narrowed to the replay's float type, which lets the
// tests compare for exact equality without a tolerance.
float F32(const Json& v) { return static_cast<float>(v.get<double>()); }
long Int(const Json& v) { return v.get<long>(); }

class SampleTest : public ::testing::TestWithParam<Sample> {
protected:
    // Runs before each test body, and a failed ASSERT here keeps that body from running on a
    // missing table. The macro supplies dir, so it must come before the paths are built.
    void SetUp() override {
        QUORVEL_REQUIRE_SAMPLES(dir);
        vcrPath = dir + "/" + GetParam().name + ".vcr";
        // The last argument turns parse exceptions off. Bad input then gives a discarded value,
        // which the next line checks.
        table = Json::parse(ReadFile(dir + "/" + GetParam().name + ".laps.json"), nullptr, false);
        ASSERT_FALSE(table.is_discarded()) << "the lap table is no JSON";
        ASSERT_TRUE(table.is_object());
    }

    std::string vcrPath;
    Json table;
};

}  // namespace

TEST_P(SampleTest, MatchesTheIndependentLapTable) {
    // Has to exist before Load, or the warnings raised while loading would not be captured.
    CaptureReports reports;
    cVCRfile replay;
    const bool loaded = replay.Load(vcrPath);
    // The table may also expect a load to fail. The compression flag and the warnings are compared
    // in that case too, and the test ends before it touches the header.
    ASSERT_EQ(loaded, table.at("loaded").get<bool>());
    EXPECT_EQ(replay.compressed, table.at("compressed").get<bool>());
    std::vector<std::string> warnings;
    for (const Json& w : table.at("warnings")) warnings.push_back(Str(w));
    // Compares text, number and order of the messages, so an extra warning fails as much as a
    // missing one.
    EXPECT_EQ(reports.Messages(), warnings);
    EXPECT_TRUE(reports.Errors().empty());
    if (!loaded) return;

    const Json& jh = table.at("header");
    const cVCRheader& h = *replay.header;
    EXPECT_EQ(h.signature, Str(jh.at("signature")));
    EXPECT_EQ(Hex(h.formatBytes.data(), h.formatBytes.size()), Str(jh.at("formatBytes")));
    EXPECT_EQ(h.modName, Text(jh.at("modName")));
    EXPECT_EQ(h.headerText2, Text(jh.at("headerText2")));
    EXPECT_EQ(h.headerText3, Text(jh.at("headerText3")));
    EXPECT_EQ(h.trackName, Text(jh.at("trackName")));
    EXPECT_EQ(h.miscByte, Int(jh.at("miscByte")));
    EXPECT_EQ(h.sessionType, Int(jh.at("sessionType")));
    EXPECT_STREQ(SessionTypeName(h.sessionType), Str(jh.at("sessionTypeName")).c_str());
    EXPECT_EQ(h.miscWord, Int(jh.at("miscWord")));
    EXPECT_EQ(h.participantCount, Int(jh.at("participantCount")));
    EXPECT_EQ(h.sliceCount, Int(jh.at("sliceCount")));
    EXPECT_EQ(h.eventCount, Int(jh.at("eventCount")));
    EXPECT_EQ(h.checkValue, F32(jh.at("checkValue")));
    EXPECT_EQ(h.startTime, F32(jh.at("startTime")));
    EXPECT_EQ(h.endTime, F32(jh.at("endTime")));
    EXPECT_EQ(h.duration, F32(jh.at("duration")));
    ASSERT_TRUE(replay.slices);
    // The number of slices actually read is held against its own table entry, separate from the
    // sliceCount stored in the header; the two need not agree.
    EXPECT_EQ(replay.slices->size(), static_cast<size_t>(Int(table.at("slicesRead"))));
    EXPECT_EQ(replay.slices->TotalEvents(), static_cast<uint64_t>(Int(table.at("eventsRead"))));

    const Json& jps = table.at("participants");
    // Has to be an ASSERT: the loop indexes the replay's list with the table's length and would
    // run past the end of a shorter one.
    ASSERT_EQ(h.participants.size(), jps.size());
    for (size_t i = 0; i < jps.size(); ++i) {
        const Json& jp = jps[i];
        const cParticipant& p = *h.participants[i];
        SCOPED_TRACE(Str(jp.at("driverName")));
        EXPECT_EQ(p.slot, Int(jp.at("slot")));
        EXPECT_EQ(p.driverName, Text(jp.at("driverName")));
        EXPECT_EQ(p.reservedByte, Int(jp.at("reservedByte")));
        EXPECT_EQ(p.fixedText1, Text(jp.at("fixedText1")));
        EXPECT_EQ(p.fixedText2, Text(jp.at("fixedText2")));
        EXPECT_EQ(Hex(p.opaqueBytes.data(), p.opaqueBytes.size()), Str(jp.at("opaqueBytes")));
        EXPECT_EQ(p.tailValue1, F32(jp.at("tailValue1")));
        EXPECT_EQ(p.tailValue2, F32(jp.at("tailValue2")));
        EXPECT_EQ(p.HasTimedLap(), jp.at("hasTimedLap").get<bool>());
        const cLap* fastest = p.FastestLap();
        // A null in the table means that no lap qualifies, and FastestLap must then return null
        // too.
        if (jp.at("fastestLap").is_null()) {
            EXPECT_EQ(fastest, nullptr);
        } else {
            ASSERT_NE(fastest, nullptr);
            EXPECT_EQ(fastest->lapNumber, Int(jp.at("fastestLap")));
        }

        const Json& jlaps = jp.at("laps");
        // A participant without a lap list counts as having zero laps, matching an empty array in
        // the table.
        const size_t lapCount = p.laps ? p.laps->size() : 0;
        ASSERT_EQ(lapCount, jlaps.size());
        for (size_t k = 0; k < lapCount; ++k) {
            // k is the position in the list, which can differ from the lapNumber compared below.
            SCOPED_TRACE(::testing::Message() << "lap " << k);
            const Json& jl = jlaps[k];
            const cLap& lap = *(*p.laps)[k];
            EXPECT_EQ(lap.lapNumber, Int(jl.at("lapNumber")));
            EXPECT_EQ(lap.lapTime, F32(jl.at("lapTime")));
            EXPECT_EQ(lap.sector1, F32(jl.at("sector1")));
            EXPECT_EQ(lap.sector2, F32(jl.at("sector2")));
            EXPECT_EQ(lap.sector3, F32(jl.at("sector3")));
            EXPECT_EQ(lap.startTime, F32(jl.at("startTime")));
            EXPECT_EQ(lap.endTime, F32(jl.at("endTime")));
            EXPECT_EQ(lap.events.size(), static_cast<size_t>(Int(jl.at("events"))));
        }
    }
}

// The body is carried through byte for byte; only the header's extra block
// (emptied) and the compression can differ from the file.
TEST_P(SampleTest, BodyIsWrittenBackByteForByte) {
    CaptureReports reports;
    cVCRfile replay;
    ASSERT_TRUE(replay.Load(vcrPath));
    std::string original = ReadFile(vcrPath);
    // Serialize returns uncompressed bytes, so a compressed sample is inflated before the
    // comparison.
    if (replay.compressed) {
        std::string inflated;
        ASSERT_TRUE(Inflate(original, inflated));
        original = inflated;
    }
    const std::string written = replay.Serialize();
    const std::string header = WrittenHeader(*replay.header);
    ASSERT_EQ(written.compare(0, header.size(), header), 0);
    // Whatever follows the header in the output is the body, carried over from the file.
    const size_t body = written.size() - header.size();
    // Outside variant 4 the file may be up to 12 bytes shorter than the output; in variant 4 it
    // may not be shorter at all. The check also keeps the subtraction on the next line from
    // wrapping around.
    ASSERT_GE(original.size(), body + header.size() - (gameVariant == 4 ? 0 : 12));
    // The bodies are lined up from the end because the two headers can differ in length. With 1000
    // bytes in the file and 900 written, 100 of them header, the body is 800 bytes and starts at
    // 200 in the file but at 100 in the output.
    EXPECT_TRUE(original.compare(original.size() - body, body, written, header.size(), body) == 0);

    TempDir dir;
    const std::string path = dir.File("copy.vcr");
    ASSERT_TRUE(replay.Save(path));
    cVCRfile copy;
    ASSERT_TRUE(copy.Load(path));
    // Compared with a fresh Serialize and not with written, because Save may change the mark in
    // the header.
    EXPECT_EQ(copy.Serialize(), replay.Serialize());
}

// The suite is built from the filtered list, and the lambda supplies the last part of each test's
// name.
INSTANTIATE_TEST_SUITE_P(Shared, SampleTest, ::testing::ValuesIn(SamplesOfThisVariant()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "race-v0" becomes "race_v0". This works on a copy; the
                             // file names built from GetParam().name keep their hyphens.
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
// Variant 3 has no sample of its own.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SampleTest);
