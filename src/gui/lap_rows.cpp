#include "gui/lap_rows.h"

namespace {

template <typename T>
int Order(const T& a, const T& b) {
    if (a < b) return -1;
    if (b < a) return 1;
    return 0;  // equal, or a NaN is involved
}

}  // namespace

int LapComparator::operator()(const cLap& a, const cLap& b) const {
    int order = 0;
    switch (key) {
        case LapSortKey::Owner: {
            // std::string compares chars as unsigned values.
            const int c = a.participant->driverName.compare(b.participant->driverName);
            order = c < 0 ? -1 : (c > 0 ? 1 : 0);
            break;
        }
        case LapSortKey::LapNumber: order = Order(a.lapNumber, b.lapNumber); break;
        case LapSortKey::LapTime: order = Order(a.lapTime, b.lapTime); break;
        case LapSortKey::Sector1: order = Order(a.sector1, b.sector1); break;
        case LapSortKey::Sector2: order = Order(a.sector2, b.sector2); break;
        case LapSortKey::Sector3: order = Order(a.sector3, b.sector3); break;
        case LapSortKey::None: break;
    }
    return ascending ? order : -order;
}
