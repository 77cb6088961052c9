// The generator checked against the replay reader of the same variant: what it
// writes must load without a report, hold the counts its header states, and
// index into exactly the laps the generator planned.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "race_gen.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace {

// Messages and errors land in one list, so an empty list after a load means that neither kind was
// reported.
class Collect : public Reporter {
public:
    void Message(const std::string& t) override { texts.push_back(t); }
    void Error(const std::string& t) override { texts.push_back(t); }
    std::vector<std::string> texts;
};

// The smallest race the tests share: with an out-lap and laps of 80 to 100 s, 400 s leave room for
// at least four line crossings and an unfinished lap after them. Tests that need another shape
// change a copy, so a new value here shifts the counts most of them expect.
racegen::RaceRequest Small() {
    racegen::RaceRequest s;
    s.variant = gameVariant;
    s.drivers = 3;
    s.seconds = 400;  // out-lap, three timed laps and an open one
    s.seed = 7;
    return s;
}

struct Loaded {
    cVCRfile replay;
    std::vector<std::string> reports;
    bool ok = false;
};

// Declaration order matters: the scope is destroyed before the collector it points to. The texts
// are copied out because the collector ends with this call, while the caller inspects them later.
void LoadBytes(const std::string& bytes, Loaded& out) {
    Collect c;
    ScopedReporter scope(&c);
    out.ok = out.replay.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "gen.vcr");
    out.reports = c.texts;
}

TEST(GeneratedRace, LoadsInEveryContainerAndWritesBackTheSameBytes) {
    const racegen::RaceRequest request = Small();
    const racegen::RacePlan plan = racegen::PlanRace(request);
    const std::string content = racegen::RaceContent(request, false);
    ASSERT_EQ(content.size(), plan.plainBytes);
    for (auto container : {racegen::Container::Plain, racegen::Container::Gzip, racegen::Container::Zlib}) {
        SCOPED_TRACE(static_cast<int>(container));
        Loaded l;
        LoadBytes(racegen::RaceBytes(request, container), l);
        ASSERT_TRUE(l.ok);
        // The message after << is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(l.reports.empty()) << l.reports.front();
        const cVCRheader& h = *l.replay.header;
        EXPECT_EQ(l.replay.compressed, container != racegen::Container::Plain);
        EXPECT_EQ(h.modName, "Bench Series.rfm");
        EXPECT_EQ(h.trackName, "Bench Ring.gdb");
        EXPECT_EQ(h.sessionType, 7);
        EXPECT_EQ(h.checkValue, -10.0f);
        EXPECT_EQ(h.sliceCount, plan.slices);
        EXPECT_EQ(h.eventCount, plan.events);
        EXPECT_EQ(l.replay.slices->size(), plan.slices);
        EXPECT_EQ(l.replay.slices->TotalEvents(), plan.events);
        ASSERT_EQ(h.participants.size(), 3u);
        EXPECT_EQ(h.participants[0]->driverName, "Driver 01");
        EXPECT_EQ(h.participants[2]->driverName, "Driver 03");
        EXPECT_EQ(h.participants[2]->slot, 2);

        // Byte 38 is the container's mark; everything else must survive as written.
        std::string expected = content;
        // Serialize gives the decompressed layout whatever the container was, so one plain content
        // serves as the reference for all three rounds.
        const std::string written = l.replay.Serialize();
        ASSERT_GT(written.size(), 38u);
        // Taking the mark from the written bytes lets the remaining bytes be compared in one go;
        // the size assertion above keeps the index in range. Comparing inside EXPECT_TRUE reports
        // sizes on failure instead of printing two whole replays.
        expected[38] = written[38];
        EXPECT_TRUE(written == expected) << "written " << written.size() << " bytes, generated " << expected.size();
    }
}

// Rebuilds each lap from the planned markers and demands exact float equality with the indexed
// lap, so the arithmetic here must round as the reader's does. Marker times are cumulative within
// the lap, lap sectors are not: markers at 30, 62.5 and 90 s give sectors of 30, 32.5 and 27.5 s.
TEST(GeneratedRace, IndexesIntoThePlannedLaps) {
    const racegen::RaceRequest request = Small();
    const racegen::RacePlan plan = racegen::PlanRace(request);
    Loaded l;
    LoadBytes(racegen::RaceBytes(request, racegen::Container::Gzip), l);
    ASSERT_TRUE(l.ok);
    for (const racegen::DriverPlan& d : plan.drivers) {
        SCOPED_TRACE(d.name);
        const cParticipant* p = l.replay.header->FindParticipant(d.slot);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->laps);
        const cLapList& laps = *p->laps;

        // Replay the markers as laps: sector arithmetic in double on the stored floats.
        size_t k = 0;
        // -1 stands for a sector without a time. Both sectors return to it after each line marker,
        // so a lap can't inherit a sector from the one before; start begins at 0 and then follows
        // the previous lap's end.
        float s1 = -1, s2 = -1, start = 0;
        for (const racegen::Marker& m : d.markers) {
            if (m.sectorCode == 0x40) s1 = m.elapsed;
            // The subtraction runs in double and is narrowed once at the end. An elapsed time that
            // isn't positive is passed on as it is, because subtracting from -1 would produce a
            // meaningless sector.
            if (m.sectorCode == 0x80) s2 = m.elapsed > 0 ? static_cast<float>(double(m.elapsed) - s1) : m.elapsed;
            if (m.sectorCode != 0x00) continue;
            ASSERT_LT(k, laps.size());
            const cLap& lap = *laps[k];
            EXPECT_EQ(lap.lapNumber, m.lapNumber);
            EXPECT_EQ(lap.lapTime, m.elapsed);
            EXPECT_EQ(lap.sector1, s1);
            EXPECT_EQ(lap.sector2, s2);
            // Sector 2 is subtracted before sector 1; another order could round differently and
            // break the exact comparison. For the out-lap, elapsed is -1 and sector 3 must be -1
            // too.
            EXPECT_EQ(lap.sector3, m.elapsed > 0 ? static_cast<float>(double(m.elapsed) - s2 - s1) : m.elapsed);
            EXPECT_EQ(lap.startTime, start);
            EXPECT_EQ(lap.endTime, static_cast<float>(m.crossing));
            // The marker ends the lap, in the first slice at or after its crossing.
            ASSERT_FALSE(lap.events.empty());
            const cEvent last = lap.events.back();
            EXPECT_TRUE(last.IsLapMarker());
            // Slice times and crossings are both rounded to float32, whose steps near 400 s are
            // about 0.00003 s, so a slice may seem to come slightly early; 1e-3 covers that. The
            // upper bound is one slice period, 0.05 s at 20 slices per second.
            EXPECT_GE(last.slice->time, static_cast<float>(m.crossing) - 1e-3f);
            EXPECT_LT(last.slice->time, m.crossing + 1.0 / request.eventsPerSecond);
            if (k == 0) {
                EXPECT_EQ(m.lapNumber, 0);  // the out-lap is untimed
                EXPECT_FALSE(lap.IsTimed());
            } else {
                EXPECT_GE(lap.lapTime, 80.0f);
                EXPECT_LE(lap.lapTime, 100.0f);
                EXPECT_GT(lap.sector1, 0.0f);
                EXPECT_GT(lap.sector2, 0.0f);
                EXPECT_GT(lap.sector3, 0.0f);
            }
            start = lap.endTime;
            s1 = s2 = -1;
            ++k;
        }
        // Four crossings are the out-lap's and those of three timed laps. Without this check, a
        // plan with too few markers would pass the loop above unnoticed.
        EXPECT_GE(k, 4u);
        ASSERT_EQ(laps.size(), k + 1);  // and the open last lap
        EXPECT_EQ(laps.back()->endTime, FLT_MAX);
        EXPECT_TRUE(p->HasTimedLap());
    }
}

TEST(GeneratedRace, PayloadsLookLikePositionEvents) {
    racegen::RaceRequest request = Small();
    request.drivers = 1;
    request.seconds = 30;
    Loaded l;
    LoadBytes(racegen::RaceBytes(request, racegen::Container::Plain), l);
    ASSERT_TRUE(l.ok);
    // NAN means that no position has been seen yet, so the first one is stored without being
    // compared.
    float lastX = NAN;
    int positions = 0;
    for (const cTimeSlice* s : *l.replay.slices) {
        for (const cEvent& e : *s) {
            EXPECT_GE(e.PayloadSize(), 20u);
            EXPECT_LE(e.PayloadSize(), 60u);
            if (e.PayloadSize() < 40) continue;  // input events are the short ones
            float x;
            // Copying the bytes avoids assuming that the payload is aligned for a float.
            std::memcpy(&x, e.payload(), 4);
            // Moving along a path: never still, never jumping (under 200 m/s).
            if (!std::isnan(lastX)) {
                EXPECT_NE(x, lastX);
                // At 20 events per second the limit is 200 / 20 = 10 units between consecutive
                // positions. Skipped short events would widen the real gap, but the limit stays
                // that of one period.
                EXPECT_LT(std::fabs(x - lastX), 200.0f / request.eventsPerSecond);
            }
            lastX = x;
            ++positions;
        }
    }
    // 30 s at 20 slices per second give 600 car events, so fewer than 100 of them may be the short
    // kind.
    EXPECT_GT(positions, 500);
}

TEST(GeneratedRace, IsDeterministicAndStreamsTheSameBytesToAFile) {
    const racegen::RaceRequest request = Small();
    const std::string gz = racegen::RaceBytes(request, racegen::Container::Gzip);
    EXPECT_EQ(racegen::RaceBytes(request, racegen::Container::Gzip), gz);
    racegen::RaceRequest other = request;
    other.seed = request.seed + 1;
    EXPECT_NE(racegen::RaceContent(other, false), racegen::RaceContent(request, false));

    // Process id and variant in the name keep concurrent runs, and builds for different variants,
    // out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("gen_test_" + std::to_string(getpid()) + "_" + std::to_string(gameVariant));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "race.vcr").string();
    std::string error;
    ASSERT_TRUE(racegen::WriteRaceFile(request, racegen::Container::Gzip, path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ties the streaming path to the in-memory one: the same request must give the same compressed
    // bytes, not merely the same content.
    EXPECT_TRUE(onDisk == gz);
    cVCRfile f;
    EXPECT_TRUE(f.Load(path));

    // The directory "no" is never created, so opening the file must fail, and the reason has to
    // name the path.
    EXPECT_FALSE(racegen::WriteRaceFile(request, racegen::Container::Plain, (dir / "no" / "such.vcr").string(), &error));
    EXPECT_NE(error.find("such.vcr"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(GeneratedRace, FullestSlicesStayWithinTheEventCountByte) {
    // 127 cars whose markers can share slices: up to 254 events in one slice.
    racegen::RaceRequest request = Small();
    request.drivers = racegen::kMaxDrivers;
    request.eventsPerSecond = 1;
    request.seconds = 300;
    const racegen::RacePlan plan = racegen::PlanRace(request);
    Loaded l;
    LoadBytes(racegen::RaceBytes(request, racegen::Container::Plain), l);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.replay.slices->TotalEvents(), plan.events);
    EXPECT_EQ(l.replay.header->participants.back()->driverName, "Driver 127");
    size_t fullest = 0;
    for (const cTimeSlice* s : *l.replay.slices) fullest = std::max<size_t>(fullest, s->eventCount);
    // Each car contributes one event per slice, so more than 127 events prove that some slice also
    // carried markers. Otherwise the test would pass without reaching the crowded case.
    EXPECT_GT(fullest, size_t(racegen::kMaxDrivers));
}

TEST(RaceRequest, RejectsWhatCannotBeGenerated) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing and therefore convert to this plain function pointer.
        // Each change is applied to a fresh valid request, so a rejection can be put down to that
        // one field.
        void (*change)(racegen::RaceRequest&);
    };
    const Case cases[] = {
        {"variant 2", [](racegen::RaceRequest& s) { s.variant = 2; }},
        {"no driver", [](racegen::RaceRequest& s) { s.drivers = 0; }},
        {"128 drivers", [](racegen::RaceRequest& s) { s.drivers = 128; }},
        {"no time", [](racegen::RaceRequest& s) { s.seconds = 0; }},
        {"NaN time", [](racegen::RaceRequest& s) { s.seconds = NAN; }},
        {"shorter than a slice", [](racegen::RaceRequest& s) { s.seconds = 0.01; }},
        {"rate 0", [](racegen::RaceRequest& s) { s.eventsPerSecond = 0; }},
        {"rate 101", [](racegen::RaceRequest& s) { s.eventsPerSecond = 101; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        racegen::RaceRequest request = Small();
        c.change(request);
        EXPECT_NE(racegen::CheckRequest(request), "");
        EXPECT_EQ(racegen::RaceContent(request, false), "");
        std::string error;
        // Should an invalid request be accepted by mistake, /dev/null swallows the output and no
        // file is left behind.
        EXPECT_FALSE(racegen::WriteRaceFile(request, racegen::Container::Plain, "/dev/null", &error));
        EXPECT_NE(error, "");
    }
}

TEST(RacePlan, DefaultRaceIsAboutAHundredAndFiftyMegabytes) {
    racegen::RaceRequest request;
    request.variant = gameVariant;
    // Only the plan is computed, so the size is checked without generating the data. 3600 s at 20
    // slices per second give 72000 slices; 40 cars make 2,880,000 events, and markers must push
    // the total above that.
    const racegen::RacePlan plan = racegen::PlanRace(request);
    EXPECT_EQ(plan.slices, 72000u);
    EXPECT_GT(plan.events, 72000u * 40u);
    EXPECT_GT(plan.plainBytes, 140e6);
    EXPECT_LT(plan.plainBytes, 170e6);
}

}  // namespace
