#pragma once

// A folder of its own for one test, removed with everything in it when the
// object goes. Tests never write to the working directory.

#include <string>
#include <vector>

namespace qtest {

class TempDir {
public:
    // Named after the running test, under the system's temporary folder.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of `name` inside the folder (nothing is created).
    std::string File(const std::string& name) const;
    std::string operator/(const std::string& name) const { return File(name); }
    // Writes bytes to `name` inside the folder; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Names of the entries in the folder, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

// Whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace qtest
