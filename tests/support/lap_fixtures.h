#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "replay_builder.h"

// Two drivers with an out-lap, two flying laps and an open lap each. Every
// time is exact in a 32-bit float, so placements compare exactly.
//   Alex, slot 3: lap 1 from 100, 100 s (sectors 30, 35, 35); lap 2 from 200, 92 s (28, 33, 31)
//   Ben, slot 7:  lap 1 from 101, 96 s (29.5, 34, 32.5);     lap 2 from 197, 94.5 s, no sector markers
struct TwoDrivers {
    explicit TwoDrivers(const std::string& mod = "Test Series.rfm", uint8_t sessionType = 0x81) {
        builder.Texts(mod, "Test Ring.gdb").SessionType(sessionType);
        builder.Participant(3, "Alex Marlow").Participant(7, "Ben Ortiz");
        builder.UntimedLap(3, 1.0f, 100.0f).Lap(3, 100.0f, 1, 100.0f, 30.0f, 35.0f).Lap(3, 200.0f, 2, 92.0f, 28.0f, 33.0f);
        builder.Event(293.0f, 3);
        builder.UntimedLap(7, 2.0f, 101.0f).Lap(7, 101.0f, 1, 96.0f, 29.5f, 34.0f).Lap(7, 197.0f, 2, 94.5f);
        builder.Event(292.0f, 7);
        replay = builder.Build();
        alex = replay->header->participants[0].get();
        ben = replay->header->participants[1].get();
        alex1 = alex->FindLap(1);
        alex2 = alex->FindLap(2);
        ben1 = ben->FindLap(1);
        ben2 = ben->FindLap(2);
    }

    ReplayBuilder builder;
    std::unique_ptr<cVCRfile> replay;
    cParticipant* alex;
    cParticipant* ben;
    const cLap* alex1;
    const cLap* alex2;
    const cLap* ben1;
    const cLap* ben2;
};

// Every event of `lap` is in `out` once, under `slot`, at its time in the
// source minus the lap's start plus `landing`; a lap marker's crossing time is
// moved the same way and the rest of its payload is unchanged.
inline void ExpectLapPlaced(const cVCRfile& out, const ReplayBuilder& source, const cLap& lap, uint8_t slot,
                            float landing) {
    const auto events = EventsByTag(out);
    ASSERT_FALSE(lap.events.empty());
    for (const cEvent original : lap.events) {
        const uint32_t tag = TagOf(original);
        SCOPED_TRACE("event tag " + std::to_string(tag));
        auto found = events.find(tag);
        ASSERT_NE(found, events.end());
        const cEvent& copy = found->second;
        const float expected = source.TimeOf(tag) - lap.startTime + landing;
        EXPECT_EQ(copy.slice->time, expected);
        EXPECT_EQ(copy.Slot(), slot);
        EXPECT_EQ(copy.header() & ~0xFFu, original.header() & ~0xFFu);
        if (copy.IsLapMarker()) {
            EXPECT_EQ(copy.CrossingTime(), expected);
            EXPECT_EQ(std::memcmp(copy.payload(), original.payload(), 4), 0) << "elapsed time changed";
            EXPECT_EQ(std::memcmp(copy.payload() + 8, original.payload() + 8, 6), 0);
        }
    }
}

// Three drivers (slots 2, 5 and 9, "Driver 2"...) whose one timed lap (90 s;
// 30, 30, 30) starts at 100 s for each, with events at the same times into the
// lap, many of them, so that a merge lines up long runs of slices of equal times.
inline ReplayBuilder EqualTimesRace() {
    ReplayBuilder builder;
    builder.Texts("Test Series.rfm", "Test Ring.gdb");
    for (uint8_t slot : {2, 5, 9}) {
        builder.Participant(slot, "Driver " + std::to_string(slot));
        builder.UntimedLap(slot, 1.0f, 100.0f);
        for (int i = 1; i < 120; ++i) builder.Event(100.0f + 0.5f * static_cast<float>(i), slot);
        builder.Lap(slot, 100.0f, 1, 90.0f, 30.0f, 30.0f);
    }
    return builder;
}

// The slice and event of the roster (the only slot-255 event); fails when there
// is none or more than one.
inline std::optional<cEvent> FindRoster(const cVCRfile& out) {
    std::optional<cEvent> roster;
    int found = 0;
    for (const cTimeSlice* slice : *out.slices)
        for (const cEvent& event : *slice)
            if (event.Slot() == 255) {
                roster = event;
                ++found;
            }
    EXPECT_EQ(found, 1) << "roster events";
    return found == 1 ? roster : std::nullopt;
}

inline std::vector<uint8_t> Payload(const cEvent& event) {
    return std::vector<uint8_t>(event.payload(), event.payload() + event.PayloadSize());
}

inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
