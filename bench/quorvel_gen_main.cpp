// quorvel-gen: writes a deterministic race replay (see race_gen.h).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "race_gen.h"

namespace {

// Printed by --help on standard output and by Fail on standard error. The limits quoted here are
// repeated in the parsing below and in CheckRequest, so they have to change together.
const char kUsage[] =
    "Usage: quorvel-gen [options] OUT\n"
    "Writes a deterministic race replay to OUT (gzip unless --plain or --zlib).\n"
    "  --drivers N    cars, 1 to 127 (default 40), named \"Driver 01\", \"Driver 02\"...\n"
    "                 with slots 0 to N-1\n"
    "  --minutes M    length in minutes, may be fractional (default 60)\n"
    "  --seconds S    length in seconds, instead of --minutes\n"
    "  --rate R       slices per second, one event per car in each (default 20)\n"
    "  --variant V    game variant 0, 1, 3 or 4: header-word layout, extra block (default 0)\n"
    "  --seed S       changes the lap times and car data (default 1)\n"
    "  --plain        uncompressed file\n"
    "  --zlib         zlib-wrapped instead of gzip\n"
    "  --quiet        no summary line on standard output\n"
    "Every car does an out-lap (lap 0, untimed), then timed laps of 80-100 s\n"
    "numbered from 1; the same options always give the same bytes.\n";

// errno is cleared first because strtol sets it on overflow but does not reset it. `end == s`
// catches text without a number and `*end` catches a tail, as in "12x". `out` is written on
// success alone.
bool ParseLong(const char* s, long lo, long hi, long& out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (errno || end == s || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// strtod also accepts "nan" and "inf"; these pass here and are turned down later by CheckRequest.
bool ParseDouble(const char* s, double& out) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (errno || end == s || *end) return false;
    out = v;
    return true;
}

// Returns 2, the exit status for a wrong command line, so that main can return the call directly;
// a failed write exits with 1.
int Fail(const std::string& why) {
    std::fprintf(stderr, "quorvel-gen: %s\n%s", why.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    racegen::RaceRequest request;
    racegen::Container container = racegen::Container::Gzip;
    bool quiet = false;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves `i` onto it, so the loop doesn't read it
        // again as an option or file name. It returns false when the command line ends there. In
        // "--seed --plain" the value is "--plain", which ParseLong then rejects.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long n = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--drivers") {
            if (!value(v) || !ParseLong(v, 1, racegen::kMaxDrivers, n)) return Fail("--drivers needs 1 to 127");
            request.drivers = static_cast<int>(n);
        } else if (arg == "--minutes" || arg == "--seconds") {
            double d = 0;
            if (!value(v) || !ParseDouble(v, d)) return Fail(arg + " needs a number");
            // Both options set the same field, so the later one wins; --minutes 1.5 stores 90
            // seconds.
            request.seconds = arg == "--minutes" ? d * 60.0 : d;
        } else if (arg == "--rate") {
            if (!value(v) || !ParseLong(v, 1, 100, n)) return Fail("--rate needs 1 to 100");
            request.eventsPerSecond = static_cast<int>(n);
        } else if (arg == "--variant") {
            // The range check lets 2 through; CheckRequest refuses it after the loop.
            if (!value(v) || !ParseLong(v, 0, 4, n)) return Fail("--variant needs 0, 1, 3 or 4");
            request.variant = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!value(v) || !ParseLong(v, 0, 0xFFFFFFFFL, n)) return Fail("--seed needs a number from 0 to 4294967295");
            request.seed = static_cast<uint32_t>(n);
        } else if (arg == "--plain") {
            container = racegen::Container::Plain;
        } else if (arg == "--zlib") {
            container = racegen::Container::Zlib;
        } else if (arg == "--quiet") {
            // A lone "-" is not treated as an option and goes on to be the output file name.
            quiet = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Fail("unknown option " + arg);
        } else if (out.empty()) {
            out = arg;
        } else {
            return Fail("more than one output file given");
        }
    }
    if (out.empty()) return Fail("no output file given");
    // Catches what the single options can't, such as a length that rounds to no slice at the
    // chosen rate, before the output file is opened.
    const std::string bad = racegen::CheckRequest(request);
    if (!bad.empty()) return Fail(bad);

    std::string error;
    if (!racegen::WriteRaceFile(request, container, out, &error)) {
        std::fprintf(stderr, "quorvel-gen: %s\n", error.c_str());
        return 1;
    }
    if (!quiet) {
        // The plan is worked out again from the request, which gives the same figures because
        // generation is deterministic. Its byte count is the decompressed size, not the size on
        // disk.
        const racegen::RacePlan plan = racegen::PlanRace(request);
        std::printf("%s: variant %d, %d drivers, %u slices, %u events, %llu bytes decompressed\n", out.c_str(),
                    request.variant, request.drivers, plan.slices, plan.events,
                    static_cast<unsigned long long>(plan.plainBytes));
    }
    return 0;
}
