// Writing replays: the gzip output, the round trip, and failures that must
// leave an existing target as it was.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "collecting_reporter.h"
#include "compression.h"
#include "replay/deflate_scan.h"
#include "replay/platform.h"
#include "replay_file_builder.h"
#include "replay_test_util.h"
#include "temp_dir.h"

using namespace qtest;

namespace {
int link_file(const std::string& from, const std::string& to) { return link(from.c_str(), to.c_str()); }
}  // namespace

namespace {

struct LapRow {
    int slot, lapNumber;
    float lapTime, sector1, sector2, sector3, startTime, endTime;
    size_t events;
    bool operator==(const LapRow& o) const {
        return slot == o.slot && lapNumber == o.lapNumber && lapTime == o.lapTime && sector1 == o.sector1 &&
               sector2 == o.sector2 && sector3 == o.sector3 && startTime == o.startTime && endTime == o.endTime &&
               events == o.events;
    }
};

std::vector<LapRow> LapTable(const cVCRfile& replay) {
    std::vector<LapRow> rows;
    for (const auto& p : replay.header->participants)
        if (p->laps)
            for (const auto& l : *p->laps)
                rows.push_back({p->slot, l->lapNumber, l->lapTime, l->sector1, l->sector2, l->sector3, l->startTime,
                                l->endTime, l->events.size()});
    return rows;
}

// Runs Save in a child process, so a test can change the process's user or
// limits for it alone. Returns the child's exit code: 1 saved, 0 refused,
// 3 the set-up in the child failed.
template <typename SetUp>
int SaveInChild(cVCRfile& replay, const std::string& path, SetUp setUp) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!setUp()) _exit(3);
        CollectingReporter quiet;
        ScopedReporter scope(&quiet);
        _exit(replay.Save(path) ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// For a child's set-up: writes past `limit` bytes fail (SIGXFSZ keeps its
// default action, so Save must not die of it).
bool LimitFileSize(rlim_t limit) {
    signal(SIGXFSZ, SIG_DFL);
    rlimit l;
    if (getrlimit(RLIMIT_FSIZE, &l) != 0) return false;
    l.rlim_cur = limit;
    return setrlimit(RLIMIT_FSIZE, &l) == 0;
}

// A replay of random-looking payloads, which gzip cannot shrink much.
std::unique_ptr<cVCRfile> LoadedRace(int drivers = 3, int laps = 2) {
    auto replay = std::make_unique<cVCRfile>();
    CaptureReports reports;
    if (!LoadBytes(*replay, GenerateRace(gameVariant, drivers, laps).Bytes())) ADD_FAILURE() << "generated race";
    return replay;
}

}  // namespace

TEST(Save, LoadSaveLoadKeepsEveryByte) {
    TempDir dir;
    ReplayFileBuilder b = GenerateRace(gameVariant, 4, 3);
    ASSERT_GT(b.slices.size(), 100u);
    std::string source = b.Bytes();
    source.replace(18, 3, "abc");  // anything goes there in an input file
    const std::string expected = b.Bytes();

    CaptureReports reports;
    cVCRfile first;
    ASSERT_TRUE(LoadBytes(first, source));
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_EQ(first.slices->size(), b.slices.size());
    const std::vector<LapRow> laps = LapTable(first);
    ASSERT_GE(laps.size(), 4u * 4u);
    EXPECT_EQ(first.Serialize(), expected);

    const std::string path = dir.File("out.vcr");
    ASSERT_TRUE(first.Save(path));
    EXPECT_TRUE(first.compressed);
    EXPECT_EQ(first.header->signature, Signature(true));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.vcr"});

    const std::string saved = ReadFile(path);
    ASSERT_GE(saved.size(), 18u);
    EXPECT_EQ(static_cast<uint8_t>(saved[0]), 0x1F);
    EXPECT_EQ(static_cast<uint8_t>(saved[1]), 0x8B);
    EXPECT_EQ(saved[2], 8);  // deflate
    EXPECT_EQ(saved[8], 2);  // the gzip header's mark for maximum compression
    std::string inflated;
    ASSERT_TRUE(Inflate(saved, inflated));
    std::string marked = expected;
    marked[kMarkAt] = '$';
    EXPECT_EQ(inflated.substr(0, kSignatureBytes), Signature(true));
    EXPECT_EQ(inflated.substr(14, 7), "(c)2006");
    EXPECT_EQ(inflated, marked);
    // Save changes nothing but the mark.
    EXPECT_EQ(first.Serialize(), marked);

    cVCRfile second;
    ASSERT_TRUE(second.Load(path));
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_TRUE(second.compressed);
    EXPECT_EQ(second.Serialize(), marked);
    EXPECT_EQ(LapTable(second), laps);
}

TEST(Save, ReplayWithoutSlicesWritesTheHeaderOnly) {
    TempDir dir;
    auto header = std::make_unique<cVCRheader>();
    header->trackName = "Ring";
    cParticipant driver;
    driver.slot = 4;
    driver.driverName = "Ann";
    header->AddParticipantCopy(driver, 1);
    cVCRfile replay;
    replay.SetHeader(std::move(header));
    ASSERT_FALSE(replay.slices);
    const std::string path = dir.File("header-only.vcr");
    ASSERT_TRUE(replay.Save(path));

    std::string inflated;
    ASSERT_TRUE(Inflate(ReadFile(path), inflated));
    EXPECT_EQ(inflated, WrittenHeader(*replay.header));
    cVCRfile back;
    CaptureReports reports;
    ASSERT_TRUE(back.Load(path));
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_TRUE(back.slices->empty());
    EXPECT_EQ(back.header->participants.at(0)->driverName, "Ann");
}

TEST(Save, ReplacesAnExistingTarget) {
    TempDir dir;
    const std::string path = dir.Write("out.vcr", "old content");
    auto replay = LoadedRace();
    ASSERT_TRUE(replay->Save(path));
    ASSERT_TRUE(replay->Save(path));
    std::string inflated;
    ASSERT_TRUE(Inflate(ReadFile(path), inflated));
    EXPECT_EQ(inflated, replay->Serialize());
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.vcr"});
}

TEST(SaveFailure, TargetThatCannotBeCreated) {
    TempDir dir;
    dir.Write("plain file", "x");
    auto replay = LoadedRace(1, 1);
    for (const std::string& path : {dir.File("missing folder/out.vcr"), dir.File("plain file/out.vcr")}) {
        SCOPED_TRACE(path);
        CaptureReports reports;
        EXPECT_FALSE(replay->Save(path));
        EXPECT_EQ(reports.Errors(), std::vector<std::string>{"ERROR: unable to open file '" + path + "'"});
        EXPECT_EQ(dir.List(), std::vector<std::string>{"plain file"});
        EXPECT_EQ(ReadFile(dir.File("plain file")), "x");
    }
}

TEST(SaveFailure, TargetIsADirectory) {
    TempDir dir;
    const std::string target = dir.File("a folder");
    ASSERT_TRUE(std::filesystem::create_directory(target));
    dir.Write("a folder/inside", "kept");
    auto replay = LoadedRace(1, 1);
    CaptureReports reports;
    EXPECT_FALSE(replay->Save(target));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(ReadFile(dir.File("a folder/inside")), "kept");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a folder"});
}

// Root may write anywhere, so the child drops to an unprivileged user first.
TEST(SaveFailure, FolderNotWritable) {
    TempDir dir;
    const std::string target = dir.Write("out.vcr", "old content");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    auto replay = LoadedRace(1, 1);
    const int result = SaveInChild(*replay, target, [] {
        if (geteuid() != 0) return true;
        return setgid(65534) == 0 && setuid(65534) == 0;
    });
    chmod(dir.Path().c_str(), 0700);
    if (result == 3) GTEST_SKIP() << "cannot leave root in the child";
    EXPECT_EQ(result, 0) << "Save reported success";
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.vcr"});
}

// A file-size limit makes writes fail part-way, for root as well: the next
// best thing to a full disk.
TEST(SaveFailure, WriteErrorPartWay) {
    TempDir dir;
    const std::string target = dir.Write("out.vcr", "old content");
    auto replay = LoadedRace(3, 2);
    ASSERT_GT(Gzip(replay->Serialize()).size(), 40u * 1024) << "the replay must not fit under the limit";
    for (const rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(32 * 1024)}) {
        SCOPED_TRACE(limit);
        const int result = SaveInChild(*replay, target, [limit] { return LimitFileSize(limit); });
        ASSERT_NE(result, 3) << "cannot set the file-size limit";
        EXPECT_EQ(result, 0) << "Save reported success";
        EXPECT_EQ(ReadFile(target), "old content");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"out.vcr"});
    }
}

namespace {

std::string SavedContent(const std::string& path) {
    std::string inflated;
    if (!Inflate(ReadFile(path), inflated)) return "not a readable gzip file";
    return inflated;
}

}  // namespace

// A file with another name (a hard link) is rewritten in place. A full disk or
// the file-size limit stops that before an old byte is touched: both names
// keep the old replay byte for byte.
TEST(SaveFailure, InPlaceRewriteKeepsTheOldFile) {
    TempDir dir;
    std::string old(5000, '\0');
    for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 7 + 3);
    const std::string first = dir.Write("keep.vcr", old);
    const std::string second = dir.File("other-name.vcr");
    ASSERT_EQ(link_file(first, second), 0);
    auto replay = LoadedRace(3, 2);
    ASSERT_GT(Gzip(replay->Serialize()).size(), 40u * 1024) << "the replay must not fit under the limit";
    for (const rlim_t limit : {rlim_t(100), rlim_t(32 * 1024)}) {
        SCOPED_TRACE(limit);
        const int result = SaveInChild(*replay, first, [limit] { return LimitFileSize(limit); });
        ASSERT_NE(result, 3) << "cannot set the file-size limit";
        EXPECT_EQ(result, 0) << "Save reported success";
        EXPECT_EQ(ReadFile(first), old);
        EXPECT_EQ(ReadFile(second), old);
        EXPECT_EQ(std::filesystem::hard_link_count(first), 2u);
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"keep.vcr", "other-name.vcr"}));
    }
    // Without a limit the rewrite goes through, shorter or longer than before.
    CaptureReports reports;
    ASSERT_TRUE(replay->Save(second));
    std::string expected = replay->Serialize();
    expected[kMarkAt] = '$';
    EXPECT_EQ(SavedContent(first), expected);
}

// A write that fails says why, in the system's words, whether the file is
// replaced by renaming or rewritten in place.
TEST(SaveFailure, AFailedWriteSaysWhy) {
    auto replay = LoadedRace(3, 2);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        TempDir dir;
        const std::string target = dir.Write("out.vcr", "old content");
        if (linked) {
            ASSERT_EQ(link_file(target, dir.File("other.vcr")), 0);
        }
        const std::string said = dir.File("said.txt");
        const int result = SaveInChild(*replay, target, [&] {
            rlimit before;
            if (getrlimit(RLIMIT_FSIZE, &before) != 0 || !LimitFileSize(1000)) return false;
            CollectingReporter reports;
            bool saved;
            {
                ScopedReporter scope(&reports);
                saved = replay->Save(target);
            }
            setrlimit(RLIMIT_FSIZE, &before);
            std::string text;
            for (const std::string& e : reports.Errors()) text += e + "\n";
            WriteFile(said, text);
            _exit(saved ? 1 : 0);
            return true;
        });
        ASSERT_EQ(result, 0);
        EXPECT_EQ(ReadFile(said), "ERROR: unable to write file '" + target + "': " +
                                      std::generic_category().message(EFBIG) + "\n");
        EXPECT_EQ(ReadFile(target), "old content");
    }
}

// An interrupt, termination, hang-up or broken pipe while a file is being
// written ends the program as before, without leaving the temporary file.
TEST(SaveFailure, SignalWhileWritingRemovesTheTemporaryFile) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::string target = dir.Write("out.vcr", "old content");
        const pid_t pid = fork();
        if (pid == 0) {
            AtomicFileWriter writer(target);
            if (writer.Open() != AtomicFileWriter::OpenResult::Opened || !writer.Write("new", 3)) _exit(3);
            raise(sig);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"out.vcr"});
        EXPECT_EQ(ReadFile(target), "old content");
    }
}

namespace {

// Bytes that tell every part of a file apart from another's of other `seed`.
std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Starts a child that rewrites `target` in place with `content`: it opens
// and fills the writer, writes a byte to `ready`, waits for a byte on `go`
// (when given), commits and then waits to be ended (`linger`) or exits with
// 1 when the commit succeeded, 0 when it failed.
pid_t StartRewrite(const std::string& target, const std::string& content, int ready, int go, bool linger) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    AtomicFileWriter writer(target);
    if (writer.Open() != AtomicFileWriter::OpenResult::Opened || !writer.Write(content.data(), content.size()))
        _exit(3);
    char c = 'r';
    if (write(ready, &c, 1) != 1) _exit(3);
    if (go >= 0 && read(go, &c, 1) != 1) _exit(3);
    const bool ok = writer.Commit();
    if (linger)
        for (;;) pause();
    _exit(ok ? 1 : 0);
}

}  // namespace

// A file with hard links is rewritten in place. An interrupt, termination or
// hang-up at any moment of that still ends the program as before, and the
// file is then the old one or the new one, never a mix of both.
TEST(SaveFailure, SignalDuringInPlaceRewriteLeavesOldOrNew) {
    TempDir dir;
    const std::string old = Pattern(6 << 20, 1);
    const std::string target = dir.Write("linked.vcr", old);
    ASSERT_EQ(link_file(target, dir.File("second-name.vcr")), 0);
    const std::string longer = Pattern(9 << 20, 2), shorter = Pattern(3 << 20, 3);

    // How long a rewrite takes here, so the signals fall all over it.
    auto started = std::chrono::steady_clock::now();
    {
        AtomicFileWriter writer(target);
        ASSERT_EQ(writer.Open(), AtomicFileWriter::OpenResult::Opened);
        ASSERT_TRUE(writer.Write(longer.data(), longer.size()));
        started = std::chrono::steady_clock::now();
        ASSERT_TRUE(writer.Commit());
    }
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> delay(0, took.count() * 3 / 2 + 200);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    int oldSeen = 0, newSeen = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WriteFile(target, old));
        const std::string& content = round % 2 ? shorter : longer;
        const int sig = signals[round % 3];
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = StartRewrite(target, content, ready[1], -1, true);
        ASSERT_GT(pid, 0);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(ready[0]);
        close(ready[1]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        const std::string now = ReadFile(target);
        if (now == old)
            ++oldSeen;
        else if (now == content)
            ++newSeen;
        else
            ADD_FAILURE() << "the file is neither old nor new: " << now.size() << " bytes";
        EXPECT_EQ(std::filesystem::hard_link_count(target), 2u);
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"linked.vcr", "second-name.vcr"}));
    RecordProperty("old", oldSeen);
    RecordProperty("new", newSeen);
}

// Two programs rewriting one file with hard links at the same moment take
// turns: both succeed and the file is the one written last, whole.
TEST(SaveFailure, TwoWritersOfALinkedFileTakeTurns) {
    TempDir dir;
    const std::string target = dir.Write("linked.vcr", Pattern(5 << 20, 1));
    ASSERT_EQ(link_file(target, dir.File("second-name.vcr")), 0);
    const std::string first = Pattern(7 << 20, 2), second = Pattern(2 << 20, 3);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t a = StartRewrite(target, first, ready[1], go[0], false);
        const pid_t b = StartRewrite(target, second, ready[1], go[0], false);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        char c[2];
        ASSERT_EQ(read(ready[0], c, 1), 1);
        ASSERT_EQ(read(ready[0], c, 1), 1);
        ASSERT_EQ(write(go[1], "gg", 2), 2);  // both commit at once
        for (const pid_t pid : {a, b}) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1) << "a rewrite failed";
        }
        for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
        const std::string now = ReadFile(target);
        EXPECT_TRUE(now == first || now == second) << "a mix of both writers: " << now.size() << " bytes";
    }
}

// A symbolic link that another user put into a shared folder with the sticky
// bit (the temporary folder) is not followed, as the system's protection of
// such folders would not follow it: saving there must not write the file the
// link points to. The user's own link there is followed.
TEST(SaveTarget, OtherUsersLinkInStickyFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    TempDir dir;
    const std::string shared = dir.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string victim = dir.Write("victim.vcr", "precious");
    const std::string planted = shared + "/out.vcr";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    auto replay = LoadedRace(1, 1);
    {
        CaptureReports reports;
        EXPECT_FALSE(replay->Save(planted));
        EXPECT_EQ(reports.Errors(), std::vector<std::string>{"ERROR: '" + planted +
                                                             "' is a symbolic link of another user in a shared "
                                                             "folder; nothing was written through it"});
    }
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));

    ASSERT_EQ(lchown(planted.c_str(), 0, 0), 0);
    CaptureReports reports;
    EXPECT_TRUE(replay->Save(planted));
    EXPECT_NE(ReadFile(victim), "precious");
}

// What a target path names decides what Save writes: the file a link points
// to, the one file hard links share, never a device or a pipe.
TEST(SaveTarget, LinksDevicesAndPipes) {
    TempDir dir;
    auto replay = LoadedRace(1, 1);
    const std::string expected = [&] {
        std::string s = replay->Serialize();
        s[kMarkAt] = '$';
        return s;
    }();

    const std::string real = dir.Write("real.vcr", "old");
    const std::string link = dir.File("link.vcr");
    ASSERT_EQ(symlink("real.vcr", link.c_str()), 0);
    {
        CaptureReports reports;
        ASSERT_TRUE(replay->Save(link));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(SavedContent(real), expected);
    }

    const std::string dangling = dir.File("dangling.vcr");
    ASSERT_EQ(symlink("made-by-save.vcr", dangling.c_str()), 0);
    {
        CaptureReports reports;
        ASSERT_TRUE(replay->Save(dangling));
        EXPECT_TRUE(std::filesystem::is_symlink(dangling));
        EXPECT_EQ(SavedContent(dir.File("made-by-save.vcr")), expected);
    }

    const std::string first = dir.Write("first.vcr", "old");
    const std::string second = dir.File("second.vcr");
    ASSERT_EQ(link_file(first, second), 0);
    {
        CaptureReports reports;
        ASSERT_TRUE(replay->Save(second));
        EXPECT_EQ(SavedContent(first), expected) << "the hard link was broken";
        EXPECT_EQ(std::filesystem::hard_link_count(first), 2u);
    }

    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& target : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(target);
        CaptureReports reports;
        EXPECT_FALSE(replay->Save(target));
        EXPECT_EQ(reports.Errors(),
                  std::vector<std::string>{"ERROR: '" + target + "' is not a regular file; nothing was written to it"});
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const std::vector<std::string> left = dir.List();
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const std::string& n) { return n.find(".tmp") != n.npos; }));
}

// A replaced file keeps its permission bits and owner; a file without write
// permission is refused, also for root.
TEST(SaveTarget, PermissionsAndOwnerAreKept) {
    TempDir dir;
    auto replay = LoadedRace(1, 1);

    const std::string secret = dir.Write("secret.vcr", "old");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(secret.c_str(), 65534, 65534), 0);
    }
    {
        CaptureReports reports;
        ASSERT_TRUE(replay->Save(secret));
    }
    struct stat st;
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }

    const std::string locked = dir.Write("locked.vcr", "old");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    {
        CaptureReports reports;
        EXPECT_FALSE(replay->Save(locked));
        EXPECT_EQ(reports.Errors(), std::vector<std::string>{"ERROR: no permission to write file '" + locked + "'"});
    }
    EXPECT_EQ(ReadFile(locked), "old");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"locked.vcr", "secret.vcr"}));
}

// The temporary file's name is short whatever the target's: a name of the
// file system's full length saves.
TEST(SaveTarget, LongestFileName) {
    TempDir dir;
    auto replay = LoadedRace(1, 1);
    for (const size_t length : {size_t(243), size_t(255)}) {
        const std::string name = std::string(length - 4, 'n') + ".vcr";
        CaptureReports reports;
        EXPECT_TRUE(replay->Save(dir.File(name))) << length;
        EXPECT_TRUE(reports.reports.empty());
    }
    EXPECT_EQ(dir.List().size(), 2u);
}

// A file the user may write, in a folder the user may not: rewritten in place.
TEST(SaveTarget, WritableFileInFolderNotWritable) {
    TempDir dir;
    const std::string target = dir.Write("out.vcr", std::string(100000, 'x'));
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    auto replay = LoadedRace(1, 1);
    const int result = SaveInChild(*replay, target, [] {
        if (geteuid() != 0) return true;
        return setgid(65534) == 0 && setuid(65534) == 0;
    });
    chmod(dir.Path().c_str(), 0700);
    if (result == 3) GTEST_SKIP() << "cannot leave root in the child";
    EXPECT_EQ(result, 1) << "Save refused";
    std::string expected = replay->Serialize();
    expected[kMarkAt] = '$';
    EXPECT_EQ(SavedContent(target), expected) << "the old, longer content must be cut off";
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.vcr"});
}

// Large inputs are compressed in pieces on all cores and stitched into one
// deflate stream: every size around the piece boundaries must inflate, as
// one gzip member with a correct trailer, to exactly the input, also when the
// input is still being written while the first pieces are compressed.
TEST(GzipWriter, PiecesMakeOneMember) {
    const size_t mib = size_t(1) << 20;
    std::string data(26 * mib + 12345, '\0');
    uint32_t x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = "abcdefgh  \n\0\xFF"[(x >> 16) % 13];  // compressible, not trivially
    }
    for (const size_t size : {2 * mib - 1, 2 * mib, 8 * mib + 1, 26 * mib + 12345}) {
        for (const bool produced : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (produced ? " produced" : " ready"));
            GzipBytes out;
            std::string target(size, '\0');
            const uint8_t* input = reinterpret_cast<const uint8_t*>(produced ? target.data() : data.data());
            size_t published = 0;
            // Writes and publishes the input in uneven steps, the last one short.
            GzipProducer producer = [&](const std::function<void(size_t)>& publish) {
                for (size_t at = 0; at < size;) {
                    const size_t n = std::min(size - at, mib / 3 + at % 7777);
                    std::memcpy(&target[at], &data[at], n);
                    at += n;
                    publish(at);
                    published = at;
                }
            };
            ASSERT_TRUE(CompressGzip(input, size, out, produced ? producer : GzipProducer()));
            if (produced) {
                EXPECT_EQ(published, size);
            }
            const std::string gz(reinterpret_cast<const char*>(out.data.get()), out.size);
            EXPECT_EQ(static_cast<uint8_t>(gz[8]), 2);  // the gzip header's mark for maximum compression
            std::string inflated;
            ASSERT_TRUE(Inflate(gz, inflated)) << "damaged stream or trailer";
            ASSERT_EQ(inflated.size(), size);
            EXPECT_TRUE(inflated == data.substr(0, size));
            EXPECT_LT(out.size, size / 2);
        }
    }
}

// The pieces depend on the size alone: with one processor, two or all of
// them the same input gives the same bytes, so every machine (and the Windows
// build) writes the same file. The thread count follows the processors the
// process may use.
TEST(GzipWriter, TheBytesDoNotDependOnTheProcessorsAllowed) {
#ifdef __linux__
    const size_t mib = size_t(1) << 20;
    std::string data(11 * mib + 777, '\0');
    uint32_t x = 777;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = "abcdefgh  \n\0\xFF"[(x >> 16) % 13];
    }
    const uint8_t* input = reinterpret_cast<const uint8_t*>(data.data());
    auto compress = [&] {
        GzipBytes out;
        EXPECT_TRUE(CompressGzip(input, data.size(), out));
        return std::string(reinterpret_cast<const char*>(out.data.get()), out.size);
    };
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const std::string everywhere = compress();
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    for (size_t n = 1; n <= cpus.size(); ++n) {
        SCOPED_TRACE(testing::Message() << n << " processors");
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(platform::UsableProcessors(), n);
        const std::string bytes = compress();
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        EXPECT_TRUE(bytes == everywhere);
    }
    EXPECT_EQ(platform::UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
#else
    GTEST_SKIP() << "sets the thread's processors the Linux way";
#endif
}

namespace {

// Raw deflate from zlib with the given level and strategy; a full flush every
// `flushEvery` bytes puts empty stored blocks in between.
std::string ZlibRawDeflate(const std::string& bytes, int level, int strategy, size_t flushEvery) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::string out(deflateBound(&z, bytes.size()) + 64 * (bytes.size() / flushEvery + 1), '\0');
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t at = 0;;) {
        const size_t n = std::min(flushEvery, bytes.size() - at);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        z.avail_in = static_cast<uInt>(n);
        at += n;
        const bool last = at == bytes.size();
        EXPECT_NE(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), Z_STREAM_ERROR);
        if (last) break;
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Where zlib, inflating block by block, finds the final block and its end.
DeflateEnd ZlibFinalBlock(const std::string& raw) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    std::string sink(size_t(1) << 16, '\0');
    DeflateEnd end;
    uint64_t blockOutput = 0;
    for (int rc = Z_OK; rc != Z_STREAM_END;) {
        z.next_out = reinterpret_cast<Bytef*>(&sink[0]);
        z.avail_out = static_cast<uInt>(sink.size());
        rc = inflate(&z, Z_BLOCK);
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_out == 0)) {
            ADD_FAILURE() << "zlib cannot inflate the fixture";
            break;
        }
        if ((z.data_type & 128) && !(z.data_type & 64)) {
            end.finalBlockBit = uint64_t(z.total_in) * 8 - (z.data_type & 7);
            blockOutput = z.total_out;
        }
        if ((z.data_type & 128) && (z.data_type & 64)) end.paddingBits = z.data_type & 7;
    }
    end.finalBlockOutput = blockOutput;
    end.totalOutput = z.total_out;
    inflateEnd(&z);
    return end;
}

}  // namespace

// The block walk finds the final block of streams of every block kind (stored,
// fixed and dynamic codes, long codes, flushes in between) where zlib finds
// it, and refuses streams that are cut short, run on past their end or use
// the reserved block type.
TEST(DeflateScan, FindsTheFinalBlockWhereZlibDoes) {
    std::string text(3 << 20, '\0');
    std::string noise(300000, '\0');
    std::string skewed(400000, '\0');
    uint32_t x = 77;
    for (char& c : text) {
        x = x * 1103515245u + 12345u;
        c = "the quick brown fox \n\0\xFF"[(x >> 16) % 23];
    }
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    // Symbol frequencies falling off steeply give codes longer than 11 bits.
    for (char& c : skewed) {
        x = x * 1103515245u + 12345u;
        unsigned v = (x >> 8) & 0xFFFFF, s = 0;
        while (v & 1 && s < 40) {
            v >>= 1;
            ++s;
        }
        c = static_cast<char>(s * 5 + ((x >> 28) & 3));
    }
    struct Case {
        const char* name;
        std::string raw;
        size_t size;
    };
    const Case cases[] = {
        {"dynamic codes", ZlibRawDeflate(text, 9, Z_DEFAULT_STRATEGY, text.size()), text.size()},
        {"dynamic codes, flushed", ZlibRawDeflate(text, 6, Z_DEFAULT_STRATEGY, 100000), text.size()},
        {"fixed codes", ZlibRawDeflate(text.substr(0, 200000), 9, Z_FIXED, 70000), 200000},
        {"Huffman codes only, long codes", ZlibRawDeflate(skewed, 9, Z_HUFFMAN_ONLY, skewed.size()), skewed.size()},
        {"stored", ZlibRawDeflate(noise, 0, Z_DEFAULT_STRATEGY, noise.size()), noise.size()},
        {"incompressible at level 9", ZlibRawDeflate(noise, 9, Z_DEFAULT_STRATEGY, noise.size()), noise.size()},
        {"one byte", ZlibRawDeflate("x", 9, Z_DEFAULT_STRATEGY, 1), 1},
        {"empty", ZlibRawDeflate("", 9, Z_DEFAULT_STRATEGY, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(c.raw.data());
        DeflateEnd found;
        ASSERT_TRUE(ScanDeflateEnd(raw, c.raw.size(), found));
        const DeflateEnd expected = ZlibFinalBlock(c.raw);
        EXPECT_EQ(found.finalBlockBit, expected.finalBlockBit);
        EXPECT_EQ(found.paddingBits, expected.paddingBits);
        EXPECT_EQ(found.finalBlockOutput, expected.finalBlockOutput);
        EXPECT_EQ(found.totalOutput, c.size);

        DeflateEnd ignored;
        if (!c.raw.empty()) {
            EXPECT_FALSE(ScanDeflateEnd(raw, c.raw.size() - 1, ignored)) << "cut by a byte";
        }
        const std::string longer = c.raw + '\0';
        EXPECT_FALSE(ScanDeflateEnd(reinterpret_cast<const uint8_t*>(longer.data()), longer.size(), ignored))
            << "a byte after the end";
    }
    const uint8_t reserved[] = {0x07, 0x00};  // final block of the reserved type
    DeflateEnd found;
    EXPECT_FALSE(ScanDeflateEnd(reserved, sizeof reserved, found));
}
