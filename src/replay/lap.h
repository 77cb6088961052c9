#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class cEvent;
class cParticipant;

// Longer than any session lasts (eleven and a half days): a time beyond it is
// damage, not a measurement.
constexpr float kLongestSessionTime = 1.0e6f;

// A time counts as measured only when it is above zero and within a
// session's length: a damaged or hostile file can hold an infinite, a NaN or
// an absurd time.
inline bool IsTimeMeasured(float time) {
    return std::isfinite(time) && time > 0.0f && time <= kLongestSessionTime;
}
// A moment that can be on a session's time line.
inline bool IsTimeOnLine(float time) { return std::isfinite(time) && std::fabs(time) <= kLongestSessionTime; }

// One lap of one participant. It refers to events owned by the slices of the
// replay that was indexed; that replay must outlive the lap.
class cLap {
public:
    explicit cLap(cParticipant* owner) : participant(owner) {}

    cParticipant* participant;
    int lapNumber = 0;  // stored number, counting from 0
    float lapTime = -1.0f;
    float sector1 = -1.0f;
    float sector2 = -1.0f;
    float sector3 = -1.0f;
    float startTime = 0.0f;
    float endTime = FLT_MAX;
    std::vector<cEvent*> events;
    bool removed = false;

    bool IsTimed() const { return IsTimeMeasured(lapTime); }
    void AddEvent(cEvent* event) { events.push_back(event); }
};

using cLapList = std::vector<std::unique_ptr<cLap>>;
