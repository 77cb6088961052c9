// The Linux programs keep their windows in a module (lib/quorvel/window/<program>.so)
// that only the window mode loads: the command line runs without it and never
// loads the window toolkit, and a window mode whose module is missing or
// broken says so in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "golden_fixtures.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A copy of quorvel in PREFIX/bin of a folder of its own, with no module
// beside it unless a test puts one there.
struct ProgramCopy {
    qtest::TempDir folder;
    std::string bin = folder / "bin";
    std::string program = bin + "/quorvel";
    // Where the program looks for its module, in this order: as in the build
    // tree, then as installed.
    std::string besideProgram = bin + "/lib/quorvel/window/quorvel.so";
    std::string installed = folder / "lib/quorvel/window/quorvel.so";
    std::string work = folder / "work";

    ProgramCopy() {
        fs::create_directories(work);
        fs::create_directories(bin);
        fs::copy_file(QUORVEL_BIN_V0, program);
        fs::permissions(program, fs::perms::owner_all);
    }
    void PutModule(const std::string& where, const std::string& from) const {
        fs::create_directories(fs::path(where).parent_path());
        fs::copy_file(from, where, fs::copy_options::overwrite_existing);
    }
    void PutModuleBytes(const std::string& where, const std::string& bytes) const {
        fs::create_directories(fs::path(where).parent_path());
        ASSERT_TRUE(qtest::WriteFile(where, bytes));
    }
    ProgramRun Run(const std::vector<std::string>& args,
                   const std::map<std::string, std::optional<std::string>>& env = {}) const {
        return RunProgram(program, args, work, env);
    }
};

// One line, ending the output.
void ExpectOneLine(const std::string& text) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// A shared library of the system that is no module of ours: the zlib this
// test runs with.
std::string SystemLibrary() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.find("/libz.so", at) != std::string::npos) return line.substr(at);
    }
    return "";
}

TEST(WindowModule, AMissingModuleCostsOneLineAndTheCommandLineWorksWithoutIt) {
    ProgramCopy copy;
    ASSERT_TRUE(WriteFixture("race", copy.work + "/race.vcr"));
    // No argument, and a lone replay as a file manager hands it over.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"race.vcr"}}) {
        const ProgramRun run = copy.Run(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        ExpectOneLine(run.err);
        EXPECT_NE(run.err.find("Cannot open the window: its module is missing"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(copy.installed), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(copy.besideProgram), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
    }

    const ProgramRun help = copy.Run({"-help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE((help.out + help.err).find("Usage:"), std::string::npos);
    const ProgramRun list = copy.Run({"-input", "race.vcr", "-list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Alex Marlow"), std::string::npos) << list.out;
    const ProgramRun extract = copy.Run({"-input", "race.vcr", "-output", "fast.vcr", "-fastest"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(fs::exists(copy.work + "/fast_Alex Marlow.vcr"));
}

TEST(WindowModule, AModuleThatCannotServeIsNamedWithTheReason) {
    const std::string zlib = SystemLibrary();
    ASSERT_FALSE(zlib.empty());
    const std::string otherProgram = std::string(QUORVEL_MODULE_DIR) + "/quorvel-gsc.so";
    ASSERT_TRUE(fs::exists(otherProgram));

    struct Case {
        const char* what;
        bool installed;      // PREFIX/lib/quorvel/window, else beside the program
        std::string from;    // a file to copy there, or
        std::string bytes;   // these bytes
        std::string reason;  // in the line, after the module's path
    };
    const Case cases[] = {
        {"no shared library", true, "", std::string(4096, 'x'), "does not load: invalid ELF header"},
        {"an empty file", false, "", "", "does not load: file too short"},
        {"a library of the system", true, zlib, "", "is no window module of Quorvel"},
        {"another program's module", false, otherProgram, "", "is the window module of another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramCopy copy;
        const std::string& where = c.installed ? copy.installed : copy.besideProgram;
        if (c.from.empty())
            copy.PutModuleBytes(where, c.bytes);
        else
            copy.PutModule(where, c.from);
        // The window toolkit that another program's module brings along keeps
        // memory to the end by design.
        const ProgramRun run = copy.Run({}, {{"ASAN_OPTIONS", "detect_leaks=0"}});
        EXPECT_EQ(run.status, 1) << run.err;
        ExpectOneLine(run.err);
        EXPECT_EQ(run.err.rfind("Cannot open the window: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }

    // With a module in both places, the one beside the program is taken (a
    // build in a folder of another build's takes its own).
    ProgramCopy copy;
    copy.PutModuleBytes(copy.besideProgram, "");
    copy.PutModule(copy.installed, otherProgram);
    const ProgramRun run = copy.Run({});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(copy.besideProgram + " does not load: file too short"), std::string::npos) << run.err;
}

// The loader's own account of what it loaded (glibc's LD_DEBUG=files).
bool LoadsToolkit(const std::string& loaderLog) {
    for (const char* library : {"libwx_", "libgtk-3", "libX11", "libglib-2"})
        if (loaderLog.find(library) != std::string::npos) return true;
    return false;
}

TEST(WindowModule, TheCommandLineNeverLoadsTheWindowToolkit) {
    qtest::TempDir work;
    ASSERT_TRUE(WriteFixture("race", work / "race.vcr"));
    const std::map<std::string, std::optional<std::string>> traced = {{"LD_DEBUG", "files"}};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-help"}, std::vector<std::string>{"-input", "race.vcr", "-list"},
          std::vector<std::string>{"-input", "race.vcr", "-list", "-json"}}) {
        const ProgramRun run = RunProgram(QUORVEL_BIN_V0, args, work.Path(), traced);
        EXPECT_EQ(run.status, 0) << args.front();
        ASSERT_NE(run.err.find("libc.so"), std::string::npos) << "the loader logged nothing";
        EXPECT_FALSE(LoadsToolkit(run.err)) << args.front() << "\n" << run.err;
    }
    // The window mode does load it, from its module (here another program's,
    // which then declines to run).
    ProgramCopy copy;
    copy.PutModule(copy.installed, std::string(QUORVEL_MODULE_DIR) + "/quorvel-gsc.so");
    const ProgramRun window = copy.Run({}, {{"LD_DEBUG", "files"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(window.status, 1);
    EXPECT_TRUE(LoadsToolkit(window.err)) << window.err;
}

}  // namespace
