/*
 * Gives a test a folder of its own and reads and writes whole files as raw bytes. The constructor
 * builds a name from the running test, has mkdtemp make it unique and keeps the result in path_,
 * which File, List and the destructor work from. A folder or file that cannot be created is
 * reported as a non-fatal failure, so the test body carries on.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace qtest {

namespace {

std::string TestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "quorvel";
    // Parameterised tests carry '/' in their names.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    // Bounds the folder name: "quorvel-" (8), at most 80 here and "-XXXXXX" (7) make 95
    // characters.
    return name.substr(0, 80);
}

#ifdef _WIN32
// The Windows C library has no mkdtemp: random names until one is new.
char* mkdtemp(char* pattern) {
    std::string name(pattern);
    const std::string stem = name.substr(0, name.size() - 6);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem;
        for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        std::error_code ec;
        // False for a name that already exists, so a folder made by someone else is never taken
        // over.
        if (fs::create_directory(name, ec)) {
            // Six characters replace six, so the result fits the caller's buffer and its
            // terminator stays.
            std::copy(name.begin(), name.end(), pattern);
            return pattern;
        }
    }
    return nullptr;
}
#endif

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / ("quorvel-" + TestName() + "-XXXXXX")).string();
    if (!mkdtemp(&pattern[0])) {
        ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
        // path_ stays empty, which tells the destructor there is nothing to remove.
        return;
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // A test may have left the folder read-only.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// A name with '/' in it is spelt with the system's separators, as a file
// dialog gives it.
std::string TempDir::File(const std::string& name) const {
    return (fs::path(path_) / fs::path(name).make_preferred()).string();
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = File(name);
    if (!WriteFile(path, bytes)) ADD_FAILURE() << "cannot write " << path;
    return path;
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still shows in the stream state returned
    // below.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace qtest
