#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collecting_reporter.h"
#include "header_word.h"
#include "replay_file_builder.h"
#include "replay/report.h"
#include "temp_dir.h"
#include "replay/vcrfile.h"

// Builds small replays of laps, for tests: a script over the field-by-field
// builder of tests/support, whose bytes the replay layer then reads. Every
// event carries a tag of its own in its payload, so a copy of it can be traced
// back to the time it had in the built replay.
class ReplayBuilder {
public:
    ReplayBuilder();

    ReplayBuilder& Texts(const std::string& mod, const std::string& track);
    ReplayBuilder& SessionType(uint8_t value);
    ReplayBuilder& Participant(uint8_t slot, const std::string& name);

    // An ordinary event (class 1, type 2, 4-byte payload: the tag).
    uint32_t Event(float time, uint8_t slot);
    // A lap marker, crossing time = time (14-byte payload, the tag at byte 10).
    uint32_t Marker(float time, uint8_t slot, float elapsed, uint8_t lapNumber, uint8_t sectorCode);

    // A lap from `start`: events and the sector markers for positive sector
    // times, then the line crossing at start + lapTime with elapsed lapTime.
    ReplayBuilder& Lap(uint8_t slot, float start, uint8_t lapNumber, float lapTime, float sector1 = -1,
                       float sector2 = -1);
    // Events from `from`, and a line crossing at `crossing` with elapsed -1:
    // an untimed lap (the out-lap before the first flying lap).
    ReplayBuilder& UntimedLap(uint8_t slot, float from, float crossing, uint8_t lapNumber = 0);

    // The replay, lap-indexed. Events of equal times share a slice.
    std::unique_ptr<cVCRfile> Build() const;
    // Writes the replay gzip-compressed through the replay layer.
    bool Save(const std::string& path) const;

    // The time the tagged event has in the built replay.
    float TimeOf(uint32_t tag) const { return times_.at(tag); }

private:
    struct PlannedEvent {
        float time;
        uint32_t header;
        std::vector<uint8_t> payload;
    };
    uint32_t Add(float time, uint32_t eventClass, uint32_t type, uint8_t slot, std::vector<uint8_t> payload);

    qtest::ReplayFileBuilder file_;
    std::vector<PlannedEvent> events_;
    std::map<uint32_t, float> times_;
    uint32_t nextTag_ = 1;
};

// The tag an event built by ReplayBuilder carries; 0 for other events.
uint32_t TagOf(const cEvent& event);

// Every event of the replay that carries a tag, by its tag. A tag found twice
// is left out of the map and counted in `duplicates`.
std::map<uint32_t, cEvent> EventsByTag(const cVCRfile& replay, int* duplicates = nullptr);

// Reads a replay file with the core reader; nullptr when it does not load.
std::unique_ptr<cVCRfile> LoadReplay(const std::string& path);
// The replay as written and read again.
std::unique_ptr<cVCRfile> RoundTrip(const cVCRfile& replay);
