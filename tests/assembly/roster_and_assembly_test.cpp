/*
 * Checks the replays that AddRosterEvent, AssembleTickedLaps and BuildMergedReplay produce: the
 * roster event, the ids given to the cars, the header's times and the placing of laps. Where a
 * result goes through RoundTrip first, the expectations hold for what a file would keep, not just
 * for the objects in memory. The source replay owns the laps handed over as pointers, so it stays
 * alive throughout a test.
 */
#include <gtest/gtest.h>

#include <set>

#include "assembly/assembly.h"
#include "assembly/assembly_steps.h"
#include "assembly/merge.h"
#include "lap_fixtures.h"

namespace {

TEST(RosterEvent, HeaderWordPayloadAndSlice) {
    struct Case {
        uint8_t sessionType;
        std::vector<uint8_t> slots;
        uint32_t word;
    };
    // The lowest byte is slot 255 and the next the payload size, 12 bytes plus one per
    // participant: 14 (0E), 15 (0F) and 12 (0C). The session type's low three bits show in the top
    // byte, so 0x87 gives 77 and 5 gives 75.
    const Case cases[] = {
        {0, {3, 9}, 0x70140EFFu},          // the documented example
        {0x87, {3, 9, 200}, 0x77140FFFu},  // aux3 takes the low three bits only
        {5, {}, 0x75140CFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ReplayBuilder builder;
        builder.SessionType(c.sessionType);
        for (uint8_t slot : c.slots) builder.Participant(slot, "Driver");
        auto replay = builder.Build();
        replay->slices = std::make_unique<cTimeSliceList>();  // only the roster
        AddRosterEvent(*replay);

        auto loaded = RoundTrip(*replay);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->slices->size(), 1u);
        const cTimeSlice& slice = (*loaded->slices)[0];
        EXPECT_EQ(slice.time, 0.5f);
        EXPECT_EQ(slice.flags, 0);
        ASSERT_EQ(slice.eventCount, 1);
        const cEvent roster = slice.EventAt(0);
        EXPECT_EQ(roster.header(), c.word);
        EXPECT_EQ(roster.timeOffset(), 0);
        // Twelve zero bytes come first, then the slots in participant order; without participants
        // the zeros remain alone.
        std::vector<uint8_t> expected(12, 0);
        expected.insert(expected.end(), c.slots.begin(), c.slots.end());
        EXPECT_EQ(Payload(roster), expected);
    }
}

TEST(AssembleTickedLaps, EachLapBecomesAParticipantStartingAtZero) {
    TwoDrivers f;
    // Two laps of one participant, then one of another.
    auto assembled = AssembleTickedLaps(*f.replay, {f.alex2, f.alex1, f.ben1});
    auto out = RoundTrip(*assembled);
    ASSERT_TRUE(out);
    const cVCRheader& h = *out->header;

    ASSERT_EQ(h.participantCount, 3u);
    ASSERT_EQ(h.participants.size(), 3u);
    // The first lap of a participant keeps the source id; only a further lap of the same one needs
    // a new id.
    EXPECT_EQ(h.participants[0]->slot, 3);
    EXPECT_EQ(h.participants[1]->slot, 4);  // the next free id after 3
    // Still free after 3 and 4 were given out, so Ben's lap keeps it.
    EXPECT_EQ(h.participants[2]->slot, 7);
    EXPECT_EQ(h.participants[1]->driverName, "Alex Marlow");
    EXPECT_EQ(h.participants[2]->fixedText1, "Vehicle_7.veh");
    // Tail values and the session flag stay as copied; the counts too.
    EXPECT_EQ(h.participants[0]->tailValue1, 8.5f);
    EXPECT_EQ(h.participants[0]->tailValue2, 1773.0f);
    EXPECT_EQ(h.sessionType, 0x81);
    // The builder's made-up counts, which do not match the slices and events really present, pass
    // through assembly and file unchanged.
    EXPECT_EQ(h.sliceCount, 11111u);
    EXPECT_EQ(h.eventCount, 22222u);
    EXPECT_EQ(h.modName, "Test Series.rfm");
    EXPECT_EQ(h.trackName, "Test Ring.gdb");
    EXPECT_EQ(h.miscWord, 0x1234);
    // Start 0, the longest lap as duration.
    EXPECT_EQ(h.startTime, 0.0f);
    // The longest of 92, 100 and 96 seconds, which is the second row, so neither the first nor the
    // last lap may decide it.
    EXPECT_EQ(h.duration, 100.0f);
    EXPECT_EQ(h.endTime, 100.0f);

    ExpectLapPlaced(*out, f.builder, *f.alex2, 3, 0.0f);
    ExpectLapPlaced(*out, f.builder, *f.alex1, 4, 0.0f);
    ExpectLapPlaced(*out, f.builder, *f.ben1, 7, 0.0f);
    // Only the copies carry the new ids: the source replay keeps its own.
    EXPECT_EQ(f.alex1->events.front().Slot(), f.alex->slot);

    const std::optional<cEvent> roster = FindRoster(*out);
    ASSERT_TRUE(roster);
    // The payload is 12 + 3 = 15 bytes (0F), and session type 0x81 leaves 1 in its low three bits,
    // hence 71.
    EXPECT_EQ(roster->header(), 0x71140FFFu);
    EXPECT_EQ(Payload(*roster), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 7}));
    // The one event beyond those of the laps is the roster.
    EXPECT_EQ(out->slices->TotalEvents(),
              f.alex1->events.size() + f.alex2->events.size() + f.ben1->events.size() + 1);

    // Sorted by time.
    for (size_t i = 1; i < out->slices->size(); ++i)
        EXPECT_LE((*out->slices)[i - 1].time, (*out->slices)[i].time);

    // The window mode indexes the result: each lap is found again.
    const cLap* again = out->header->participants[1]->FindLap(1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lapTime, 100.0f);
    EXPECT_EQ(again->endTime, 100.0f);
}

TEST(AssembleTickedLaps, UntimedLapsGiveDurationZeroAndEmptyLapsNoEvents) {
    TwoDrivers f;
    const cLap* outLap = f.alex->FindLap(0);
    ASSERT_TRUE(outLap);
    ASSERT_FALSE(outLap->IsTimed());
    // An untimed lap adds nothing to the duration, so a selection of such laps alone ends at 0 and
    // not at a negative time.
    auto untimed = AssembleTickedLaps(*f.replay, {outLap});
    EXPECT_EQ(untimed->header->duration, 0.0f);
    EXPECT_EQ(untimed->header->endTime, 0.0f);

    // Made by hand with a lap time but no events: it still becomes a participant and sets the
    // duration, while only the roster is written.
    cLap empty(f.ben);
    empty.lapTime = 50.0f;
    auto withEmpty = AssembleTickedLaps(*f.replay, {&empty});
    EXPECT_EQ(withEmpty->header->participantCount, 1u);
    ASSERT_EQ(withEmpty->slices->size(), 1u);  // the roster alone
    // Slot 255 marks the roster's event as belonging to no car.
    EXPECT_EQ((*withEmpty->slices)[0].EventAt(0).Slot(), 255);
    EXPECT_EQ(withEmpty->header->duration, 50.0f);
}

// kMaxAssembledLaps laps from a participant with a high slot id still get one
// id each: the search wraps around below the source id.
TEST(AssemblyBound, MaxLapsFromAHighSlotGetDistinctIds) {
    // Both ways of assembling have to keep the same bound, so the checks run once for each.
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "ticked laps");
        ReplayBuilder builder;
        // From 200 only 55 ids are left up to 254, so later rows have to take ids from 0 upwards.
        builder.Participant(200, "High").UntimedLap(200, 1.0f, 10.0f).Lap(200, 10.0f, 1, 60.0f, 20.0f, 20.0f);
        auto source = builder.Build();
        const cLap* lap = source->header->participants[0]->FindLap(1);
        // The same lap in all rows, so each row after the first asks for an id that is already
        // taken.
        const std::vector<const cLap*> rows(kMaxAssembledLaps, lap);
        auto assembled = merge ? BuildMergedReplay({source.get()}, rows, StartOfLap, 0)
                               : AssembleTickedLaps(*source, rows);
        auto out = RoundTrip(*assembled);
        ASSERT_TRUE(out);

        std::set<int> slots;
        // Built up as the roster payload should read: twelve zeros, then the slots in the order of
        // the participants.
        std::vector<uint8_t> listed(12, 0);
        for (const auto& p : out->header->participants) {
            slots.insert(p->slot);
            listed.push_back(p->slot);
        }
        // A set drops repeats, so an id given out twice would make it smaller than the number of
        // rows.
        EXPECT_EQ(slots.size(), static_cast<size_t>(kMaxAssembledLaps));
        // 255 is the roster's own slot and must not go to a car.
        EXPECT_EQ(slots.count(255), 0u);
        EXPECT_EQ(*slots.begin(), 0);  // wrapped around

        const std::optional<cEvent> roster = FindRoster(*out);
        ASSERT_TRUE(roster);
        EXPECT_EQ(Payload(*roster), listed);

        // Each copy of the lap drives its own car.
        std::map<int, size_t> eventsPerSlot;
        for (const cTimeSlice* slice : *out->slices)
            for (const cEvent& e : *slice)
                if (e.Slot() != 255) ++eventsPerSlot[e.Slot()];
        EXPECT_EQ(eventsPerSlot.size(), static_cast<size_t>(kMaxAssembledLaps));
        // Equal counts show that no copy lost events or took over those of another copy, which a
        // shared id would cause.
        for (const auto& [slot, count] : eventsPerSlot) EXPECT_EQ(count, lap->events.size()) << slot;
    }
}

}  // namespace
