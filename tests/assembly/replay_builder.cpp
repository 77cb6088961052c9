/*
 * Collects header values, participants and events for a test replay, and turns them into a new
 * cVCRfile when Build is called. The events may be added in any time order, since Build sorts them
 * and groups them into slices. Each added event gets a running number, its tag, in the last four
 * payload bytes. TagOf and EventsByTag read the tags back, so a test can follow one event through
 * an assembly or a round trip through the file format.
 */
#include "replay_builder.h"

#include <algorithm>
#include <cstring>

namespace {

// Copied bytewise because the offset need not be aligned for a float; the vector must already hold
// four bytes from there.
void PutF32(std::vector<uint8_t>& bytes, size_t at, float v) { std::memcpy(&bytes[at], &v, 4); }
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

}  // namespace

// A plain event of four bytes is all tag, while a lap marker of 14 bytes has its tag in bytes
// 10-13. Other events give 0, which EventsByTag takes as untagged.
uint32_t TagOf(const cEvent& event) {
    uint32_t tag = 0;
    if (event.EventClass() == 1 && event.Type() == 2 && event.PayloadSize() == 4)
        std::memcpy(&tag, event.payload, 4);
    else if (event.IsLapMarker() && event.PayloadSize() == 14)
        std::memcpy(&tag, event.payload + 10, 4);
    return tag;
}

// The map points at events of the replay and owns nothing, so it is of use only while the replay's
// slices stay as they are.
std::map<uint32_t, const cEvent*> EventsByTag(const cVCRfile& replay, int* duplicates) {
    std::map<uint32_t, const cEvent*> found;
    std::map<uint32_t, int> seen;
    if (!replay.slices) return found;
    for (const cTimeSlice* slice : *replay.slices) {
        for (const cEvent& event : *slice) {
            const uint32_t tag = TagOf(event);
            // The counter goes up on later sightings too, though only the first is stored; the
            // loop below needs the full count.
            if (tag && ++seen[tag] == 1) found[tag] = &event;
        }
    }
    int repeated = 0;
    for (const auto& [tag, count] : seen) {
        // A tag seen twice or more leaves the map, so a lookup cannot return one of several copies
        // by chance. Three copies of a tag add 1 to the total, not 2.
        if (count > 1) {
            found.erase(tag);
            ++repeated;
        }
    }
    if (duplicates) *duplicates = repeated;
    return found;
}

ReplayBuilder::ReplayBuilder() {
    header_.modName = "Test Series.rfm";
    header_.headerText2 = "1.255";
    header_.headerText3 = "LOCAL";
    header_.trackName = "Test Ring.gdb";
    header_.sessionType = 1;
    header_.miscByte = 7;
    header_.miscWord = 0x1234;
    header_.startTime = 12.5f;
    header_.duration = 300.0f;
    header_.endTime = 312.5f;
    // These two counts do not follow from the events added; Build leaves them as they are, so a
    // test can see whether they are carried over.
    header_.sliceCount = 11111;
    header_.eventCount = 22222;
}

ReplayBuilder& ReplayBuilder::Texts(const std::string& mod, const std::string& track) {
    header_.modName = mod;
    header_.trackName = track;
    return *this;
}

ReplayBuilder& ReplayBuilder::SessionType(uint8_t value) {
    header_.sessionType = value;
    return *this;
}

ReplayBuilder& ReplayBuilder::Participant(uint8_t slot, const std::string& name) {
    cParticipant p;
    p.slot = slot;
    p.driverName = name;
    // The slot recurs in the texts and in the last opaque byte, so values mixed up between two
    // participants show in a comparison.
    p.fixedText1 = "Vehicle_" + std::to_string(slot) + ".veh";
    p.fixedText2 = "Team " + std::to_string(slot);
    p.opaqueBytes = {1, 2, 3, 4, 5, 6, 7, slot};
    p.tailValue1 = 8.5f;
    p.tailValue2 = 1773.0f;
    participants_.push_back(std::move(p));
    return *this;
}

// The payload must have at least four bytes, the last four of which are overwritten by the tag.
// The tag is returned and also keys the planned time in times_.
uint32_t ReplayBuilder::Add(float time, uint32_t eventClass, uint32_t type, uint8_t slot,
                            std::vector<uint8_t> payload) {
    const uint32_t tag = nextTag_++;
    PutU32(payload, payload.size() - 4, tag);
    const uint32_t size = static_cast<uint32_t>(payload.size());
    // The header word depends on gameVariant at this moment, not at Build, so the variant has to
    // be set before events are added.
    events_.push_back({time, qtest::EventHeaderWord(gameVariant, qtest::word::Slot{slot}, qtest::word::Size{size}, qtest::word::Type{type},
                                                      qtest::word::Class{eventClass}), std::move(payload)});
    times_[tag] = time;
    return tag;
}

uint32_t ReplayBuilder::Event(float time, uint8_t slot) { return Add(time, 1, 2, slot, std::vector<uint8_t>(4)); }

// Payload: elapsed time in bytes 0-3, session time in 4-7, lap number in 8, sector code in 9; Add
// fills 10-13 with the tag.
uint32_t ReplayBuilder::Marker(float time, uint8_t slot, float elapsed, uint8_t lapNumber, uint8_t sectorCode) {
    std::vector<uint8_t> payload(14);
    PutF32(payload, 0, elapsed);
    PutF32(payload, 4, time);
    payload[8] = lapNumber;
    payload[9] = sectorCode;
    return Add(time, 3, 6, slot, std::move(payload));
}

// Sector times are lengths, but the markers hold the time since the lap's start. With start 10,
// lap time 60 and sectors of 20, the markers fall at 30, 50 and 70 with 20, 40 and 60 elapsed, and
// the plain events at 10.25, 40 and 69.5. Without sector1 both sector markers are left out.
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

// The elapsed time of -1 marks the crossing as untimed. From 1 to 10 this gives events at 1 and
// 5.5 and the marker at 10.
ReplayBuilder& ReplayBuilder::UntimedLap(uint8_t slot, float from, float crossing, uint8_t lapNumber) {
    Event(from, slot);
    Event((from + crossing) / 2, slot);
    Marker(crossing, slot, -1.0f, lapNumber, 0x00);
    return *this;
}

std::unique_ptr<cVCRfile> ReplayBuilder::Build() const {
    auto replay = std::make_unique<cVCRfile>();
    auto header = std::make_unique<cVCRheader>();
    header->CopyFrom(header_);
    for (const cParticipant& p : participants_) {
        auto copy = std::make_unique<cParticipant>();
        copy->CopyValuesFrom(p);
        header->participants.push_back(std::move(copy));
        ++header->participantCount;
    }
    replay->SetHeader(std::move(header));

    std::vector<const PlannedEvent*> order;
    for (const PlannedEvent& e : events_) order.push_back(&e);
    // Stable, so events of equal time keep the order in which they were added.
    std::stable_sort(order.begin(), order.end(),
                     [](const PlannedEvent* a, const PlannedEvent* b) { return a->time < b->time; });
    replay->slices = std::make_unique<cTimeSliceList>();
    for (size_t i = 0; i < order.size();) {
        // Events of one time share a slice, but its count is a single byte: 300 of them make
        // slices of 255 and 45.
        size_t j = i;
        while (j < order.size() && j - i < 255 && order[j]->time == order[i]->time) ++j;
        cTimeSlice& slice = replay->slices->AppendSlice(static_cast<uint8_t>(j - i));
        slice.time = order[i]->time;
        for (; i < j; ++i) {
            cEvent event;
            // SetPayload is given no length, so the size has to be set before it.
            event.SetPayloadSize(static_cast<uint32_t>(order[i]->payload.size()));
            event.header = order[i]->header;
            event.SetPayload(order[i]->payload.data());
            event.slice = &slice;
            replay->slices->AddShiftedCopy(slice, event, 0.0f);
        }
    }
    // Comes last, as the laps are found from the finished slices and belong to the header's
    // participants.
    replay->IndexLaps();
    return replay;
}

bool ReplayBuilder::Save(const std::string& path) const {
    // Declared before the scope that points to it, so it is destroyed after it.
    qtest::CollectingReporter quiet;
    ScopedReporter scope(&quiet);
    return Build()->Save(path);
}

std::unique_ptr<cVCRfile> LoadReplay(const std::string& path) {
    qtest::CollectingReporter quiet;
    ScopedReporter scope(&quiet);
    auto replay = std::make_unique<cVCRfile>();
    if (!replay->Load(path)) return nullptr;
    return replay;
}

// Returns null if the written bytes do not load again, so callers check the result before using
// it.
std::unique_ptr<cVCRfile> RoundTrip(const cVCRfile& replay) {
    qtest::CollectingReporter quiet;
    ScopedReporter scope(&quiet);
    const std::string bytes = replay.Serialize();
    auto loaded = std::make_unique<cVCRfile>();
    if (!loaded->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "round trip"))
        return nullptr;
    return loaded;
}
