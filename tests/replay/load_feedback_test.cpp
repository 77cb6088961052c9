// What a read tells the window around it: which game's layout the bytes fit,
// every repeat of a warning counted, and progress with a way to stop.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compression.h"
#include "race_gen.h"
#include "replay/file_io.h"
#include "replay/layout_fit.h"
#include "replay/progress.h"
#include "replay/report.h"
#include "replay/vcrfile.h"
#include "samples.h"
#include "temp_dir.h"

namespace {

struct Quiet : Reporter {
    int count = 0;
    void Message(const std::string&) override { ++count; }
    void Error(const std::string&) override { ++count; }
};

// A replay as this build reads it, with what the read reported kept quiet.
struct Read {
    cVCRfile replay;
    bool loaded = false;
    int reports = 0;
};

void LoadBytes(Read& read, const std::string& bytes) {
    Quiet quiet;
    ScopedReporter installed(&quiet);
    read.loaded = read.replay.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "race");
    read.reports = quiet.count;
}

void LoadPath(Read& read, const std::string& path) {
    Quiet quiet;
    ScopedReporter installed(&quiet);
    read.loaded = read.replay.Load(path);
    read.reports = quiet.count;
}

bool IsWide(int variant) { return variant == 0; }

// Each game's replay fits its own layout and not the other one: generated races
// and the shared samples. rFactor 2 replays have a header of their own, so that
// build reads only its own replays through to the slices.
TEST(LayoutFit, TellsTheGamesApartInBothDirections) {
    const std::vector<int> generated = gameVariant == 4 ? std::vector<int>{4} : std::vector<int>{0, 1};
    for (int fileVariant : generated) {
        SCOPED_TRACE("generated, variant " + std::to_string(fileVariant));
        racegen::RaceRequest request;
        request.variant = fileVariant;
        request.drivers = 6;
        request.seconds = 400;
        Read read;
        LoadBytes(read, racegen::RaceContent(request, false));
        ASSERT_TRUE(read.loaded);
        EXPECT_EQ(MeasureLayoutFit(read.replay, EventLayout::Wide).Clean(), IsWide(fileVariant));
        EXPECT_EQ(MeasureLayoutFit(read.replay, EventLayout::Narrow).Clean(), !IsWide(fileVariant));
        EXPECT_EQ(LooksLikeOtherLayout(read.replay), IsWide(fileVariant) != (kBuildLayout == EventLayout::Wide));
    }

    if (gameVariant == 4) return;
    QUORVEL_REQUIRE_SAMPLES(dir);
    const std::pair<const char*, int> samples[] = {
        {"race-v0.vcr", 0}, {"practice-v0-plain.vcr", 0}, {"quirks-v0.vcr", 0}, {"race-v1.vcr", 1}};
    for (const auto& [name, fileVariant] : samples) {
        SCOPED_TRACE(name);
        Read read;
        Quiet quiet;
        {
            ScopedReporter installed(&quiet);
            read.loaded = read.replay.Load(dir + "/" + name);
        }
        ASSERT_TRUE(read.loaded);
        EXPECT_EQ(MeasureLayoutFit(read.replay, EventLayout::Wide).Clean(), IsWide(fileVariant));
        EXPECT_EQ(MeasureLayoutFit(read.replay, EventLayout::Narrow).Clean(), !IsWide(fileVariant));
        EXPECT_EQ(LooksLikeOtherLayout(read.replay), IsWide(fileVariant) != (kBuildLayout == EventLayout::Wide));
    }
}

// The three games' bytes, each read cleanly as its own game's only (header
// and slices), and a file of another game named by LooksLikeOtherGame, plain
// or compressed; generated races and the shared samples.
TEST(LayoutFit, TellsTheThreeGamesApartFromTheirBytes) {
    const Game games[] = {Game::RFactor, Game::StockCar, Game::RFactor2};
    const int variants[] = {0, 1, 4};
    qtest::TempDir dir;
    for (int fileVariant : variants) {
        SCOPED_TRACE("generated, variant " + std::to_string(fileVariant));
        racegen::RaceRequest request;
        request.variant = fileVariant;
        request.drivers = 6;
        request.seconds = 400;
        const std::string bytes = racegen::RaceContent(request, false);
        for (Game g : games)
            EXPECT_EQ(ReadsCleanlyAs(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), g),
                      g == GameOfVariant(fileVariant));
        for (racegen::Container container : {racegen::Container::Plain, racegen::Container::Gzip}) {
            const std::string path = dir.Write("race.vcr", racegen::RaceBytes(request, container));
            Game found = Game::RFactor;
            const bool other = LooksLikeOtherGame(path, found);
            EXPECT_EQ(other, GameOfVariant(fileVariant) != GameOfVariant(gameVariant));
            if (other) {
                EXPECT_EQ(found, GameOfVariant(fileVariant));
            }
        }
    }
    // Cut short, a file is no game's.
    racegen::RaceRequest request;
    request.variant = gameVariant == 0 ? 4 : 0;
    const std::string bytes = racegen::RaceContent(request, false);
    Game found;
    EXPECT_FALSE(LooksLikeOtherGame(dir.Write("cut.vcr", bytes.substr(0, bytes.size() - 3)), found));
    EXPECT_FALSE(LooksLikeOtherGame(dir.File("missing.vcr"), found));

    QUORVEL_REQUIRE_SAMPLES(samples);
    const std::pair<const char*, int> files[] = {
        {"race-v0.vcr", 0}, {"practice-v0-plain.vcr", 0}, {"race-v1.vcr", 1}, {"race-v4.vcr", 4}};
    for (const auto& [name, fileVariant] : files) {
        SCOPED_TRACE(name);
        Game sampleGame = Game::RFactor;
        const bool other = LooksLikeOtherGame(samples + "/" + name, sampleGame);
        EXPECT_EQ(other, GameOfVariant(fileVariant) != GameOfVariant(gameVariant));
        if (other) {
            EXPECT_EQ(sampleGame, GameOfVariant(fileVariant));
        }
    }
}

TEST(LayoutFit, StopsAtTheEndOfTheBytes) {
    bool slots[256] = {};
    slots[1] = true;
    // One slice of one event whose payload size runs past the end.
    const uint8_t bytes[] = {0, 0, 0, 0, 1, 0, 1, 0xFF, 0x03, 0x60, 0, 1, 2};
    const LayoutFit fit = MeasureLayoutFit(bytes, sizeof bytes, EventLayout::Wide, slots);
    EXPECT_EQ(fit.slices, 1u);
    EXPECT_EQ(fit.events, 0u);
    EXPECT_FALSE(fit.endsWithSlice);
    EXPECT_FALSE(fit.Clean());
    EXPECT_FALSE(MeasureLayoutFit(bytes, 0, EventLayout::Narrow, slots).Clean());
}

struct Recorder : ProgressObserver {
    std::vector<uint64_t> done;
    uint64_t total = 0;
    size_t stopAfter = ~size_t(0);
    bool Progress(uint64_t d, uint64_t t) override {
        done.push_back(d);
        total = t;
        return done.size() < stopAfter;
    }
};

// From memory and from a file: the file is read in pieces of 8 MiB, each of
// which reports and may be the last.
TEST(LoadProgress, RisesToTheTotalAndAStopLeavesTheReplayEmptyAndQuiet) {
    racegen::RaceRequest request;
    request.drivers = 3;
    request.seconds = 200;
    request.variant = gameVariant == 3 ? 1 : gameVariant;
    const std::string packed = racegen::RaceBytes(request, racegen::Container::Gzip);
    request.drivers = 12;
    request.seconds = 1500;
    const std::string plain = racegen::RaceContent(request, false);
    ASSERT_GT(plain.size(), size_t(16) << 20) << "the plain file should take three pieces to read";
    qtest::TempDir dir;
    const std::string plainPath = dir.Write("plain.vcr", plain);
    const std::string packedPath = dir.Write("packed.vcr", packed);

    struct Source {
        const char* name;
        std::function<void(Read&)> load;
    };
    const Source sources[] = {
        {"gzip bytes in memory", [&](Read& read) { LoadBytes(read, packed); }},
        {"gzip file", [&](Read& read) { LoadPath(read, packedPath); }},
        {"plain file", [&](Read& read) { LoadPath(read, plainPath); }},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        Recorder all;
        {
            Read read;
            ScopedProgress observed(&all);
            source.load(read);
            EXPECT_TRUE(read.loaded);
        }
        ASSERT_GE(all.done.size(), 2u);
        for (size_t i = 1; i < all.done.size(); ++i) EXPECT_GT(all.done[i], all.done[i - 1]);
        EXPECT_EQ(all.done.back(), all.total);

        for (size_t stop = 1; stop < all.done.size(); ++stop) {
            SCOPED_TRACE(stop);
            Recorder stopping;
            stopping.stopAfter = stop;
            Read read;
            {
                ScopedProgress observed(&stopping);
                source.load(read);
            }
            EXPECT_FALSE(read.loaded);
            EXPECT_EQ(read.replay.header, nullptr);
            EXPECT_EQ(read.replay.slices, nullptr);
            EXPECT_EQ(read.reports, 0);
            EXPECT_EQ(stopping.done.size(), stop) << "no progress after the stop";
        }
    }
}

// While someone watches, the inflate reports as it goes, each report a chance
// to stop: the bar moves between the file being in and its body inflated, and
// a stop in the middle of the inflate ends the read there.
TEST(LoadProgress, TheInflateReportsAsItGoesAndStopsInTheMiddle) {
    racegen::RaceRequest request;
    request.drivers = 14;
    request.seconds = 1800;
    request.variant = gameVariant == 3 ? 1 : gameVariant;
    qtest::TempDir dir;
    const std::string path = dir.Write("race.vcr", racegen::RaceBytes(request, racegen::Container::Gzip));

    Recorder all;
    {
        Read read;
        ScopedProgress observed(&all);
        LoadPath(read, path);
        ASSERT_TRUE(read.loaded);
    }
    ASSERT_EQ(all.total, cVCRfile::kLoadSteps);
    size_t inflating = 0, middle = 0;
    for (size_t i = 0; i < all.done.size(); ++i) {
        if (all.done[i] > cVCRfile::kLoadRead && all.done[i] < cVCRfile::kLoadInflated) ++inflating;
        if (middle == 0 && all.done[i] >= (cVCRfile::kLoadRead + cVCRfile::kLoadInflated) / 2) middle = i;
    }
    EXPECT_GE(inflating, 10u) << "the inflate does not report as it goes";
    ASSERT_GT(middle, 0u);
    ASSERT_LT(all.done[middle], cVCRfile::kLoadInflated);

    Recorder stopping;
    stopping.stopAfter = middle + 1;
    Read stopped;
    {
        ScopedProgress observed(&stopping);
        LoadPath(stopped, path);
    }
    EXPECT_FALSE(stopped.loaded);
    EXPECT_EQ(stopped.replay.header, nullptr);
    EXPECT_EQ(stopped.reports, 0);
    EXPECT_EQ(stopping.done.size(), middle + 1) << "no progress after the stop";
}

// A gzip file of several read pieces has its inflate buffer made ready on
// another core while the rest is read. The replay comes out the same as from
// memory, also when the size trailer lies and the ready buffer cannot be
// used, and a stop while that work runs leaves nothing behind.
TEST(LoadProgress, LargeGzipFileReadsTheSameWithItsBufferMadeReadyMeanwhile) {
    racegen::RaceRequest request;
    request.drivers = 14;
    request.seconds = 1800;
    request.variant = gameVariant == 3 ? 1 : gameVariant;
    const std::string plain = racegen::RaceContent(request, true);
    const std::string packed = qtest::Gzip(plain, 1);
    ASSERT_GT(packed.size(), size_t(8) << 20) << "the gzip file should take more than one piece to read";
    ASSERT_GT(plain.size(), size_t(16) << 20) << "the inflated size should be worth the second core";

    Read expected;
    LoadBytes(expected, packed);
    ASSERT_TRUE(expected.loaded);
    const std::string expectedBytes = expected.replay.Serialize();

    auto start = [](const std::string& file) {
        ReadStart s;
        s.head = reinterpret_cast<const uint8_t*>(file.data());
        s.headSize = size_t(8) << 20;
        s.fileSize = file.size();
        std::memcpy(s.tail, file.data() + file.size() - 4, 4);
        return s;
    };
    std::string lying = packed;
    lying[lying.size() - 4] = static_cast<char>(lying[lying.size() - 4] + 1);
    std::string claimingTooMuch = packed;
    claimingTooMuch.replace(claimingTooMuch.size() - 4, 4, std::string("\xF0\xFF\xFF\xFF", 4));
    EXPECT_NE(PrepareGzipOutput(start(packed)), nullptr);
    EXPECT_NE(PrepareGzipOutput(start(lying)), nullptr);
    EXPECT_EQ(PrepareGzipOutput(start(claimingTooMuch)), nullptr) << "a trailer beyond the fast path's bound";
    EXPECT_EQ(PrepareGzipOutput(start(plain)), nullptr) << "not gzip";

    qtest::TempDir dir;
    struct File {
        const char* name;
        const std::string& bytes;
        int reports;  // the lying trailer fails the stream's length check
    };
    for (const File& file : {File{"as written", packed, 0}, File{"size trailer off by one", lying, 1}}) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.Write("race.vcr", file.bytes);
        Read read;
        LoadPath(read, path);
        ASSERT_TRUE(read.loaded);
        EXPECT_EQ(read.reports, file.reports);
        EXPECT_TRUE(read.replay.Serialize() == expectedBytes);

        // Watched, as the add-laps dialog reads, the inflate goes in pieces
        // into the same ready buffer, and finds the same fault in the trailer.
        Recorder watching;
        Read watched;
        {
            ScopedProgress observed(&watching);
            LoadPath(watched, path);
        }
        ASSERT_TRUE(watched.loaded);
        EXPECT_EQ(watched.reports, file.reports);
        EXPECT_TRUE(watched.replay.Serialize() == expectedBytes);

        // The second report comes after the first piece, with the work started.
        Recorder stopping;
        stopping.stopAfter = 2;
        Read stopped;
        {
            ScopedProgress observed(&stopping);
            LoadPath(stopped, path);
        }
        EXPECT_FALSE(stopped.loaded);
        EXPECT_EQ(stopped.replay.slices, nullptr);
        EXPECT_EQ(stopped.reports, 0);
    }
}

namespace {

// Every report of a load, in order, as text.
struct Transcript : Reporter {
    std::vector<std::string> lines;
    void Message(const std::string& text) override { lines.push_back("message: " + text); }
    void Error(const std::string& text) override { lines.push_back("error: " + text); }
};

struct Outcome {
    bool loaded = false;
    std::vector<std::string> reports;
    std::string bytes;  // the replay as it would be written
    std::string laps;   // every lap's figures and events
};

// Every lap of every participant: its figures, and its events as the times
// of their slices and their header words.
std::string LapTable(const cVCRfile& replay) {
    std::string table;
    for (const auto& p : replay.header->participants) {
        if (!p->laps) continue;
        for (const auto& lap : *p->laps) {
            table += std::to_string(p->slot) + " " + std::to_string(lap->lapNumber) + " " +
                     std::to_string(lap->lapTime) + " " + std::to_string(lap->sector1) + " " +
                     std::to_string(lap->sector2) + " " + std::to_string(lap->sector3) + " " +
                     std::to_string(lap->startTime) + " " + std::to_string(lap->endTime) + " " +
                     std::to_string(lap->events.size()) + ":";
            uint64_t sum = 0;
            for (const cEvent e : lap->events) {
                float t = e.slice->time;
                uint32_t bits;
                std::memcpy(&bits, &t, 4);
                sum = sum * 1000003u + bits + e.header();
            }
            table += std::to_string(sum) + "\n";
        }
    }
    return table;
}

Outcome Loaded(const std::function<bool(cVCRfile&)>& load) {
    Outcome o;
    Transcript transcript;
    ScopedReporter installed(&transcript);
    cVCRfile replay;
    o.loaded = load(replay);
    o.reports = transcript.lines;
    if (o.loaded) {
        o.bytes = replay.Serialize();
        o.laps = LapTable(replay);
    }
    return o;
}

}  // namespace

// A large gzip file is inflated as it is read, its slices read meanwhile on
// another thread; whatever the file holds, the outcome (replay, reports and
// their order, also repeated warnings summed up) is that of reading the whole
// file from memory, watched as the add-laps dialog reads or not. A file the
// fast way cannot take to its end is read the ordinary way.
TEST(LoadProgress, LargeGzipFileReadAsItInflatesEndsAsTheWholeFileRead) {
    racegen::RaceRequest request;
    request.drivers = 14;
    request.seconds = 1800;
    request.variant = gameVariant == 3 ? 1 : gameVariant;
    std::string plain;
    {
        // A slice with flags early and the last one, and a format byte off:
        // warnings from the header and from slices early and late (fewer
        // than are summed up, so their place among the others shows).
        Read read;
        LoadBytes(read, racegen::RaceContent(request, false));
        ASSERT_TRUE(read.loaded);
        (*read.replay.slices)[5].flags = 1;
        (*read.replay.slices)[read.replay.slices->size() - 1].flags = 1;
        // And lap markers of an unknown sector here and there, which the lap
        // index reports: its reports come after those of the slices.
        int markers = 0;
        for (const cTimeSlice* slice : *read.replay.slices)
            for (const cEvent e : *slice)
                if (e.IsLapMarker() && ++markers % 37 == 0) e.payload()[9] = 0x11;
        ASSERT_GT(markers, 100);
        read.replay.header->formatBytes[2] ^= 1;
        read.replay.header->SetCompressedMark(true);
        plain = read.replay.Serialize();
    }
    const std::string packed = qtest::Gzip(plain, 1);
    ASSERT_GT(packed.size(), size_t(10) << 20) << "the file should take several pieces to read";
    const size_t half = plain.size() / 2;
    struct File {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const File files[] = {
        {"as written", packed, true},
        {"stored, not compressed", qtest::Gzip(plain, 0), true},
        {"cut short", packed.substr(0, packed.size() * 7 / 10), true},
        {"a byte flipped late", [&] { std::string b = packed; b[b.size() * 9 / 10] ^= 0x20; return b; }(), true},
        {"two members", qtest::Gzip(plain.substr(0, half), 1) + qtest::Gzip(plain.substr(half), 1), true},
        {"something after the member", packed + std::string(1000, 'x'), true},
    };
    qtest::TempDir dir;
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.Write("race.vcr", file.bytes);
        const Outcome expected = Loaded([&](cVCRfile& r) {
            return r.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), path);
        });
        ASSERT_EQ(expected.loaded, file.loads);
        EXPECT_FALSE(expected.reports.empty());
        for (const bool watched : {false, true}) {
            SCOPED_TRACE(watched ? "watched" : "unwatched");
            Recorder watching;
            ScopedProgress observed(watched ? &watching : nullptr);
            const Outcome got = Loaded([&](cVCRfile& r) { return r.Load(path); });
            EXPECT_EQ(got.loaded, expected.loaded);
            EXPECT_EQ(got.reports, expected.reports);
            EXPECT_TRUE(got.bytes == expected.bytes);
            EXPECT_TRUE(got.laps == expected.laps);
            if (watched) {
                EXPECT_EQ(watching.total, cVCRfile::kLoadSteps);
                EXPECT_GE(watching.done.size(), 20u);
            }
        }
    }
}

// Save tells how far compressing and writing are, rising to the end; a stop
// asked for is not taken (a half-written replay helps nobody).
TEST(SaveProgress, RisesToTheTotalWhileCompressingAndWriting) {
    racegen::RaceRequest request;
    request.drivers = 12;
    request.seconds = 1500;
    request.variant = gameVariant == 3 ? 1 : gameVariant;
    Read read;
    LoadBytes(read, racegen::RaceContent(request, false));
    ASSERT_TRUE(read.loaded);
    qtest::TempDir dir;
    Recorder saving;
    saving.stopAfter = 1;
    {
        ScopedProgress observed(&saving);
        ASSERT_TRUE(read.replay.Save(dir.File("out.vcr")));
    }
    ASSERT_GE(saving.done.size(), 4u) << "a file of several pieces reports each";
    for (size_t i = 1; i < saving.done.size(); ++i) EXPECT_GE(saving.done[i], saving.done[i - 1]);
    EXPECT_EQ(saving.done.back(), saving.total);
    Read back;
    LoadPath(back, dir.File("out.vcr"));
    ASSERT_TRUE(back.loaded);
    EXPECT_EQ(back.replay.Serialize(), read.replay.Serialize());
}

TEST(CountingReporter, CountsEveryRepeatAlsoUnderAReportLimit) {
    CountingReporter counting;
    ScopedReporter installed(&counting);
    {
        ScopedReportLimit limit;
        for (int i = 0; i < 286; ++i) ReportMessage("WARNING: Unexpected replay data (1)");
        ReportError("ERROR: Header data error");
        ReportMessage("Unexpected sector number");
        ReportMessage("WARNING: Unexpected replay data (1)");
    }
    EXPECT_TRUE(counting.HasErrors());
    EXPECT_EQ(counting.Lines(),
              "WARNING: Unexpected replay data (1) - 287 times\n"
              "ERROR: Header data error\n"
              "Unexpected sector number");
}

}  // namespace
