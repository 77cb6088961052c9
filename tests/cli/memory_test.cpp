// Running out of memory anywhere in a command: the command ends with a
// message and exit status 1, and leaves no half-written file behind. Each run
// fails one allocation, a different one each time, in a child process.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "replay_builder.h"

namespace {

// The allocation to fail, counted from when it is set; 0: none.
std::atomic<long> failAt{0};
std::atomic<long> counted{0};

void* Allocate(size_t n) {
    if (failAt.load(std::memory_order_relaxed) > 0 && ++counted == failAt.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ReplayBuilder TwoLaps(const std::string& second) {
    ReplayBuilder b;
    b.Participant(3, "Alex Marlow").Participant(7, second);
    b.UntimedLap(3, 1, 100).Lap(3, 100, 1, 100, 30, 35).Lap(3, 200, 2, 92, 28, 33).Event(293, 3);
    b.UntimedLap(7, 2, 101).Lap(7, 101, 1, 96, 29.5f, 34).Event(198, 7);
    return b;
}

// Runs the command line in a child that fails its `k`-th allocation; the
// child's exit status, or -1 when a signal ended it.
int RunFailing(const std::vector<std::string>& args, const std::string& folder, long k) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(3);
        // The log file is what is checked; standard error would flood the test's output.
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 2) < 0) _exit(3);
        std::vector<std::string> copies = args;
        copies.insert(copies.begin(), "quorvel");
        std::vector<char*> argv;
        for (std::string& a : copies) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        counted = 0;
        failAt = k;
        const int status = RunCommandLine(static_cast<int>(copies.size()), argv.data());
        failAt = 0;
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(OutOfMemory, EveryAllocationThatFailsEndsTheRunCleanly) {
    qtest::TempDir folder;
    ASSERT_TRUE(TwoLaps("Ben Ortiz").Save(folder / "a.vcr"));
    ASSERT_TRUE(TwoLaps("Cara Diaz").Save(folder / "b.vcr"));
    const std::vector<std::vector<std::string>> commands = {
        {"-merge", "-output", "m.vcr", "-input", "a.vcr", "-input", "b.vcr", "-log", "run.log"},
        {"-input", "a.vcr", "-output", "out.vcr", "-fastest", "-log", "run.log"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        size_t outOfMemory = 0;
        for (long k = 1; k < 4000; k += (k < 400 ? 3 : 37)) {
            SCOPED_TRACE(k);
            const int status = RunFailing(args, folder.Path(), k);
            ASSERT_TRUE(status == 0 || status == 1) << "the run ended by a signal or with " << status;
            const std::string log = ReadAll(folder / "run.log");
            if (log.find("Not enough memory") != std::string::npos) ++outOfMemory;
            // Memory that runs out after reading ends the run: nothing more is written or said.
            const size_t finish = log.find("Not enough memory to finish");
            if (finish != std::string::npos) {
                EXPECT_EQ(log.find('\n', finish), log.size() - 1) << log;
            }
            // Nothing but memory runs out here: no file may be said to be unwritable.
            EXPECT_EQ(log.find("unable to write"), std::string::npos) << log;
            EXPECT_EQ(log.find("Failed to write"), std::string::npos) << log;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
                const std::string name = entry.path().filename().string();
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
                if (name == "a.vcr" || name == "b.vcr" || name == "run.log") continue;
                // A failed merge writes nothing; the drivers' files written
                // before a failure are whole replays.
                if (name == "m.vcr") {
                    EXPECT_EQ(status, 0) << "m.vcr written by a failed merge";
                }
                EXPECT_TRUE(LoadReplay(entry.path().string())) << name << " is no whole replay";
                std::filesystem::remove(entry.path());
            }
            std::filesystem::remove(folder / "run.log");
        }
        EXPECT_GT(outOfMemory, 0u) << "no failure reached the command's own catch";
    }
}

}  // namespace
