// The lap index built from lap markers, and the lap queries.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "collecting_reporter.h"
#include "replay_file_builder.h"
#include "replay_test_util.h"

using namespace qtest;

namespace {

// Type 2 and class 1 make this an event that the lap index assigns to a lap by its slot but does
// not decode.
Event Ordinary(uint8_t slot, const std::string& payload = "pos") {
    return MakeEvent(gameVariant, word::Slot{slot}, word::Type{2}, word::Class{1}, payload);
}
// Takes the sector code right after the slot, while LapMarker expects it last, so mind the order
// of arguments when moving calls between the two.
Event Marker(uint8_t slot, uint8_t code, float elapsed, float crossing, uint8_t lap) {
    return LapMarker(gameVariant, slot, elapsed, crossing, lap, code);
}

// The event a builder slice became after loading.
cEvent EventIn(const cVCRfile& replay, size_t slice, size_t index) { return (*replay.slices)[slice].EventAt(index); }

// Whether the lap holds exactly these events of its replay, in this order.
::testing::AssertionResult Holds(const cLapEvents& events, const std::vector<cEvent>& expected) {
    // The sizes are compared first because the loop indexes the expected list by position and
    // would run past its end if the lap held more events.
    if (events.size() != expected.size())
        return ::testing::AssertionFailure() << events.size() << " events, not " << expected.size();
    size_t i = 0;
    for (const cEvent e : events) {
        // The event and its slice are checked separately, since a lap entry must also lead back to
        // the slice it came from, which is where its time is stored.
        if (!e.SameAs(expected[i])) return ::testing::AssertionFailure() << "event " << i << " is another one";
        if (e.slice != expected[i].slice) return ::testing::AssertionFailure() << "event " << i << ": another slice";
        ++i;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Markers after a first crossing at 100.0: end of sector 1 at 30.0, end of
// sector 2 at 65.0 and the line at 100.0, all of lap 4.
TEST(LapIndex, LapsPartitionEachParticipantsEvents) {
    // One replay covers three kinds of participant: one with line crossings, one with events but
    // no crossing, and one without events. Events of slots 9 and 255, which belong to no listed
    // participant, are mixed in and must turn up in no lap.
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(1, "Ann");
    b.AddParticipant(2, "Bob");  // events but no line crossing
    b.AddParticipant(3, "Cy");   // no events at all
    b.AddSlice(50.0f, {Ordinary(1), Ordinary(255), Ordinary(2)});       // 0
    b.AddSlice(100.0f, {Marker(1, kLineCrossing, -1.0f, 100.0f, 3)});   // 1
    b.AddSlice(120.0f, {Ordinary(9), Ordinary(1)});                     // 2: slot 9 is nobody
    b.AddSlice(130.0f, {Marker(1, kEndOfSector1, 30.0f, 130.0f, 4)});   // 3
    b.AddSlice(150.0f, {Ordinary(1), Ordinary(2)});                     // 4
    b.AddSlice(165.0f, {Marker(1, kEndOfSector2, 65.0f, 165.0f, 4)});   // 5
    b.AddSlice(200.0f, {Ordinary(1), Marker(1, kLineCrossing, 100.0f, 200.0f, 4), Ordinary(255)});  // 6
    b.AddSlice(210.0f, {Ordinary(1)});                                  // 7

    CaptureReports reports;
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    EXPECT_TRUE(reports.reports.empty());
    const cParticipant& ann = *replay.header->participants[0];
    ASSERT_TRUE(ann.laps);
    // Two line crossings split the events into three laps, as a lap is opened after each crossing.
    // The sector markers at 130 and 165 open none.
    ASSERT_EQ(ann.laps->size(), 3u);
    const cLap& out = *(*ann.laps)[0];
    const cLap& timed = *(*ann.laps)[1];
    const cLap& open = *(*ann.laps)[2];

    // The crossing that ends the out-lap has elapsed -1: untimed, yet a new lap starts.
    EXPECT_EQ(out.participant, &ann);
    EXPECT_EQ(out.lapNumber, 3);
    EXPECT_EQ(out.lapTime, -1.0f);
    EXPECT_EQ(out.sector1, -1.0f);
    EXPECT_EQ(out.sector2, -1.0f);
    EXPECT_EQ(out.sector3, -1.0f);
    EXPECT_EQ(out.startTime, 0.0f);
    EXPECT_EQ(out.endTime, 100.0f);
    EXPECT_FALSE(out.IsTimed());
    EXPECT_TRUE(Holds(out.events, {EventIn(replay, 0, 0), EventIn(replay, 1, 0)}));

    // The times follow from the markers: sector 2 is 65 - 30 = 35 and sector 3 is 100 - 35 - 30 =
    // 35. The start is the crossing at 100 that ended the lap before, and the end is the crossing
    // at 200.
    EXPECT_EQ(timed.lapNumber, 4);
    EXPECT_EQ(timed.lapTime, 100.0f);
    EXPECT_EQ(timed.sector1, 30.0f);
    EXPECT_EQ(timed.sector2, 35.0f);
    EXPECT_EQ(timed.sector3, 35.0f);
    EXPECT_EQ(timed.startTime, 100.0f);
    EXPECT_EQ(timed.endTime, 200.0f);
    EXPECT_TRUE(timed.IsTimed());
    EXPECT_FALSE(timed.removed);
    // Markers are events of the lap too; the one completing it comes last.
    EXPECT_TRUE(Holds(timed.events, {EventIn(replay, 2, 1), EventIn(replay, 3, 0), EventIn(replay, 4, 0),
                                     EventIn(replay, 5, 0), EventIn(replay, 6, 0), EventIn(replay, 6, 1)}));

    // The number of a lap comes from its markers, so a lap without one keeps 0. FLT_MAX as the end
    // stands for a lap still running when the replay stops.
    EXPECT_EQ(open.lapNumber, 0);
    EXPECT_EQ(open.lapTime, -1.0f);
    EXPECT_EQ(open.sector1, -1.0f);
    EXPECT_EQ(open.startTime, 200.0f);
    EXPECT_EQ(open.endTime, FLT_MAX);
    EXPECT_TRUE(Holds(open.events, {EventIn(replay, 7, 0)}));

    const cParticipant& bob = *replay.header->participants[1];
    // Without a crossing there is a single lap that runs from 0 to FLT_MAX and holds the events of
    // slices 0 and 4.
    ASSERT_TRUE(bob.laps);
    ASSERT_EQ(bob.laps->size(), 1u);
    EXPECT_EQ((*bob.laps)[0]->events.size(), 2u);
    EXPECT_EQ((*bob.laps)[0]->startTime, 0.0f);
    EXPECT_EQ((*bob.laps)[0]->endTime, FLT_MAX);
    EXPECT_FALSE(bob.HasTimedLap());

    // A participant without events has no lap list at all, not an empty one, so code that walks
    // the laps must test the pointer first.
    EXPECT_FALSE(replay.header->participants[2]->laps);
}

// Sector markers carry the time since the start of the lap, so the sector times come from
// subtraction. A sector without a measurement stays at -1, and that -1 enters the subtraction like
// any other value.
TEST(LapIndex, SectorArithmetic) {
    // Stored float32 inputs whose sector 3 differs when the subtraction is
    // done in float32 rather than in double and rounded once.
    const float s1 = 29.099f;
    const float e2 = static_cast<float>(double(s1) + double(30.413f));
    const float e = 88.909f;
    // This repeats the expected computation: widen to double, subtract, round once to float.
    // Sector 3 starts from the already rounded sector 2, so the order of these two lines matters.
    const float s2 = static_cast<float>(double(e2) - double(s1));
    const float s3 = static_cast<float>(double(e) - double(s2) - double(s1));
    ASSERT_NE(s3, (e - s2) - s1) << "the fixture must tell the two apart";

    struct M {
        uint8_t code;
        float elapsed;
    };
    // Tracing "no sector 1": sector 2 is 65 - (-1) = 66 and sector 3 is 100 - 66 - (-1) = 35. For
    // "no sectors", sector 3 is 100 + 1 + 1 = 102. A line time of zero or below is copied to
    // sector 3 without subtraction, and of two sector 1 markers the later one wins.
    const struct {
        const char* name;
        std::vector<M> markers;  // the last one is the line crossing
        float lapTime, sector1, sector2, sector3;
    } cases[] = {
        {"all sectors", {{0x40, 30}, {0x80, 65}, {0x00, 100}}, 100, 30, 35, 35},
        {"no sector 1", {{0x80, 65}, {0x00, 100}}, 100, -1, 66, 35},
        {"no sector 2", {{0x40, 30}, {0x00, 100}}, 100, 30, -1, 71},
        {"no sectors", {{0x00, 100}}, 100, -1, -1, 102},
        {"line at -1", {{0x40, 30}, {0x80, 65}, {0x00, -1}}, -1, 30, 35, -1},
        {"line at 0", {{0x40, 30}, {0x80, 65}, {0x00, 0}}, 0, 30, 35, 0},
        {"sector 2 at 0", {{0x40, 30}, {0x80, 0}, {0x00, 100}}, 100, 30, 0, 70},
        {"sector 2 at -1", {{0x40, 30}, {0x80, -1}, {0x00, 100}}, 100, 30, -1, 71},
        {"sector 1 seen twice", {{0x40, 30}, {0x40, 31}, {0x00, 100}}, 100, 31, -1, 70},
        {"double precision", {{0x40, s1}, {0x80, e2}, {0x00, e}}, e, s1, s2, s3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayFileBuilder b(gameVariant);
        b.AddParticipant(5, "Ann");
        float t = 1000.0f;
        for (const M& m : c.markers) {
            // Slice time and crossing time are both t, so the expected end of the lap does not
            // depend on which of the two the index uses.
            b.AddSlice(t, {Marker(5, m.code, m.elapsed, t, 7)});
            t += 10.0f;
        }
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        const cParticipant& ann = *replay.header->participants[0];
        ASSERT_TRUE(ann.laps);
        // The closing line marker ends the first lap and opens a second one, even in the cases
        // where its elapsed time is 0 or -1.
        ASSERT_EQ(ann.laps->size(), 2u);
        const cLap& lap = *(*ann.laps)[0];
        EXPECT_EQ(lap.lapNumber, 7);
        EXPECT_EQ(lap.lapTime, c.lapTime);
        EXPECT_EQ(lap.sector1, c.sector1);
        EXPECT_EQ(lap.sector2, c.sector2);
        EXPECT_EQ(lap.sector3, c.sector3);
        EXPECT_EQ(lap.startTime, 0.0f);
        // The loop has moved t on by 10 after the last marker, so t - 10 is the time of the line
        // crossing. The next lap begins at that same moment.
        EXPECT_EQ(lap.endTime, t - 10.0f);
        EXPECT_EQ(lap.events.size(), c.markers.size());
        EXPECT_EQ((*ann.laps)[1]->startTime, t - 10.0f);
    }
}

// A time beyond what a session can last is no measurement: the lap is
// untimed. A crossing at no moment of the session ends its lap without an
// end, and the lap it starts is untimed and begins where its marker is.
TEST(LapIndex, TimesBeyondASessionAreUnmeasured) {
    const float inf = std::numeric_limits<float>::infinity();
    // A week, 7 * 86400 = 604800 seconds, still counts as a lap time, while 1.5e6 does not, so the
    // limit lies between them. The fastest time is 90 from the second lap, except where a bad
    // crossing leaves that lap untimed and 95 remains.
    const struct {
        const char* name;
        float elapsed, crossing;
        bool firstTimed;
        float firstEnd;
        bool secondTimed;
        float secondStart;
        float fastest;
    } cases[] = {
        {"ordinary", 95, 1000, true, 1000, true, 1000, 90},
        {"a week", 604800, 605000, true, 605000, true, 605000, 90},
        {"absurd lap time", 1e38f, 1000, false, 1000, true, 1000, 90},
        {"just past the longest", 1.5e6f, 1000, false, 1000, true, 1000, 90},
        {"infinite crossing", 95, inf, true, FLT_MAX, false, 1000, 95},
        {"absurd crossing", 95, -3e30f, true, FLT_MAX, false, 1000, 95},
        {"NaN crossing", 95, std::numeric_limits<float>::quiet_NaN(), true, FLT_MAX, false, 1000, 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayFileBuilder b(gameVariant);
        b.AddParticipant(5, "Ann");
        // The slice is at 1000 in all cases. The second lap falls back to that time when the
        // crossing is unusable, while "a week" expects 605000 and so shows that a usable crossing
        // takes precedence over the slice time.
        b.AddSlice(1000.0f, {Marker(5, kLineCrossing, c.elapsed, c.crossing, 1)});
        b.AddSlice(1090.0f, {Marker(5, kLineCrossing, 90, 1090, 2)});
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        const cParticipant& ann = *replay.header->participants[0];
        ASSERT_TRUE(ann.laps);
        // There are three laps in each case: a marker with a bad time still ends its lap, so the
        // division into laps does not depend on whether the times are usable.
        ASSERT_EQ(ann.laps->size(), 3u);
        const cLap& first = *(*ann.laps)[0];
        const cLap& second = *(*ann.laps)[1];
        EXPECT_EQ(first.IsTimed(), c.firstTimed);
        EXPECT_EQ(first.endTime, c.firstEnd);
        // The second marker has a valid elapsed time of 90 throughout. The lap is untimed in the
        // last three cases purely because the crossing that started it had no usable time.
        EXPECT_EQ(second.IsTimed(), c.secondTimed);
        EXPECT_EQ(second.startTime, c.secondStart);
        ASSERT_TRUE(ann.FastestLap());
        EXPECT_EQ(ann.FastestLap()->lapTime, c.fastest);
    }
}

TEST(LapIndex, UnknownSectorCodeIsReportedAndChangesNothing) {
    // The known codes are 0x00, 0x40 and 0x80. Values such as 0x41 and 0x7F share their upper bits
    // with a known code, so testing the top two bits alone would accept them by mistake.
    for (const uint8_t code : {0x01, 0x20, 0x3F, 0x41, 0x7F, 0xC0, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(code));
        ReplayFileBuilder b(gameVariant);
        b.AddParticipant(1, "Ann");
        b.AddSlice(10.0f, {Marker(1, kEndOfSector1, 30.0f, 10.0f, 2)});
        // The odd marker claims lap 9 and an elapsed time of 50. Neither may reach the lap, which
        // keeps number 2 and its sector 1 of 30.
        b.AddSlice(20.0f, {Marker(1, code, 50.0f, 20.0f, 9)});
        b.AddSlice(30.0f, {Marker(1, kLineCrossing, 100.0f, 30.0f, 2)});
        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        EXPECT_EQ(reports.reports, std::vector<Report>{Msg("Unexpected sector number")});
        const cParticipant& ann = *replay.header->participants[0];
        ASSERT_EQ(ann.laps->size(), 2u);
        const cLap& lap = *(*ann.laps)[0];
        EXPECT_EQ(lap.lapNumber, 2);
        EXPECT_EQ(lap.sector1, 30.0f);
        EXPECT_EQ(lap.sector2, -1.0f);
        // Sector 2 was never measured and counts as -1, which gives 100 - (-1) - 30 = 71.
        EXPECT_EQ(lap.sector3, 71.0f);
        EXPECT_EQ(lap.events.size(), 3u);  // the odd marker stays in the lap
    }
}

// A "marker" too short to hold its fields is an ordinary event: never decoded,
// never reported, never a lap boundary.
// A marker too short to decode is no lap marker to the lap index.
TEST(LapIndex, ShortMarkerIsAnOrdinaryEvent) {
    // The sector code is at byte 9, so 10 bytes are the least that can be decoded. The sizes end
    // just below that, and include 8, where the crossing time is complete but the code is absent.
    for (const size_t size : {0, 4, 8, 9}) {
        SCOPED_TRACE(size);
        ReplayFileBuilder b(gameVariant);
        b.AddParticipant(1, "Ann");
        b.AddSlice(1.0f, {Ordinary(1)});
        // Sector code 0x33 at byte 9 would be reported, were the event decoded.
        Event shortMarker = LapMarker(gameVariant, 1, 50.0f, 2.0f, 1, 0x33, 10);
        // The size is also part of the header word, so cutting the payload is not enough. The
        // header is rebuilt with the same slot, type and class and the smaller size, or the reader
        // would take the following bytes for payload.
        shortMarker.payload.resize(size);
        shortMarker.header = EventHeaderWord(gameVariant, word::Slot{1}, word::Size{static_cast<uint32_t>(size)},
                                             word::Type{6}, word::Class{3});
        b.AddSlice(2.0f, {shortMarker, Ordinary(1)});
        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        EXPECT_TRUE(reports.reports.empty());
        const cParticipant& ann = *replay.header->participants[0];
        // The short marker ends no lap: a single lap holds it together with the ordinary events
        // before and after it.
        ASSERT_EQ(ann.laps->size(), 1u);
        EXPECT_EQ((*ann.laps)[0]->events.size(), 3u);
        EXPECT_EQ((*ann.laps)[0]->lapTime, -1.0f);

        // A copy moved in time has its crossing time moved where the payload holds it.
        cVCRfile copy;
        // The shift is subtracted from the time, so the event of slice 2.0 lands in a slice at 2.0
        // - 1.5 = 0.5.
        copy.AddEventShifted(EventIn(replay, 1, 0), 1.5f);
        const cEvent shifted = (*copy.slices)[0].EventAt(0);
        std::string expected = shortMarker.payload;
        // The crossing time takes up bytes 4 to 7. From 8 bytes on it is there in full and must be
        // moved along with the slice. With 0 or 4 bytes the payload has to come through unchanged,
        // without a write beyond its end.
        if (size >= 8) {
            const float crossing = 2.0f - 1.5f;
            std::memcpy(&expected[4], &crossing, 4);
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shifted.payload()), shifted.PayloadSize()), expected);
        EXPECT_EQ((*copy.slices)[0].time, 0.5f);
    }
}

// Checks the queries first without any lap list, then on laps added by hand, and last on laps
// whose times are all unusable. Asking a participant without laps must neither fail nor create a
// list.
TEST(LapQueries, FindLapFastestLapAndHasTimedLap) {
    cParticipant none;
    EXPECT_EQ(none.FindLap(0), nullptr);
    EXPECT_EQ(none.FastestLap(), nullptr);
    EXPECT_FALSE(none.HasTimedLap());
    EXPECT_FALSE(none.laps);

    cParticipant p;
    // CurrentLap adds a lap when there is none and otherwise returns the last one, so a second
    // call must give the same object. The values checked below are those of a lap no marker has
    // touched.
    cLap& first = p.CurrentLap();  // creates the first lap
    ASSERT_TRUE(p.laps);
    EXPECT_EQ(p.laps->size(), 1u);
    EXPECT_EQ(&p.CurrentLap(), &first);
    EXPECT_EQ(first.participant, &p);
    EXPECT_EQ(first.lapNumber, 0);
    EXPECT_EQ(first.lapTime, -1.0f);
    EXPECT_EQ(first.sector1, -1.0f);
    EXPECT_EQ(first.sector2, -1.0f);
    EXPECT_EQ(first.sector3, -1.0f);
    EXPECT_EQ(first.startTime, 0.0f);
    EXPECT_EQ(first.endTime, FLT_MAX);
    EXPECT_FALSE(first.removed);
    first.lapNumber = 3;
    // A lap time of 0 is not a measurement. If it counted, this lap would be the fastest from here
    // on.
    first.lapTime = 0.0f;
    EXPECT_EQ(p.FastestLap(), nullptr);
    EXPECT_FALSE(p.HasTimedLap());

    // The references are held while further laps are added, so the list must not move its laps as
    // it grows. It stores pointers to them, which keeps the addresses stable.
    cLap& slow = p.AddLap();
    slow.lapNumber = 4;
    slow.lapTime = 92.5f;
    cLap& fast = p.AddLap();
    fast.lapNumber = 5;
    fast.lapTime = 91.0f;
    // This lap ties with the fastest time and repeats the number 4. Both queries must prefer the
    // earlier lap, so replacing the best lap on an equal time would be wrong.
    cLap& equal = p.AddLap();
    equal.lapNumber = 4;
    equal.lapTime = 91.0f;
    // Comparisons with NaN are false, so this lap must neither be chosen as the fastest nor hide
    // the good ones before it. Its number stays 0, which the search for lap 0 relies on.
    cLap& nan = p.AddLap();
    nan.lapTime = std::nanf("");
    cLap& open = p.AddLap();
    EXPECT_EQ(&p.CurrentLap(), &open);

    EXPECT_EQ(p.FastestLap(), &fast);
    EXPECT_TRUE(p.HasTimedLap());
    EXPECT_EQ(p.FindLap(4), &slow);
    EXPECT_EQ(p.FindLap(3), &first);
    EXPECT_EQ(p.FindLap(0), &nan);  // the first lap numbered 0 in list order
    EXPECT_EQ(p.FindLap(6), nullptr);
    EXPECT_EQ(p.FindLap(-1), nullptr);

    // None of these times is above zero: -1 is the mark for unmeasured, NaN fails the comparison,
    // and -0.0 equals 0.
    cParticipant untimed;
    untimed.AddLap().lapTime = -1.0f;
    untimed.AddLap().lapTime = std::nanf("");
    untimed.AddLap().lapTime = -0.0f;
    EXPECT_EQ(untimed.FastestLap(), nullptr);
    EXPECT_FALSE(untimed.HasTimedLap());
}

// Copies one lap into another replay with a time shift and a new slot, then makes sure that the
// source still serializes to the same bytes. The slot has to be changed in the copy, not in data
// shared with the source.
TEST(LapQueries, LapCopiesCarryTheNewSlotAndTheSourceStaysAsItWas) {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(1, "Ann");
    b.AddSlice(1.0f, {Ordinary(1), Ordinary(2)});
    b.AddSlice(2.0f, {Marker(1, kLineCrossing, 90.0f, 2.0f, 0)});
    b.AddSlice(3.0f, {Ordinary(1), Ordinary(255)});
    b.AddSlice(4.0f, {Marker(1, kLineCrossing, 91.0f, 4.0f, 1)});
    b.AddSlice(5.0f, {Ordinary(1)});
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    const std::string before = replay.Serialize();
    const cParticipant& ann = *replay.header->participants[0];
    ASSERT_EQ(ann.laps->size(), 3u);
    // The second lap runs from after the crossing at 2.0 up to and including the one at 4.0. It
    // holds the ordinary event at 3.0 and the marker at 4.0, but not the event of slot 255.
    const cLap& second = *(*ann.laps)[1];
    const uint32_t markerHeader = EventIn(replay, 3, 0).header();

    cVCRfile copy;
    // With a shift of 1 the two events move from 3.0 and 4.0 to 2.0 and 3.0, and both get slot 7.
    copy.AddLapEvents(second, 1.0f, 7);
    std::vector<uint8_t> slots;
    std::vector<float> times;
    for (const cTimeSlice* s : *copy.slices)
        for (const cEvent& e : *s) {
            slots.push_back(e.Slot());
            times.push_back(s->time);
        }
    EXPECT_EQ(slots, (std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(times, (std::vector<float>{2.0f, 3.0f}));
    // Only the slot bits change in the copy; the source keeps its bytes.
    EXPECT_EQ(copy.slices->operator[](1).EventAt(0).header(), (markerHeader & ~0xFFu) | 7u);
    // Type, class and size lie outside the low eight bits that hold the slot, so the copy is still
    // recognised as a lap marker.
    EXPECT_TRUE(copy.slices->operator[](1).EventAt(0).IsLapMarker());
    EXPECT_EQ(replay.Serialize(), before);
}

// Loading has already built the lap index, so this asks for it a second time. The call must
// succeed without adding laps or entering events again.
TEST(LapQueries, IndexingAnIndexedReplayLeavesItsLapsAsTheyAre) {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(1, "Ann");
    b.AddSlice(1.0f, {Ordinary(1)});
    b.AddSlice(2.0f, {Marker(1, kLineCrossing, 90.0f, 2.0f, 0)});
    b.AddSlice(3.0f, {Ordinary(1)});
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    const cParticipant& ann = *replay.header->participants[0];
    ASSERT_EQ(ann.laps->size(), 2u);
    // The count is taken before the second call. The first lap holds two events, the ordinary one
    // and the marker, and would hold more if indexing appended to existing laps.
    const size_t eventsOfFirst = (*ann.laps)[0]->events.size();
    EXPECT_TRUE(replay.IndexLaps());
    ASSERT_EQ(ann.laps->size(), 2u);
    EXPECT_EQ((*ann.laps)[0]->events.size(), eventsOfFirst);
}
