#pragma once

#include <string>

// Option names compare ignoring case, in ASCII only: the locale's own case
// rules (a Turkish 'I') must not decide whether an option is known.
bool SameIgnoringCase(const std::string& a, const char* b);

// A regular file or anything else that is there and is no folder.
bool InputFileExists(const std::string& path);
