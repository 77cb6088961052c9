/*
 * Labels each lap with a shortened driver name and a tail made of the lap number and time. The
 * tail is built first and the name gets the bytes left over, so the part that tells two laps of
 * one driver apart survives the cut. LapLabels then numbers the labels that still collide.
 */
#include "assembly/car_labels.h"

#include <set>

#include "assembly/lap_analysis.h"
#include "assembly/lap_table_text.h"
#include "replay/participant.h"

namespace {

// The name cut to `room` bytes, without the blanks the cut leaves at its end.
std::string Shortened(const std::string& name, size_t room) {
    std::string cut = name.substr(0, std::min(name.size(), room));
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut;
}

// `name` + " " + `tail`, the name shortened to make the whole fit.
std::string Joined(const std::string& name, const std::string& tail) {
    // The 1 is the blank between the two: the tail "L4 1:26.707" has 11 bytes, which leaves 31 -
    // 11 - 1 = 19 for the name.
    const size_t room = tail.size() + 1 < kMaxLabelBytes ? kMaxLabelBytes - tail.size() - 1 : 0;
    const std::string shown = Shortened(name, room);
    std::string label = shown.empty() ? tail : shown + " " + tail;
    if (label.size() > kMaxLabelBytes) label.resize(kMaxLabelBytes);
    return label;
}

std::string Tail(const cLap& lap) {
    // lapNumber counts from 0, so 3 is shown as "L4"; it is widened first so that adding 1 cannot
    // overflow.
    std::string tail = "L" + std::to_string(static_cast<long long>(lap.lapNumber) + 1);
    if (IsMeasured(lap.lapTime)) tail += " " + LapTimeText(lap.lapTime);
    return tail;
}

std::string Folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string LapLabel(const std::string& driverName, const cLap& lap) { return Joined(driverName, Tail(lap)); }

std::vector<std::string> LapLabels(const std::vector<const cLap*>& laps) {
    std::vector<std::string> labels;
    labels.reserve(laps.size());
    std::set<std::string> taken;  // folded
    for (const cLap* lap : laps) {
        const std::string& name = lap->participant ? lap->participant->driverName : std::string();
        const std::string tail = Tail(*lap);
        std::string label = Joined(name, tail);
        // insert reports false for a label already taken, so n rises until one is free: of three
        // equal labels the second ends in " #2" and the third in " #3".
        for (int n = 2; !taken.insert(Folded(label)).second; ++n)
            label = Joined(name, tail + " #" + std::to_string(n));
        labels.push_back(label);
    }
    return labels;
}
