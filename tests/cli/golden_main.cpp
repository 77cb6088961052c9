// The command-line tests' entry point. Every case file is a test of its own,
// "CommandLine.golden.<folder>.<name>", read when it runs, so a case is
// changed or added without building anything:
//   cli_tests_v0                                all tests, every case file
//   cli_tests_v0 --golden-case=<file> [...]     only the case files given
// (ctest runs each case file this way, as v0.golden.<folder>.<name>.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "golden_case.h"

#ifndef QUORVEL_GOLDEN_CASES
#error "QUORVEL_GOLDEN_CASES must name the folder of the case files"
#endif

namespace fs = std::filesystem;

namespace {

class CaseFileTest : public ::testing::Test {
public:
    explicit CaseFileTest(std::string path) : path_(std::move(path)) {}
    void TestBody() override {
        GoldenCase c;
        try {
            c = ReadGoldenCase(path_);
        } catch (const GoldenCaseError& error) {
            FAIL() << error.what();
        }
        RunGoldenCase(c);
    }

private:
    std::string path_;
};

// "options/help.case" in the cases folder is "golden.options.help"; a file
// elsewhere is named by its file name.
std::string TestName(const fs::path& file) {
    fs::path relative = file.lexically_relative(QUORVEL_GOLDEN_CASES);
    if (relative.empty() || *relative.begin() == "..") relative = file.filename();
    relative.replace_extension();
    std::string name = relative.generic_string();
    std::replace(name.begin(), name.end(), '/', '.');
    return "golden." + name;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string option = "--golden-case=";
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(option, 0) != 0) {
            std::fprintf(stderr, "Unknown argument '%s' (use --golden-case=<file>)\n", argv[i]);
            return 2;
        }
        files.push_back(fs::absolute(arg.substr(option.size())));
    }
    if (files.empty()) {
        for (const auto& entry : fs::recursive_directory_iterator(QUORVEL_GOLDEN_CASES))
            if (entry.is_regular_file() && entry.path().extension() == ".case") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else {
        ::testing::GTEST_FLAG(filter) = "CommandLine.golden.*";
    }
    for (const fs::path& file : files) {
        const std::string path = file.string();
        ::testing::RegisterTest("CommandLine", TestName(file).c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [path]() -> ::testing::Test* { return new CaseFileTest(path); });
    }
    return RUN_ALL_TESTS();
}
