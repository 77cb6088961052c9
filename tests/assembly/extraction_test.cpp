/*
 * Drives the extraction of single laps into replay files of their own: a fixture builds a replay
 * in memory, a call picks a lap by driver name and writes it, and the file is loaded again or the
 * collected reports are compared. ScopedReporter makes a collector the current reporter, so
 * expected errors can be checked as exact texts. The last tests pass a ReplayTarget along:
 * SaveAtOnce writes during the call, while SaveBatch holds saves and reports back until it is
 * finished. Output goes to a temporary folder, and a subfolder nobody creates provokes write
 * failures.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "assembly/extraction.h"
#include "assembly/save_batch.h"
#include "lap_fixtures.h"

namespace {

TEST(WriteLapReplay, OneParticipantLapFromZeroCountsAndTimes) {
    qtest::TempDir folder;
    TwoDrivers f("Test Series.rfm", 0x87);
    qtest::CollectingReporter reports;
    // The collector is declared before the scope, so it is destroyed after it and stays valid for
    // as long as reports can reach it.
    ScopedReporter scope(&reports);
    ASSERT_TRUE(WriteLapReplay(*f.alex2, *f.replay, folder / "lap.vcr"));
    EXPECT_TRUE(reports.Errors().empty());

    auto out = LoadReplay(folder / "lap.vcr");
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->compressed);
    const cVCRheader& h = *out->header;
    // The fixture is built with 0x87 and the written header must read 0x07: the top bit is gone,
    // the lower ones are kept.
    EXPECT_EQ(h.sessionType, 0x07);
    EXPECT_EQ(h.modName, "Test Series.rfm");
    EXPECT_EQ(h.headerText2, "1.255");
    EXPECT_EQ(h.trackName, "Test Ring.gdb");
    EXPECT_EQ(h.miscByte, 7);
    // The lap is moved to start at zero, so its end time equals its duration, 92.
    EXPECT_EQ(h.startTime, 0.0f);
    EXPECT_EQ(h.duration, 92.0f);
    EXPECT_EQ(h.endTime, 92.0f);
    // The header's counts must agree with what was loaded from the file, and the event count with
    // the source lap, so no event is lost or added.
    EXPECT_EQ(h.sliceCount, out->slices->size());
    EXPECT_EQ(h.eventCount, f.alex2->events.size());
    EXPECT_EQ(out->slices->TotalEvents(), f.alex2->events.size());

    ASSERT_EQ(h.participantCount, 1u);
    ASSERT_EQ(h.participants.size(), 1u);
    const cParticipant& p = *h.participants[0];
    EXPECT_EQ(p.slot, 3);
    EXPECT_EQ(p.driverName, "Alex Marlow");
    EXPECT_EQ(p.fixedText2, "Team 3");
    EXPECT_EQ(p.tailValue1, 0.0f);
    // Comparing the bit pattern demands the very same float, without any rounding or tolerance.
    EXPECT_EQ(FloatBits(p.tailValue2), 0xF49DC5AEu);

    ExpectLapPlaced(*out, f.builder, *f.alex2, 3, 0.0f);  // no roster event either
    // Slot 255 belongs to no participant of the lap, so no event carrying it may reach the file.
    for (const cTimeSlice* slice : *out->slices)
        for (const cEvent& e : *slice) EXPECT_NE(e.Slot(), 255);
}

TEST(WriteLapReplay, SaveFailureIsLogged) {
    qtest::TempDir folder;
    TwoDrivers f;
    qtest::CollectingReporter reports;
    ScopedReporter scope(&reports);
    const std::string path = folder / "missing/lap.vcr";
    EXPECT_FALSE(WriteLapReplay(*f.alex1, *f.replay, path));
    ASSERT_FALSE(reports.Errors().empty());
    // Only the last error is compared, because the save reports its own error before this one.
    EXPECT_EQ(reports.Errors().back(), "Failed to write output file ('" + path + "')");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A driver present as two participants (slots 3 and 9), plus one whose name
// differs in capitals only.
struct SharedName {
    SharedName() {
        builder.Participant(3, "Alex").Participant(9, "Alex").Participant(5, "ALEX");
        // A lap's arguments are slot, start, number and duration: the one from 100 lasting 95 ends
        // at 195, where the next starts. That one ends at 288, before the closing event at 300.
        builder.UntimedLap(3, 1, 100).Lap(3, 100, 1, 95).Lap(3, 195, 2, 93).Event(300, 3);
        // The second Alex has lap 3 only, and the fastest lap of all (91).
        builder.UntimedLap(9, 1, 100, 2).Lap(9, 100, 3, 91).Event(300, 9);
        // At 80 this lap beats both drivers named Alex, so a search that ignored capitals would
        // return it instead of the 91.
        builder.UntimedLap(5, 1, 100).Lap(5, 100, 1, 80).Event(300, 5);
        replay = builder.Build();
    }
    ReplayBuilder builder;
    std::unique_ptr<cVCRfile> replay;
};

TEST(Extraction, ChoosesTheLapAmongAllParticipantsOfTheName) {
    struct Case {
        const char* name;
        bool fastest;
        int lap;  // stored number
        uint8_t slot;
        // An untimed lap keeps -1 as its duration, and the extracted header is expected to carry
        // that too.
        float duration;
    };
    const Case cases[] = {
        {"fastest of both participants", true, -1, 9, 91},
        {"number found with the first", false, 1, 3, 95},
        {"number found only with the second", false, 3, 9, 91},
        {"untimed lap by number", false, 0, 3, -1},  // the out-lap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case means that a file left by an earlier one cannot pass for this
        // one's output.
        qtest::TempDir folder;
        SharedName f;
        qtest::CollectingReporter reports;
        ScopedReporter scope(&reports);
        const std::string path = folder / "out.vcr";
        // The two functions take the replay and the name in opposite order.
        const bool ok = c.fastest ? ExtractFastestLap(*f.replay, "Alex", path)
                                  : ExtractLapByNumber("Alex", *f.replay, path, c.lap);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(reports.Errors().empty());
        auto out = LoadReplay(path);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->header->participants.size(), 1u);
        EXPECT_EQ(out->header->participants[0]->slot, c.slot);
        EXPECT_EQ(out->header->duration, c.duration);
    }
}

TEST(Extraction, EqualFastestTimesKeepTheEarlierParticipant) {
    qtest::TempDir folder;
    ReplayBuilder builder;
    builder.Participant(4, "Twin").Participant(2, "Twin");
    builder.UntimedLap(4, 1, 50).Lap(4, 50, 1, 90).Event(200, 4);
    builder.UntimedLap(2, 1, 60).Lap(2, 60, 1, 90).Event(200, 2);
    auto replay = builder.Build();
    ASSERT_TRUE(ExtractFastestLap(*replay, "Twin", folder / "out.vcr"));
    auto out = LoadReplay(folder / "out.vcr");
    ASSERT_TRUE(out);
    // Both laps last 90. Slot 4 was added first and wins, although 2 is the lower slot number.
    EXPECT_EQ(out->header->participants[0]->slot, 4);
}

TEST(Extraction, NothingFoundIsLoggedWithTheNameAsGiven) {
    struct Case {
        const char* driver;
        bool fastest;
        int lap;
        // The search uses the driver's bytes as given, while messages can show another spelling.
        // In the last case the name has the single byte FC and the message its UTF-8 form, C3 BC.
        const char* shownAs;  // nullptr: the name itself
        std::string message;
    };
    const Case cases[] = {
        // Names match exactly: other capitals find nothing.
        {"alex", true, -1, nullptr, "No laps found for driver 'alex'"},
        {"alex", false, 1, nullptr, "Lap not found for driver 'alex' (lap 1)!"},
        {"Alex", false, 7, nullptr, "Lap not found for driver 'Alex' (lap 7)!"},
        {"Nobody", true, -1, nullptr, "No laps found for driver 'Nobody'"},
        {"J\xFCrgen", true, -1, "J\xC3\xBCrgen", "No laps found for driver 'J\xC3\xBCrgen'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        qtest::TempDir folder;
        SharedName f;
        qtest::CollectingReporter reports;
        ScopedReporter scope(&reports);
        const std::string path = folder / "out.vcr";
        const std::string shown = c.shownAs ? c.shownAs : c.driver;
        const bool ok = c.fastest ? ExtractFastestLap(*f.replay, c.driver, path, shown)
                                  : ExtractLapByNumber(c.driver, *f.replay, path, c.lap, shown);
        EXPECT_FALSE(ok);
        // Comparing the whole list also proves that a failed search reports exactly one error.
        EXPECT_EQ(reports.Errors(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(Extraction, ParticipantWithoutTimedLapHasNoFastestLap) {
    qtest::TempDir folder;
    ReplayBuilder builder;
    // The only lap is untimed. Such a lap can be extracted by its number, but it does not compete
    // for the fastest.
    builder.Participant(1, "Slow").UntimedLap(1, 1, 50).Event(60, 1);
    auto replay = builder.Build();
    qtest::CollectingReporter reports;
    ScopedReporter scope(&reports);
    EXPECT_FALSE(ExtractFastestLap(*replay, "Slow", folder / "out.vcr"));
    EXPECT_EQ(reports.Errors(), std::vector<std::string>{"No laps found for driver 'Slow'"});
}

// A run of extractions, each to its own file: found laps, a lap not found, a
// write into a folder that is not there, and a driver found only in capitals.
void ExtractMixedRun(const cVCRfile& replay, const qtest::TempDir& folder, ReplayTarget& target) {
    // The results are ignored, since a batch cannot know yet whether a write will succeed; the
    // callers compare reports and files instead.
    ExtractLapByNumber("Alex", replay, folder / "a.vcr", 1, "Alex", target);
    ExtractLapByNumber("Nobody", replay, folder / "n.vcr", 1, "Nobody", target);
    ExtractLapByNumber("Alex", replay, folder / "missing/b.vcr", 1, "Alex", target);
    ExtractFastestLap(replay, "alex", folder / "c.vcr", "alex", target);
    ExtractFastestLap(replay, "ALEX", folder / "d.vcr", "ALEX", target);
}

// A batch writes the same files and reports the same texts in the same order
// as the extractions one by one, only all at once at the end; meanwhile the
// thread's reporter stays the caller's.
TEST(SaveBatch, WritesAndReportsAsARunOneByOne) {
    SharedName f;
    qtest::TempDir folder;
    qtest::CollectingReporter singleReports;
    {
        ScopedReporter scope(&singleReports);
        SaveAtOnce atOnce;
        ExtractMixedRun(*f.replay, folder, atOnce);
    }
    ASSERT_EQ(singleReports.Errors().size(), 4u);  // not found, not written (two lines), no laps
    const std::vector<std::string> written{"a.vcr", "d.vcr"};
    std::vector<std::string> singleBytes;
    for (const std::string& name : written) {
        // The bytes are kept and the files removed, so the batch has to create them anew. It uses
        // the same folder because the error texts contain the paths.
        singleBytes.push_back(qtest::ReadFile(folder / name));
        std::filesystem::remove(folder / name);
    }
    ASSERT_TRUE(folder.List().empty());

    qtest::CollectingReporter reports;
    ScopedReporter scope(&reports);
    SaveBatch batch;
    ExtractMixedRun(*f.replay, folder, batch);
    ReportError("not the batch's");
    // Exactly one report here shows that the batch has passed on none of its own so far.
    EXPECT_EQ(reports.reports, std::vector<qtest::Report>{qtest::Err("not the batch's")});
    EXPECT_TRUE(folder.List().empty()) << "nothing is written before the end";
    // Cleared so that the comparison below sees only what finishing the batch reports.
    reports.reports.clear();

    EXPECT_FALSE(FinishLapReplays(batch, reports));
    EXPECT_EQ(reports.reports, singleReports.reports);
    EXPECT_EQ(folder.List(), written);
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written[i]);
        // Without this, two empty reads would count as equal files.
        EXPECT_FALSE(singleBytes[i].empty());
        EXPECT_EQ(qtest::ReadFile(folder / written[i]), singleBytes[i]);
    }
}

// Finish returns what happened in order and reports nothing itself; a
// finished batch is empty, and one dropped unfinished writes nothing.
TEST(SaveBatch, FinishReturnsWhatHappenedInOrder) {
    TwoDrivers f;
    qtest::TempDir folder;
    const std::string good = folder / "good.vcr";
    const std::string bad = folder / "missing/bad.vcr";
    qtest::CollectingReporter reports;
    ScopedReporter scope(&reports);
    using O = SaveBatch::Outcome;
    {
        SaveBatch batch;
        batch.Message("first");
        // Succeeds although the folder is missing: with a batch the write is only queued, and its
        // failure shows up in the outcomes.
        ASSERT_TRUE(WriteLapReplay(*f.alex1, *f.replay, bad, batch));
        batch.Error("between");
        ASSERT_TRUE(WriteLapReplay(*f.alex2, *f.replay, good, batch));
        const std::vector<O> outcomes = batch.Finish();
        // One message, two entries for the failed save, one error and one written file make five.
        ASSERT_EQ(outcomes.size(), 5u);
        EXPECT_EQ(outcomes[0], (O{O::kMessage, "first"}));
        EXPECT_EQ(outcomes[1].kind, O::kError) << "the save's own report of the missing folder";
        EXPECT_NE(outcomes[1].text.find(bad), std::string::npos);
        EXPECT_EQ(outcomes[2], (O{O::kNotWritten, bad}));
        EXPECT_EQ(outcomes[3], (O{O::kError, "between"}));
        EXPECT_EQ(outcomes[4], (O{O::kWritten, good}));
        EXPECT_TRUE(reports.reports.empty());
        EXPECT_TRUE(batch.Finish().empty());
    }
    auto out = LoadReplay(good);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->header->duration, 92.0f);

    const std::string dropped = folder / "dropped.vcr";
    {
        // Leaving this block destroys the batch without Finish, which must discard the queued lap.
        SaveBatch batch;
        WriteLapReplay(*f.alex1, *f.replay, dropped, batch);
    }
    EXPECT_FALSE(std::filesystem::exists(dropped));
}

}  // namespace
