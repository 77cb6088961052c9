// The shared sample replays, written by an independent generator, against the
// lap tables an independent reader found in them.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "collecting_reporter.h"
#include "compression.h"
#include "json_lite.h"
#include "replay_test_util.h"
#include "samples.h"
#include "temp_dir.h"

using namespace qtest;

namespace {

struct Sample {
    const char* name;
    int variant;  // as the samples' README names it
};

const Sample kSamples[] = {
    {"race-v0", 0}, {"practice-v0-plain", 0}, {"quirks-v0", 0}, {"race-v1", 1}, {"race-v4", 4},
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

std::vector<Sample> SamplesOfThisVariant() {
    std::vector<Sample> out;
    for (const Sample& s : kSamples)
        if (s.variant == gameVariant) out.push_back(s);
    return out;
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        out += b;
    }
    return out;
}

// Texts in the tables are Unicode; the replay holds Windows-1252 bytes.
std::string Text(const JsonValue& v) { return Utf8ToCp1252(v.string); }
float F32(const JsonValue& v) { return static_cast<float>(v.number); }
long Int(const JsonValue& v) { return static_cast<long>(v.number); }

class SampleTest : public ::testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        QUORVEL_REQUIRE_SAMPLES(dir);
        vcrPath = dir + "/" + GetParam().name + ".vcr";
        std::string error;
        ASSERT_TRUE(ParseJson(ReadFile(dir + "/" + GetParam().name + ".laps.json"), table, error)) << error;
        ASSERT_EQ(table.type, JsonValue::kObject);
    }

    std::string vcrPath;
    JsonValue table;
};

}  // namespace

TEST_P(SampleTest, MatchesTheIndependentLapTable) {
    CaptureReports reports;
    cVCRfile replay;
    const bool loaded = replay.Load(vcrPath);
    ASSERT_EQ(loaded, table["loaded"].boolean);
    EXPECT_EQ(replay.compressed, table["compressed"].boolean);
    std::vector<std::string> warnings;
    for (const JsonValue& w : table["warnings"].array) warnings.push_back(w.string);
    EXPECT_EQ(reports.Messages(), warnings);
    EXPECT_TRUE(reports.Errors().empty());
    if (!loaded) return;

    const JsonValue& jh = table["header"];
    const cVCRheader& h = *replay.header;
    EXPECT_EQ(h.signature, jh["signature"].string);
    EXPECT_EQ(Hex(h.formatBytes.data(), h.formatBytes.size()), jh["formatBytes"].string);
    EXPECT_EQ(h.modName, Text(jh["modName"]));
    EXPECT_EQ(h.headerText2, Text(jh["headerText2"]));
    EXPECT_EQ(h.headerText3, Text(jh["headerText3"]));
    EXPECT_EQ(h.trackName, Text(jh["trackName"]));
    EXPECT_EQ(h.miscByte, Int(jh["miscByte"]));
    EXPECT_EQ(h.sessionType, Int(jh["sessionType"]));
    EXPECT_STREQ(SessionTypeName(h.sessionType), jh["sessionTypeName"].string.c_str());
    EXPECT_EQ(h.miscWord, Int(jh["miscWord"]));
    EXPECT_EQ(h.participantCount, Int(jh["participantCount"]));
    EXPECT_EQ(h.sliceCount, Int(jh["sliceCount"]));
    EXPECT_EQ(h.eventCount, Int(jh["eventCount"]));
    EXPECT_EQ(h.checkValue, F32(jh["checkValue"]));
    EXPECT_EQ(h.startTime, F32(jh["startTime"]));
    EXPECT_EQ(h.endTime, F32(jh["endTime"]));
    EXPECT_EQ(h.duration, F32(jh["duration"]));
    ASSERT_TRUE(replay.slices);
    EXPECT_EQ(replay.slices->size(), static_cast<size_t>(Int(table["slicesRead"])));
    EXPECT_EQ(replay.slices->TotalEvents(), static_cast<uint64_t>(Int(table["eventsRead"])));

    const std::vector<JsonValue>& jps = table["participants"].array;
    ASSERT_EQ(h.participants.size(), jps.size());
    for (size_t i = 0; i < jps.size(); ++i) {
        const JsonValue& jp = jps[i];
        const cParticipant& p = *h.participants[i];
        SCOPED_TRACE(jp["driverName"].string);
        EXPECT_EQ(p.slot, Int(jp["slot"]));
        EXPECT_EQ(p.driverName, Text(jp["driverName"]));
        EXPECT_EQ(p.reservedByte, Int(jp["reservedByte"]));
        EXPECT_EQ(p.fixedText1, Text(jp["fixedText1"]));
        EXPECT_EQ(p.fixedText2, Text(jp["fixedText2"]));
        EXPECT_EQ(Hex(p.opaqueBytes.data(), p.opaqueBytes.size()), jp["opaqueBytes"].string);
        EXPECT_EQ(p.tailValue1, F32(jp["tailValue1"]));
        EXPECT_EQ(p.tailValue2, F32(jp["tailValue2"]));
        EXPECT_EQ(p.HasTimedLap(), jp["hasTimedLap"].boolean);
        const cLap* fastest = p.FastestLap();
        if (jp["fastestLap"].IsNull()) {
            EXPECT_EQ(fastest, nullptr);
        } else {
            ASSERT_NE(fastest, nullptr);
            EXPECT_EQ(fastest->lapNumber, Int(jp["fastestLap"]));
        }

        const std::vector<JsonValue>& jlaps = jp["laps"].array;
        const size_t lapCount = p.laps ? p.laps->size() : 0;
        ASSERT_EQ(lapCount, jlaps.size());
        for (size_t k = 0; k < lapCount; ++k) {
            SCOPED_TRACE(::testing::Message() << "lap " << k);
            const JsonValue& jl = jlaps[k];
            const cLap& lap = *(*p.laps)[k];
            EXPECT_EQ(lap.lapNumber, Int(jl["lapNumber"]));
            EXPECT_EQ(lap.lapTime, F32(jl["lapTime"]));
            EXPECT_EQ(lap.sector1, F32(jl["sector1"]));
            EXPECT_EQ(lap.sector2, F32(jl["sector2"]));
            EXPECT_EQ(lap.sector3, F32(jl["sector3"]));
            EXPECT_EQ(lap.startTime, F32(jl["startTime"]));
            EXPECT_EQ(lap.endTime, F32(jl["endTime"]));
            EXPECT_EQ(lap.events.size(), static_cast<size_t>(Int(jl["events"])));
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
    if (replay.compressed) {
        std::string inflated;
        ASSERT_TRUE(Inflate(original, inflated));
        original = inflated;
    }
    const std::string written = replay.Serialize();
    const std::string header = WrittenHeader(*replay.header);
    ASSERT_EQ(written.compare(0, header.size(), header), 0);
    const size_t body = written.size() - header.size();
    ASSERT_GE(original.size(), body + header.size() - (gameVariant == 4 ? 0 : 12));
    EXPECT_TRUE(original.compare(original.size() - body, body, written, header.size(), body) == 0);

    TempDir dir;
    const std::string path = dir.File("copy.vcr");
    ASSERT_TRUE(replay.Save(path));
    cVCRfile copy;
    ASSERT_TRUE(copy.Load(path));
    EXPECT_EQ(copy.Serialize(), replay.Serialize());
}

INSTANTIATE_TEST_SUITE_P(Shared, SampleTest, ::testing::ValuesIn(SamplesOfThisVariant()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
// Variant 3 has no sample of its own.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SampleTest);
