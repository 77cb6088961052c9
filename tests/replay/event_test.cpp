// Event header words, setters, time slices as read from a file, and the
// shifted copies the assemblies are built from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "collecting_reporter.h"
#include "replay_file_builder.h"
#include "replay_test_util.h"

using namespace qtest;

namespace {

// The length comes from the event's header word, not from a terminator, so zero bytes inside the
// payload are kept and a comparison with an expected string checks the size as well.
std::string PayloadOf(const cEvent& e) {
    return std::string(reinterpret_cast<const char*>(e.payload()), e.PayloadSize());
}

// Copied with memcpy because a float inside a payload may start at an unaligned address. There is
// no bounds check: the payload must hold at least at + 4 bytes, and the bytes are taken in the
// byte order of the machine.
float F32At(const cEvent& e, size_t at) {
    float v;
    std::memcpy(&v, e.payload() + at, 4);
    return v;
}

}  // namespace

TEST(EventHeaderWord, FieldsAreReadAtThisVariantsPositions) {
    const bool wide = gameVariant == 0;
    // Slot (bits 0-7) and class (bits 29-31) are the same in both layouts; size and type differ.
    // Variant 0 has ten size bits from bit 8 and the type from bit 18; the others have nine size
    // bits and the type from bit 17. So 600 << 8 is size 600 and type 0 in variant 0, but
    // elsewhere the 512 falls on bit 17, which leaves size 88 and type 1.
    const struct {
        uint32_t word;
        uint32_t slot, size0, type0, size, type, cls;  // size0/type0: variant 0; size/type: the others
    } words[] = {
        // The lap marker of variant 0 and the same marker in the narrower layout.
        {0x60000000u | 6u << 18 | 10u << 8 | 7u, 7, 10, 6, 10, 12, 3},
        {0x60000000u | 6u << 17 | 10u << 8 | 7u, 7, 10, 3, 10, 6, 3},
        {1023u << 8, 0, 1023, 0, 511, 1, 0},
        {600u << 8 | 0xFFu, 255, 600, 0, 88, 1, 0},
        {0xE0000000u, 0, 0, 0, 0, 0, 7},
        // Bits 23-28: the top type bit in variant 0, no field elsewhere.
        {0x1F800000u, 0, 0, 32, 0, 0, 0},
        {0xFFFFFFFFu, 255, 1023, 63, 511, 63, 7},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(::testing::Message() << std::hex << w.word);
        cEvent e;
        e.SetHeader(w.word);
        EXPECT_EQ(e.Slot(), w.slot);
        EXPECT_EQ(e.PayloadSize(), wide ? w.size0 : w.size);
        EXPECT_EQ(e.Type(), wide ? w.type0 : w.type);
        EXPECT_EQ(e.EventClass(), w.cls);
    }
}

TEST(EventHeaderWord, LapMarkerNeedsClass3Type6AndTenBytes) {
    // Ten bytes is a minimum, not an exact size: 200 still counts and 9 does not. The last four
    // rows each miss the type or the class alone, with the size held at ten.
    const struct {
        uint32_t type, cls, size;
        bool marker;
    } cases[] = {
        {6, 3, 10, true}, {6, 3, 200, true}, {6, 3, 9, false}, {6, 3, 0, false},
        {6, 7, 10, false}, {6, 2, 10, false}, {5, 3, 10, false}, {7, 3, 10, false},
    };
    for (const auto& c : cases) {
        cEvent e;
        e.SetHeader(EventHeaderWord(gameVariant, word::Slot{1}, word::Size{c.size}, word::Type{c.type}, word::Class{c.cls}));
        EXPECT_EQ(e.IsLapMarker(), c.marker) << "type " << c.type << " class " << c.cls << " size " << c.size;
    }
}

// Decoding reads the marker's fields and tells no one: an unknown sector
// code is the lap index's to report.
TEST(EventHeaderWord, LapMarkerDecodesItsFieldsAndReportsNothing) {
    // The sector is in the top two bits and the other six must be zero: 0x40 gives 1 + 1 = 2,
    // while 0x41 gives 0, the value for an unknown code. 0xC0 would come out as a fourth sector
    // and is unknown too.
    const std::pair<uint8_t, int> codes[] = {{0x00, 1}, {0x40, 2}, {0x80, 3}, {0x01, 0}, {0x41, 0}, {0xC0, 0}, {0xFF, 0}};
    CaptureReports reports;
    for (const auto& [code, sector] : codes) {
        SCOPED_TRACE(static_cast<int>(code));
        Event marker = LapMarker(gameVariant, 4, 93.25f, 1200.5f, 7, code, 12);
        cEvent e;
        // The size goes first because it provides the storage that SetPayload fills, and because
        // it also writes size bits into the word. SetHeader then replaces the whole word with the
        // marker's, which states the same size. SetPayload takes no length, so it depends on the
        // size already set.
        e.SetPayloadSize(static_cast<uint32_t>(marker.payload.size()));
        e.SetHeader(marker.header);
        e.SetPayload(reinterpret_cast<const uint8_t*>(marker.payload.data()));
        ASSERT_TRUE(e.IsLapMarker());
        const cEvent::LapMarker m = e.DecodeLapMarker();
        EXPECT_EQ(m.elapsed, 93.25f);
        EXPECT_EQ(m.crossing, 1200.5f);
        EXPECT_EQ(m.lapNumber, 7);
        EXPECT_EQ(m.sector, sector);
    }
    EXPECT_TRUE(reports.reports.empty());
}

// The setters write the variant-0 positions in every variant and touch only
// their own bits, keeping the value's low bits.
TEST(EventHeaderWord, SettersWriteTheirOwnBitsOnly) {
    // Each value has one bit more than its field holds, so a setter that did not cut it would
    // spill into the next field: 0x1AB has nine bits and must land as 0xAB. With the ten size bits
    // at 8-17, which have their own test below, the five masks cover the whole word.
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so one table can hold
        // setters whatever their own parameter types are.
        void (*set)(cEvent&, uint32_t);
        uint32_t value;
        uint32_t bits;  // what the value lands as
        uint32_t mask;  // the setter's field
    } setters[] = {
        {"SetSlot", [](cEvent& e, uint32_t v) { e.SetSlot(v); }, 0x1AB, 0xAB, 0xFFu},
        {"SetType", [](cEvent& e, uint32_t v) { e.SetType(v); }, 0x45, 0x05u << 18, 0x3Fu << 18},
        {"SetAux3", [](cEvent& e, uint32_t v) { e.SetAux3(v); }, 0xD, 0x5u << 24, 0x7u << 24},
        {"SetAux2", [](cEvent& e, uint32_t v) { e.SetAux2(v); }, 0x6, 0x2u << 27, 0x3u << 27},
        {"SetEventClass", [](cEvent& e, uint32_t v) { e.SetEventClass(v); }, 0xB, 0x3u << 29, 0x7u << 29},
    };
    for (const auto& s : setters) {
        SCOPED_TRACE(s.name);
        cEvent e;
        // A word of all zeros shows bits set outside the field; the word of all ones further down
        // shows bits cleared outside it.
        e.SetHeader(0);
        s.set(e, s.value);
        EXPECT_EQ(e.header(), s.bits);
        e.SetHeader(0xFFFFFFFFu);
        s.set(e, s.value);
        EXPECT_EQ(e.header(), ~s.mask | s.bits);
        // Writing zero over a value shows that the old field is cleared first and not merely OR-ed
        // into. For SetSlot the word goes from 0xFFFFFFFF to 0xFFFFFFAB to 0xFFFFFF00.
        s.set(e, 0);
        EXPECT_EQ(e.header(), ~s.mask);
    }
}

TEST(EventHeaderWord, SetTypeAndSetPayloadSizeAsReadBackByThisVariant) {
    // No SetHeader call here: the comparison with 5 << 18 also relies on a new event starting with
    // a zero word.
    cEvent typed;
    typed.SetType(5);
    EXPECT_EQ(typed.header(), 5u << 18);
    // Bits 18-23 read from bits 17-22 are the value shifted one place up.
    EXPECT_EQ(typed.Type(), gameVariant == 0 ? 5u : 10u);

    // The setter keeps ten bits, so 1024 becomes 0 in every variant. 512 fits those ten bits, but
    // where the size is read from nine it comes back as size 0 and its top bit shows up as type 1.
    // Callers that need the same size back in those variants must stay at or below 511.
    const struct {
        uint32_t size, readSize0, readSize, readType;  // readSize/readType: variants other than 0
    } sizes[] = {
        {0, 0, 0, 0}, {10, 10, 10, 0}, {511, 511, 511, 0}, {512, 512, 0, 1},
        {600, 600, 88, 1}, {1023, 1023, 511, 1}, {1024, 0, 0, 0},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.size);
        cEvent e;
        // The slot is set before the size so that the checks below can see the size setter leaving
        // the low eight bits alone.
        e.SetSlot(9);
        e.SetPayloadSize(s.size);
        EXPECT_EQ(e.header(), (s.size & 1023u) << 8 | 9u);
        EXPECT_EQ(e.PayloadSize(), gameVariant == 0 ? s.readSize0 : s.readSize);
        EXPECT_EQ(e.Type(), gameVariant == 0 ? 0u : s.readType);
        EXPECT_EQ(e.Slot(), 9);
        // A zeroed payload of the size as read back, ready for SetPayload.
        const uint32_t n = e.PayloadSize();
        // An event of size zero may have a null payload pointer; with a larger size there must be
        // storage at once.
        ASSERT_TRUE(n == 0 || e.payload() != nullptr);
        EXPECT_EQ(PayloadOf(e), std::string(n, '\0'));
        std::string bytes(n, '\0');
        // 13 is odd, so the pattern repeats only after 256 bytes, and a copy that starts at the
        // wrong place or stops early does not compare equal.
        for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 13 + 1);
        e.SetPayload(reinterpret_cast<const uint8_t*>(bytes.data()));
        EXPECT_EQ(PayloadOf(e), bytes);
        // Setting the size again replaces the payload.
        e.SetPayloadSize(4);
        EXPECT_EQ(PayloadOf(e), std::string(4, '\0'));
    }
}

TEST(TimeSlice, EventsAreReadWithTheirFields) {
    const uint32_t max = MaxPayload(gameVariant);
    ReplayFileBuilder b(gameVariant);
    // This slice collects the extremes of the fields: the highest type and class with an empty
    // payload, the highest slot and time offset, and a payload of the largest size with its byte
    // values running through 0 to 255.
    Slice& first = b.AddSlice(0.25f);
    first.events.push_back(MakeEvent(gameVariant, word::Slot{4}, word::Type{63}, word::Class{7}, "", 0xFF));
    first.events.push_back(MakeEvent(gameVariant, word::Slot{255}, word::Type{1}, word::Class{3}, "abc", 17));
    std::string big(max, '\0');
    for (uint32_t i = 0; i < max; ++i) big[i] = static_cast<char>(i);
    first.events.push_back(MakeEvent(gameVariant, word::Slot{0}, word::Type{33}, word::Class{0}, big, 0));
    // The event count is a single byte in the file, so 255 events are the most one slice can hold.
    // Together with the three above and the empty slice below, that makes the total of 258.
    Slice& full = b.AddSlice(0.5f);
    for (int i = 0; i < 255; ++i)
        full.events.push_back(MakeEvent(gameVariant, word::Slot{static_cast<uint8_t>(i)}, word::Type{1}, word::Class{1},
                                        std::string(1, char(i))));
    // A time earlier than the ones before it: loading keeps the slices in file order and does not
    // sort them, or the comparison by index below would fail.
    b.AddSlice(-3.0f);

    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    const cTimeSliceList& slices = *replay.slices;
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices.TotalEvents(), 258u);
    for (size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const cTimeSlice& slice = slices[s];
        EXPECT_EQ(slice.time, b.slices[s].time);
        EXPECT_EQ(slice.flags, 0);
        ASSERT_EQ(slice.eventCount, b.slices[s].events.size());
        for (size_t i = 0; i < slice.eventCount; ++i) {
            const cEvent e = slice.EventAt(i);
            const Event& expected = b.slices[s].events[i];
            ASSERT_EQ(e.header(), expected.header) << i;
            ASSERT_EQ(e.timeOffset(), expected.timeOffset) << i;
            ASSERT_EQ(PayloadOf(e), expected.payload) << i;
            // The handle must point to the slice inside the list, so the address is compared and
            // not the contents.
            ASSERT_EQ(e.slice, &slice) << i;
        }
    }
    // Writing an unchanged replay gives back the bytes it was read from, header included.
    EXPECT_EQ(replay.Serialize(), b.Bytes());
}

TEST(TimeSlice, NonZeroFlagsWarnOncePerSliceAndAreKept) {
    ReplayFileBuilder b(gameVariant);
    b.AddSlice(1.0f).flags = 0;
    b.AddSlice(2.0f, {MakeEvent(gameVariant, word::Slot{1}, word::Type{1}, word::Class{1}, "x")}).flags = 1;
    b.AddSlice(3.0f).flags = 0x80;
    b.AddSlice(4.0f).flags = 0;

    CaptureReports reports;
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    // Flags 1 and 0x80 give the same text, so the number in it is not the flags value.
    EXPECT_EQ(reports.reports, std::vector<Report>(2, Msg("WARNING: Unexpected replay data (1)")));
    ASSERT_EQ(replay.slices->size(), 4u);
    EXPECT_EQ((*replay.slices)[1].flags, 1);
    EXPECT_EQ((*replay.slices)[1].eventCount, 1);
    EXPECT_EQ((*replay.slices)[2].flags, 0x80);
    EXPECT_EQ(replay.Serialize(), b.Bytes());
}

// Cuts the body at chosen places within the second slice. Where the cut falls decides whether that
// slice exists at all, never whether the load succeeds.
TEST(TimeSlice, BodyCutShort) {
    ReplayFileBuilder b(gameVariant);
    b.AddSlice(1.0f, {MakeEvent(gameVariant, word::Slot{1}, word::Type{1}, word::Class{1}, "first"),
                      MakeEvent(gameVariant, word::Slot{2}, word::Type{1}, word::Class{1}, "")});
    b.AddSlice(2.0f, {MakeEvent(gameVariant, word::Slot{1}, word::Type{2}, word::Class{0}, std::string(20, 'a')),
                      MakeEvent(gameVariant, word::Slot{2}, word::Type{2}, word::Class{0}, std::string(20, 'b')),
                      MakeEvent(gameVariant, word::Slot{3}, word::Type{2}, word::Class{0}, std::string(20, 'c'))});
    const std::string header = b.HeaderBytes();
    const size_t sliceA = ReplayFileBuilder::SliceBytes(b.slices[0]).size();
    const size_t sliceB = ReplayFileBuilder::SliceBytes(b.slices[1]).size();
    const size_t bStart = header.size() + sliceA;
    // An event is stored as a four-byte header word, a one-byte time offset and its payload, here
    // 25 bytes. A slice begins with six bytes: four of time, one event count and one of flags. The
    // third event thus starts 6 + 2 * 25 = 56 bytes into the second slice.
    const size_t eventSize = 4 + 1 + 20;
    const size_t thirdEvent = bStart + 6 + 2 * eventSize;
    const std::string all = b.Bytes();
    ASSERT_EQ(all.size(), bStart + sliceB);

    // A slice counts as read once its six leading bytes are complete: a cut at bStart + 5 drops
    // it, a cut at bStart + 6 keeps it although none of its events are there.
    const struct {
        const char* name;
        size_t end;
        size_t slices;
    } cases[] = {
        {"inside the time", bStart + 2, 1},
        {"after the time", bStart + 4, 1},
        {"after the event count", bStart + 5, 1},
        {"after the flags", bStart + 6, 2},
        {"inside the first event's header word", bStart + 8, 2},
        {"inside the third event's header word", thirdEvent + 3, 2},
        {"before the third event's time offset", thirdEvent + 4, 2},
        {"inside the third event's payload", thirdEvent + 5 + 7, 2},
        {"one byte short", all.size() - 1, 2},
        {"whole", all.size(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, all.substr(0, c.end)));
        // A plain body that ends early is accepted silently; the damage error belongs to
        // compressed input.
        EXPECT_TRUE(reports.reports.empty());
        const cTimeSliceList& slices = *replay.slices;
        ASSERT_EQ(slices.size(), c.slices);
        EXPECT_EQ(slices[0].eventCount, 2);
        EXPECT_EQ(PayloadOf(slices[0].EventAt(0)), "first");
        if (c.slices < 2) continue;
        // The slice an event was cut from is kept with all its events.
        EXPECT_EQ(slices[1].time, 2.0f);
        ASSERT_EQ(slices[1].eventCount, 3);
        // Events whose bytes were cut off are still there to visit, and must name their slice like
        // the others.
        for (const cEvent& e : slices[1]) EXPECT_EQ(e.slice, &slices[1]);
        // Only from this point on are the first two events known to be complete. For the earlier
        // cuts their contents are left unchecked.
        if (c.end >= thirdEvent) {
            EXPECT_EQ(PayloadOf(slices[1].EventAt(0)), std::string(20, 'a'));
            EXPECT_EQ(PayloadOf(slices[1].EventAt(1)), std::string(20, 'b'));
            // Written again, whatever the missing bytes came out as: the bytes
            // that were there come back unchanged.
            EXPECT_EQ(replay.Serialize().substr(0, thirdEvent), all.substr(0, thirdEvent));
        }
    }
}

// A body of nothing but a slice that claims more events than there is input,
// with payload sizes at the maximum.
TEST(TimeSlice, EventCountLargerThanTheInput) {
    ReplayFileBuilder b(gameVariant);
    Slice& s = b.AddSlice(7.0f);
    // The count written to the file is set apart from the list of events, which gets a single
    // entry. The body is then 6 + 5 + 2 = 13 bytes long but claims 255 events.
    s.eventCount = 255;
    Event e;
    e.header = EventHeaderWord(gameVariant, word::Slot{1}, word::Size{MaxPayload(gameVariant)}, word::Type{1},
                               word::Class{1});
    // Two bytes stand where the header word promises the largest payload. The load must fill in
    // the rest without reading beyond the input, and still keep these two.
    e.payload = "xy";
    s.events.push_back(e);
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    ASSERT_EQ(replay.slices->size(), 1u);
    EXPECT_EQ((*replay.slices)[0].eventCount, 255);
    EXPECT_EQ((*replay.slices)[0].EventAt(0).payload()[0], 'x');
}

// A marker shorter than a full one has its crossing time moved too, as long
// as its payload holds bytes 4 to 7.
TEST(ShiftedCopies, OnlyLapMarkersHaveTheirCrossingTimeShifted) {
    // A marker's word in the other layout has its type one bit off: variant 0 reads 3 and the
    // others read 12 instead of 6. It is therefore an ordinary event here, although its payload
    // looks like a marker's.
    const int other = gameVariant == 0 ? 1 : 0;
    // Twelve bytes: the elapsed time at 0, the crossing time at 4, then four more. The events
    // below cut this same payload to different lengths, so that length, type and class can each
    // decide alone.
    std::string markerPayload = F32Bytes(30.0f) + F32Bytes(100.0f) + "\x04\x40\xAA\xBB";
    ReplayFileBuilder b(gameVariant);
    b.AddSlice(100.0f,
               {
                   MakeEvent(gameVariant, word::Slot{2}, word::Type{6}, word::Class{3}, markerPayload, 9),
                   MakeEvent(gameVariant, word::Slot{2}, word::Type{6}, word::Class{7}, markerPayload.substr(0, 10)),
                   MakeEvent(gameVariant, word::Slot{2}, word::Type{6}, word::Class{3}, markerPayload.substr(0, 9)),
                   MakeEvent(other, word::Slot{2}, word::Type{6}, word::Class{3}, markerPayload.substr(0, 10)),
                   MakeEvent(gameVariant, word::Slot{2}, word::Type{1}, word::Class{0}, markerPayload.substr(0, 10)),
                   MakeEvent(gameVariant, word::Slot{2}, word::Type{6}, word::Class{3}, markerPayload.substr(0, 8)),
                   MakeEvent(gameVariant, word::Slot{2}, word::Type{6}, word::Class{3}, markerPayload.substr(0, 7)),
                   MakeEvent(gameVariant, word::Slot{2}, word::Type{6}, word::Class{3}, std::string()),
               })
        .flags = 3;
    CaptureReports reports;
    cVCRfile source;
    ASSERT_TRUE(LoadBytes(source, b.Bytes()));
    const cTimeSlice& from = (*source.slices)[0];
    ASSERT_TRUE(from.EventAt(0).IsLapMarker());
    // Some of these are shifted all the same: the shift asks for type 6, class 3 and eight bytes,
    // while IsLapMarker asks for ten. The events of 9 and 8 bytes fall between the two rules.
    for (size_t i = 1; i < from.eventCount; ++i) ASSERT_FALSE(from.EventAt(i).IsLapMarker()) << i;

    cVCRfile target;
    EXPECT_FALSE(target.slices);
    // The shift is subtracted from the time of the event's slice, 100 - 40 = 60, and every call
    // appends a slice of its own that takes over the source slice's flags. The first call also
    // creates the target's list, which is absent until then.
    for (const cEvent& e : from) target.AddEventShifted(e, 40.0f);
    ASSERT_TRUE(target.slices);
    const size_t events = from.eventCount;
    ASSERT_EQ(events, 8u);
    ASSERT_EQ(target.slices->size(), events);
    for (size_t i = 0; i < events; ++i) {
        SCOPED_TRACE(i);
        const cTimeSlice& slice = (*target.slices)[i];
        EXPECT_EQ(slice.time, 60.0f);
        EXPECT_EQ(slice.flags, 3);
        ASSERT_EQ(slice.eventCount, 1);
        const cEvent copy = slice.EventAt(0);
        const cEvent original = from.EventAt(i);
        EXPECT_EQ(copy.slice, &slice);
        EXPECT_EQ(copy.header(), original.header());
        EXPECT_EQ(copy.timeOffset(), original.timeOffset());
        // Without sharing turned on, a copy has a payload of its own, so changing it cannot reach
        // the source.
        EXPECT_NE(copy.payload(), original.payload());
        if (i == 0 || i == 2 || i == 5) {  // 12, 9 and 8 bytes
            EXPECT_EQ(F32At(copy, 0), 30.0f);
            EXPECT_EQ(F32At(copy, 4), 60.0f);
            EXPECT_EQ(PayloadOf(copy).substr(8), PayloadOf(original).substr(8));
        } else {
            EXPECT_EQ(PayloadOf(copy), PayloadOf(original));
        }
    }
    // The source is left alone.
    EXPECT_EQ(F32At(from.EventAt(0), 4), 100.0f);
    EXPECT_EQ(from.time, 100.0f);
}

TEST(ShiftedCopies, LapEventsBecomeOneSliceEachAndSortByTime) {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(1, "Ann");
    for (int t = 1; t <= 4; ++t)
        b.AddSlice(float(t), {MakeEvent(gameVariant, word::Slot{1}, word::Type{1}, word::Class{0}, "e")});
    b.AddSlice(5.0f, {LapMarker(gameVariant, 1, 5.0f, 5.0f, 0, kLineCrossing)});
    for (int t = 6; t <= 8; ++t)
        b.AddSlice(float(t), {MakeEvent(gameVariant, word::Slot{1}, word::Type{1}, word::Class{0}, "f")});
    b.AddSlice(9.0f, {LapMarker(gameVariant, 1, 4.0f, 9.0f, 1, kLineCrossing)});
    cVCRfile source;
    ASSERT_TRUE(LoadBytes(source, b.Bytes()));
    const cParticipant& ann = *source.header->participants[0];
    ASSERT_TRUE(ann.laps);
    ASSERT_GE(ann.laps->size(), 2u);
    const cLap& lap0 = *(*ann.laps)[0];
    const cLap& lap1 = *(*ann.laps)[1];
    // The crossing marker closes a lap and belongs to it: times 1 to 5 form the first lap, 6 to 9
    // the second.
    ASSERT_EQ(lap0.events.size(), 5u);
    ASSERT_EQ(lap1.events.size(), 4u);

    cVCRfile target;
    // The later lap is added first so that the list starts out of order and the sort has something
    // to do.
    target.AddLapEvents(lap1, 6.5f, 1);  // 6..9 become -0.5..2.5
    target.AddLapEvents(lap0, 0.0f, 1);
    ASSERT_EQ(target.slices->size(), 9u);
    // The fourth slice added holds the second lap's marker, whose crossing time moved along with
    // its slice: 9 - 6.5 = 2.5. The handle is kept to be checked again after the sort.
    const cEvent crossing = (*target.slices)[3].EventAt(0);
    EXPECT_EQ(F32At(crossing, 4), 2.5f);

    target.SortSlices();
    const float expected[] = {-0.5f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f};
    for (size_t i = 0; i < 9; ++i) {
        const cTimeSlice& slice = (*target.slices)[i];
        EXPECT_EQ(slice.time, expected[i]) << i;
        ASSERT_EQ(slice.eventCount, 1) << i;
        EXPECT_EQ(slice.EventAt(0).slice, &slice) << i;
    }
    // Slices stay where they were: events taken before sorting still hold.
    EXPECT_EQ(crossing.slice->time, 2.5f);
    EXPECT_TRUE(crossing.IsLapMarker());

    cVCRfile emptyLap;
    cLap nothing(nullptr);
    // A lap without events still leaves the target with a list, an empty one, so callers can tell
    // this from a replay that never had slices.
    emptyLap.AddLapEvents(nothing, 1.0f, 1);
    ASSERT_TRUE(emptyLap.slices);
    EXPECT_TRUE(emptyLap.slices->empty());

    cVCRfile noSlices;
    // Sorting a replay without a list does nothing and does not create one.
    noSlices.SortSlices();
    EXPECT_FALSE(noSlices.slices);
}

// A damaged file repeats its warnings for every slice and marker: each text is
// shown a few times per file, then summed up, so the log stays small.
TEST(TimeSlice, RepeatedWarningsAreCappedPerFile) {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(2, "Ann");
    for (int i = 0; i < 10; ++i) b.AddSlice(float(i)).flags = 1;
    for (int i = 0; i < 5; ++i) b.AddSlice(20.0f + i, {LapMarker(gameVariant, 2, 1.0f, 1.0f, 1, 0x11)});
    const std::string kFlags = "WARNING: Unexpected replay data (1)";
    const std::string kSector = "Unexpected sector number";

    CaptureReports reports;
    for (int file = 0; file < 2; ++file) {
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        EXPECT_EQ(replay.slices->size(), 15u);
    }
    // Each text is counted on its own and shown three times: of ten flag warnings 7 are summed up,
    // of five sector warnings 2. The summaries come after the individual lines, in the order in
    // which the texts first appeared.
    std::vector<Report> once = {Msg(kFlags), Msg(kFlags), Msg(kFlags), Msg(kSector), Msg(kSector), Msg(kSector),
                                Msg("... 7 more like this: " + kFlags), Msg("... 2 more like this: " + kSector)};
    std::vector<Report> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(reports.reports, twice) << "the count starts again for every file";
}

// An event of a replay is a handle to the replay's bytes: what is written
// through it is what the replay holds and writes; copies of a handle name the
// same event, copies of an event built by hand are events of their own.
TEST(EventBytes, AnEventOfAReplayIsItsBytesAndAHandBuiltOneItsOwn) {
    ReplayFileBuilder b(gameVariant);
    b.AddSlice(1.0f, {MakeEvent(gameVariant, word::Slot{3}, word::Type{1}, word::Class{1}, "abcd", 7),
                      MakeEvent(gameVariant, word::Slot{4}, word::Type{2}, word::Class{1}, "efghij", 8)});
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    cTimeSlice& slice = (*replay.slices)[0];
    cEvent second = slice.EventAt(1);
    const cEvent same = second;
    EXPECT_TRUE(same.SameAs(second));
    EXPECT_FALSE(same.SameAs(slice.EventAt(0)));
    // The changes go through one handle and are read through the other and through a fresh one, so
    // a handle that cached its word or payload would fail here.
    second.SetSlot(9);
    second.SetTimeOffset(0x42);
    second.payload()[0] = 'E';
    EXPECT_EQ(same.Slot(), 9);
    EXPECT_EQ(slice.EventAt(1).timeOffset(), 0x42);
    // The slot has the same eight bits in every variant, so the expected word can be patched with
    // a plain mask.
    b.slices[0].events[1].header = (b.slices[0].events[1].header & ~0xFFu) | 9u;
    b.slices[0].events[1].timeOffset = 0x42;
    b.slices[0].events[1].payload[0] = 'E';
    EXPECT_EQ(replay.Serialize(), b.Bytes());

    cEvent own;
    own.SetPayloadSize(3);
    own.SetPayload(reinterpret_cast<const uint8_t*>("xyz"));
    // Copying an event built by hand copies its storage; with a shared payload the write on the
    // next line would turn "xyz" into "Xyz" in both.
    cEvent copy = own;
    copy.payload()[0] = 'X';
    copy.SetSlot(5);
    EXPECT_FALSE(copy.SameAs(own));
    EXPECT_EQ(PayloadOf(own), "xyz");
    EXPECT_EQ(own.Slot(), 0);
    EXPECT_EQ(PayloadOf(copy), "Xyz");
}

// A copy always has a header word of its own; with sharing on it refers to
// the source's payload, except where its crossing time moves or the source
// is an event built by hand (the roster), which may go before the copy.
TEST(ShiftedCopies, SharedCopiesReferToTheSourcePayloadButOwnTheirWord) {
    const std::string marker = F32Bytes(30.0f) + F32Bytes(100.0f) + "\x04\x40";
    ReplayFileBuilder b(gameVariant);
    b.AddSlice(100.0f, {MakeEvent(gameVariant, word::Slot{2}, word::Type{1}, word::Class{0}, "payload"),
                        MakeEvent(gameVariant, word::Slot{2}, word::Type{6}, word::Class{3}, marker)});
    cVCRfile source;
    ASSERT_TRUE(LoadBytes(source, b.Bytes()));
    const std::string before = source.Serialize();
    const cTimeSlice& from = (*source.slices)[0];

    for (const bool share : {false, true}) {
        SCOPED_TRACE(share);
        cVCRfile target;
        target.slices = std::make_unique<cTimeSliceList>();
        // Sharing is a setting of the list, so the list is made by hand and set before the first
        // copy goes in. A shared payload points into the source's bytes, so the source must
        // outlive the target, as it does here.
        target.slices->ShareSourceBytes(share);
        cEvent ordinary = target.AddEventShifted(from.EventAt(0), 10.0f);
        cEvent moved = target.AddEventShifted(from.EventAt(1), 10.0f);
        {
            // Destroyed at the end of this block, before its copy is read below. A copy that
            // referred to it would then point to freed memory, even with sharing on.
            cEvent byHand;
            byHand.SetPayloadSize(4);
            byHand.SetPayload(reinterpret_cast<const uint8_t*>("hand"));
            target.AddEventShifted(byHand, 0.0f);
        }
        // A slot change needs a header word of the copy's own; a shared word would renumber the
        // event in the source too, which the last check would show.
        ordinary.SetSlot(7);
        moved.SetSlot(7);
        EXPECT_EQ(ordinary.payload() == from.EventAt(0).payload(), share);
        // Moving the crossing time from 100 to 90 writes into the payload, so a marker gets its
        // own bytes even when sharing is on.
        EXPECT_NE(moved.payload(), from.EventAt(1).payload());
        EXPECT_EQ(F32At(moved, 4), 90.0f);
        EXPECT_EQ(PayloadOf(ordinary), "payload");
        EXPECT_EQ(PayloadOf((*target.slices)[2].EventAt(0)), "hand");
        EXPECT_EQ(source.Serialize(), before) << "the source keeps its slots and times";
    }
}

// Slices grow as events are added: one built for one event, and one read
// from a file, whose lap keeps finding its events.
TEST(ShiftedCopies, SlicesGrowAndLapsKeepTheirEvents) {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(1, "Ann");
    b.AddSlice(1.0f, {MakeEvent(gameVariant, word::Slot{1}, word::Type{1}, word::Class{0}, "one"),
                      MakeEvent(gameVariant, word::Slot{2}, word::Type{1}, word::Class{0}, "two")});
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    const cLap& lap = *(*replay.header->participants[0]->laps)[0];
    // The second event has slot 2 and so is not part of this participant's lap.
    ASSERT_EQ(lap.events.size(), 1u);

    cTimeSliceList& list = *replay.slices;
    cTimeSlice& read = list[0];
    cEvent extra;
    extra.SetSlot(1);
    extra.SetPayloadSize(5);
    extra.SetPayload(reinterpret_cast<const uint8_t*>("three"));
    // The slice was read with exactly two events, so a third needs room it does not have. The lap
    // found its events before this growth and must still reach them afterwards.
    list.AddShiftedCopy(read, extra, 0.0f);
    ASSERT_EQ(read.eventCount, 3);
    EXPECT_EQ(PayloadOf(lap.events.front()), "one");
    EXPECT_TRUE(lap.events.front().SameAs(read.EventAt(0)));
    EXPECT_EQ(PayloadOf(read.EventAt(2)), "three");
    // The added event never had its type set, hence type 0 in the expected bytes.
    b.slices[0].events.push_back(MakeEvent(gameVariant, word::Slot{1}, word::Type{0}, word::Class{0}, "three"));
    const size_t body = b.HeaderBytes().size();  // the header's counts are those of the file read
    EXPECT_EQ(replay.Serialize().substr(body), b.Bytes().substr(body));

    // Room for one event, then four are added, each a byte longer than the last. Visiting them
    // afterwards works only if every payload size is respected after the slice has grown.
    cTimeSlice& built = list.AppendSlice(1);
    for (const char* text : {"a", "bb", "ccc", "dddd"}) {
        cEvent e;
        e.SetPayloadSize(static_cast<uint32_t>(std::strlen(text)));
        e.SetPayload(reinterpret_cast<const uint8_t*>(text));
        EXPECT_EQ(PayloadOf(list.AddShiftedCopy(built, e, 0.0f)), text);
    }
    ASSERT_EQ(built.eventCount, 4);
    std::vector<std::string> payloads;
    for (const cEvent& e : built) {
        EXPECT_EQ(e.slice, &built);
        payloads.push_back(PayloadOf(e));
    }
    EXPECT_EQ(payloads, (std::vector<std::string>{"a", "bb", "ccc", "dddd"}));
}

// Slices of equal times keep the order they were added in, whatever the
// runs of ordered slices the list is made of (a merge is its laps one after
// the other), and times that are not numbers go last.
TEST(SliceSort, GivesTheOrderOfAStableSort) {
    // The list mixes ordered, reversed and tied times. -0.0 and 0.0 compare equal and so must keep
    // the order they were added in, and the infinities sit among times that are not numbers.
    std::vector<std::vector<float>> cases = {
        {},
        {1, 2, 3},
        {3, 2, 1},
        {1, 1, 1, 0, 0, 2, 1, 1},
        {5, 6, NAN, 1, NAN, 2, -0.0f, 0.0f, 0.0f, -0.0f, INFINITY, -INFINITY},
    };
    // Many laps, each in order, their times overlapping with many ties.
    std::vector<float> laps;
    for (int lap = 0; lap < 300; ++lap)
        for (int i = 0; i < 40; ++i) laps.push_back(float((i * 7 + lap * 3) % 50) + float(i / 10));
    cases.push_back(laps);
    // More runs than are merged: the list falls back to a stable sort.
    std::vector<float> descending;
    // Integer division gives equal times in threes: 1666, 1666, 1666, 1665 and so on. Every drop
    // starts a new run, 1667 in all, and the ties still show whether equal times keep their order.
    for (int i = 0; i < 5000; ++i) descending.push_back(float((5000 - i) / 3));
    cases.push_back(descending);
    for (const std::vector<float>& times : cases) {
        SCOPED_TRACE(times.size());
        cTimeSliceList list;
        for (size_t i = 0; i < times.size(); ++i) {
            list.AppendSlice(0).time = times[i];
        }
        std::vector<size_t> expected(times.size());
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
        // std::stable_sort needs a consistent ordering, which NaN does not give, so NaN is
        // compared as infinity. It then ties with a real infinity: in the fifth case the INFINITY
        // added after both NANs also stays after them.
        auto key = [&](size_t i) { return std::isnan(times[i]) ? INFINITY : times[i]; };
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t c) { return key(a) < key(c); });
        list.Sort();
        ASSERT_EQ(list.size(), times.size());
        // A slice's number is the order it was added in.
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list.NumberAt(i), expected[i]) << "at " << i;
    }
}

// A lap's events are kept packed: places far into a large slice and slices
// visited backwards (a sorted replay) come back as they were added.
TEST(LapEvents, PackedPlacesAndStepsComeBackAsAdded) {
    const uint32_t max = MaxPayload(gameVariant);
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(1, "Ann");
    Slice& big = b.AddSlice(1.0f);
    // In the file's layout an event takes five bytes plus its payload. With payloads of 511 bytes
    // the last one starts 254 * 516 = 131064 bytes after the first, too far for a 16-bit offset.
    for (int i = 0; i < 255; ++i)
        big.events.push_back(MakeEvent(gameVariant, word::Slot{1}, word::Type{1}, word::Class{0},
                                       std::string(max, char(i))));
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    const cLapEvents& events = (*replay.header->participants[0]->laps)[0]->events;
    ASSERT_EQ(events.size(), 255u);
    size_t i = 0;
    for (const cEvent e : events) {
        EXPECT_TRUE(e.SameAs((*replay.slices)[0].EventAt(i))) << i;
        ++i;
    }
    EXPECT_TRUE(events.back().SameAs((*replay.slices)[0].EventAt(254)));

    cTimeSliceList list;
    for (int s = 0; s < 300; ++s) list.AppendSlice(1);
    cLapEvents steps;
    // The steps between neighbours go both ways and vary in length: -299, +150, +1, -148, +295,
    // -297. A packing that assumed rising slice numbers or short steps would lose its place.
    const uint32_t numbers[] = {299, 0, 150, 151, 3, 298, 1};
    for (const uint32_t n : numbers) {
        cEvent e;
        // A slot has eight bits, so 299 would be cut to 43. The remainder keeps the values in
        // range and distinct for the numbers used: 299 becomes 99 and 298 becomes 98.
        e.SetSlot(n % 200);
        // Stored finds a slice by the number it was added under, whatever the sorted order. The
        // event is put into the slice first, so that place 0 exists when the lap records it on the
        // next line.
        list.AddShiftedCopy(list.Stored(n), e, 0.0f);
        steps.Add(list, n, 0);
    }
    std::vector<uint8_t> slots;
    for (const cEvent e : steps) slots.push_back(e.Slot());
    EXPECT_EQ(slots, (std::vector<uint8_t>{99, 0, 150, 151, 3, 98, 1}));
    EXPECT_EQ(steps.back().slice, &list.Stored(1));
}
