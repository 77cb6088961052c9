/*
 * Answers two kinds of question: whether two option texts match, and what a UTF-8 path names on
 * disk. A failed file system query counts as a no and throws nothing.
 */
#include "app/option_text.h"

#include "replay/file_io.h"

#include <filesystem>
#include <system_error>

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    // Both texts must end together, so "lap" does not match "laps".
    return i == a.size() && !b[i];
}

bool InputFileExists(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::u8path(path), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool InputIsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), error) && !error;
}

bool SameFile(const std::string& a, const std::string& b) { return IsSameFile(a, b); }
