// Participant records and the participant-list operations.

#include <gtest/gtest.h>

#include "collecting_reporter.h"
#include "replay_file_builder.h"
#include "replay_test_util.h"

using namespace qtest;

namespace {

// Fills the list directly, bypassing AddParticipantCopy, so a test gets exactly the slot it asks
// for, duplicates included. The counter is raised by hand because nothing ties it to the list. The
// returned reference survives later appends: the list holds pointers, so growing it moves those
// and not the participants.
cParticipant& Append(cVCRheader& h, uint8_t slot, const std::string& name = "") {
    h.participants.push_back(std::make_unique<cParticipant>());
    h.participants.back()->slot = slot;
    h.participants.back()->driverName = name;
    ++h.participantCount;
    return *h.participants.back();
}

std::string LongName() {
    std::string name;
    // 7 and 255 share no factor, so i * 7 % 255 runs through 0 to 254 without repeating, and
    // adding 1 gives every byte from 1 to 255 once. For example i = 1 gives 8, and i = 37 gives
    // 259 % 255 + 1 = 5.
    for (int i = 0; i < 255; ++i) name.push_back(static_cast<char>(1 + (i * 7) % 255));  // no zero byte
    return name;
}

}  // namespace

TEST(Participant, RecordsAreReadAndWrittenBack) {
    const std::string fullText(32, 'T');
    ReplayFileBuilder b(gameVariant);
    ParticipantRecord& longName = b.AddParticipant(1, LongName());
    longName.reserved = 7;
    longName.text1 = fullText;                            // no zero byte at all
    // The explicit length 14 (4 + 1 + 9) keeps the bytes after the zero; built from the literal
    // alone, the string would end at "Team".
    longName.text2 = std::string("Team\0left over", 14);  // bytes after the zero
    longName.opaque = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 0x24, 0x20};
    longName.tail1 = 37.288116f;
    longName.tail2 = -1.0e32f;
    // Six bytes go into the record, but reading has to stop at the zero and give "Zed".
    ParticipantRecord& cutName = b.AddParticipant(200, std::string("Zed\0xx", 6));
    cutName.text1 = "";
    // One character short of the 32-byte field, which leaves room for a single closing zero.
    cutName.text2 = std::string(31, 'x');
    b.AddParticipant(255, "");

    CaptureReports reports;
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    // Comparing the whole list also proves that nothing else was reported, and the load still
    // succeeds despite the warning.
    EXPECT_EQ(reports.reports, std::vector<Report>{Msg("WARNING: Unexpected header data (4)")});
    const cParticipantList& list = replay.header->participants;
    ASSERT_EQ(list.size(), 3u);

    const cParticipant& a = *list[0];
    EXPECT_EQ(a.slot, 1);
    EXPECT_EQ(a.driverName, LongName());
    EXPECT_EQ(a.reservedByte, 7);
    EXPECT_EQ(a.fixedText1, fullText);
    EXPECT_EQ(a.fixedText2, "Team");
    EXPECT_EQ(a.opaqueBytes, b.participants[0].opaque);
    EXPECT_EQ(a.tailValue1, 37.288116f);
    EXPECT_EQ(a.tailValue2, -1.0e32f);
    // Without lap data the pointer itself is null, so code using laps has to test it before
    // looking inside.
    EXPECT_FALSE(a.laps);
    EXPECT_EQ(list[1]->slot, 200);
    EXPECT_EQ(list[1]->driverName, "Zed");
    EXPECT_EQ(list[1]->fixedText1, "");
    EXPECT_EQ(list[1]->fixedText2, std::string(31, 'x'));
    EXPECT_EQ(list[2]->slot, 255);
    EXPECT_EQ(list[2]->driverName, "");

    // Written back: length byte 255, the cut name with its cut length, zeros
    // after a text's zero byte, the reserved byte as read.
    ReplayFileBuilder expected = b;
    // Only these two fields differ from the input. The full 32-byte text, the opaque bytes and the
    // reserved byte must come back as they were.
    expected.participants[0].text2 = "Team";
    expected.participants[1].name = "Zed";
    const std::string header = WrittenHeader(*replay.header);
    EXPECT_EQ(header, expected.HeaderBytes());
    // The name is the only thing searched for; stepping back two bytes lands on the slot, so
    // record + 1 is the length byte. The cast matters where char is signed, as 0xFF would
    // otherwise compare as -1.
    const size_t record = header.find(LongName()) - 2;  // slot, length byte, name
    EXPECT_EQ(static_cast<uint8_t>(header[record + 1]), 255);
}

TEST(Participant, ParticipantWriteMatchesTheRecordLayout) {
    cParticipant p;
    p.slot = 12;
    p.driverName = "Ann";
    p.reservedByte = 0;
    p.fixedText1 = "car.veh";
    p.fixedText2 = std::string(32, 'z');
    p.opaqueBytes = {1, 2, 3, 4, 5, 6, 7, 8};
    p.tailValue1 = 0.0f;
    p.tailValue2 = -1.0e32f;
    std::string out;
    ByteWriter w(out);
    p.Write(w);

    // Slot 12 and length 3 come first. "Ann" stays a separate literal because the A would
    // otherwise be read as another hex digit of \x03. The 7 characters of "car.veh" plus 25 zeros
    // fill the 32-byte field, while the second text fills its own with no zero at all.
    std::string expected = std::string("\x0c\x03", 2) + "Ann" + std::string(1, '\0') + "car.veh" +
                           std::string(25, '\0') + std::string(32, 'z') + "\x01\x02\x03\x04\x05\x06\x07\x08" +
                           F32Bytes(0.0f) + F32Bytes(-1.0e32f);
    EXPECT_EQ(out, expected);
    // The fixed part is slot 1, length 1, reserved 1, texts 32 + 32, opaque bytes 8 and two floats
    // of 4, which makes 83; the name adds 3.
    EXPECT_EQ(out.size(), 83u + 3u);
}

// The source's own slot is tried first, then the ones above it up to 254, then those from 0. If
// none is free the copy keeps the source's slot, even though that makes a duplicate. Slot 255 is
// chosen only when the source itself has it.
TEST(Participant, CopySearchesForAFreeSlotWrappingAround) {
    // Both ends are included: range(3, 254) yields 252 slots.
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int s = from; s <= to; ++s) v.push_back(s);
        return v;
    };
    auto plus = [](std::vector<int> a, std::vector<int> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        int source;
        std::vector<int> used;
        int expected;
    } cases[] = {
        {"free source slot", 3, {}, 3},
        {"first free above the source", 3, {3, 4, 6}, 5},
        {"used below the source does not matter", 3, {0, 1, 2, 3}, 4},
        {"254 is the last slot searched upwards", 253, {253}, 254},
        {"wraps to 0 after 254", 254, {254}, 0},
        {"wraps to 0 when 3-254 are taken", 3, range(3, 254), 0},
        {"wraps past taken low slots", 3, plus(range(3, 254), {0, 1}), 2},
        {"falls back to the source when 0-254 are taken", 3, range(0, 254), 3},
        {"never yields 255 for a source below 255", 0, plus(range(0, 254), {255}), 0},
        {"source 255 free", 255, {}, 255},
        {"source 255 taken", 255, {255}, 0},
        {"source 255 taken with low slots taken", 255, plus({255}, range(0, 9)), 10},
        {"source 255 falls back to 255", 255, plus({255}, range(0, 254)), 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cVCRheader h;
        for (int s : c.used) Append(h, static_cast<uint8_t>(s));
        cParticipant source;
        source.slot = static_cast<uint8_t>(c.source);
        // The source is not in the header's list, so its slot counts as taken only when the case
        // lists it in used.
        cParticipant* copy = h.AddParticipantCopy(source, 1);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->slot, c.expected);
        ASSERT_EQ(h.participants.size(), c.used.size() + 1);
        EXPECT_EQ(h.participants.back().get(), copy);
        EXPECT_EQ(h.participantCount, c.used.size() + 1);
    }
}

TEST(Participant, CopiesAreAppendedWithValuesButNoLaps) {
    cVCRheader source;
    cParticipant& original = Append(source, 10, "Ann");
    original.reservedByte = 3;
    original.fixedText1 = "car.veh";
    original.fixedText2 = "Team";
    original.opaqueBytes = {9, 8, 7, 6, 5, 4, 3, 2};
    original.tailValue1 = 1.5f;
    original.tailValue2 = 2.5f;
    // Gives the source a lap, so that the missing laps in the copies below show they are left out
    // on purpose.
    original.AddLap();

    cVCRheader h;
    h.participantCount = 40;  // a counter of its own, not the list's length
    // A count of zero or less returns null and leaves both the list and the counter alone.
    EXPECT_EQ(h.AddParticipantCopy(original, 0), nullptr);
    EXPECT_EQ(h.AddParticipantCopy(original, -2), nullptr);
    EXPECT_TRUE(h.participants.empty());
    EXPECT_EQ(h.participantCount, 40u);

    // The first copy takes slot 10, which is free in this header; the second finds 10 taken by the
    // first and moves to 11. The call returns the last copy made, and the counter rises by the
    // number of copies, from 40 to 42, whatever the list's length.
    cParticipant* last = h.AddParticipantCopy(original, 2);
    ASSERT_EQ(h.participants.size(), 2u);
    EXPECT_EQ(last, h.participants[1].get());
    EXPECT_EQ(h.participantCount, 42u);
    EXPECT_EQ(h.participants[0]->slot, 10);
    EXPECT_EQ(h.participants[1]->slot, 11);
    for (const auto& copy : h.participants) {
        EXPECT_EQ(copy->driverName, "Ann");
        EXPECT_EQ(copy->reservedByte, 3);
        EXPECT_EQ(copy->fixedText1, "car.veh");
        EXPECT_EQ(copy->fixedText2, "Team");
        EXPECT_EQ(copy->opaqueBytes, original.opaqueBytes);
        EXPECT_EQ(copy->tailValue1, 1.5f);
        EXPECT_EQ(copy->tailValue2, 2.5f);
        // Either a null pointer or an empty list passes as having no laps.
        EXPECT_FALSE(copy->laps && !copy->laps->empty());
    }
    // The source is untouched.
    EXPECT_EQ(original.slot, 10);
    EXPECT_EQ(original.laps->size(), 1u);
}

TEST(Participant, LookupsTakeTheFirstMatch) {
    cVCRheader empty;
    EXPECT_EQ(empty.FirstParticipant(), nullptr);
    EXPECT_EQ(empty.FindParticipant(0), nullptr);
    EXPECT_EQ(empty.FindParticipantByName(""), nullptr);

    cVCRheader h;
    cParticipant& alex1 = Append(h, 1, "Alex Marlow");
    cParticipant& alex4 = Append(h, 4, "aLEX mARLOW");
    // Repeats both slot and name of the first entry, so a lookup that returned the last match
    // would fail.
    Append(h, 1, "Alex Marlow");
    cParticipant& francois = Append(h, 6, "FRAN\xC7OIS dub\xE9");
    cParticipant& bob = Append(h, 7, "Bob ");

    EXPECT_EQ(h.FirstParticipant(), &alex1);
    EXPECT_EQ(h.FindParticipant(1), &alex1);
    EXPECT_EQ(h.FindParticipant(4), &alex4);
    EXPECT_EQ(h.FindParticipant(2), nullptr);

    // List order beats exact spelling: "aLEX mARLOW" is written just like the second entry but
    // must find the first. Trailing spaces count and a prefix is no match, so "Bob" does not find
    // "Bob ".
    const struct {
        const char* name;
        cParticipant* expected;
    } names[] = {
        {"ALEX MARLOW", &alex1},
        {"aLEX mARLOW", &alex1},
        {"alex marlow ", nullptr},
        {"Alex", nullptr},
        {"fran\xC7ois DUB\xE9", &francois},
        // Only ASCII letters ignore case: 0xC9 is not 0xE9.
        {"FRAN\xC7OIS DUB\xC9", nullptr},
        {"BOB ", &bob},
        {"Bob", nullptr},
        {"", nullptr},
    };
    for (const auto& n : names) EXPECT_EQ(h.FindParticipantByName(n.name), n.expected) << n.name;
}
