// Command lines run against the real program that need more than a case file
// can say: a generated replay, pipes, a closed standard output, links, names
// beyond ASCII in folders, a file beyond 2 GiB, charts read back as XML. The
// plain cases are files in cases/ (golden_case.h runs them).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include <expat.h>

#include "golden_case.h"
#include "golden_fixtures.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

std::string Err(const std::string& text) { return "Error: " + text; }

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

// Two runs that write one file with a second name (rewritten in place) at
// the same moment take turns: both succeed and the file is one of the two
// replays, whole, never the one with the other's tail.
TEST(CommandLine, TwoRunsWritingOneLinkedFileTakeTurns) {
    const std::string generator = QUORVEL_GEN;
    if (generator.empty() || !fs::exists(generator)) GTEST_SKIP() << "quorvel-gen is not built";
    qtest::TempDir root;
    const std::string a = root / "a", b = root / "b";
    fs::create_directory(a);
    fs::create_directory(b);
    const ProgramRun generated = RunProgram(
        generator, {"--drivers", "30", "--minutes", "6", "--variant", std::to_string(gameVariant), "--quiet", "race.vcr"},
        root.Path());
    ASSERT_EQ(generated.status, 0) << generated.err;
    // The two replays: every driver's fastest lap at the start, or lap 2 of each, aligned at the end.
    const std::vector<std::string> first = {"-merge", "-output", "../t.vcr", "-input", "../race.vcr"};
    const std::vector<std::string> second = {"-merge", "-output", "../t.vcr", "-sync", "end",
                                             "-input", "../race.vcr", "-lap", "2"};
    std::string wanted[2];
    for (int i = 0; i < 2; ++i) {
        fs::remove(root / "t.vcr");
        const ProgramRun run = RunProgramUnderTest(ProgramUnderTest(), i == 0 ? first : second, a);
        ASSERT_EQ(run.status, 0) << run.err;
        wanted[i] = ReadFile(root / "t.vcr");
    }
    ASSERT_NE(wanted[0], wanted[1]);
    ASSERT_NE(wanted[0].size(), wanted[1].size());
    fs::remove(root / "t.vcr");
    ASSERT_TRUE(qtest::WriteFile(root / "t.vcr", "old"));
    fs::create_hard_link(root / "t.vcr", root / "other name.vcr");
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ProgramRun runs[2];
        std::thread other([&] { runs[1] = RunProgramUnderTest(ProgramUnderTest(), second, b); });
        runs[0] = RunProgramUnderTest(ProgramUnderTest(), first, a);
        other.join();
        EXPECT_EQ(runs[0].status, 0) << runs[0].err;
        EXPECT_EQ(runs[1].status, 0) << runs[1].err;
        const std::string now = ReadFile(root / "t.vcr");
        EXPECT_TRUE(now == wanted[0] || now == wanted[1]) << "neither replay whole: " << now.size() << " bytes";
        EXPECT_EQ(fs::hard_link_count(root / "t.vcr"), 2u);
    }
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

// A closed standard output must not become the next file opened: the list
// can then not be given, and neither the log nor the replay receives it.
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

}  // namespace
