#include "golden_fixtures.h"

#include <functional>
#include <limits>
#include <map>

#include "replay/header.h"
#include "temp_dir.h"

const std::string kJurgen1252 = "J\xFCrgen Wei\xDF";
const std::string kJurgenUtf8 = "J\xC3\xBCrgen Wei\xC3\x9F";

ReplayBuilder Race() {
    ReplayBuilder b;
    b.Participant(3, "Alex Marlow").Participant(7, "Ben Ortiz").Participant(9, kJurgen1252);
    b.UntimedLap(3, 1, 100).Lap(3, 100, 1, 100, 30, 35).Lap(3, 200, 2, 92, 28, 33).Event(293, 3);
    b.UntimedLap(7, 2, 101).Lap(7, 101, 1, 96, 29.5f, 34).Lap(7, 197, 2, 94.5f).Event(292, 7);
    b.UntimedLap(9, 3, 102).Lap(9, 102, 1, 98, 30, 30).Event(201, 9);
    return b;
}

ReplayBuilder Solo() {
    ReplayBuilder b;
    b.Participant(5, "Solo Driver").UntimedLap(5, 1, 50).Lap(5, 50, 1, 95, 30, 30).Event(146, 5);
    return b;
}

// A lap whose time is infinite, after a timed one:
//   Alex Marlow, slot 3: 2 = 100 s (30, 35, 35), 3 = inf (30, 35, then inf)
ReplayBuilder InfiniteLap() {
    ReplayBuilder b;
    b.Participant(3, "Alex Marlow").UntimedLap(3, 1, 100).Lap(3, 100, 1, 100, 30, 35);
    b.Event(201, 3);
    b.Marker(230, 3, 30, 2, 0x40);
    b.Marker(265, 3, 65, 2, 0x80);
    b.Marker(300, 3, std::numeric_limits<float>::infinity(), 2, 0x00);
    return b;
}

// A lap time far beyond any session, beside an ordinary lap:
//   Alex Marlow, slot 3: 1 = 1e38 s (30, 35, then 1e38)
//   Ben Ortiz, slot 7:   1 = 96 s (29.5, 34, 32.5)
ReplayBuilder AbsurdLap() {
    ReplayBuilder b;
    b.Participant(3, "Alex Marlow").Participant(7, "Ben Ortiz");
    b.UntimedLap(3, 1, 100);
    b.Marker(130, 3, 30, 1, 0x40);
    b.Marker(165, 3, 65, 1, 0x80);
    b.Marker(200, 3, 1e38f, 1, 0x00);
    b.UntimedLap(7, 2, 101).Lap(7, 101, 1, 96, 29.5f, 34).Event(198, 7);
    return b;
}

uint8_t SessionNamed(const std::string& prefix) {
    for (unsigned v = 0; v < 256; ++v)
        if (std::string(SessionTypeName(v)).rfind(prefix, 0) == 0) return static_cast<uint8_t>(v);
    return 0;
}

ReplayBuilder ChartRace(const std::string& session) {
    ReplayBuilder b;
    b.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(SessionNamed(session));
    b.Participant(3, "Alex <&> \"Fast\"").Participant(4, "Twin").Participant(5, "Twin").Participant(9, kJurgen1252);
    b.UntimedLap(3, 1, 10).Lap(3, 10, 1, 90).Lap(3, 100, 2, 91).Lap(3, 191, 3, 92).Event(284, 3);
    b.UntimedLap(4, 1, 11).Lap(4, 11, 1, 95).Lap(4, 106, 2, 96).Event(203, 4);
    b.UntimedLap(5, 1, 12).Lap(5, 12, 1, 94).Event(107, 5);
    b.UntimedLap(9, 1, 13).Lap(9, 13, 1, 93).Lap(9, 106, 2, 140).Event(247, 9);
    return b;
}

namespace {

// Two participants called Twin: slot 1 = 99 s, slot 2 = 97 s.
ReplayBuilder Twins() {
    ReplayBuilder b;
    b.Participant(1, "Twin").Participant(2, "Twin");
    b.UntimedLap(1, 1, 50).Lap(1, 50, 1, 99).Event(150, 1);
    b.UntimedLap(2, 1, 51).Lap(2, 51, 1, 97).Event(150, 2);
    return b;
}

// Slow, slot 1, and Slower, slot 2: no timed lap.
ReplayBuilder Untimed() {
    ReplayBuilder b;
    b.Participant(1, "Slow").Participant(2, "Slower");
    b.UntimedLap(1, 1, 50).UntimedLap(2, 1, 60);
    return b;
}

// Names a CSV must quote or keep from being taken for a formula.
//   Smith, "Flash" Jo, slot 4: 1 = 95 s (30, 30, 35)
//   =1+1, slot 6:              1 = 96.5 s (29, 31, 36.5)
ReplayBuilder CsvNames() {
    ReplayBuilder b;
    b.Participant(4, "Smith, \"Flash\" Jo").Participant(6, "=1+1");
    b.UntimedLap(4, 1, 50).Lap(4, 50, 1, 95, 30, 30).Event(146, 4);
    b.UntimedLap(6, 2, 51).Lap(6, 51, 1, 96.5f, 29, 31).Event(148, 6);
    return b;
}

// Two more drivers on the track of Race():
//   Cara Diaz, slot 5: 2 = 98 s (31, 36, 31)
//   Dan Ek, slot 9:    1 = 97 s (30.5, 34.5, 32)
ReplayBuilder PairOn(const std::string& track) {
    ReplayBuilder b;
    b.Texts("Test Series.rfm", track);
    b.Participant(5, "Cara Diaz").Participant(9, "Dan Ek");
    b.UntimedLap(5, 1, 50).Lap(5, 50, 1, 98, 31, 36).Event(150, 5);
    b.Lap(9, 0, 0, 97, 30.5f, 34.5f).Event(99, 9);
    return b;
}

ReplayBuilder Pair() { return PairOn("Test Ring.gdb"); }
ReplayBuilder OtherTrack() { return PairOn("Other Ring.gdb"); }

// a/b, a_b and A/B in slots 1 to 3: 91, 92 and 93 s.
ReplayBuilder Clashing() {
    ReplayBuilder b;
    const char* names[] = {"a/b", "a_b", "A/B"};
    for (uint8_t slot = 1; slot <= 3; ++slot)
        b.Participant(slot, names[slot - 1]).UntimedLap(slot, 1, 50).Lap(slot, 50, 1, 90.0f + slot);
    return b;
}

// 25 drivers of 10 fully timed laps each, on the track of Race(): "Driver d" in
// slot d; stored lap n (listed n + 1) takes 60 + n + d s.
std::string ManyName(int driver) { return "Driver " + std::to_string(driver); }
float ManyLapTime(int driver, int lap) { return static_cast<float>(60 + lap + driver); }
ReplayBuilder Many() {
    ReplayBuilder b;
    for (int d = 1; d <= 25; ++d) b.Participant(static_cast<uint8_t>(d), ManyName(d));
    for (int d = 1; d <= 25; ++d) {
        const uint8_t slot = static_cast<uint8_t>(d);
        b.UntimedLap(slot, 1, 50);
        for (int lap = 1; lap <= 10; ++lap)
            b.Lap(slot, 50.0f + 100.0f * static_cast<float>(lap - 1), static_cast<uint8_t>(lap), ManyLapTime(d, lap), 20,
                  20);
    }
    return b;
}

const std::vector<std::string> kHostileNames = {"../x", "a/b", "CON", "..", "", "Tab\tName",
                                                "q?:*<>|\"\\", "\x01" "ctl"};

// Each hostile name in slot 10 + its index, with a lap of 90 + its index seconds.
ReplayBuilder Hostile() {
    ReplayBuilder b;
    for (size_t i = 0; i < kHostileNames.size(); ++i) {
        const uint8_t slot = static_cast<uint8_t>(10 + i);
        b.Participant(slot, kHostileNames[i]).UntimedLap(slot, 1, 50).Lap(slot, 50, 1, 90.0f + i);
    }
    return b;
}

// Drivers whose names one Windows file system takes for one file name.
ReplayBuilder NamedDrivers(const std::vector<std::string>& drivers) {
    ReplayBuilder b;
    for (size_t i = 0; i < drivers.size(); ++i) b.Participant(static_cast<uint8_t>(i + 1), drivers[i]);
    for (size_t i = 0; i < drivers.size(); ++i) {
        const uint8_t slot = static_cast<uint8_t>(i + 1);
        b.UntimedLap(slot, 1, 50).Lap(slot, 50, 1, 90.0f + static_cast<float>(i), 30, 30);
    }
    return b;
}

// A fixture writes its file; most are a replay from the builder.
using Fixture = std::function<bool(const std::string& path)>;
Fixture Built(std::function<ReplayBuilder()> build) {
    return [build](const std::string& path) { return build().Save(path); };
}

const std::map<std::string, Fixture>& Fixtures() {
    static const std::map<std::string, Fixture> fixtures = {
        {"race", Built(Race)},
        {"absurd-lap", Built(AbsurdLap)},
        {"solo", Built(Solo)},
        {"twins", Built(Twins)},
        {"untimed", Built(Untimed)},
        {"csv-names", Built(CsvNames)},
        {"pair", Built(Pair)},
        {"other-track", Built(OtherTrack)},
        {"clashing", Built(Clashing)},
        {"many", Built(Many)},
        {"hostile", Built(Hostile)},
        {"no-participants", Built([] { return ReplayBuilder(); })},
        {"chart-race", Built([] { return ChartRace("Race"); })},
        {"chart-practice", Built([] { return ChartRace("Practice"); })},
        //   Jürgen, JÜRGEN, ÉVA, éva in slots 1 to 4: 90, 91, 92, 93 s
        {"capitals-beyond-ascii",
         Built([] { return NamedDrivers({"J\xFC" "rgen", "J\xDC" "RGEN", "\xC9VA", "\xE9va"}); })},
        //   "Smith.", "Smith", "Smith " in slots 1 to 3: 90, 91, 92 s
        {"trailing-dots-and-spaces", Built([] { return NamedDrivers({"Smith.", "Smith", "Smith "}); })},
        // The first half of the bytes of many: its compressed data breaks off.
        {"many-cut-in-half",
         [](const std::string& path) {
             if (!Many().Save(path)) return false;
             const std::string whole = qtest::ReadFile(path);
             return qtest::WriteFile(path, whole.substr(0, whole.size() / 2));
         }},
    };
    return fixtures;
}

}  // namespace

bool WriteFixture(const std::string& name, const std::string& path) {
    const auto found = Fixtures().find(name);
    return found != Fixtures().end() && found->second(path);
}

bool FixtureExists(const std::string& name) { return Fixtures().count(name) != 0; }

std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : Fixtures()) names.push_back(entry.first);
    return names;
}
