// Recognising plain, gzip and zlib replays, and the signature check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "collecting_reporter.h"
#include "compression.h"
#include "replay_file_builder.h"
#include "replay_test_util.h"
#include "replay/file_io.h"
#include "replay/platform.h"
#include "replay/progress.h"
#include "temp_dir.h"

using namespace qtest;

namespace {

const std::string kHeaderError = "ERROR: Header data error";

// One participant and one slice: enough to see that header and body were read.
ReplayFileBuilder SmallReplay() {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(3, "Ann");
    b.AddSlice(1.5f, {MakeEvent(gameVariant, word::Slot{3}, word::Type{1}, word::Class{0}, "abc")});
    return b;
}

// Watches a load as the add-laps dialog does (never asking to stop): the
// inflate then goes in pieces, by another way than the unwatched one, and
// must come to the same result.
struct Watching : ProgressObserver {
    bool Progress(uint64_t, uint64_t) override { return true; }
};

// Whether the load under test is watched: the name of each run, for the traces.
constexpr std::pair<bool, const char*> kWatchedOrNot[] = {{false, "unwatched"}, {true, "watched"}};

}  // namespace

TEST(Container, SniffAndSignatureRules) {
    const ReplayFileBuilder plain = SmallReplay();
    ReplayFileBuilder dollar = SmallReplay();
    dollar.MarkCompressed();

    auto withBytes = [](std::string s, size_t at, const std::string& bytes) {
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const std::string p = plain.Bytes();
    const std::string d = dollar.Bytes();

    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        bool compressed;  // what the sniff decided
    };
    const Case cases[] = {
        {"plain", p, true, false},
        {"plain, any bytes at 18-20", withBytes(p, 18, "x?\xff"), true, false},
        // Byte 17 is a wildcard for the sniff but not for the signature check.
        {"plain, byte 17 not '2'", withBytes(p, 17, "9"), false, false},
        {"plain with '$' at 38", d, false, false},
        {"gzip with '$' at 38", Gzip(d), true, true},
        {"zlib with '$' at 38", Zlib(d), true, true},
        {"gzip, any bytes at 18-20", Gzip(withBytes(d, 18, "abc")), true, true},
        {"gzip with a blank at 38", Gzip(p), false, true},
        {"zlib with a blank at 38", Zlib(p), false, true},
        {"deflate without a wrapper", RawDeflate(d), false, true},
        // The sniffed text ends at a zero byte, so it no longer matches.
        {"plain, zero byte in the wildcards", withBytes(p, 19, std::string(1, '\0')), false, true},
        {"26 bytes of a plain signature", p.substr(0, 26), false, true},
        {"empty file", "", false, true},
        {"30 bytes of a plain signature", p.substr(0, 30), false, false},
        {"text that is no replay", std::string(300, 'x'), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureReports reports;
        cVCRfile replay;
        const bool ok = LoadBytes(replay, c.bytes);
        EXPECT_EQ(ok, c.loads);
        EXPECT_EQ(replay.compressed, c.compressed);
        if (c.loads) {
            EXPECT_TRUE(reports.reports.empty());
            ASSERT_TRUE(replay.header);
            EXPECT_EQ(replay.header->signature, Signature(c.compressed));
            ASSERT_EQ(replay.header->participants.size(), 1u);
            EXPECT_EQ(replay.header->participants[0]->driverName, "Ann");
            ASSERT_TRUE(replay.slices);
            ASSERT_EQ(replay.slices->size(), 1u);
            EXPECT_EQ((*replay.slices)[0].time, 1.5f);
        } else {
            // A compressed failure may add the decompression layer's own log line.
            EXPECT_EQ(reports.Messages(), std::vector<std::string>{kHeaderError});
        }
    }
}

TEST(Container, LoadReadsFilesOfEveryWrapper) {
    TempDir dir;
    ReplayFileBuilder b = SmallReplay();
    const std::string plainPath = dir.Write("plain.vcr", b.Bytes());
    b.MarkCompressed();
    const std::string gzipPath = dir.Write("gzip.vcr", Gzip(b.Bytes()));
    const std::string zlibPath = dir.Write("zlib.vcr", Zlib(b.Bytes()));

    // Two gzip members one after the other read as one stream.
    const std::string bytes = b.Bytes();
    const std::string twoMembersPath =
        dir.Write("members.vcr", Gzip(bytes.substr(0, bytes.size() / 2)) + Gzip(bytes.substr(bytes.size() / 2)));

    for (const auto& [watched, how] : kWatchedOrNot)
    for (const auto& [path, compressed] :
         {std::pair{plainPath, false}, {gzipPath, true}, {zlibPath, true}, {twoMembersPath, true}}) {
        SCOPED_TRACE(path + ", " + how);
        Watching watching;
        ScopedProgress observed(watched ? &watching : nullptr);
        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(replay.Load(path));
        EXPECT_TRUE(reports.reports.empty());
        EXPECT_EQ(replay.compressed, compressed);
        ASSERT_TRUE(replay.slices);
        EXPECT_EQ(replay.slices->size(), 1u);
        // Load indexes the laps: the participant's single event forms its one lap.
        const cParticipant& ann = *replay.header->participants[0];
        ASSERT_TRUE(ann.laps);
        EXPECT_EQ(ann.laps->size(), 1u);
    }
}

// Sizes beyond 2 and 4 GiB (sparse files: nothing is written) come out whole,
// not cut to 32 bits or lost.
TEST(Container, FileSizesBeyond32Bits) {
    qtest::TempDir dir;
    const std::string path = dir.Write("big.vcr", "x");
    for (const uint64_t size : {uint64_t(1), (uint64_t(5) << 29) + 3, (uint64_t(5) << 30) + 7}) {
        std::error_code error;
        std::filesystem::resize_file(path, size, error);
        ASSERT_FALSE(error) << error.message();
        FILE* f = OpenFile(path, "rb");
        ASSERT_TRUE(f);
        uint64_t got = 0;
        EXPECT_TRUE(platform::FileSize(f, got));
        EXPECT_EQ(got, size);
        std::fclose(f);
    }
}

TEST(Container, UnreadablePathIsLoggedWithItsPath) {
    TempDir dir;
    for (const std::string& path : {dir.File("no such file.vcr"), dir.Path()}) {
        SCOPED_TRACE(path);
        CaptureReports reports;
        cVCRfile replay;
        EXPECT_FALSE(replay.Load(path));
        EXPECT_EQ(reports.reports, std::vector<Report>{Err("ERROR: unable to open file '" + path + "'")});
    }
}

// A cut or damaged compressed body keeps what could be inflated before it, and
// says so once.
TEST(Container, DamagedCompressedBodyKeepsTheSlicesBeforeTheDamage) {
    const std::vector<std::string> damagedError = {
        "ERROR: compressed data in 'test.vcr' is damaged; only the part before the damage was read"};
    ReplayFileBuilder b = GenerateRace(gameVariant, 3, 3);
    b.MarkCompressed();
    const std::string raw = b.Bytes();
    const std::string gz = Gzip(raw);

    cVCRfile whole;
    {
        CaptureReports reports;
        ASSERT_TRUE(LoadBytes(whole, gz));
        EXPECT_TRUE(reports.reports.empty());
    }
    const size_t all = whole.slices->size();
    ASSERT_EQ(all, b.slices.size());

    for (const auto& [watched, how] : kWatchedOrNot) {
    SCOPED_TRACE(how);
    Watching watching;
    ScopedProgress observed(watched ? &watching : nullptr);
    for (const double keep : {0.5, 0.9}) {
        SCOPED_TRACE(keep);
        CaptureReports reports;
        cVCRfile cut;
        ASSERT_TRUE(LoadBytes(cut, gz.substr(0, static_cast<size_t>(static_cast<double>(gz.size()) * keep))));
        EXPECT_TRUE(reports.Messages().empty());
        EXPECT_EQ(reports.Errors(), damagedError);
        ASSERT_TRUE(cut.slices);
        EXPECT_GT(cut.slices->size(), 0u);
        EXPECT_LT(cut.slices->size(), all);
        for (size_t i = 0; i < cut.slices->size(); ++i) {
            ASSERT_EQ((*cut.slices)[i].time, b.slices[i].time) << "slice " << i;
            // The last slice may have lost events to the cut; the others are whole.
            if (i + 1 < cut.slices->size()) {
                ASSERT_EQ((*cut.slices)[i].eventCount, b.slices[i].events.size()) << "slice " << i;
            }
        }
    }

    // A flipped byte late in the stream: everything up to the damage survives.
    std::string flipped = gz;
    flipped[gz.size() * 3 / 4] ^= 0x55;
    // What inflates after the damage is noise, so its warnings are not checked.
    CaptureReports reports;
    cVCRfile damaged;
    ASSERT_TRUE(LoadBytes(damaged, flipped));
    EXPECT_EQ(reports.Errors(), damagedError);
    EXPECT_GT(damaged.slices->size(), all / 2);
    for (size_t i = 0; i + 1 < damaged.slices->size() && i < all / 2; ++i)
        ASSERT_EQ((*damaged.slices)[i].time, b.slices[i].time) << "slice " << i;
    }
}

// The gzip trailer's size field is input like any other: a lie there must not
// turn into an allocation of that size, and the data before it still reads.
TEST(Container, GzipSizeTrailerIsNotTrusted) {
    ReplayFileBuilder b = GenerateRace(gameVariant, 2, 1);
    b.MarkCompressed();
    const std::string raw = b.Bytes();
    std::string gz = Gzip(raw);
    gz.replace(gz.size() - 4, 4, U32Bytes(0xFFFFFFF0u));

    for (const auto& [watched, how] : kWatchedOrNot) {
        SCOPED_TRACE(how);
        Watching watching;
        ScopedProgress observed(watched ? &watching : nullptr);
        CaptureReports reports;
        cVCRfile replay;
        AllocationWatch watch;
        ASSERT_TRUE(LoadBytes(replay, gz));
        EXPECT_LT(watch.Largest(), size_t(256) << 20) << "the trailer claims 4 GB";
        ASSERT_TRUE(replay.slices);
        EXPECT_EQ(replay.slices->size(), b.slices.size());
    }
}

// Hostile streams are refused while they inflate, before they can take the
// memory their inflated size would need.
TEST(Container, BombAndWrongSignatureStopEarly) {
    ReplayFileBuilder b = SmallReplay();
    b.MarkCompressed();
    const std::string zeros(size_t(100) << 20, '\0');

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Report> reports;
    };
    const Case cases[] = {
        {"valid signature, then 100 MiB of zeros", Gzip(b.Bytes() + zeros, 1),
         {Err("ERROR: 'test.vcr' is too large to read: it inflates to more than 64 times its compressed size or "
              "beyond 4 GiB")}},
        {"100 MiB of zeros without a signature", Gzip(zeros, 1), {Msg(kHeaderError)}},
    };
    for (const auto& [watched, how] : kWatchedOrNot)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + how);
        Watching watching;
        ScopedProgress observed(watched ? &watching : nullptr);
        CaptureReports reports;
        cVCRfile replay;
        AllocationWatch watch;
        EXPECT_FALSE(LoadBytes(replay, c.bytes));
        EXPECT_EQ(reports.reports, c.reports);
        EXPECT_LT(watch.Largest(), size_t(40) << 20);
        EXPECT_FALSE(replay.slices);
    }
}

// Objects are bounded against their bytes in plain files too: a body of
// nothing but lap markers would need more than ten times its size.
TEST(Container, BodyWhoseObjectsWouldOutgrowItIsRefused) {
    const std::string head = SmallReplay().HeaderBytes();
    Slice marker;
    marker.events = {LapMarker(gameVariant, 3, 90.0f, 100.0f, 1, kLineCrossing)};
    const std::string one = ReplayFileBuilder::SliceBytes(marker);
    std::string file = head;
    file.reserve(head.size() + (size_t(24) << 20));
    while (file.size() < head.size() + (size_t(24) << 20)) file += one;

    CaptureReports reports;
    cVCRfile replay;
    EXPECT_FALSE(LoadBytes(replay, file));
    EXPECT_EQ(reports.reports,
              std::vector<Report>{Err("ERROR: 'test.vcr' is too large to read: its slices and events would take more "
                                      "than 4 times its size in memory")});
    EXPECT_FALSE(replay.header);
    EXPECT_FALSE(replay.slices);
}

namespace {

// The furthest a piece of work got, in thousandths.
struct FurthestProgress : ProgressObserver {
    uint64_t furthest = 0;
    bool Progress(uint64_t done, uint64_t total) override {
        if (total) furthest = std::max(furthest, done * 1000 / total);
        return true;
    }
};

}  // namespace

// A large plain file whose first bytes are no replay is refused after its
// first piece, as a compressed one is: not read whole before the refusal.
TEST(Container, LargeFileWithoutSignatureIsNotReadWhole) {
    TempDir dir;
    const std::string path = dir.Write("zeros.vcr", "");
    std::error_code error;
    std::filesystem::resize_file(path, uint64_t(256) << 20, error);
    ASSERT_FALSE(error) << error.message();
    FurthestProgress progress;
    ScopedProgress scope(&progress);
    CaptureReports reports;
    cVCRfile replay;
    EXPECT_FALSE(replay.Load(path));
    EXPECT_EQ(reports.reports, std::vector<Report>{Msg(kHeaderError)});
    // Reading the whole file would take the read stage to its end.
    EXPECT_LT(progress.furthest, cVCRfile::kLoadRead / 4);
    EXPECT_FALSE(replay.slices);
}
