#pragma once

#include <functional>
#include <map>
#include <string>

// The output files of the one-file-per-driver run: "<base>_<driver><extension>",
// with a numbered suffix ("out_a_b_2.vcr") only where two drivers would write
// one file. Two names are one file when they are equal, or, where the output
// folder ignores capitals (always on Windows, where trailing dots and spaces
// do not count either), when they differ only in capitals. Drivers of exactly
// the same name share their file, as they share their lap.
class DriverFileNames {
public:
    // `folderIgnoresCase` is asked at most once, and only when two drivers'
    // names differ in nothing but capitals.
    explicit DriverFileNames(std::function<bool()> folderIgnoresCase);

    // The file for `driver` (replay bytes); `stem` and `extension` UTF-8.
    // Logs (as a message) where a suffix was added.
    std::string For(const std::string& driver, const std::string& stem, const std::string& extension);

private:
    bool MayWrite(const std::string& name, const std::string& driver);
    std::string Take(const std::string& name, const std::string& driver);
    bool IgnoresCase();

    std::function<bool()> folderIgnoresCase_;
    int ignoresCase_ = -1;  // not asked yet
    std::map<std::string, std::string> exact_;   // file name -> driver
    std::map<std::string, std::string> folded_;  // file name in one case -> driver
};
