#include "samples.h"

#include <cstdlib>
#include <filesystem>

namespace qtest {

std::string SamplesDir() {
    namespace fs = std::filesystem;
    const char* fromEnv = std::getenv("QUORVEL_SAMPLES_DIR");
    const std::string dir = fromEnv && *fromEnv ? fromEnv : QUORVEL_SAMPLES_DIR;
    std::error_code ec;
    // The README marks the folder; a stray empty folder of that name is no help.
    if (!fs::is_regular_file(fs::path(dir) / "README.md", ec)) return std::string();
    return dir;
}

bool MissingSamplesFail() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

}  // namespace qtest
