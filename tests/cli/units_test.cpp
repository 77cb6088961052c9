/*
 * Calls the program's helpers directly, without starting the program: the choice between window
 * and command line, conversion between Windows-1252 and UTF-8, file names made from driver names,
 * and the lap list as JSON and text. Driver names go in as 1252 bytes while file names and lists
 * come out as UTF-8, so many expectations spell both out as hex escapes. The lap list tests build
 * their replays in memory, and where the systems differ, _WIN32 picks the expected result at
 * compile time.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/command_line.h"
#include "app/lap_listing.h"
#include "app/output_names.h"
#include "app/text_encoding.h"
#include "collecting_reporter.h"
#include "replay/platform.h"
#include "replay_builder.h"

namespace {

TEST(OpensWindowMode, NoArgumentOrALoneExistingReplayFile) {
    qtest::TempDir folder;
    const std::string replay = folder / "race.vcr";
    const std::string shouting = folder / "RACE2.VCR";
    const std::string text = folder / "notes.txt";
    // Only the name and the kind of file decide; the content is read later.
    for (const std::string& path : {replay, shouting, text}) ASSERT_TRUE(std::ofstream(path) << "x");
    // A folder with the replay extension: the name alone must not be enough to open a window.
    std::filesystem::create_directory(folder / "folder.vcr");
    const std::string folderName = folder / "folder.vcr";
    const std::string missing = folder / "missing.vcr";

    struct Case {
        std::vector<std::string> args;
        bool windows;
    };
    const Case cases[] = {
        {{}, true},
        {{replay}, true},
        {{shouting}, true},
        {{missing}, false},       // the command line says it is not found
        {{folderName}, false},
        {{text}, false},
        {{"-help"}, false},
        {{replay, "-fastest"}, false},
        {{"-input", replay}, false},
    };
    for (const Case& c : cases) {
        // Built as main would get it: the program's name first, then the arguments, then a null
        // pointer that argc does not count. The pointers in argv lead into the strings of args, so
        // args must be complete before the first one is taken; a later insert could move the
        // strings.
        std::vector<std::string> args = {"quorvel"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(OpensWindowMode(static_cast<int>(args.size()), argv.data()), c.windows)
            << (c.args.empty() ? "(none)" : c.args.front());
    }
}

TEST(TextEncoding, Cp1252AndUtf8BothWays) {
    // Bytes 80 and 9F become U+20AC (three bytes) and U+0178 (two), not the code points of the
    // same number. 81 has no character in 1252 and goes to U+0081, which lets it survive the way
    // back.
    const std::string cp1252 = "J\xFCrgen Wei\xDF \x80\x9F\x81";
    const std::string utf8 = "J\xC3\xBCrgen Wei\xC3\x9F \xE2\x82\xAC\xC5\xB8\xC2\x81";
    EXPECT_EQ(Cp1252ToUtf8(cp1252), utf8);
    std::string back;
    EXPECT_TRUE(Utf8ToCp1252(utf8, back));
    EXPECT_EQ(back, cp1252);

    // In turn: well-formed UTF-8 for U+65E5, which 1252 lacks; a lead byte with nothing after it;
    // an overlong form of the slash; the surrogate U+D800; and a byte that never occurs in UTF-8.
    for (const char* bad : {"\xE6\x97\xA5", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Utf8ToCp1252(bad, back));
    }
}

TEST(TextEncoding, LocaleArgumentsBecomeCp1252) {
    struct Case {
        const char* text;
        bool ok;
        const char* cp1252;
    };
    const Case cases[] = {
        {"Ben Ortiz", true, "Ben Ortiz"},
        {"J\xC3\xBCrgen \xE2\x82\xAC", true, "J\xFCrgen \x80"},
        {"\xE6\x97\xA5", false, ""},                 // no such character in 1252
        {"J\xFCrgen", true, "J\xFCrgen"},             // not UTF-8: taken as 1252 bytes
    };
    // Both locales must give the same answers, so UTF-8 has to be recognised even under the plain
    // C locale.
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            std::string out;
            ASSERT_EQ(LocaleToCp1252(c.text, out), c.ok);
            // On a refusal only the return value counts; what is left in out is not checked.
            if (c.ok) {
                EXPECT_EQ(out, c.cp1252);
            }
        }
    }
    // The locale belongs to the whole process; without this, tests run later would inherit
    // C.UTF-8.
    std::setlocale(LC_CTYPE, "C");
}

// Only what would leave the output folder is replaced, and on Windows what it
// does not take in a file name.
TEST(TextEncoding, DriverNamesBecomeSafeFileNameParts) {
    // These are std::string and not const char* because one name holds a zero byte, which would
    // end a C string early.
    struct Case {
        std::string name, linux, windows;
    };
    // Each character that is refused becomes one underscore, so on Windows the seven after the q
    // give seven. The slash and the zero byte are replaced on both systems, the backslash on
    // Windows only.
    const Case cases[] = {
        {"Alex Marlow", "Alex Marlow", "Alex Marlow"},
        {"J\xFCrgen", "J\xC3\xBCrgen", "J\xC3\xBCrgen"},
        {"../x", ".._x", ".._x"},
        {"a/b\\c", "a_b\\c", "a_b_c"},
        {"CON", "CON", "CON"},
        {"..", "..", "_"},
        {".", ".", "_"},
        {"a.b", "a.b", "a.b"},
        {"q?:*<>|\"", "q?:*<>|\"", "q_______"},
        {"Tab\tName\n", "Tab\tName\n", "Tab_Name_"},
        {std::string("x\0y", 3), "x_y", "x_y"},
        {"del\x7F", "del\x7F", "del_"},
        {"\x81\x8D", "\xC2\x81\xC2\x8D", "__"},  // undefined in 1252: C1 controls
        {"\x80", "\xE2\x82\xAC", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(DriverNameForFileName(c.name), c.windows) << c.name;
#else
        EXPECT_EQ(DriverNameForFileName(c.name), c.linux) << c.name;
#endif
    }
}

// A suffix only where two drivers would write one file: equal names, or names
// that differ only in capitals where the folder ignores them (asked once, and
// only then).
TEST(DriverFileNames, ASuffixOnlyWhereTwoDriversWouldWriteOneFile) {
    for (const bool ignoresCase : {false, true}) {
        SCOPED_TRACE(ignoresCase);
        qtest::CaptureReports reports;
        int asked = 0;
        // Counting the calls shows that nothing is asked while the names are plainly different,
        // and that one answer then serves for all later names.
        DriverFileNames names([&] {
            ++asked;
            return ignoresCase;
        });
        EXPECT_EQ(names.For("a/b", "out_a_b", ".vcr"), "out_a_b.vcr");
        EXPECT_EQ(names.For("Ann", "out_Ann", ".vcr"), "out_Ann.vcr");
        EXPECT_EQ(asked, 0) << "no two names alike yet";
        // a/b has already taken out_a_b, so this other driver gets _2. Files are remembered by the
        // driver's name as the replay has it: asking again for Ann or a_b returns the file given
        // before.
        EXPECT_EQ(names.For("a_b", "out_a_b", ".vcr"), "out_a_b_2.vcr");
        EXPECT_EQ(names.For("Ann", "out_Ann", ".vcr"), "out_Ann.vcr") << "one name, one file";
        EXPECT_EQ(names.For("a_b", "out_a_b", ".vcr"), "out_a_b_2.vcr");
#ifdef _WIN32
        // On Windows the callback's answer makes no difference: capitals are ignored in both
        // rounds.
        const bool folds = true;
#else
        const bool folds = ignoresCase;
#endif
        EXPECT_EQ(names.For("ANN", "out_ANN", ".vcr"), folds ? "out_ANN_2.vcr" : "out_ANN.vcr");
        // With capitals ignored, out_A_B meets out_a_b and out_A_B_2 meets the out_a_b_2 given out
        // above, so 3 is the first free number.
        EXPECT_EQ(names.For("A/B", "out_A_B", ".vcr"), folds ? "out_A_B_3.vcr" : "out_A_B.vcr");
        EXPECT_EQ(names.For("J\xDCRGEN", "out_J\xC3\x9CRGEN", ""), "out_J\xC3\x9CRGEN");
        // DC and FC are the capital and the small letter of one pair in 1252, so the comparison
        // has to fold more than ASCII.
        EXPECT_EQ(names.For("J\xFCrgen", "out_J\xC3\xBCrgen", ""), folds ? "out_J\xC3\xBCrgen_2" : "out_J\xC3\xBCrgen");
#ifndef _WIN32
        EXPECT_EQ(asked, 1);
#endif
        // One message for each suffix newly given: a_b in both rounds, and with folding also ANN,
        // A/B and the second spelling of the umlaut name. The repeated a_b adds none.
        EXPECT_EQ(reports.Messages().size(), folds ? 4u : 1u);
    }
}

#ifndef _WIN32
// Found out by a file made for a moment, which is gone again afterwards.
TEST(Platform, ALinuxFolderTellsCapitalsApart) {
    qtest::TempDir folder;
    EXPECT_FALSE(platform::FolderIgnoresCase(folder / "out.vcr"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 0);
    // A folder that does not exist cannot take the file, and the answer is then no.
    EXPECT_FALSE(platform::FolderIgnoresCase(folder / "no such folder/out.vcr"));
}
#endif

TEST(TextEncoding, DisplayedTextsKeepToOneLine) {
    EXPECT_EQ(Cp1252ForDisplay("J\xFCrgen\n\x01\x81"), "J\xC3\xBCrgen???");
    // The argument is UTF-8 already, so its umlaut passes unchanged; CR and LF give a question
    // mark each.
    EXPECT_EQ(ArgumentForDisplay("a\r\nb\x7F\xC3\xBC"), "a??b?\xC3\xBC");
}

TEST(LapList, JsonEscapesNamesAndWritesNumbers) {
    ReplayBuilder builder;
    builder.Texts("M\xE9gane \"Cup\"", "Track\\1").Participant(4, "Q\"\\\x01\xFC");
    // The untimed lap comes first, which makes the timed one lap 2 in both lists.
    builder.UntimedLap(4, 1, 10).Lap(4, 10, 1, 90.445f, 25.475f, 29.594f);
    builder.Participant(6, "Idle");
    auto replay = builder.Build();
    const std::string json = LapListJson(*replay);
    EXPECT_NE(json.find("\"mod\": \"M\xC3\xA9gane \\\"Cup\\\"\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"track\": \"Track\\\\1\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"driver\": \"Q\\\"\\\\\\u0001\xC3\xBC\""), std::string::npos) << json;
    // Shortest text that reads back as the same float.
    EXPECT_NE(json.find("{\"lap\": 2, \"lapTime\": 90.445, \"sector1\": 25.475, \"sector2\": 29.594, "),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"driver\": \"Idle\",\n      \"laps\": []"), std::string::npos) << json;

    // The third sector is what the others leave: 90.445 - 25.475 - 29.594 = 35.376. The control
    // byte that JSON escapes is shown here as a question mark.
    const std::string text = LapListText(*replay);
    EXPECT_NE(text.find("Q\"\\?\xC3\xBC\t2\t1:30.445\t0:25.475\t0:29.594\t0:35.376\tyes\n"), std::string::npos)
        << text;
}

// Two participants with one name (a driver who rejoined gets a second slot):
// each one's bests are its own laps'.
TEST(LapList, JsonBestsArePerParticipantNotPerName) {
    ReplayBuilder builder;
    builder.Participant(0, "Alex Marlow").Participant(11, "Alex Marlow");
    builder.Lap(0, 0, 1, 92.591f, 30.5f, 31.0f);
    builder.Lap(11, 0, 1, 89.0f, 29.0f, 30.0f);
    auto replay = builder.Build();
    const std::string json = LapListJson(*replay);
    const size_t first = json.find("\"slot\": 0,");
    const size_t second = json.find("\"slot\": 11,");
    ASSERT_NE(first, std::string::npos) << json;
    ASSERT_NE(second, std::string::npos) << json;
    // Cut where the second participant starts, so that a match cannot come from the other driver
    // of the same name. This relies on slot 0 being written before slot 11.
    const std::string own = json.substr(first, second - first);
    EXPECT_NE(own.find("\"bestLap\": 92.591,\n      \"bestSectors\": [30.5, 31, "), std::string::npos) << json;
    const std::string other = json.substr(second);
    // 89 - 29 - 30 leaves 30 for the third sector, and with a single lap the best sectors add up
    // to that lap again.
    EXPECT_NE(other.find("\"bestLap\": 89,\n      \"bestSectors\": [29, 30, 30],\n      \"theoreticalBest\": 89\n"),
              std::string::npos)
        << json;
    // The replay's bests are over everyone.
    EXPECT_NE(json.find("  \"bestLap\": 89,\n  \"bestSectors\": [29, 30, 30],"), std::string::npos) << json;
}

}  // namespace
