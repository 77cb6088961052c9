/*
 * Assembles small replays event by event and hands them out as parsed cVCRfile objects. Header
 * fields and participants go straight into file_, while events wait in events_ until Build sorts
 * them, groups them into slices, serializes the result and loads it back. Each added event gets a
 * tag in the last four bytes of its payload, by which EventsByTag can find it again in a loaded
 * replay. The free functions at the end reload replays from disk or through a serialize and load
 * cycle.
 */
#include "replay_builder.h"

#include <algorithm>
#include <cstring>

#include "replay/byte_io.h"

namespace {

// The vector must already reach at least four bytes past the offset; these helpers overwrite and
// never grow it.
void PutF32(std::vector<uint8_t>& bytes, size_t at, float v) { StoreF32LE(&bytes[at], v); }
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { StoreU32LE(&bytes[at], v); }

}  // namespace

// Recognizes the two shapes that Event and Marker produce, by payload size as well as kind, and
// returns 0 for anything else. The marker's tag sits at offset 10 because Add uses the last four
// of its 14 bytes.
uint32_t TagOf(const cEvent& event) {
    uint32_t tag = 0;
    if (event.EventClass() == 1 && event.Type() == 2 && event.PayloadSize() == 4)
        std::memcpy(&tag, event.payload(), 4);
    else if (event.IsLapMarker() && event.PayloadSize() == 14)
        std::memcpy(&tag, event.payload() + 10, 4);
    return tag;
}

// A tag found more than once is ambiguous, so it is left out of the result entirely. The duplicate
// count is of tags, not events: one tag seen three times adds 1.
std::map<uint32_t, cEvent> EventsByTag(const cVCRfile& replay, int* duplicates) {
    std::map<uint32_t, cEvent> found;
    std::map<uint32_t, int> seen;
    if (!replay.slices) return found;
    for (const cTimeSlice* slice : *replay.slices) {
        for (const cEvent& event : *slice) {
            const uint32_t tag = TagOf(event);
            if (tag && ++seen[tag] == 1) found.emplace(tag, event);
        }
    }
    int repeated = 0;
    for (const auto& [tag, count] : seen) {
        if (count > 1) {
            found.erase(tag);
            ++repeated;
        }
    }
    if (duplicates) *duplicates = repeated;
    return found;
}

ReplayBuilder::ReplayBuilder() : file_(gameVariant) {
    file_.modName = {"Test Series.rfm", {}};
    file_.headerText2 = {"1.255", {}};
    file_.headerText3 = {"LOCAL", {}};
    file_.trackName = {"Test Ring.gdb", {}};
    file_.sessionType = 1;
    file_.miscByte = 7;
    file_.miscWord = 0x1234;
    file_.startTime = 12.5f;
    file_.duration = 300.0f;
    file_.endTime = 312.5f;
    // Fixed counts, unrelated to the slices and events that Build adds.
    file_.sliceCount = 11111;
    file_.eventCount = 22222;
}

ReplayBuilder& ReplayBuilder::Texts(const std::string& mod, const std::string& track) {
    file_.modName = {mod, {}};
    file_.trackName = {track, {}};
    return *this;
}

ReplayBuilder& ReplayBuilder::SessionType(uint8_t value) {
    file_.sessionType = value;
    return *this;
}

ReplayBuilder& ReplayBuilder::Participant(uint8_t slot, const std::string& name) {
    qtest::ParticipantRecord& p = file_.AddParticipant(slot, name);
    p.text1 = "Vehicle_" + std::to_string(slot) + ".veh";
    p.text2 = "Team " + std::to_string(slot);
    // The slot in the last byte makes the block differ between participants, so a mix-up shows.
    p.opaque = {1, 2, 3, 4, 5, 6, 7, slot};
    p.tail1 = 8.5f;
    p.tail2 = 1773.0f;
    return *this;
}

// The payload needs at least four bytes, and whatever its last four held is replaced by the tag.
// The header word is encoded for the build's game variant and must state the final payload size.
uint32_t ReplayBuilder::Add(float time, uint32_t eventClass, uint32_t type, uint8_t slot,
                            std::vector<uint8_t> payload) {
    const uint32_t tag = nextTag_++;
    PutU32(payload, payload.size() - 4, tag);
    const uint32_t size = static_cast<uint32_t>(payload.size());
    events_.push_back({time, qtest::EventHeaderWord(gameVariant, qtest::word::Slot{slot}, qtest::word::Size{size}, qtest::word::Type{type},
                                                      qtest::word::Class{eventClass}), std::move(payload)});
    times_[tag] = time;
    return tag;
}

uint32_t ReplayBuilder::Event(float time, uint8_t slot) { return Add(time, 1, 2, slot, std::vector<uint8_t>(4)); }

// Bytes 0-3 hold the elapsed time, 4-7 the crossing time, 8 the lap and 9 the sector code; 10-13
// are left for the tag.
uint32_t ReplayBuilder::Marker(float time, uint8_t slot, float elapsed, uint8_t lapNumber, uint8_t sectorCode) {
    std::vector<uint8_t> payload(14);
    PutF32(payload, 0, elapsed);
    PutF32(payload, 4, time);
    payload[8] = lapNumber;
    payload[9] = sectorCode;
    return Add(time, 3, 6, slot, std::move(payload));
}

// Sector arguments are durations, but markers carry time since the lap's start. Start 10, lap 90
// and sectors 30 and 32 give markers at 40, 72 and 100 with elapsed 30, 62 and 90. Without a
// positive sector 1, the sector 2 marker is dropped as well.
ReplayBuilder& ReplayBuilder::Lap(uint8_t slot, float start, uint8_t lapNumber, float lapTime, float sector1,
                                  float sector2) {
    Event(start + 0.25f, slot);
    if (sector1 > 0) Marker(start + sector1, slot, sector1, lapNumber, 0x40);
    Event(start + lapTime / 2, slot);
    if (sector1 > 0 && sector2 > 0) Marker(start + sector1 + sector2, slot, sector1 + sector2, lapNumber, 0x80);
    Event(start + lapTime - 0.5f, slot);
    Marker(start + lapTime, slot, lapTime, lapNumber, 0x00);
    return *this;
}

ReplayBuilder& ReplayBuilder::UntimedLap(uint8_t slot, float from, float crossing, uint8_t lapNumber) {
    Event(from, slot);
    Event((from + crossing) / 2, slot);
    Marker(crossing, slot, -1.0f, lapNumber, 0x00);
    return *this;
}

std::unique_ptr<cVCRfile> ReplayBuilder::Build() const {
    // Events in time order (equal times as added), up to 255 of one time a slice.
    std::vector<const PlannedEvent*> order;
    for (const PlannedEvent& e : events_) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(),
                     [](const PlannedEvent* a, const PlannedEvent* b) { return a->time < b->time; });
    // Works on a copy, so building adds no slices to file_ and the builder can be extended and
    // built again.
    qtest::ReplayFileBuilder file = file_;
    for (size_t i = 0; i < order.size();) {
        qtest::Slice& slice = file.AddSlice(order[i]->time);
        // The inner loop advances i for both loops. 300 events of one time become two slices with
        // that time, of 255 and 45 events.
        for (size_t first = i; i < order.size() && i - first < 255 && order[i]->time == order[first]->time; ++i) {
            qtest::Event event;
            event.header = order[i]->header;
            event.payload.assign(order[i]->payload.begin(), order[i]->payload.end());
            slice.events.push_back(std::move(event));
        }
    }
    // Read as any file is, which indexes its laps; the fixture's counts that
    // differ from the body are kept as they are.
    const std::string bytes = file.Bytes();
    qtest::CollectingReporter quiet;
    ScopedReporter scope(&quiet);
    auto replay = std::make_unique<cVCRfile>();
    if (!replay->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "built replay"))
        return nullptr;
    return replay;
}

bool ReplayBuilder::Save(const std::string& path) const {
    qtest::CollectingReporter quiet;
    ScopedReporter scope(&quiet);
    return Build()->Save(path);
}

// Reports go to a local collector and are dropped, so a failed load shows only as null.
std::unique_ptr<cVCRfile> LoadReplay(const std::string& path) {
    qtest::CollectingReporter quiet;
    ScopedReporter scope(&quiet);
    auto replay = std::make_unique<cVCRfile>();
    if (!replay->Load(path)) return nullptr;
    return replay;
}

// The source replay is left as it was; the result is a separate object parsed from its serialized
// bytes, or null if they don't load.
std::unique_ptr<cVCRfile> RoundTrip(const cVCRfile& replay) {
    qtest::CollectingReporter quiet;
    ScopedReporter scope(&quiet);
    const std::string bytes = replay.Serialize();
    auto loaded = std::make_unique<cVCRfile>();
    if (!loaded->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "round trip"))
        return nullptr;
    return loaded;
}
