// Command lines run against the real program in a temporary folder: exit
// status, log (time stamps stripped), standard error and output, and every
// file the run leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include <expat.h>

#include "replay_builder.h"
#include "run_program.h"

#if !defined(QUORVEL_BIN_V0) || !defined(QUORVEL_BIN_V1)
#error "QUORVEL_BIN_V0 and QUORVEL_BIN_V1 must name the programs of variants 0 and 1"
#endif

namespace fs = std::filesystem;

namespace {

// The program of the variant these cases are linked with.
std::string ProgramUnderTest() { return gameVariant == 1 ? QUORVEL_BIN_V1 : QUORVEL_BIN_V0; }

const std::string kUsage =
    "\nUsage:\n"
    "\t-input <input filename> -output <output filename> [-driver \"<driver name>\"] [-fastest] "
    "[-lap <lap number>] [-log <log filename>]\n"
    "\t-input <input filename> -list [-json | -csv] [-log <log filename>]\n"
    "\t-merge -output <output filename> [-sync lap|sector2|sector3|end|stagger] [-interval <seconds>] "
    "-input <input filename> [-driver \"<driver name>\"] [-lap <lap number> | -fastest] "
    "[-input <input filename> ...] [-log <log filename>]\n"
    "\t-chart laptimes|positions|gaps -input <input filename> -output <svg filename> "
    "[-driver \"<driver name>\" ...] [-log <log filename>]\n"
    "\nIf no -driver option is given and the file contains multiple drivers, '_<driver name>' will be "
    "appended to the output filename for every driver.";

const std::string kJurgen1252 = "J\xFCrgen Wei\xDF";
const std::string kJurgenUtf8 = "J\xC3\xBCrgen Wei\xC3\x9F";

// Three drivers. Stored lap numbers: 0 the out-lap (untimed), then the flying
// laps, 0 again for the open lap.
//   Alex Marlow, slot 3: 1 = 100 s (30, 35, 35), 2 = 92 s (28, 33, 31)
//   Ben Ortiz, slot 7:   1 = 96 s (29.5, 34, 32.5), 2 = 94.5 s without sector markers
//   Jürgen Weiß, slot 9: 1 = 98 s (30, 30, 38)
ReplayBuilder Race() {
    ReplayBuilder b;
    b.Participant(3, "Alex Marlow").Participant(7, "Ben Ortiz").Participant(9, kJurgen1252);
    b.UntimedLap(3, 1, 100).Lap(3, 100, 1, 100, 30, 35).Lap(3, 200, 2, 92, 28, 33).Event(293, 3);
    b.UntimedLap(7, 2, 101).Lap(7, 101, 1, 96, 29.5f, 34).Lap(7, 197, 2, 94.5f).Event(292, 7);
    b.UntimedLap(9, 3, 102).Lap(9, 102, 1, 98, 30, 30).Event(201, 9);
    return b;
}

ReplayBuilder Solo() {
    ReplayBuilder b;
    b.Participant(5, "Solo Driver").UntimedLap(5, 1, 50).Lap(5, 50, 1, 95, 30, 30).Event(146, 5);
    return b;
}

ReplayBuilder Twins() {
    ReplayBuilder b;
    b.Participant(1, "Twin").Participant(2, "Twin");
    b.UntimedLap(1, 1, 50).Lap(1, 50, 1, 99).Event(150, 1);
    b.UntimedLap(2, 1, 51).Lap(2, 51, 1, 97).Event(150, 2);
    return b;
}

ReplayBuilder Untimed() {
    ReplayBuilder b;
    b.Participant(1, "Slow").Participant(2, "Slower");
    b.UntimedLap(1, 1, 50).UntimedLap(2, 1, 60);
    return b;
}

// Names a CSV must quote or keep from being taken for a formula.
//   Smith, "Flash" Jo, slot 4: 1 = 95 s (30, 30, 35)
//   =1+1, slot 6:              1 = 96.5 s (29, 31, 36.5)
ReplayBuilder CsvNames() {
    ReplayBuilder b;
    b.Participant(4, "Smith, \"Flash\" Jo").Participant(6, "=1+1");
    b.UntimedLap(4, 1, 50).Lap(4, 50, 1, 95, 30, 30).Event(146, 4);
    b.UntimedLap(6, 2, 51).Lap(6, 51, 1, 96.5f, 29, 31).Event(148, 6);
    return b;
}

// Two more drivers on the track of Race():
//   Cara Diaz, slot 5: 2 = 98 s (31, 36, 31)
//   Dan Ek, slot 9:    1 = 97 s (30.5, 34.5, 32)
ReplayBuilder PairOn(const std::string& track) {
    ReplayBuilder b;
    b.Texts("Test Series.rfm", track);
    b.Participant(5, "Cara Diaz").Participant(9, "Dan Ek");
    b.UntimedLap(5, 1, 50).Lap(5, 50, 1, 98, 31, 36).Event(150, 5);
    b.Lap(9, 0, 0, 97, 30.5f, 34.5f).Event(99, 9);
    return b;
}

ReplayBuilder Pair() { return PairOn("Test Ring.gdb"); }
ReplayBuilder OtherTrack() { return PairOn("Other Ring.gdb"); }

ReplayBuilder Clashing() {
    ReplayBuilder b;
    const char* names[] = {"a/b", "a_b", "A/B"};
    for (uint8_t slot = 1; slot <= 3; ++slot)
        b.Participant(slot, names[slot - 1]).UntimedLap(slot, 1, 50).Lap(slot, 50, 1, 90.0f + slot);
    return b;
}

// 25 drivers of 10 fully timed laps each, on the track of Race().
std::string ManyName(int driver) { return "Driver " + std::to_string(driver); }
float ManyLapTime(int driver, int lap) { return static_cast<float>(60 + lap + driver); }
ReplayBuilder Many() {
    ReplayBuilder b;
    for (int d = 1; d <= 25; ++d) b.Participant(static_cast<uint8_t>(d), ManyName(d));
    for (int d = 1; d <= 25; ++d) {
        const uint8_t slot = static_cast<uint8_t>(d);
        b.UntimedLap(slot, 1, 50);
        for (int lap = 1; lap <= 10; ++lap)
            b.Lap(slot, 50.0f + 100.0f * static_cast<float>(lap - 1), static_cast<uint8_t>(lap), ManyLapTime(d, lap), 20,
                  20);
    }
    return b;
}

// A lap whose time is infinite, after a timed one:
//   Alex Marlow, slot 3: 2 = 100 s (30, 35, 35), 3 = inf (30, 35, then inf)
ReplayBuilder InfiniteLap() {
    ReplayBuilder b;
    b.Participant(3, "Alex Marlow").UntimedLap(3, 1, 100).Lap(3, 100, 1, 100, 30, 35);
    b.Event(201, 3);
    b.Marker(230, 3, 30, 2, 0x40);
    b.Marker(265, 3, 65, 2, 0x80);
    b.Marker(300, 3, std::numeric_limits<float>::infinity(), 2, 0x00);
    return b;
}

const std::vector<std::string> kHostileNames = {"../x", "a/b", "CON", "..", "", "Tab\tName",
                                                "q?:*<>|\"\\", "\x01" "ctl"};

// Each hostile name with a lap of 90 + its index seconds.
ReplayBuilder Hostile() {
    ReplayBuilder b;
    for (size_t i = 0; i < kHostileNames.size(); ++i) {
        const uint8_t slot = static_cast<uint8_t>(10 + i);
        b.Participant(slot, kHostileNames[i]).UntimedLap(slot, 1, 50).Lap(slot, 50, 1, 90.0f + i);
    }
    return b;
}

struct OutputFile {
    std::string path;
    std::string driver;  // Windows-1252, as in the replay
    int slot;
    float duration;
};

// A participant of a merged replay and the lap time of its lap.
struct MergedLap {
    std::string driver;  // Windows-1252, as in the replay
    float lapTime;
};

struct GoldenCase {
    std::string name;
    std::function<ReplayBuilder()> fixture;  // written as in.vcr; none when empty
    std::vector<std::string> args;
    int status;
    std::vector<std::string> log;  // messages in order, "Error: " included
    std::vector<OutputFile> files = {};
    std::string logFile = "Quorvel.log";  // empty: no log file may be written
    std::vector<std::string> folders = {};
    std::string locale = "C.UTF-8";
    std::string stdoutText = "";
    std::string logBefore = "";  // what the log file holds before the run
    std::string rawInput = "";   // written as in.vcr instead of a fixture
    // Merges: in2.vcr, the laps m.vcr must hold in order and its duration, and
    // what m.vcr holds before the run and still holds after it.
    std::function<ReplayBuilder()> second = nullptr;
    std::vector<MergedLap> merged = {};
    float mergedDuration = 0;
    std::string keptOutput = "";
};

// The messages of a log: every line's "HH:MM:SS: " time stamp taken off.
std::string WithoutTimeStamps(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const bool stamped = line.size() >= 10 && std::isdigit((unsigned char)line[0]) &&
                             std::isdigit((unsigned char)line[1]) && line[2] == ':' &&
                             std::isdigit((unsigned char)line[3]) && std::isdigit((unsigned char)line[4]) &&
                             line[5] == ':' && std::isdigit((unsigned char)line[6]) &&
                             std::isdigit((unsigned char)line[7]) && line.compare(8, 2, ": ") == 0;
        out += stamped ? line.substr(10) : line;
        out += '\n';
    }
    return out;
}

std::string Joined(const std::vector<std::string>& messages) {
    std::string out;
    for (const std::string& m : messages) out += m + "\n";
    return out;
}

std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

void RunCase(const GoldenCase& c) {
    SCOPED_TRACE(c.name);
    // Windows hands a program its arguments as UTF-16, whatever the locale.
    if (TestingWindowsBuild() && c.locale != "C.UTF-8") return;
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    for (const std::string& folder : c.folders) fs::create_directories(fs::path(work) / folder);
    std::set<std::string> expectedFiles = {"work.stdout", "work.stderr"};
    if (c.fixture) {
        ASSERT_TRUE(c.fixture().Save(work + "/in.vcr"));
        expectedFiles.insert("work/in.vcr");
    } else if (!c.rawInput.empty()) {
        std::ofstream(work + "/in.vcr", std::ios::binary) << c.rawInput;
        expectedFiles.insert("work/in.vcr");
    }
    if (!c.logBefore.empty()) std::ofstream(work + "/" + c.logFile, std::ios::binary) << c.logBefore;
    if (c.second) {
        ASSERT_TRUE(c.second().Save(work + "/in2.vcr"));
        expectedFiles.insert("work/in2.vcr");
    }
    if (!c.keptOutput.empty()) {
        std::ofstream(work + "/m.vcr", std::ios::binary) << c.keptOutput;
        expectedFiles.insert("work/m.vcr");
    }

    const ProgramRun run = RunProgramUnderTest(ProgramUnderTest(), c.args, work, {{"LC_ALL", c.locale}});

    EXPECT_EQ(run.status, c.status);
    const std::string messages = Joined(c.log);
    EXPECT_EQ(WithoutTimeStamps(run.err), messages) << "standard error";
    EXPECT_EQ(run.out, c.stdoutText) << "standard output";
    if (!c.logFile.empty()) {
        expectedFiles.insert("work/" + c.logFile);
        std::string log = ReadFile(work + "/" + c.logFile);
        if (TestingWindowsBuild()) log = WithUnixLineEnds(log);
        ASSERT_EQ(log.compare(0, c.logBefore.size(), c.logBefore), 0) << "the log is appended to";
        EXPECT_EQ(WithoutTimeStamps(log.substr(c.logBefore.size())), messages) << "log file";
    }
    for (const OutputFile& f : c.files) expectedFiles.insert("work/" + f.path);
    if (!c.merged.empty()) expectedFiles.insert("work/m.vcr");
    EXPECT_EQ(FilesUnder(root.Path()), expectedFiles);
    if (!c.keptOutput.empty()) {
        EXPECT_EQ(ReadFile(work + "/m.vcr"), c.keptOutput) << "m.vcr was replaced";
    }

    if (!c.merged.empty()) {
        auto out = LoadReplay(work + "/m.vcr");
        ASSERT_TRUE(out);
        ASSERT_EQ(out->header->participants.size(), c.merged.size());
        for (size_t i = 0; i < c.merged.size(); ++i) {
            const cParticipant& p = *out->header->participants[i];
            SCOPED_TRACE("participant " + std::to_string(i));
            EXPECT_EQ(p.driverName, c.merged[i].driver);
            const cLap* lap = p.FastestLap();
            ASSERT_TRUE(lap);
            EXPECT_EQ(lap->lapTime, c.merged[i].lapTime);
        }
        EXPECT_EQ(out->header->duration, c.mergedDuration);
    }

    for (const OutputFile& f : c.files) {
        SCOPED_TRACE(f.path);
        auto out = LoadReplay(work + "/" + f.path);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->header->participants.size(), 1u);
        EXPECT_EQ(out->header->participants[0]->driverName, f.driver);
        EXPECT_EQ(out->header->participants[0]->slot, f.slot);
        EXPECT_EQ(out->header->duration, f.duration);
        EXPECT_EQ(out->header->startTime, 0.0f);
    }
}

std::string Err(const std::string& text) { return "Error: " + text; }

const std::vector<std::string> kIn = {"-input", "in.vcr"};
std::vector<std::string> In(std::vector<std::string> more) {
    more.insert(more.begin(), kIn.begin(), kIn.end());
    return more;
}

TEST(CommandLine, OptionChecksAndTheirMessages) {
    const GoldenCase cases[] = {
        {"help", nullptr, {"-help"}, 0, {kUsage}, {}, "Quorvel.log", {}, "C.UTF-8", "", "an earlier run\n"},
        {"question mark, after other options", Race, In({"-output", "o.vcr", "-?"}), 0, {kUsage}},
        {"log as last argument", Race, In({"-log"}), 1, {Err("Invalid parameters (missing log filename)"), kUsage},
         {}, ""},
        {"log file named", Race, {"-log", "run.log", "-input", "in.vcr", "-fastest"}, 1,
         {Err("Invalid parameters (missing output filename)")}, {}, "run.log"},
        {"the last log option wins", nullptr, {"-log", "first.log", "-LOG", "second.log", "-help"}, 0, {kUsage}, {},
         "second.log"},
        // Help and listing do not need the log: a warning on standard error.
        {"log file cannot be opened, help", nullptr, {"-log", "nodir/run.log", "-help"}, 0,
         {"Warning: Failed to open log file for writing ('nodir/run.log')", kUsage}, {}, ""},
        {"log file cannot be opened, extraction", Race,
         In({"-log", "nodir/run.log", "-output", "o.vcr", "-fastest"}), 1,
         {Err("Failed to open log file for writing ('nodir/run.log')")}, {}, ""},
        // Not a byte of the log may go into the replay.
        {"log is the input", Race, In({"-log", "./in.vcr", "-output", "o.vcr", "-fastest"}), 1,
         {Err("Invalid parameters (the log file './in.vcr' is the input file)")}, {}, ""},
        {"log is the input, list", Race, In({"-list", "-log", "in.vcr"}), 1,
         {Err("Invalid parameters (the log file 'in.vcr' is the input file)")}, {}, ""},
        // Paths are shown with control characters replaced: one message, one line.
        {"path with a line break", Race, In({"-output", "no\ndir/o.vcr", "-driver", "Alex Marlow", "-fastest"}), 1,
         {Err("ERROR: unable to open file 'no?dir/o.vcr'"), Err("Failed to write output file ('no?dir/o.vcr')")}},
        {"input without value", nullptr, {"-input"}, 1, {Err("Invalid parameters (missing input filename)"), kUsage}},
        {"output without value", Race, In({"-output"}), 1,
         {Err("Invalid parameters (missing output filename)"), kUsage}},
        {"driver without value", Race, In({"-driver"}), 1, {Err("Invalid parameters (missing drivername)"), kUsage}},
        {"lap without value", Race, In({"-lap"}), 1, {Err("Invalid parameters (missing lap number)"), kUsage}},
        {"unknown argument", Race, In({"-output", "o.vcr", "-fastest", "extra"}), 1,
         {Err("Invalid parameters (found unknown parameter 'extra')"), kUsage}},
        {"no output", Race, In({"-fastest"}), 1, {Err("Invalid parameters (missing output filename)")}},
        {"no input", nullptr, {"-output", "o.vcr", "-fastest"}, 1, {Err("Invalid parameters (missing input filename)")}},
        {"input missing", nullptr, {"-input", "nope.vcr", "-output", "o.vcr"}, 1,
         {Err("Input file not found ('nope.vcr')")}},
        {"input is a folder", nullptr, {"-input", "adir", "-output", "o.vcr", "-fastest"}, 1,
         {Err("Input file not found ('adir')")}, {}, "Quorvel.log", {"adir"}},
        {"lap 0", Race, In({"-output", "o.vcr", "-lap", "0"}), 1,
         {Err("Invalid parameters (lap number must be greater than zero)")}},
        {"lap without digits", Race, In({"-output", "o.vcr", "-lap", "x"}), 1,
         {Err("Invalid parameters (lap number must be greater than zero)")}},
        {"fastest and a lap", Race, In({"-output", "o.vcr", "-fastest", "-lap", "2"}), 1,
         {Err("Invalid parameters (cannot specify both '-fastest' and '-lap <number>')")}},
        {"neither fastest nor lap", Race, In({"-output", "o.vcr"}), 1,
         {Err("Invalid parameters (must specify '-fastest' or '-lap <number>')")}},
        // A value is taken whatever it looks like: here "-fastest" is a driver name.
        {"value that looks like an option", Race, In({"-output", "o.vcr", "-driver", "-fastest"}), 1,
         {Err("Invalid parameters (must specify '-fastest' or '-lap <number>')")}},
        {"not a replay", nullptr, In({"-output", "o.vcr", "-fastest"}), 1,
         {"ERROR: Header data error", Err("Failed to read input file ('in.vcr')")}, {}, "Quorvel.log", {}, "C.UTF-8",
         "", "", "this is not a replay file at all, just some text\n"},
        {"driver not in the replay", Race, In({"-output", "o.vcr", "-driver", "Nobody", "-fastest"}), 1,
         {Err("Named driver not found ('Nobody')")}},
        {"driver that cannot be in a replay", Race,
         In({"-output", "o.vcr", "-driver", "\xE6\x97\xA5\xE6\x9C\xAC", "-fastest"}), 1,
         {Err("Named driver not found ('\xE6\x97\xA5\xE6\x9C\xAC')")}},
        // Found only when capitals are ignored: the refusal says which name the replay has.
        {"driver in other capitals, fastest", Race, In({"-output", "o.vcr", "-driver", "alex MARLOW", "-fastest"}), 1,
         {Err("Named driver not found ('alex MARLOW'); the replay has 'Alex Marlow' (capitals count)")}},
        {"driver in other capitals, lap", Race, In({"-output", "o.vcr", "-driver", "alex marlow", "-lap", "2"}), 1,
         {Err("Named driver not found ('alex marlow'); the replay has 'Alex Marlow' (capitals count)")}},
        // An option that counts once, given twice, is refused naming both.
        {"two laps", Race, In({"-output", "o.vcr", "-driver", "Alex Marlow", "-lap", "3", "-lap", "5"}), 1,
         {Err("Invalid parameters (cannot specify both '-lap 3' and '-lap 5')")}},
        {"two inputs", Race, In({"-output", "o.vcr", "-input", "other.vcr", "-fastest"}), 1,
         {Err("Invalid parameters (cannot specify both '-input in.vcr' and '-input other.vcr')")}},
        {"two drivers", Race, In({"-output", "o.vcr", "-driver", "Alex Marlow", "-Driver", "Ben Ortiz", "-fastest"}),
         1, {Err("Invalid parameters (cannot specify both '-driver Alex Marlow' and '-Driver Ben Ortiz')")}},
        {"two outputs", Race, In({"-output", "o.vcr", "-output", "p.vcr", "-fastest"}), 1,
         {Err("Invalid parameters (cannot specify both '-output o.vcr' and '-output p.vcr')")}},
        {"one lap given twice", Race, In({"-output", "o.vcr", "-driver", "Alex Marlow", "-lap", "2", "-lap", "2"}), 0,
         {}, {{"o.vcr", "Alex Marlow", 3, 100}}},
        // The output is never the input, however the path is spelt.
        {"output is the input", Race, In({"-output", "./in.vcr", "-driver", "Alex Marlow", "-fastest"}), 1,
         {Err("Invalid parameters (the output file './in.vcr' is the input file)")}},
        {"lap the driver does not have", Race, In({"-output", "o.vcr", "-driver", "Alex Marlow", "-lap", "9"}), 1,
         {Err("Lap not found for driver 'Alex Marlow' (lap 8)!")}},
        {"output cannot be written", Race,
         In({"-output", "nodir/o.vcr", "-driver", "Alex Marlow", "-fastest"}), 1,
         {Err("ERROR: unable to open file 'nodir/o.vcr'"), Err("Failed to write output file ('nodir/o.vcr')")}},
    };
    for (const GoldenCase& c : cases) RunCase(c);
}

TEST(CommandLine, ExtractsTheLapsAsked) {
    const GoldenCase cases[] = {
        {"fastest lap of a driver", Race, In({"-output", "o.vcr", "-driver", "Alex Marlow", "-fastest"}), 0, {},
         {{"o.vcr", "Alex Marlow", 3, 92}}},
        {"lap 2 is stored lap 1", Race, In({"-output", "o.vcr", "-driver", "Alex Marlow", "-lap", "2"}), 0, {},
         {{"o.vcr", "Alex Marlow", 3, 100}}},
        {"lap 3x is lap 3", Race, In({"-output", "o.vcr", "-driver", "Alex Marlow", "-lap", "3x"}), 0, {},
         {{"o.vcr", "Alex Marlow", 3, 92}}},
        // Stored number 0: the out-lap, written although not timed.
        {"lap 1 is stored lap 0", Race, In({"-output", "o.vcr", "-driver", "Ben Ortiz", "-lap", "1"}), 0, {},
         {{"o.vcr", "Ben Ortiz", 7, -1}}},
        {"fastest with lap -2 runs as fastest", Race,
         In({"-output", "o.vcr", "-driver", "Ben Ortiz", "-fastest", "-lap", "-2"}), 0, {},
         {{"o.vcr", "Ben Ortiz", 7, 94.5f}}},
        {"option names in any capitals", Race,
         {"-INPUT", "in.vcr", "-Output", "o.vcr", "-DRIVER", "Ben Ortiz", "-FaStEsT"}, 0, {},
         {{"o.vcr", "Ben Ortiz", 7, 94.5f}}},
        {"driver in UTF-8", Race, In({"-output", "o.vcr", "-driver", kJurgenUtf8, "-fastest"}), 0, {},
         {{"o.vcr", kJurgen1252, 9, 98}}},
        {"driver in UTF-8 under the C locale", Race, In({"-output", "o.vcr", "-driver", kJurgenUtf8, "-fastest"}), 0,
         {}, {{"o.vcr", kJurgen1252, 9, 98}}, "Quorvel.log", {}, "C"},
        {"every driver, out.VCR", Race, In({"-output", "out.VCR", "-fastest"}), 0, {},
         {{"out_Alex Marlow.VCR", "Alex Marlow", 3, 92},
          {"out_Ben Ortiz.VCR", "Ben Ortiz", 7, 94.5f},
          {"out_" + kJurgenUtf8 + ".VCR", kJurgen1252, 9, 98}}},
        {"every driver, out", Race, In({"-output", "out", "-fastest"}), 0, {},
         {{"out_Alex Marlow", "Alex Marlow", 3, 92},
          {"out_Ben Ortiz", "Ben Ortiz", 7, 94.5f},
          {"out_" + kJurgenUtf8, kJurgen1252, 9, 98}}},
        {"every driver, a.b/out", Race, In({"-output", "a.b/out", "-fastest"}), 0, {},
         {{"a.b/out_Alex Marlow", "Alex Marlow", 3, 92},
          {"a.b/out_Ben Ortiz", "Ben Ortiz", 7, 94.5f},
          {"a.b/out_" + kJurgenUtf8, kJurgen1252, 9, 98}},
         "Quorvel.log", {"a.b"}},
        // One failure does not stop the others; it makes the run fail.
        {"every driver, lap 3", Race, In({"-output", "out.vcr", "-lap", "3"}), 1,
         {Err("Lap not found for driver '" + kJurgenUtf8 + "' (lap 2)!")},
         {{"out_Alex Marlow.vcr", "Alex Marlow", 3, 92}, {"out_Ben Ortiz.vcr", "Ben Ortiz", 7, 94.5f}}},
        {"an empty driver name is none", Solo, In({"-output", "o.vcr", "-driver", "", "-fastest"}), 0, {},
         {{"o.vcr", "Solo Driver", 5, 95}}},
        {"one participant keeps the output name", Solo, In({"-output", "solo.vcr", "-fastest"}), 0, {},
         {{"solo.vcr", "Solo Driver", 5, 95}}},
        {"no participants", [] { return ReplayBuilder(); }, In({"-output", "o.vcr", "-fastest"}), 0, {}},
        {"no timed laps", Untimed, In({"-output", "o.vcr", "-fastest"}), 0, {}},
        // Both participants write the same file, each time the faster lap of the two.
        {"two participants of one name", Twins, In({"-output", "out.vcr", "-fastest"}), 0, {},
         {{"out_Twin.vcr", "Twin", 2, 97}}},
        // Names that differ only in what a file name cannot hold, or in
        // capitals, get a numbered suffix instead of overwriting each other.
        {"drivers that map to one file name", Clashing, In({"-output", "out.vcr", "-fastest"}), 0,
         {"Output file name 'out_a_b.vcr' is already used by another driver; driver 'a_b' is written to "
          "'out_a_b_2.vcr'",
          "Output file name 'out_A_B.vcr' is already used by another driver; driver 'A/B' is written to "
          "'out_A_B_3.vcr'"},
         {{"out_a_b.vcr", "a/b", 1, 91}, {"out_a_b_2.vcr", "a_b", 2, 92}, {"out_A_B_3.vcr", "A/B", 3, 93}}},
        // The empty name is passed over; none can reach another folder.
        {"hostile driver names", Hostile, In({"-output", "out.vcr", "-fastest"}), 0, {},
         {{"out_.._x.vcr", "../x", 10, 90},
          {"out_a_b.vcr", "a/b", 11, 91},
          {"out_CON.vcr", "CON", 12, 92},
          {"out__.vcr", "..", 13, 93},
          {"out_Tab_Name.vcr", "Tab\tName", 15, 95},
          {"out_q________.vcr", "q?:*<>|\"\\", 16, 96},
          {"out__ctl.vcr", "\x01" "ctl", 17, 97}}},
    };
    for (const GoldenCase& c : cases) RunCase(c);
}

// "-merge -output m.vcr" followed by `more`.
std::vector<std::string> Merge(std::vector<std::string> more) {
    more.insert(more.begin(), {"-merge", "-output", "m.vcr"});
    return more;
}

// A merge: Race() as in.vcr, Pair() as in2.vcr, and the laps m.vcr must hold.
GoldenCase Merged(std::string name, std::vector<std::string> args, std::vector<MergedLap> laps, float duration) {
    GoldenCase c{std::move(name), Race, std::move(args), 0, {}};
    c.second = Pair;
    c.merged = std::move(laps);
    c.mergedDuration = duration;
    return c;
}

// A refused merge: an m.vcr written earlier stays as it was.
GoldenCase Refused(std::string name, std::vector<std::string> args, std::vector<std::string> log,
                   std::function<ReplayBuilder()> second = Pair) {
    GoldenCase c{std::move(name), Race, std::move(args), 1, std::move(log)};
    c.second = std::move(second);
    c.keptOutput = "an earlier merge\n";
    return c;
}

// Every lap of Many(): one group per lap number (stored 1 to 10, listed 2 to 11).
std::vector<std::string> EveryLapOfMany() {
    std::vector<std::string> args = Merge({});
    for (int lap = 2; lap <= 11; ++lap) args.insert(args.end(), {"-input", "in.vcr", "-lap", std::to_string(lap)});
    return args;
}

TEST(CommandLine, MergesLapsAsTheWindowDoes) {
    const MergedLap alex2 = {"Alex Marlow", 100}, alex3 = {"Alex Marlow", 92}, ben2 = {"Ben Ortiz", 96},
                    jurgen2 = {kJurgen1252, 98}, cara2 = {"Cara Diaz", 98}, dan1 = {"Dan Ek", 97};
    std::vector<MergedLap> limit;
    for (int lap = 1; lap <= 10; ++lap)
        for (int driver = 1; driver <= 25; ++driver) limit.push_back({ManyName(driver), ManyLapTime(driver, lap)});
    GoldenCase limitCase = Merged("exactly 250 laps", EveryLapOfMany(), limit, ManyLapTime(25, 10));
    limitCase.fixture = Many;
    // The same file twice, or a lap picked twice: each lap is taken once.
    GoldenCase twice = Merged("one file twice", Merge({"-input", "in.vcr", "-input", "./in.vcr"}),
                              {alex3, ben2, jurgen2}, 98);
    twice.log = {"3 of the 3 laps picked from './in.vcr' are in the list already and were skipped"};
    GoldenCase lapTwice = Merged("a lap picked by two groups",
                                 Merge({"-input", "in.vcr", "-driver", "Ben Ortiz", "-input", "in.vcr"}),
                                 {ben2, alex3, jurgen2}, 98);
    lapTwice.log = {"1 of the 3 laps picked from 'in.vcr' is in the list already and was skipped"};
    GoldenCase endOfLap =
        Merged("end of lap", Merge({"-sync", "end", "-interval", "10", "-input", "in.vcr"}), {alex3, ben2, jurgen2}, 98);
    endOfLap.log = {"Warning: '-interval' only counts with '-sync stagger'; it is ignored"};

    // Ben's lap 3 has no sector times, so the dialog lists no row of it: his
    // fastest row is lap 2.
    const GoldenCase cases[] = {
        Merged("what Fastest Laps ticks", Merge({"-input", "in.vcr"}), {alex3, ben2, jurgen2}, 98),
        Merged("-fastest alone is the same", Merge({"-input", "in.vcr", "-fastest"}), {alex3, ben2, jurgen2}, 98),
        // Ticked rows enter in row order, not in the order of the picks.
        Merged("picks of one file", Merge({"-input", "in.vcr", "-driver", "Ben Ortiz", "-driver", "Alex Marlow", "-lap", "2"}),
               {alex2, ben2}, 100),
        Merged("a row ticked twice is one lap",
               Merge({"-input", "in.vcr", "-driver", "Ben Ortiz", "-driver", "Ben Ortiz", "-lap", "2"}), {ben2}, 96),
        Merged("every car's lap 2", Merge({"-input", "in.vcr", "-lap", "2"}), {alex2, ben2, jurgen2}, 100),
        // Groups in command-line order, the same file twice.
        Merged("groups", Merge({"-input", "in2.vcr", "-driver", "Dan Ek", "-input", "in.vcr", "-driver", kJurgenUtf8,
                                "-fastest", "-input", "in2.vcr", "-lap", "2"}),
               {dan1, jurgen2, cara2}, 98),
        // Laps start 0, 10 and 20 s apart: the last ends at 98 + 20.
        Merged("staggered", Merge({"-sync", "stagger", "-interval", "10", "-input", "in.vcr"}), {alex3, ben2, jurgen2},
               118),
        endOfLap,
        Merged("option names and modes in any capitals",
               {"-MERGE", "-Output", "m.vcr", "-Sync", "STAGGER", "-INTERVAL", "600", "-Input", "in.vcr", "-DRIVER",
                "Alex Marlow", "-LAP", "3", "-DRIVER", "Ben Ortiz", "-FASTEST"},
               {alex3, ben2}, 696),
        limitCase,
        twice,
        lapTwice,
    };
    for (const GoldenCase& c : cases) RunCase(c);
}

TEST(CommandLine, RefusedMergesWriteNothing) {
    const std::string bothTracks =
        "Selected file is from a different track to the laps that have already been loaded ('in2.vcr' is from "
        "'Other Ring.gdb', the first input file from 'Test Ring.gdb')";
    const std::string badInterval = "Invalid parameters (interval must be a whole number of seconds from 0 to 600, not '";
    GoldenCase unreadable = Refused("not a replay", Merge({"-input", "in.vcr"}),
                                    {"ERROR: Header data error", Err("Failed to read input file ('in.vcr')")});
    unreadable.fixture = nullptr;
    unreadable.rawInput = "this is not a replay file at all\n";
    GoldenCase untimed = Refused("no row listed", Merge({"-input", "in.vcr"}),
                                 {Err("No laps found in input file ('in.vcr')")});
    untimed.fixture = Untimed;
    std::vector<std::string> manyArgs = EveryLapOfMany();
    manyArgs.insert(manyArgs.end(), {"-input", "in2.vcr", "-driver", "Dan Ek"});
    GoldenCase many = Refused("251 laps", manyArgs,
                              {Err("A maximum of 250 laps is allowed. Please remove some laps and try again.")});
    many.fixture = Many;
    // A damaged file is reported and nothing is written, though its first part reads.
    GoldenCase damaged = Refused("damaged second input", Merge({"-input", "in2.vcr", "-input", "in.vcr"}),
                                 {Err("ERROR: compressed data in 'in.vcr' is damaged; only the part before the "
                                      "damage was read"),
                                  Err("Failed to read input file ('in.vcr')")});
    damaged.fixture = nullptr;
    damaged.rawInput = [] {
        qtest::TempDir dir;
        if (!Many().Save(dir / "whole.vcr")) return std::string();
        const std::string whole = ReadFile(dir / "whole.vcr");
        return whole.substr(0, whole.size() / 2);
    }();

    const GoldenCase cases[] = {
        Refused("no output", {"-merge", "-input", "in.vcr"}, {Err("Invalid parameters (missing output filename)")}),
        Refused("no input", Merge({}), {Err("Invalid parameters (missing input filename)")}),
        Refused("lap before the first input", Merge({"-LAP", "2", "-input", "in.vcr"}),
                {Err("Invalid parameters ('-LAP' before the first '-input')")}),
        Refused("driver before the first input", Merge({"-driver", "Ben Ortiz", "-input", "in.vcr"}),
                {Err("Invalid parameters ('-driver' before the first '-input')")}),
        Refused("fastest before the first input", Merge({"-fastest", "-input", "in.vcr"}),
                {Err("Invalid parameters ('-fastest' before the first '-input')")}),
        Refused("lap 0", Merge({"-input", "in.vcr", "-driver", "Ben Ortiz", "-lap", "0"}),
                {Err("Invalid parameters (lap number must be greater than zero)")}),
        Refused("fastest and a lap for one driver", Merge({"-input", "in.vcr", "-driver", "Ben Ortiz", "-lap", "2", "-fastest"}),
                {Err("Invalid parameters (cannot specify both '-fastest' and '-lap <number>')")}),
        Refused("a lap for every driver, then a driver", Merge({"-input", "in.vcr", "-lap", "2", "-driver", "Ben Ortiz"}),
                {Err("Invalid parameters (give '-lap' or '-fastest' after the '-driver' they belong to)")}),
        Refused("interval above 600", Merge({"-sync", "stagger", "-interval", "601", "-input", "in.vcr"}),
                {Err(badInterval + "601')")}),
        Refused("interval below 0", Merge({"-interval", "-1", "-input", "in.vcr"}), {Err(badInterval + "-1')")}),
        Refused("interval with a fraction", Merge({"-interval", "1.5", "-input", "in.vcr"}), {Err(badInterval + "1.5')")}),
        Refused("interval not a number", Merge({"-interval", "ten", "-input", "in.vcr"}), {Err(badInterval + "ten')")}),
        Refused("interval without value", Merge({"-input", "in.vcr", "-interval"}),
                {Err("Invalid parameters (missing interval)"), kUsage}),
        Refused("unknown synchronisation", Merge({"-sync", "middle", "-input", "in.vcr"}),
                {Err("Invalid parameters (unknown synchronisation 'middle', use lap, sector2, sector3, end or "
                     "stagger)")}),
        Refused("synchronisation without value", Merge({"-input", "in.vcr", "-sync"}),
                {Err("Invalid parameters (missing synchronisation)"), kUsage}),
        Refused("synchronisation without merge", In({"-output", "m.vcr", "-fastest", "-sync", "end"}),
                {Err("Invalid parameters ('-sync' and '-interval' need '-merge')")}),
        Refused("merge and list", Merge({"-input", "in.vcr", "-list"}),
                {Err("Invalid parameters (cannot specify both '-merge' and '-list')")}),
        // Every file is looked for before any is read.
        Refused("second input missing", Merge({"-input", "in.vcr", "-input", "nope.vcr"}),
                {Err("Input file not found ('nope.vcr')")}),
        unreadable,
        damaged,
        Refused("driver not in the replay", Merge({"-input", "in.vcr", "-driver", "Nobody"}),
                {Err("Named driver not found ('Nobody')")}),
        // Found ignoring case, the rows match exactly, as in the extraction.
        Refused("driver in other capitals", Merge({"-input", "in.vcr", "-driver", "alex marlow"}),
                {Err("Named driver not found ('alex marlow'); the replay has 'Alex Marlow' (capitals count)")}),
        Refused("two laps for one driver", Merge({"-input", "in.vcr", "-driver", "Ben Ortiz", "-lap", "2", "-lap", "3"}),
                {Err("Invalid parameters (cannot specify both '-lap 2' and '-lap 3')")}),
        Refused("two synchronisations", Merge({"-sync", "end", "-sync", "lap", "-input", "in.vcr"}),
                {Err("Invalid parameters (cannot specify both '-sync end' and '-sync lap')")}),
        Refused("output is an input", {"-merge", "-output", "m.vcr", "-input", "in.vcr", "-input", "./m.vcr"},
                {Err("Invalid parameters (the output file 'm.vcr' is the input file)")}),
        Refused("lap the dialog does not list", Merge({"-input", "in.vcr", "-driver", "Ben Ortiz", "-lap", "3"}),
                {Err("Lap not found for driver 'Ben Ortiz' (lap 3)!")}),
        Refused("lap no car has", Merge({"-input", "in.vcr", "-lap", "9"}),
                {Err("Lap not found for any driver (lap 9) in input file ('in.vcr')")}),
        untimed,
        Refused("file from another track", Merge({"-input", "in.vcr", "-input", "in2.vcr"}), {Err(bothTracks)},
                OtherTrack),
        many,
        Refused("output cannot be written", {"-merge", "-output", "nodir/m.vcr", "-input", "in.vcr"},
                {Err("ERROR: unable to open file 'nodir/m.vcr'"), Err("Failed to write output file ('nodir/m.vcr')")}),
    };
    for (const GoldenCase& c : cases) RunCase(c);
}

TEST(CommandLine, ListsLaps) {
    const std::string table =
        "Owner\tLap\tTime\tSector 1\tSector 2\tSector 3\tTimed\n"
        "Alex Marlow\t1\t-\t-\t-\t-\tno\n"
        "Alex Marlow\t2\t1:40.000\t0:30.000\t0:35.000\t0:35.000\tyes\n"
        "Alex Marlow\t3\t1:32.000\t0:28.000\t0:33.000\t0:31.000\tyes\n"
        "Alex Marlow\t1\t-\t-\t-\t-\tno\n"
        "Ben Ortiz\t1\t-\t-\t-\t-\tno\n"
        "Ben Ortiz\t2\t1:36.000\t0:29.500\t0:34.000\t0:32.500\tyes\n"
        "Ben Ortiz\t3\t1:34.500\t-\t-\t1:36.500\tyes\n"
        "Ben Ortiz\t1\t-\t-\t-\t-\tno\n" +
        kJurgenUtf8 + "\t1\t-\t-\t-\t-\tno\n" +
        kJurgenUtf8 + "\t2\t1:38.000\t0:30.000\t0:30.000\t0:38.000\tyes\n" +
        kJurgenUtf8 + "\t1\t-\t-\t-\t-\tno\n";
    const std::string json =
        "{\n"
        "  \"track\": \"Test Ring.gdb\",\n"
        "  \"mod\": \"Test Series.rfm\",\n"
        "  \"session\": \"Practice 1\",\n"
        "  \"bestLap\": 95,\n"
        "  \"bestSectors\": [30, 30, 35],\n"
        "  \"theoreticalBest\": 95,\n"
        "  \"participants\": [\n"
        "    {\n"
        "      \"slot\": 5,\n"
        "      \"driver\": \"Solo Driver\",\n"
        "      \"laps\": [\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false},\n"
        "        {\"lap\": 2, \"lapTime\": 95, \"sector1\": 30, \"sector2\": 30, \"sector3\": 35, \"timed\": true},\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false}\n"
        "      ],\n"
        "      \"bestLap\": 95,\n"
        "      \"bestSectors\": [30, 30, 35],\n"
        "      \"theoreticalBest\": 95\n"
        "    }\n"
        "  ]\n"
        "}\n";
    // Ben's 94.5 s lap lacks sector times: the add-laps dialog does not list
    // it, so it is no best lap.
    const std::string raceJson =
        "{\n"
        "  \"track\": \"Test Ring.gdb\",\n"
        "  \"mod\": \"Test Series.rfm\",\n"
        "  \"session\": \"Practice 1\",\n"
        "  \"bestLap\": 92,\n"
        "  \"bestSectors\": [28, 30, 31],\n"
        "  \"theoreticalBest\": 89,\n"
        "  \"participants\": [\n"
        "    {\n"
        "      \"slot\": 3,\n"
        "      \"driver\": \"Alex Marlow\",\n"
        "      \"laps\": [\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false},\n"
        "        {\"lap\": 2, \"lapTime\": 100, \"sector1\": 30, \"sector2\": 35, \"sector3\": 35, \"timed\": true},\n"
        "        {\"lap\": 3, \"lapTime\": 92, \"sector1\": 28, \"sector2\": 33, \"sector3\": 31, \"timed\": true},\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false}\n"
        "      ],\n"
        "      \"bestLap\": 92,\n"
        "      \"bestSectors\": [28, 33, 31],\n"
        "      \"theoreticalBest\": 92\n"
        "    },\n"
        "    {\n"
        "      \"slot\": 7,\n"
        "      \"driver\": \"Ben Ortiz\",\n"
        "      \"laps\": [\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false},\n"
        "        {\"lap\": 2, \"lapTime\": 96, \"sector1\": 29.5, \"sector2\": 34, \"sector3\": 32.5, \"timed\": true},\n"
        "        {\"lap\": 3, \"lapTime\": 94.5, \"sector1\": -1, \"sector2\": -1, \"sector3\": 96.5, \"timed\": true},\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false}\n"
        "      ],\n"
        "      \"bestLap\": 96,\n"
        "      \"bestSectors\": [29.5, 34, 32.5],\n"
        "      \"theoreticalBest\": 96\n"
        "    },\n"
        "    {\n"
        "      \"slot\": 9,\n"
        "      \"driver\": \"" + kJurgenUtf8 + "\",\n"
        "      \"laps\": [\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false},\n"
        "        {\"lap\": 2, \"lapTime\": 98, \"sector1\": 30, \"sector2\": 30, \"sector3\": 38, \"timed\": true},\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false}\n"
        "      ],\n"
        "      \"bestLap\": 98,\n"
        "      \"bestSectors\": [30, 30, 38],\n"
        "      \"theoreticalBest\": 98\n"
        "    }\n"
        "  ]\n"
        "}\n";
    const std::string untimedParticipant =
        "      \"laps\": [\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false},\n"
        "        {\"lap\": 1, \"lapTime\": -1, \"sector1\": -1, \"sector2\": -1, \"sector3\": -1, \"timed\": false}\n"
        "      ],\n"
        "      \"bestLap\": null,\n"
        "      \"bestSectors\": [null, null, null],\n"
        "      \"theoreticalBest\": null\n";
    const std::string untimedJson =
        "{\n"
        "  \"track\": \"Test Ring.gdb\",\n"
        "  \"mod\": \"Test Series.rfm\",\n"
        "  \"session\": \"Practice 1\",\n"
        "  \"bestLap\": null,\n"
        "  \"bestSectors\": [null, null, null],\n"
        "  \"theoreticalBest\": null,\n"
        "  \"participants\": [\n"
        "    {\n"
        "      \"slot\": 1,\n"
        "      \"driver\": \"Slow\",\n" +
        untimedParticipant +
        "    },\n"
        "    {\n"
        "      \"slot\": 2,\n"
        "      \"driver\": \"Slower\",\n" +
        untimedParticipant +
        "    }\n"
        "  ]\n"
        "}\n";
    const std::string csvHeading =
        "Owner,Lap,Time,Time (s),Sector 1,Sector 1 (s),Sector 2,Sector 2 (s),Sector 3,Sector 3 (s),Gap,Gap (s),"
        "Timed\r\n";
    // Names with a comma or a quote are quoted, quotes doubled; a name that
    // would run as a formula gets a leading apostrophe.
    const std::string csv = csvHeading +
        "\"Smith, \"\"Flash\"\" Jo\",1,-,,-,,-,,-,,,,no\r\n"
        "\"Smith, \"\"Flash\"\" Jo\",2,1:35.000,95.000,0:30.000,30.000,0:30.000,30.000,0:35.000,35.000,-,0.000,yes\r\n"
        "\"Smith, \"\"Flash\"\" Jo\",1,-,,-,,-,,-,,,,no\r\n"
        "'=1+1,1,-,,-,,-,,-,,,,no\r\n"
        "'=1+1,2,1:36.500,96.500,0:29.000,29.000,0:31.000,31.000,0:36.500,36.500,+1.500,1.500,yes\r\n"
        "'=1+1,1,-,,-,,-,,-,,,,no\r\n";
    // Every lap is a row; only the laps the dialog lists have a gap.
    const std::string raceCsv = csvHeading +
        "Alex Marlow,1,-,,-,,-,,-,,,,no\r\n"
        "Alex Marlow,2,1:40.000,100.000,0:30.000,30.000,0:35.000,35.000,0:35.000,35.000,+8.000,8.000,yes\r\n"
        "Alex Marlow,3,1:32.000,92.000,0:28.000,28.000,0:33.000,33.000,0:31.000,31.000,-,0.000,yes\r\n"
        "Alex Marlow,1,-,,-,,-,,-,,,,no\r\n"
        "Ben Ortiz,1,-,,-,,-,,-,,,,no\r\n"
        "Ben Ortiz,2,1:36.000,96.000,0:29.500,29.500,0:34.000,34.000,0:32.500,32.500,+4.000,4.000,yes\r\n"
        "Ben Ortiz,3,1:34.500,94.500,-,,-,,1:36.500,96.500,,,yes\r\n"
        "Ben Ortiz,1,-,,-,,-,,-,,,,no\r\n" +
        kJurgenUtf8 + ",1,-,,-,,-,,-,,,,no\r\n" +
        kJurgenUtf8 + ",2,1:38.000,98.000,0:30.000,30.000,0:30.000,30.000,0:38.000,38.000,+6.000,6.000,yes\r\n" +
        kJurgenUtf8 + ",1,-,,-,,-,,-,,,,no\r\n";
    const GoldenCase cases[] = {
        {"list", Race, In({"-list"}), 0, {}, {}, "Quorvel.log", {}, "C.UTF-8", table},
        {"list as JSON", Solo, In({"-LIST", "-json"}), 0, {}, {}, "Quorvel.log", {}, "C.UTF-8", json},
        {"list as JSON, bests over the laps the dialog lists", Race, In({"-list", "-json"}), 0, {}, {},
         "Quorvel.log", {}, "C.UTF-8", raceJson},
        {"list as JSON, no lap fully timed", Untimed, In({"-list", "-json"}), 0, {}, {}, "Quorvel.log", {},
         "C.UTF-8", untimedJson},
        {"list as CSV", CsvNames, In({"-list", "-CSV"}), 0, {}, {}, "Quorvel.log", {}, "C.UTF-8", csv},
        {"list as CSV, dialog rows have gaps", Race, In({"-list", "-csv"}), 0, {}, {}, "Quorvel.log", {},
         "C.UTF-8", raceCsv},
        {"list as JSON and CSV", Race, In({"-list", "-json", "-csv"}), 1,
         {Err("Invalid parameters (cannot specify both '-json' and '-csv')")}},
        {"list without input", nullptr, {"-list"}, 1, {Err("Invalid parameters (missing input filename)")}},
        {"list of a missing file", nullptr, {"-list", "-input", "nope.vcr"}, 1,
         {Err("Input file not found ('nope.vcr')")}},
        {"list, log file cannot be opened", Solo, In({"-list", "-json", "-log", "nodir/run.log"}), 0,
         {"Warning: Failed to open log file for writing ('nodir/run.log')"}, {}, "", {}, "C.UTF-8", json},
    };
    for (const GoldenCase& c : cases) RunCase(c);
}

}  // namespace

#ifndef QUORVEL_GEN
#define QUORVEL_GEN ""
#endif

namespace {

// A race replay from the benchmark's generator: every driver's fastest lap
// comes out in a file of its own, and the lap list shows every lap.
TEST(CommandLine, GeneratedRaceReplay) {
    const std::string generator = QUORVEL_GEN;
    if (generator.empty() || !fs::exists(generator)) GTEST_SKIP() << "quorvel-gen is not built";
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    const ProgramRun generated = RunProgram(
        generator, {"--drivers", "6", "--minutes", "5", "--variant", std::to_string(gameVariant), "--quiet", "race.vcr"},
        work);
    ASSERT_EQ(generated.status, 0) << generated.err;
    auto race = LoadReplay(work + "/race.vcr");
    ASSERT_TRUE(race);
    ASSERT_EQ(race->header->participants.size(), 6u);

    const ProgramRun list = RunProgramUnderTest(ProgramUnderTest(), {"-input", "race.vcr", "-list"}, work);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    size_t laps = 0;
    for (const auto& p : race->header->participants) laps += p->laps ? p->laps->size() : 0;
    EXPECT_EQ(static_cast<size_t>(std::count(list.out.begin(), list.out.end(), '\n')), 1 + laps);

    const ProgramRun extract = RunProgramUnderTest(ProgramUnderTest(), {"-input", "race.vcr", "-output", "out.vcr", "-fastest"}, work);
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.err, "");
    std::set<std::string> expected = {"work/race.vcr", "work/Quorvel.log", "work.stdout", "work.stderr"};
    for (const auto& p : race->header->participants) {
        const cLap* fastest = p->FastestLap();
        ASSERT_TRUE(fastest) << p->driverName;
        const std::string name = "out_" + p->driverName + ".vcr";  // plain ASCII names
        expected.insert("work/" + name);
        auto out = LoadReplay(work + "/" + name);
        ASSERT_TRUE(out) << name;
        ASSERT_EQ(out->header->participants.size(), 1u);
        EXPECT_EQ(out->header->participants[0]->slot, p->slot);
        EXPECT_EQ(out->header->duration, fastest->lapTime);
        EXPECT_EQ(out->slices->TotalEvents(), fastest->events.size());
    }
    EXPECT_EQ(FilesUnder(root.Path()), expected);
}

}  // namespace

namespace {

// Runs the program with standard output closed, in cwd; returns its exit status.
int RunWithStdoutClosed(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<char*> argv;
    std::string program = ProgramUnderTest();
    argv.push_back(&program[0]);
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull < 0 || dup2(devnull, 2) < 0) _exit(126);
        close(devnull);
        close(1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A closed standard output must not become the next file opened: the list
// can then not be given, and neither the log nor the replay receives it.
// Names that one Windows file system takes for one file: capitals beyond
// ASCII, and trailing dots and spaces (which Windows drops). Each later driver
// gets a numbered suffix on every system, so no file overwrites another.
TEST(CommandLine, DriverFilesCollideNowhere) {
    const auto names = [](std::vector<std::string> drivers) {
        return [drivers] {
            ReplayBuilder b;
            for (size_t i = 0; i < drivers.size(); ++i) b.Participant(static_cast<uint8_t>(i + 1), drivers[i]);
            for (size_t i = 0; i < drivers.size(); ++i) {
                const uint8_t slot = static_cast<uint8_t>(i + 1);
                b.UntimedLap(slot, 1, 50).Lap(slot, 50, 1, 90.0f + static_cast<float>(i), 30, 30);
            }
            return b;
        };
    };
    const std::string jurgen = "J\xFC" "rgen", jurgenUpper = "J\xDC" "RGEN", eva = "\xC9VA", evaLower = "\xE9va";
    const std::string jurgenUtf8 = "J\xC3\xBCrgen", jurgenUpperUtf8 = "J\xC3\x9CRGEN", evaUtf8 = "\xC3\x89VA",
                      evaLowerUtf8 = "\xC3\xA9va";
    std::vector<GoldenCase> cases = {
        {"capitals beyond ASCII", names({jurgen, jurgenUpper, eva, evaLower}), In({"-output", "out.vcr", "-fastest"}),
         0,
         {"Output file name 'out_" + jurgenUpperUtf8 + ".vcr' is already used by another driver; driver '" +
              jurgenUpperUtf8 + "' is written to 'out_" + jurgenUpperUtf8 + "_2.vcr'",
          "Output file name 'out_" + evaLowerUtf8 + ".vcr' is already used by another driver; driver '" +
              evaLowerUtf8 + "' is written to 'out_" + evaLowerUtf8 + "_2.vcr'"},
         {{"out_" + jurgenUtf8 + ".vcr", jurgen, 1, 90},
          {"out_" + jurgenUpperUtf8 + "_2.vcr", jurgenUpper, 2, 91},
          {"out_" + evaUtf8 + ".vcr", eva, 3, 92},
          {"out_" + evaLowerUtf8 + "_2.vcr", evaLower, 4, 93}}},
    };
    // Windows itself drops the trailing dot of a name it is given.
    if (!TestingWindowsBuild())
        cases.push_back({"trailing dots and spaces", names({"Smith.", "Smith", "Smith "}), In({"-output", "out", "-fastest"}),
                         0,
                         {"Output file name 'out_Smith' is already used by another driver; driver 'Smith' is written "
                          "to 'out_Smith_2'",
                          "Output file name 'out_Smith ' is already used by another driver; driver 'Smith ' is "
                          "written to 'out_Smith _2'"},
                         {{"out_Smith.", "Smith.", 1, 90}, {"out_Smith_2", "Smith", 2, 91}, {"out_Smith _2", "Smith ", 3, 92}}});
    for (const GoldenCase& c : cases) RunCase(c);
}

// A pipe named as the input or the log, or a pipe called Quorvel.log in the
// working folder, is refused at once: opening it would wait for a writer (or
// a reader) for ever. Should the program wait all the same, a helper opens
// the pipes after a while, so the case fails instead of hanging.
TEST(CommandLine, PipesAreRefusedWithoutWaiting) {
    if (TestingWindowsBuild()) GTEST_SKIP() << "POSIX pipes";
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"input", {"-input", "pipe", "-output", "o.vcr", "-fastest", "-log", "run.log"}, 1,
         Err("Input file is not a regular file ('pipe')")},
        {"merge input", {"-merge", "-output", "m.vcr", "-input", "in.vcr", "-input", "pipe", "-log", "run.log"}, 1,
         Err("Input file is not a regular file ('pipe')")},
        {"list", {"-input", "pipe", "-list", "-log", "run.log"}, 1, Err("Input file is not a regular file ('pipe')")},
        {"log", {"-input", "in.vcr", "-output", "o.vcr", "-fastest", "-log", "pipe"}, 1,
         Err("Failed to open log file for writing ('pipe' is not a regular file)")},
        {"Quorvel.log", {"-input", "in.vcr", "-output", "o.vcr", "-fastest"}, 1,
         Err("Failed to open log file for writing ('Quorvel.log' is not a regular file)")},
        {"Quorvel.log, list", {"-input", "in.vcr", "-list"}, 0,
         "Warning: Failed to open log file for writing ('Quorvel.log' is not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::TempDir root;
        const std::string work = root / "work";
        fs::create_directory(work);
        ASSERT_TRUE(Solo().Save(work + "/in.vcr"));
        ASSERT_EQ(mkfifo((work + "/pipe").c_str(), 0644), 0);
        ASSERT_EQ(mkfifo((work + "/Quorvel.log").c_str(), 0644), 0);
        const pid_t helper = fork();
        if (helper == 0) {
            sleep(20);
            // Read-write opens of a pipe never wait, and let a waiting open go on.
            const int a = open((work + "/pipe").c_str(), O_RDWR), b = open((work + "/Quorvel.log").c_str(), O_RDWR);
            sleep(2);
            _exit(a >= 0 && b >= 0 ? 0 : 1);
        }
        const ProgramRun run = RunProgramUnderTest(ProgramUnderTest(), c.args, work, {{"LC_ALL", "C.UTF-8"}});
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
        EXPECT_EQ(run.status, c.status);
        const std::string err = WithoutTimeStamps(run.err);
        EXPECT_EQ(err.substr(0, err.find('\n')), c.err);
        EXPECT_FALSE(fs::exists(work + "/o.vcr"));
        EXPECT_FALSE(fs::exists(work + "/m.vcr"));
    }
}

// An output that is the input however it is named: also a driver's file of a
// run for every driver, checked before any file is written.
TEST(CommandLine, OutputThatIsAnInputIsRefused) {
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    ASSERT_TRUE(Race().Save(work + "/o_Ben Ortiz.vcr"));
    const std::string input = ReadFile(work + "/o_Ben Ortiz.vcr");
    const ProgramRun run =
        RunProgramUnderTest(ProgramUnderTest(), {"-input", "o_Ben Ortiz.vcr", "-output", "o.vcr", "-fastest"}, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(WithoutTimeStamps(run.err),
              Err("Invalid parameters (the output file 'o_Ben Ortiz.vcr' is the input file)") + "\n");
    EXPECT_EQ(ReadFile(work + "/o_Ben Ortiz.vcr"), input);
    EXPECT_EQ(FilesUnder(work), (std::set<std::string>{"Quorvel.log", "o_Ben Ortiz.vcr"}));

    if (TestingWindowsBuild()) return;
    ASSERT_EQ(symlink("o_Ben Ortiz.vcr", (work + "/link.vcr").c_str()), 0);
    const ProgramRun linked = RunProgramUnderTest(
        ProgramUnderTest(), {"-merge", "-output", "link.vcr", "-input", "o_Ben Ortiz.vcr", "-log", "run.log"}, work);
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(WithoutTimeStamps(linked.err), Err("Invalid parameters (the output file 'link.vcr' is the input file)") + "\n");
    EXPECT_EQ(ReadFile(work + "/o_Ben Ortiz.vcr"), input);
}

// Times that are no times, and names too long for a file.
TEST(CommandLine, InfiniteTimesAndOverlongNames) {
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    ASSERT_TRUE(InfiniteLap().Save(work + "/in.vcr"));
    const ProgramRun list = RunProgramUnderTest(ProgramUnderTest(), {"-input", "in.vcr", "-list"}, work);
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(WithUnixLineEnds(list.out).find("Alex Marlow\t3\t-\t0:30.000\t0:35.000\t-\tno\n"), std::string::npos)
        << list.out;
    // The infinite lap is no row to merge, at whatever synchronisation.
    const ProgramRun merge = RunProgramUnderTest(
        ProgramUnderTest(), {"-merge", "-output", "m.vcr", "-sync", "end", "-input", "in.vcr", "-lap", "3"}, work);
    EXPECT_EQ(merge.status, 1);
    EXPECT_EQ(WithoutTimeStamps(merge.err), Err("Lap not found for any driver (lap 3) in input file ('in.vcr')") + "\n");
    EXPECT_FALSE(fs::exists(work + "/m.vcr"));

    // A driver's file name beyond the 255 bytes a file system allows.
    const std::string longName(252, 'L');
    ReplayBuilder b;
    b.Participant(1, longName).Participant(2, "Short");
    b.UntimedLap(1, 1, 50).Lap(1, 50, 1, 90, 30, 30).UntimedLap(2, 1, 51).Lap(2, 51, 1, 91, 30, 30);
    ASSERT_TRUE(b.Save(work + "/long.vcr"));
    const ProgramRun longRun =
        RunProgramUnderTest(ProgramUnderTest(), {"-input", "long.vcr", "-output", "out.vcr", "-lap", "2"}, work);
    if (TestingWindowsBuild()) return;
    EXPECT_EQ(longRun.status, 1);
    EXPECT_NE(longRun.err.find("ERROR: unable to open file 'out_" + longName +
                               ".vcr': the name is too long for the file system"),
              std::string::npos)
        << longRun.err;
}

TEST(CommandLine, ClosedStandardOutput) {
    if (TestingWindowsBuild()) GTEST_SKIP() << "closes a POSIX file descriptor";
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    ASSERT_TRUE(Solo().Save(work + "/in.vcr"));
    const std::string input = ReadFile(work + "/in.vcr");

    EXPECT_EQ(RunWithStdoutClosed({"-input", "in.vcr", "-list"}, work), 1);
    EXPECT_EQ(WithoutTimeStamps(ReadFile(work + "/Quorvel.log")),
              Err("Failed to write the lap list to standard output") + "\n");

    EXPECT_EQ(RunWithStdoutClosed({"-input", "in.vcr", "-list", "-log", "in.vcr"}, work), 1);
    EXPECT_EQ(ReadFile(work + "/in.vcr"), input);

    // An extraction needs no standard output and works as ever.
    EXPECT_EQ(RunWithStdoutClosed({"-input", "in.vcr", "-output", "o.vcr", "-fastest"}, work), 0);
    EXPECT_TRUE(LoadReplay(work + "/o.vcr"));
    EXPECT_EQ(ReadFile(work + "/in.vcr"), input);
}

}  // namespace

namespace {

// Names beyond ASCII in every place the user gives one: the input's folder and
// file, the output's folder, the log, the driver, and the names the drivers'
// files get. Windows takes all of them as UTF-16.
TEST(CommandLine, NamesBeyondAscii) {
    qtest::TempDir root;
    const std::string work = root / "work";
    const std::string inFolder = "L\xC3\xA4ufe \xE6\x97\xA5\xE6\x9C\xAC";       // "Läufe 日本"
    const std::string input = inFolder + "/Rennen \xC3\xBC.vcr";                   // "Rennen ü.vcr"
    const std::string outFolder = "Ergebnisse \xC3\x9F";                           // "Ergebnisse ß"
    const std::string logName = "Protokoll \xC3\xA9.log";                         // "Protokoll é.log"
    fs::create_directories(fs::u8path(work + "/" + inFolder));
    fs::create_directories(fs::u8path(work + "/" + outFolder));
    ASSERT_TRUE(Race().Save(work + "/" + input));

    const ProgramRun one = RunProgramUnderTest(
        ProgramUnderTest(), {"-input", input, "-output", outFolder + "/" + kJurgenUtf8 + ".vcr", "-driver", kJurgenUtf8,
                      "-fastest", "-log", logName},
        work, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, "");
    const ProgramRun all =
        RunProgramUnderTest(ProgramUnderTest(), {"-input", input, "-output", outFolder + "/out.vcr", "-lap", "2", "-log",
                                          logName, "-driver", "Nobody"},
                            work, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(all.status, 1);
    const std::string refused = "Error: Named driver not found ('Nobody')\n";
    EXPECT_EQ(WithoutTimeStamps(all.err), refused);
    std::string log = ReadFile(work + "/" + logName);
    if (TestingWindowsBuild()) log = WithUnixLineEnds(log);
    EXPECT_EQ(WithoutTimeStamps(log), refused) << "the log under its own name";

    const ProgramRun list = RunProgramUnderTest(ProgramUnderTest(), {"-input", input, "-list", "-log", logName}, work,
                                                {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find(kJurgenUtf8 + "\t2\t1:38.000\t"), std::string::npos) << list.out;

    const ProgramRun every = RunProgramUnderTest(
        ProgramUnderTest(), {"-input", input, "-output", outFolder + "/out.vcr", "-fastest", "-log", logName}, work,
        {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(every.status, 0);
    EXPECT_EQ(every.err, "");

    EXPECT_EQ(FilesUnder(root.Path()),
              (std::set<std::string>{"work.stdout", "work.stderr", "work/" + input, "work/" + logName,
                                     "work/" + outFolder + "/" + kJurgenUtf8 + ".vcr",
                                     "work/" + outFolder + "/out_Alex Marlow.vcr",
                                     "work/" + outFolder + "/out_Ben Ortiz.vcr",
                                     "work/" + outFolder + "/out_" + kJurgenUtf8 + ".vcr"}));
    for (const std::string& name : {kJurgenUtf8 + ".vcr", "out_" + kJurgenUtf8 + ".vcr"}) {
        auto out = LoadReplay(work + "/" + outFolder + "/" + name);
        ASSERT_TRUE(out) << name;
        ASSERT_EQ(out->header->participants.size(), 1u);
        EXPECT_EQ(out->header->participants[0]->driverName, kJurgen1252);
        EXPECT_EQ(out->header->duration, 98.0f);
    }
}

// A replay file beyond 2 GiB: a compressed replay followed by a long run of
// zero bytes (a sparse file, so it costs no disk), which the reader ignores
// after the compressed stream. A size taken as 32 bits, or lost, reads as an
// empty or cut file.
TEST(CommandLine, ReplayBeyondTwoGibibytes) {
    qtest::TempDir root;
    const std::string work = root / "work";
    fs::create_directory(work);
    ASSERT_TRUE(Solo().Save(work + "/in.vcr"));
    const uint64_t size = (uint64_t(5) << 29) + 3;  // 2.5 GiB and a little
    std::error_code error;
    fs::resize_file(work + "/in.vcr", size, error);
    ASSERT_FALSE(error) << error.message();

    const ProgramRun run =
        RunProgramUnderTest(ProgramUnderTest(), {"-input", "in.vcr", "-output", "o.vcr", "-fastest"}, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    auto out = LoadReplay(work + "/o.vcr");
    ASSERT_TRUE(out);
    ASSERT_EQ(out->header->participants.size(), 1u);
    EXPECT_EQ(out->header->participants[0]->driverName, "Solo Driver");
    EXPECT_EQ(out->header->duration, 95.0f);
}

// The first session type named as the variant names its race, or its practice.
uint8_t SessionNamed(const std::string& prefix) {
    for (unsigned v = 0; v < 256; ++v)
        if (std::string(SessionTypeName(v)).rfind(prefix, 0) == 0) return static_cast<uint8_t>(v);
    return 0;
}

// A race whose names need escaping in XML, two participants of one name among them.
//   Alex <&> "Fast", slot 3: 90, 91, 92 s;  Twin, slot 4: 95, 96 s;
//   Twin, slot 5: 94 s;                      Jürgen Weiß, slot 9: 93, 140 s
ReplayBuilder ChartRace(const std::string& session) {
    ReplayBuilder b;
    b.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(SessionNamed(session));
    b.Participant(3, "Alex <&> \"Fast\"").Participant(4, "Twin").Participant(5, "Twin").Participant(9, kJurgen1252);
    b.UntimedLap(3, 1, 10).Lap(3, 10, 1, 90).Lap(3, 100, 2, 91).Lap(3, 191, 3, 92).Event(284, 3);
    b.UntimedLap(4, 1, 11).Lap(4, 11, 1, 95).Lap(4, 106, 2, 96).Event(203, 4);
    b.UntimedLap(5, 1, 12).Lap(5, 12, 1, 94).Event(107, 5);
    b.UntimedLap(9, 1, 13).Lap(9, 13, 1, 93).Lap(9, 106, 2, 140).Event(247, 9);
    return b;
}

// What an XML parser finds in an SVG file: whether it is well-formed, its root,
// and the data-driver names of its series groups, in order.
struct SvgContent {
    bool wellFormed = false;
    std::string root;
    std::vector<std::string> series;
    std::string title;
};

SvgContent ParseSvg(const std::string& text) {
    SvgContent content;
    struct State {
        SvgContent* content;
        int depth = 0;
        bool inTitle = false;
    } state{&content};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            State& st = *static_cast<State*>(data);
            if (st.depth++ == 0) st.content->root = name;
            st.inTitle = st.depth == 2 && std::string(name) == "title";
            std::string cls, driver;
            for (int i = 0; attributes[i]; i += 2) {
                if (std::string(attributes[i]) == "class") cls = attributes[i + 1];
                if (std::string(attributes[i]) == "data-driver") driver = attributes[i + 1];
            }
            if (std::string(name) == "g" && cls == "series") st.content->series.push_back(driver);
        },
        [](void* data, const XML_Char*) {
            State& st = *static_cast<State*>(data);
            --st.depth;
            st.inTitle = false;
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        State& st = *static_cast<State*>(data);
        if (st.inTitle) st.content->title.append(text, static_cast<size_t>(length));
    });
    content.wellFormed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return content;
}

TEST(CommandLine, WritesChartsAsSvg) {
    const std::string alex = "Alex <&> \"Fast\"";
    struct ChartCase {
        std::vector<std::string> args;
        std::vector<std::string> series;  // UTF-8, as the parser gives them
        std::string title;
    };
    const ChartCase cases[] = {
        {{"-chart", "laptimes"}, {alex, "Twin", "Twin", kJurgenUtf8}, "Lap times - Test Ring, Race"},
        {{"-chart", "POSITIONS", "-driver", "twin", "-driver", kJurgenUtf8}, {"Twin", "Twin", kJurgenUtf8},
         "Positions - Test Ring, Race"},
        {{"-chart", "gaps", "-driver", alex}, {alex}, "Gaps to the leader - Test Ring, Race"},
    };
    for (const ChartCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        qtest::TempDir root;
        const std::string work = root / "work";
        fs::create_directory(work);
        ASSERT_TRUE(ChartRace("Race").Save(work + "/in.vcr"));
        std::vector<std::string> args = {"-input", "in.vcr", "-output", "c.svg"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunProgramUnderTest(ProgramUnderTest(), args, work, {{"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(run.status, 0) << run.err;
        const SvgContent svg = ParseSvg(ReadFile(work + "/c.svg"));
        EXPECT_TRUE(svg.wellFormed);
        EXPECT_EQ(svg.root, "svg");
        EXPECT_EQ(svg.series, c.series);
        EXPECT_EQ(svg.title.rfind(c.title, 0), 0u) << svg.title;
        EXPECT_NE(svg.title.find("Test Series"), std::string::npos) << "the mod";
    }
}

TEST(CommandLine, RefusedChartsWriteNothing) {
    auto practice = [] { return ChartRace("Practice"); };
    auto race = [] { return ChartRace("Race"); };
    auto chart = [](std::vector<std::string> more) {
        more.insert(more.begin(), {"-input", "in.vcr", "-output", "c.svg"});
        return more;
    };
    auto refused = [](std::string name, std::function<ReplayBuilder()> fixture, std::vector<std::string> args,
                      std::vector<std::string> log) {
        return GoldenCase{std::move(name), std::move(fixture), std::move(args), 1, std::move(log)};
    };
    const std::string session = SessionTypeName(SessionNamed("Practice"));
    const GoldenCase cases[] = {
        refused("positions of a practice", practice, chart({"-chart", "positions"}),
                {Err("Cannot draw the positions chart of 'in.vcr': a position chart needs a race; this session is " +
                     session)}),
        refused("gaps of a practice", practice, chart({"-chart", "gaps"}),
                {Err("Cannot draw the gaps chart of 'in.vcr': a gap chart needs a race; this session is " + session)}),
        refused("unknown chart", race, chart({"-chart", "sectors"}),
                {Err("Invalid parameters (unknown chart 'sectors'; use laptimes, positions or gaps)")}),
        refused("chart without kind", race, {"-input", "in.vcr", "-chart"},
                {Err("Invalid parameters (missing chart: laptimes, positions or gaps)"), kUsage}),
        refused("chart and merge", race, chart({"-chart", "gaps", "-merge"}),
                {Err("Invalid parameters (cannot specify both '-chart' and '-merge')")}),
        refused("chart and lap", race, chart({"-chart", "laptimes", "-lap", "2"}),
                {Err("Invalid parameters (cannot specify both '-chart' and '-lap')")}),
        refused("chart without output", race, {"-input", "in.vcr", "-chart", "laptimes"},
                {Err("Invalid parameters (missing output filename)")}),
        refused("chart over its input", race, {"-input", "in.vcr", "-output", "in.vcr", "-chart", "laptimes"},
                {Err("Invalid parameters (the output file 'in.vcr' is the input file)")}),
        refused("driver not in the replay", race, chart({"-chart", "laptimes", "-driver", "Nobody"}),
                {Err("Named driver not found ('Nobody')")}),
        refused("no timed lap", Untimed, chart({"-chart", "laptimes"}),
                {Err("Cannot draw the laptimes chart of 'in.vcr': no lap of the session has a lap time")}),
    };
    for (const GoldenCase& c : cases) RunCase(c);
}

}  // namespace
