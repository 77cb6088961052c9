#pragma once

// Where the shared sample replays are: the folder the build was configured
// with, or QUORVEL_SAMPLES_DIR from the environment when that is set.

#include <string>

#include <gtest/gtest.h>

namespace qtest {

// The samples folder, or "" when it is not there.
std::string SamplesDir();

}  // namespace qtest

// Skips the calling test when the samples are missing (a checkout without the
// shared folder); stores the folder in `dir` otherwise.
#define QUORVEL_REQUIRE_SAMPLES(dir)                                                       \
    const std::string dir = ::qtest::SamplesDir();                                         \
    if (dir.empty()) GTEST_SKIP() << "sample replays not found (set QUORVEL_SAMPLES_DIR)"
