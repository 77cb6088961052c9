#pragma once

// Where the shared sample replays are: the folder the build was configured
// with, or QUORVEL_SAMPLES_DIR from the environment when that is set.

#include <string>

#include <gtest/gtest.h>

namespace qtest {

// The samples folder, or "" when it is not there.
std::string SamplesDir();

// Whether missing samples fail a test instead of skipping it: on a CI server
// (CI=true in the environment) a run without them would prove nothing.
bool MissingSamplesFail();

}  // namespace qtest

// Stores the samples folder in `dir`; when the samples are missing, skips the
// calling test (a checkout without the shared folder), or fails it under CI.
#define QUORVEL_REQUIRE_SAMPLES(dir)                                                            \
    const std::string dir = ::qtest::SamplesDir();                                              \
    if (dir.empty()) {                                                                          \
        if (::qtest::MissingSamplesFail()) GTEST_FAIL() << "sample replays not found under CI"; \
        GTEST_SKIP() << "sample replays not found (set QUORVEL_SAMPLES_DIR)";                   \
    }
