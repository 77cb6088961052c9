#pragma once

// Deterministic race replays for the benchmark, the fuzz seeds and tests.
//
// The replay holds one slice per 1/eventsPerSecond seconds with one event per
// car (position-like payloads of 20 to 60 bytes whose values change smoothly),
// plus lap and sector markers at the times the lap plan gives. The game variant
// is a parameter here, not a build constant, so one generator serves every
// variant's tests.

#include <cstdint>
#include <string>
#include <vector>

namespace racegen {

struct RaceRequest {
    int variant = 0;           // 0, 1, 3 or 4: header-word layout and extra block
    int drivers = 40;          // 1..kMaxDrivers
    double seconds = 3600.0;   // replay length
    int eventsPerSecond = 20;  // slices per second, one event per car in each
    uint32_t seed = 1;
};

// Slots are 0..drivers-1 and a slice holds at most 255 events: one per car and
// at most one marker per car.
constexpr int kMaxDrivers = 127;

enum class Container { Plain, Gzip, Zlib };

// Empty when such a race can be generated, else why not.
std::string CheckRequest(const RaceRequest& request);

// Where one lap or sector marker lands in the replay.
struct Marker {
    double crossing = 0;  // replay time of the crossing (stored as float32)
    float elapsed = 0;    // time into the lap (stored as float32); -1 for the out-lap's line
    uint8_t lapNumber = 0;
    uint8_t sectorCode = 0;  // 0x00 line, 0x40 end of sector 1, 0x80 end of sector 2
    uint32_t slice = 0;      // index of the slice that carries it
};

// One driver's markers in time order: an out-lap (lap 0, untimed), then timed
// laps of 80-100 s numbered from 1. Only markers inside the replay are listed.
struct DriverPlan {
    std::string name;  // "Driver 01", ...
    uint8_t slot = 0;
    std::vector<Marker> markers;
};

struct RacePlan {
    uint32_t slices = 0;
    uint32_t events = 0;
    uint64_t plainBytes = 0;  // size of the decompressed replay
    std::vector<DriverPlan> drivers;
};

// The plan of a valid request, computed without producing the replay.
RacePlan PlanRace(const RaceRequest& request);

// The decompressed replay in memory; compressedMark puts the dollar sign at
// signature byte 38, as a compressed file carries it. For small replays.
std::string RaceContent(const RaceRequest& request, bool compressedMark);

// The whole file in memory, wrapped as asked. For small replays.
std::string RaceBytes(const RaceRequest& request, Container container);

// Streams the replay to path without holding it in memory. False, with the
// reason in *error, when the race description is invalid or the file cannot be written
// whole (a partial file may remain).
bool WriteRaceFile(const RaceRequest& request, Container container, const std::string& path,
                   std::string* error = nullptr);

}  // namespace racegen
