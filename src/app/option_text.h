#pragma once

#include <string>

// Option names compare ignoring case, in ASCII only: the locale's own case
// rules (a Turkish 'I') must not decide whether an option is known.
bool SameIgnoringCase(const std::string& a, const char* b);

// A regular file or anything else that is there and is no folder.
bool InputFileExists(const std::string& path);
// A regular file (links followed): not a pipe, a device or a folder, which
// could keep a read waiting or never end.
bool InputIsRegularFile(const std::string& path);

// Two paths naming one existing file (also through links or another spelling).
bool SameFile(const std::string& a, const std::string& b);
