// The header: its fields, warnings, texts, the extra block, untrusted lengths,
// the header operations and the session names.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "collecting_reporter.h"
#include "compression.h"
#include "replay_file_builder.h"
#include "replay_test_util.h"

using namespace qtest;

namespace {

// The tests compare these texts for equality with what the loader reports, so rewording a message
// in the loader, or changing the number in its brackets, fails them.
const std::string kHeaderError = "ERROR: Header data error";
const std::string kFormatWarning = "WARNING: Unexpected header data (1)";
const std::string kCheckWarning = "WARNING: Unexpected header data (3)";
const std::string kReservedWarning = "WARNING: Unexpected header data (4)";

// Builds a short event whose header word is laid out for the variant under test. Its type 1 and
// class 0 differ from the type 6 and class 3 that lap markers carry, so these events put no lap
// boundaries into the header tests.
Event Small(uint8_t slot, const std::string& payload) {
    return MakeEvent(gameVariant, word::Slot{slot}, word::Type{1}, word::Class{0}, payload);
}

}  // namespace

// Loads one built file, checks the parsed fields against the builder's values, then serializes the
// result and compares it byte for byte with the input. The reading half and the writing half would
// both have to be wrong in the same way for a mistake to slip through.
TEST(Header, FieldsAreReadAndWrittenBackUnchanged) {
    ReplayFileBuilder b(gameVariant);
    // The byte 0xE9 lies outside ASCII, so the round trip fails if a text is converted between
    // encodings on the way instead of being carried as raw bytes.
    b.modName.text = "Mod \xE9.rfm";
    b.headerText2.text = "v2";
    b.headerText3.text = "";
    b.trackName.text = "Track.gdb";
    b.miscByte = 0xC2;
    // 0x87 is type 7 with the session flag 0x80 set. The flag has to survive in the stored byte,
    // and sessionType is expected to hold both parts together.
    b.sessionType = 0x87;
    b.miscWord = 0xA1B2;
    b.AddParticipant(4, "Ann");
    b.AddParticipant(9, "Bob");
    // The counts are carried, not used to bound reading.
    b.sliceCount = 1;
    // Two events are added below but 99 are announced, and three slices against an announced 1.
    // Loading must still find three slices, and writing must give back 99 and 1 rather than
    // recounted values.
    b.eventCount = 99;
    b.startTime = 87.1f;
    b.endTime = 568.9f;
    b.duration = 481.8f;
    b.AddSlice(1.0f, {Small(4, "a")});
    b.AddSlice(2.0f, {Small(9, "bc")});
    b.AddSlice(3.0f);

    CaptureReports reports;
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    EXPECT_TRUE(reports.reports.empty());
    const cVCRheader& h = *replay.header;
    EXPECT_EQ(h.signature, Signature(false));
    EXPECT_EQ(h.formatBytes, kFormatBytes);
    EXPECT_EQ(h.modName, "Mod \xE9.rfm");
    EXPECT_EQ(h.headerText2, "v2");
    EXPECT_EQ(h.headerText3, "");
    EXPECT_EQ(h.trackName, "Track.gdb");
    EXPECT_EQ(h.miscByte, 0xC2);
    EXPECT_EQ(h.sessionType, 0x87);
    EXPECT_EQ(h.miscWord, 0xA1B2);
    EXPECT_EQ(h.participantCount, 2u);
    ASSERT_EQ(h.participants.size(), 2u);
    EXPECT_EQ(h.participants[1]->slot, 9);
    EXPECT_EQ(h.sliceCount, 1u);
    EXPECT_EQ(h.eventCount, 99u);
    EXPECT_EQ(h.checkValue, -10.0f);
    EXPECT_EQ(h.startTime, 87.1f);
    EXPECT_EQ(h.endTime, 568.9f);
    EXPECT_EQ(h.duration, 481.8f);
    EXPECT_EQ(replay.slices->size(), 3u);

    // The header is compared alone first, which tells a header fault from a slice fault when the
    // comparison of the whole file fails as well.
    EXPECT_EQ(WrittenHeader(h), b.HeaderBytes());
    EXPECT_EQ(replay.Serialize(), b.Bytes());
}

// A differing format byte is no reason to reject the file: loading succeeds, one warning is raised
// for each byte that differs, and the byte itself is kept.
TEST(Header, EachDifferingFormatByteWarnsOnce) {
    const std::vector<std::vector<int>> cases = {{}, {0}, {0, 8}, {3, 4, 5}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
    for (const auto& differing : cases) {
        SCOPED_TRACE(::testing::PrintToString(differing));
        ReplayFileBuilder b(gameVariant);
        // Flipping the lowest bit makes the byte differ from its expected value whatever that
        // value is, so the number of indices in the list equals the number of warnings raised
        // before capping.
        for (int i : differing) b.formatBytes[i] ^= 0x01;
        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        // Repeats of one warning are capped per file: three, then a summary.
        const size_t shown = std::min<size_t>(differing.size(), 3);
        // With {3, 4, 5} this gives three warnings and no summary, as 3 is not above the cap. With
        // nine differing bytes it gives three warnings followed by "... 6 more like this: " and
        // the warning text.
        std::vector<Report> expected(shown, Msg(kFormatWarning));
        if (differing.size() > shown)
            expected.push_back(Msg("... " + std::to_string(differing.size() - shown) + " more like this: " +
                                   kFormatWarning));
        // The comparison takes place while the capture is still active, so the summary must have
        // been issued by the time loading returns, not at some later cleanup.
        EXPECT_EQ(reports.reports, expected);
        // Kept as read, and written back so.
        EXPECT_EQ(replay.header->formatBytes, b.formatBytes);
        EXPECT_EQ(replay.Serialize(), b.Bytes());
    }
}

// The check value is compared exactly, with no tolerance: the float next to -10 in the direction
// of zero already warns. A wrong value is still kept in the header and does not stop the load.
TEST(Header, CheckValueOtherThanMinusTenWarns) {
    const struct {
        float value;
        bool warns;
    } cases[] = {
        {-10.0f, false},
        {-9.5f, true},
        {std::nextafter(-10.0f, 0.0f), true},
        {10.0f, true},
        {0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ReplayFileBuilder b(gameVariant);
        b.checkValue = c.value;
        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        EXPECT_EQ(reports.reports, c.warns ? std::vector<Report>{Msg(kCheckWarning)} : std::vector<Report>{});
        EXPECT_EQ(replay.header->checkValue, c.value);
    }
}

// Puts one oddity into each of several places of a file and expects the warnings in the order in
// which those places are read: format bytes, participant records, check value, then the slices.
TEST(Header, WarningsComeInFileOrder) {
    ReplayFileBuilder b(gameVariant);
    b.formatBytes[2] = 0;
    // AddParticipant returns the record it added, which lets the reserved byte be changed in
    // place. The values 1 and 0xFF both warn, while the untouched record of "B" between them does
    // not, hence exactly two reserved warnings.
    b.AddParticipant(0, "A").reserved = 1;
    b.AddParticipant(1, "B");
    b.AddParticipant(2, "C").reserved = 0xFF;
    b.checkValue = -9.0f;
    b.AddSlice(1.0f).flags = 2;

    CaptureReports reports;
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    EXPECT_EQ(reports.reports, (std::vector<Report>{Msg(kFormatWarning), Msg(kReservedWarning), Msg(kReservedWarning),
                                                    Msg(kCheckWarning), Msg("WARNING: Unexpected replay data (1)")}));
}

// A stored text may have a zero byte before its stated length is used up. The reader has to
// consume the full length, or the fields after it would be read from the wrong position, and then
// keep just the part before the zero.
TEST(Header, TextsAreCutAtTheirFirstZeroByte) {
    ReplayFileBuilder b(gameVariant);
    // The explicit length is needed because building a string from a plain literal would stop at
    // the zero. Here 3 + 1 + 4 = 8 bytes reach the file and 3 of them remain after loading.
    b.modName.text = std::string("Mod\0junk", 8);
    b.headerText2.text = std::string("\0\0", 2);
    b.headerText3.text = "plain";
    b.trackName.text = std::string("Ring.gdb\0", 9);

    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    const cVCRheader& h = *replay.header;
    EXPECT_EQ(h.modName, "Mod");
    EXPECT_EQ(h.headerText2, "");
    EXPECT_EQ(h.headerText3, "plain");
    EXPECT_EQ(h.trackName, "Ring.gdb");

    // Written with the cut lengths.
    ReplayFileBuilder cut(gameVariant);
    cut.modName.text = "Mod";
    cut.headerText2.text = "";
    cut.headerText3.text = "plain";
    cut.trackName.text = "Ring.gdb";
    EXPECT_EQ(WrittenHeader(h), cut.HeaderBytes());
}

// The content of the extra block is read past and dropped. The fields behind it must come out
// right whatever the block held, and on writing an empty block takes its place.
TEST(Header, ExtraBlockIsSkippedAndWrittenEmpty) {
    if (gameVariant == 4) GTEST_SKIP() << "variant 4 files have no extra block";

    ExtraEntry plainEntry;
    plainEntry.id = 7;
    plainEntry.text.text = "entry";
    plainEntry.words = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    plainEntry.bytes = "12345";
    // Setting count3 by hand overrides the count that would otherwise follow from the bytes. A
    // negative count must be taken as zero, not turned into a huge unsigned length.
    ExtraEntry negativeCount3 = plainEntry;
    negativeCount3.bytes.clear();
    negativeCount3.count3 = -4;  // no bytes follow
    ExtraEntry emptyText = plainEntry;
    emptyText.text.text.clear();
    emptyText.bytes.clear();

    // A count passed as {} stays unset, which leaves the builder to derive it from the entries. A
    // count that is given goes into the file as it is, even where it disagrees with the entries.
    auto block = [](std::optional<uint32_t> count1, std::optional<int32_t> count2, std::vector<ExtraEntry> entries) {
        ExtraBlock x;
        x.word1 = 0xDEADBEEF;
        x.word2 = 17;
        x.count1 = count1;
        x.word3 = 0xFFFFFFFF;
        x.word4 = 3;
        x.count2 = count2;
        x.entries = std::move(entries);
        return x;
    };
    // The last case pairs count1 = 0xFFFFFFFF with three entries and must load, so count1 cannot
    // be the number of entries to read. That number is count2, and zero or less means that no
    // entries follow.
    const struct {
        const char* name;
        ExtraBlock block;
    } cases[] = {
        {"count1 zero", block(0u, {}, {})},
        {"count1 set, no entries", block(5u, 0, {})},
        {"count2 negative", block(1u, -3, {})},
        {"count2 most negative", block(1u, INT32_MIN, {})},
        {"three entries", block(0xFFFFFFFFu, {}, {plainEntry, negativeCount3, emptyText})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayFileBuilder b(gameVariant);
        b.AddParticipant(1, "Ann");
        b.extra = c.block;
        // These numbers match nothing else in the file. If the block were skipped by a byte too
        // many or too few, the fields read after it would show other values.
        b.sliceCount = 77;
        b.eventCount = 66;
        b.startTime = 12.5f;
        b.endTime = 20.0f;
        b.duration = 7.5f;
        b.AddSlice(2.0f, {Small(1, "xyz")});

        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
        EXPECT_TRUE(reports.reports.empty());
        // The fields after the block land where they belong.
        EXPECT_EQ(replay.header->sliceCount, 77u);
        EXPECT_EQ(replay.header->eventCount, 66u);
        EXPECT_EQ(replay.header->checkValue, -10.0f);
        EXPECT_EQ(replay.header->startTime, 12.5f);
        EXPECT_EQ(replay.header->duration, 7.5f);
        ASSERT_EQ(replay.slices->size(), 1u);
        ASSERT_EQ((*replay.slices)[0].eventCount, 1);
        // A payload is raw bytes without a terminating zero, so the string is built with its
        // length of 3 given explicitly.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>((*replay.slices)[0].EventAt(0).payload()), 3), "xyz");

        // Copying the builder keeps the participant, the counts, the times and the slice, so the
        // expected file differs from the loaded one in nothing but the block.
        ReplayFileBuilder emptied = b;
        emptied.extra = ExtraBlock{};
        EXPECT_EQ(replay.Serialize(), emptied.Bytes());
    }
}

TEST(Header, ExtraBlockIsTwelveZeroBytesUnlessVariant4) {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(2, "Ann");
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));
    const std::string written = WrittenHeader(*replay.header);
    EXPECT_EQ(written, b.HeaderBytes());

    // Resetting the optional leaves the block out of the built bytes altogether, which is the
    // layout of variant 4. An empty block is something else: it still takes up 12 bytes.
    ReplayFileBuilder withoutBlock = b;
    withoutBlock.extra.reset();
    const std::string noBlock = withoutBlock.HeaderBytes();
    if (gameVariant == 4) {
        EXPECT_EQ(written, noBlock);
    } else {
        // Participant records end 24 bytes before the header does.
        ASSERT_EQ(written.size(), noBlock.size() + 12);
        // Six fields of 4 bytes follow the block, from sliceCount to duration, which makes 24
        // bytes. The block therefore starts 12 + 24 = 36 bytes before the end of the header.
        EXPECT_EQ(written.substr(written.size() - 36, 12), std::string(12, '\0'));
    }
}

// Lengths and counts from the file are checked against what is left of it: a
// header that cannot be read whole is an orderly header error, never a crash or
// an allocation the size of the lie.
TEST(Header, LyingLengthsAndCountsAreHeaderErrors) {
    // The damage is a std::function rather than a plain function pointer because some of the
    // lambdas below capture an entry.
    struct Case {
        const char* name;
        std::function<void(ReplayFileBuilder&)> damage;
    };
    // The damaged lengths and counts replace the true ones while the bytes behind them stay as
    // they were. 0xFFFFFFFF and 0x80000000 would be negative if read as signed, and 0xFFFFFFFF
    // would wrap around if added to a 32-bit position, so both test how the bounds check is
    // computed.
    std::vector<Case> cases = {
        {"text length 0xFFFFFFFF", [](ReplayFileBuilder& b) { b.modName.length = 0xFFFFFFFFu; }},
        {"text length 0x80000000", [](ReplayFileBuilder& b) { b.headerText3.length = 0x80000000u; }},
        {"text length past the end", [](ReplayFileBuilder& b) { b.trackName.length = 1000; }},
        {"participant count 0xFFFFFFFF", [](ReplayFileBuilder& b) { b.participantCount = 0xFFFFFFFFu; }},
        {"participant count 0x01000000", [](ReplayFileBuilder& b) { b.participantCount = 0x01000000u; }},
        {"one participant more than written", [](ReplayFileBuilder& b) { b.participantCount = 3; }},
        {"name longer than the rest", [](ReplayFileBuilder& b) { b.participants.back().nameLength = 250; }},
    };
    // Variant 4 has no extra block, so b.extra would be empty there and the lambdas below must not
    // be run.
    if (gameVariant != 4) {
        ExtraEntry entry;
        entry.text.text = "e";
        entry.bytes = "ab";
        cases.push_back({"extra count2 0x7FFFFFFF", [](ReplayFileBuilder& b) {
                             b.extra->count1 = 1;
                             b.extra->count2 = 0x7FFFFFFF;
                         }});
        // The entry is captured by value because it is local to this branch, whereas the lambda is
        // called in the loop after the branch has ended. A reference would dangle by then.
        cases.push_back({"extra count2 one more than written", [entry](ReplayFileBuilder& b) {
                             b.extra->entries = {entry};
                             b.extra->count2 = 2;
                         }});
        cases.push_back({"extra count3 0x7FFFFFFF", [entry](ReplayFileBuilder& b) {
                             b.extra->entries = {entry};
                             b.extra->entries[0].count3 = 0x7FFFFFFF;
                         }});
        cases.push_back({"extra entry text length 0xFFFFFFF0", [entry](ReplayFileBuilder& b) {
                             b.extra->entries = {entry};
                             b.extra->entries[0].text.length = 0xFFFFFFF0u;
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayFileBuilder b(gameVariant);
        b.AddParticipant(0, "Ann");
        b.AddParticipant(1, "Bob");
        // The damage has to come after the participants are added: one case changes
        // participants.back(), which needs a participant to exist, and another sets a count of 3
        // against the two written.
        c.damage(b);
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(compressed ? "gzip" : "plain");
            // The mark in the signature has to agree with the form of the data, so it is set anew
            // on each pass before the bytes are built.
            b.MarkCompressed(compressed);
            CaptureReports reports;
            cVCRfile replay;
            AllocationWatch watch;
            EXPECT_FALSE(LoadBytes(replay, compressed ? Gzip(b.Bytes()) : b.Bytes()));
            // Exactly one message is expected. A warning raised from misread bytes, or a second
            // error on top of the first, fails the case too.
            EXPECT_EQ(reports.Messages(), std::vector<std::string>{kHeaderError});
            // The limit is 64 MiB. Reserving room for 0x01000000 participants at one 8-byte
            // pointer each would take 128 MiB, so trusting that count shows up here even if the
            // load later fails cleanly.
            EXPECT_LT(watch.Largest(), size_t(64) << 20);
        }
    }
}

// Cuts the header at every length short of its full size, starting with an empty file, and expects
// the same single error each time, both for plain data and for gzip data.
TEST(Header, FileEndingInsideTheHeaderIsAHeaderError) {
    ReplayFileBuilder b(gameVariant);
    b.AddParticipant(0, "Ann");
    b.AddParticipant(1, "Bob");
    // With an entry inside the block, the cuts also fall within the text, the words and the bytes
    // of an entry, not just within the counts.
    if (b.extra) {
        ExtraEntry entry;
        entry.text.text = "e";
        entry.bytes = "abc";
        b.extra->entries = {entry};
    }
    const std::string plain = b.HeaderBytes();
    // MarkCompressed changes the builder itself, so the plain bytes must have been taken before
    // this call.
    b.MarkCompressed();
    const std::string marked = b.HeaderBytes();

    for (size_t n = 0; n < plain.size(); ++n) {
        SCOPED_TRACE(n);
        for (const bool compressed : {false, true}) {
            CaptureReports reports;
            cVCRfile replay;
            // In the gzip pass the header is cut first and compressed afterwards, so the gzip
            // stream is complete and it is the unpacked data that ends early. ASSERT stops at the
            // first bad length instead of repeating the failure for each one after it.
            ASSERT_FALSE(LoadBytes(replay, compressed ? Gzip(marked.substr(0, n)) : plain.substr(0, n)));
            ASSERT_EQ(reports.Messages(), std::vector<std::string>{kHeaderError}) << (compressed ? "gzip" : "plain");
        }
    }

    // Ending right after the header is a replay without slices.
    for (const bool compressed : {false, true}) {
        CaptureReports reports;
        cVCRfile replay;
        ASSERT_TRUE(LoadBytes(replay, compressed ? Gzip(marked) : plain));
        EXPECT_TRUE(reports.reports.empty());
        // The slice list has to exist even when it is empty, as callers dereference it without a
        // check.
        ASSERT_TRUE(replay.slices);
        EXPECT_TRUE(replay.slices->empty());
        EXPECT_EQ(replay.header->participants.size(), 2u);
    }
}

// CopyFrom takes over the scalar fields and texts but leaves the target without participants, so
// that a new replay can be given its own.
TEST(Header, CopyFromTakesEverythingButTheParticipants) {
    ReplayFileBuilder b(gameVariant);
    // The fields get values that differ from the defaults or from each other, so one that is
    // forgotten or mixed up with its neighbour is noticed. The changed format byte and check value
    // cause warnings, which the capture below takes in unchecked.
    b.formatBytes[4] = 0x11;
    b.modName.text = "M";
    b.headerText2.text = "T2";
    b.headerText3.text = "T3";
    b.trackName.text = "T";
    b.miscByte = 1;
    b.sessionType = 2;
    b.miscWord = 3;
    b.AddParticipant(5, "Ann");
    b.sliceCount = 4;
    b.eventCount = 5;
    b.checkValue = -9.0f;
    b.startTime = 6.0f;
    b.endTime = 7.0f;
    b.duration = 8.0f;
    CaptureReports reports;
    cVCRfile replay;
    ASSERT_TRUE(LoadBytes(replay, b.Bytes()));

    cVCRheader target;
    cParticipant other;
    // The target starts with a participant of its own and a count of 3. The zero count and the
    // empty list expected later show that CopyFrom clears both, rather than merely not filling
    // them.
    other.slot = 9;
    target.AddParticipantCopy(other, 3);
    ASSERT_EQ(target.participantCount, 3u);
    target.CopyFrom(*replay.header);

    EXPECT_EQ(target.participantCount, 0u);
    EXPECT_TRUE(target.participants.empty());
    EXPECT_EQ(target.signature, replay.header->signature);
    EXPECT_EQ(target.formatBytes, b.formatBytes);
    EXPECT_EQ(target.modName, "M");
    EXPECT_EQ(target.headerText2, "T2");
    EXPECT_EQ(target.headerText3, "T3");
    EXPECT_EQ(target.trackName, "T");
    EXPECT_EQ(target.miscByte, 1);
    EXPECT_EQ(target.sessionType, 2);
    EXPECT_EQ(target.miscWord, 3);
    EXPECT_EQ(target.sliceCount, 4u);
    EXPECT_EQ(target.eventCount, 5u);
    EXPECT_EQ(target.checkValue, -9.0f);
    EXPECT_EQ(target.startTime, 6.0f);
    EXPECT_EQ(target.endTime, 7.0f);
    EXPECT_EQ(target.duration, 8.0f);
    // The source keeps its participants.
    EXPECT_EQ(replay.header->participants.size(), 1u);
    EXPECT_EQ(replay.header->participantCount, 1u);
}

// The setters keep endTime equal to startTime plus duration: 5 + 10 = 15 after the start is set,
// then 5 + 2.5 = 7.5 after the duration changes. The start stays fixed in the second step.
TEST(Header, TimeAndFlagSetters) {
    cVCRheader h;
    h.duration = 10.0f;
    h.SetStartTime(5.0f);
    EXPECT_EQ(h.startTime, 5.0f);
    EXPECT_EQ(h.endTime, 15.0f);
    h.SetDuration(2.5f);
    EXPECT_EQ(h.duration, 2.5f);
    EXPECT_EQ(h.endTime, 7.5f);

    // The flag is bit 0x80, so 0x05 becomes 0x85. Setting it twice must change nothing, which
    // rules out toggling, and clearing it must give back the type bits.
    h.sessionType = 0x05;
    h.SetSessionFlag(true);
    EXPECT_EQ(h.sessionType, 0x85);
    h.SetSessionFlag(true);
    EXPECT_EQ(h.sessionType, 0x85);
    h.SetSessionFlag(false);
    EXPECT_EQ(h.sessionType, 0x05);

    // A new header carries the signature of an uncompressed file until it is marked otherwise.
    EXPECT_EQ(h.signature, Signature(false));
    h.SetCompressedMark(true);
    EXPECT_EQ(h.signature, Signature(true));
    h.SetCompressedMark(false);
    EXPECT_EQ(h.signature, Signature(false));
}

// Both name tables agree up to value 4 and part from 5 on, where the same number means a different
// session depending on the variant.
TEST(Header, SessionTypeNamesOfThisVariant) {
    const bool stockCarNames = gameVariant == 1 || gameVariant == 3;
    const struct {
        unsigned value;
        const char* stockCar;  // variants 1 and 3
        const char* other;     // variants 0 and 4
    } names[] = {
        {0, "Testing", "Testing"},
        {1, "Practice 1", "Practice 1"},
        {2, "Practice 2", "Practice 2"},
        {3, "Practice 3", "Practice 3"},
        {4, "Practice 4", "Practice 4"},
        {5, "Qualifying 1", "Qualifying"},
        {6, "Qualifying 2", "Warmup"},
        {7, "Qualifying 3", "Race"},
        {8, "Qualifying 4", "UNKNOWN"},
        {9, "Warmup", "UNKNOWN"},
        {10, "Race 1", "UNKNOWN"},
        {11, "Race 2", "UNKNOWN"},
        {12, "Race 3", "UNKNOWN"},
        {13, "Race 4", "UNKNOWN"},
        {14, "UNKNOWN", "UNKNOWN"},
        {127, "UNKNOWN", "UNKNOWN"},
        {128, "UNKNOWN", "UNKNOWN"},  // the session flag makes any type unknown
        {133, "UNKNOWN", "UNKNOWN"},
        {255, "UNKNOWN", "UNKNOWN"},
        {256, "UNKNOWN", "UNKNOWN"},
    };
    // The value 256 must be unknown too: cut down to one byte it would become 0 and give
    // "Testing". EXPECT_STREQ compares the characters, since comparing the returned pointers would
    // say nothing about the text.
    for (const auto& n : names) {
        EXPECT_STREQ(SessionTypeName(n.value), stockCarNames ? n.stockCar : n.other) << n.value;
    }
}
