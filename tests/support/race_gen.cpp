/*
 * Builds synthetic race replays that depend on nothing but the request, so equal requests give
 * equal content. BuildCars draws each driver's laps from the seed, MarkersOf turns them into
 * timing markers tied to slices, and Generate writes the header and then one slice after another
 * into a Sink, which stores the bytes in a string or file or deflates them on the way. PlanRace
 * runs the same first steps but works out the event count and plain size by arithmetic. Its
 * formulas mirror WriteCarEvent, WriteMarker and the slice header, so a change to their layout has
 * to be made in both places.
 */
#include "race_gen.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "header_word.h"

namespace racegen {

using qtest::EventHeaderWord;
namespace word = qtest::word;
namespace {

constexpr double kPi = 3.14159265358979323846;
// Exactly 44 characters are written, without the terminator. Index 38 lies among the blanks of the
// second bracket pair, where HeaderBytes puts the compressed mark.
constexpr char kSignature[] = "//[[gMb1.002f (c)2006    ]] [[            ]]";
constexpr uint8_t kFormatBytes[9] = {0x0A, 0x49, 0x52, 0x53, 0x52, 0x66, 0x66, 0x86, 0x3F};
constexpr uint32_t kMarkerPayload = 12;  // the 10 decoded bytes and two spare ones
constexpr int kInputEventEvery = 8;      // every 8th event of a car is a short input event

// splitmix64: the same numbers on every platform, unlike <random>'s distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them by 2^-53. A double holds these values exactly, so the
    // result is at least 0 and never reaches 1.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t state_;
};

double RoundMs(double t) { return std::round(t * 1000.0) / 1000.0; }

// One lap of one car: its start and its sector times (whole milliseconds).
struct LapSpan {
    // Seconds from the start of the session. The third sector is not stored; it is time - s1 - s2.
    double start, s1, s2, time;
    uint8_t number;
    // False only for the out-lap, whose end marker carries -1 instead of a time.
    bool timed;
    double S1End() const { return start + s1; }
    double S2End() const { return start + s1 + s2; }
    double End() const { return start + time; }
};

struct Car {
    uint8_t slot;
    std::string name;
    std::vector<LapSpan> laps;
    uint32_t positionSize;  // payload bytes of its position events
    uint32_t inputSize;     // payload bytes of its input events
    float lateral;          // its line on the track, metres off the middle
    uint8_t timeOffset;
    std::array<uint8_t, 8> opaque;
};

// Each driver has a generator of its own, seeded from the request's seed and the driver's index,
// so adding drivers leaves the earlier ones unchanged. The order of the draws is part of the
// result: one more or one fewer shifts every later value of that driver.
std::vector<Car> BuildCars(const RaceRequest& request) {
    std::vector<Car> cars(static_cast<size_t>(request.drivers));
    for (int d = 0; d < request.drivers; ++d) {
        Car& car = cars[static_cast<size_t>(d)];
        Rng rng(uint64_t(request.seed) * 0x100000001B3ull + uint64_t(d) * 7919u + 17u);
        car.slot = static_cast<uint8_t>(d);
        char name[32];
        std::snprintf(name, sizeof name, "Driver %02d", d + 1);
        car.name = name;
        // Sizes run from 44 to 60 bytes here and from 20 to 28 for input events. The fixed fields
        // in WriteCarEvent take 40 and 16 bytes, and padding can only add, so smaller sizes would
        // break the stated payload size.
        car.positionSize = 44 + 4 * uint32_t(d % 5);
        car.inputSize = 20 + 4 * uint32_t(d % 3);
        car.lateral = static_cast<float>((d % 7) - 3) * 1.2f;
        car.timeOffset = static_cast<uint8_t>((d * 5) % 200);
        for (auto& b : car.opaque) b = static_cast<uint8_t>(rng.Next());

        // Pace of the driver, then the out-lap (pit exits staggered by 1.5 s a car).
        const double pace = 82.0 + 12.0 * rng.Unit();
        const double outLap = RoundMs(pace * 1.15 + 1.5 * d);
        const double outS1 = RoundMs(outLap * 0.33);
        car.laps.push_back({0.0, outS1, RoundMs(outLap * 0.66) - outS1, outLap, 0, false});
        double start = outLap;
        uint8_t number = 1;
        // Laps run on past the requested length, so every slice time falls inside some lap. A race
        // shorter than the out-lap has the out-lap alone.
        while (start <= request.seconds + 1.0) {
            double t = pace - 1.0 + 3.0 * rng.Unit();
            if (rng.Unit() < 0.08) t += 4.0 * rng.Unit();  // a mistake now and then
            // A pace of 82 to 94 s gives 81 to 96 s, or up to 100 s with a mistake, so the clamp
            // matters only if those figures change.
            t = RoundMs(std::min(100.0, std::max(80.0, t)));
            // The first two sectors take at most 36% and 37% of the lap, which leaves at least
            // about 27% for the third: over 21 s even on an 80 s lap.
            const double s1 = RoundMs(t * (0.30 + 0.06 * rng.Unit()));
            const double s2 = RoundMs(t * (0.31 + 0.06 * rng.Unit()));
            car.laps.push_back({start, s1, s2, t, number, true});
            start += t;
            number = static_cast<uint8_t>(number + 1);
        }
    }
    return cars;
}

// Index of the first slice whose time is at or after t.
uint32_t SliceAt(double t, int rate) { return static_cast<uint32_t>(std::ceil(t * rate - 1e-9)); }

// Returns the markers in crossing order, three to a lap. Generate writes at most one marker per
// car and slice, which is enough because sectors last over 20 s and there is at least one slice a
// second.
std::vector<Marker> MarkersOf(const Car& car, uint32_t sliceCount, int rate) {
    std::vector<Marker> markers;
    for (const LapSpan& lap : car.laps) {
        // Elapsed times count from the start of the lap, not of the sector. A lap from 100 s with
        // sectors of 30, 31 and 31 s crosses at 130, 161 and 192 s with elapsed times 30, 61 and
        // 92.
        const Marker ms[3] = {
            {lap.S1End(), static_cast<float>(lap.s1), lap.number, 0x40, 0},
            {lap.S2End(), static_cast<float>(RoundMs(lap.s1 + lap.s2)), lap.number, 0x80, 0},
            {lap.End(), lap.timed ? static_cast<float>(lap.time) : -1.0f, lap.number, 0x00, 0},
        };
        for (Marker m : ms) {
            // At 50 slices a second a crossing at 130.013 s gives 6500.65, hence slice 6501 at
            // 130.02 s. The tiny amount SliceAt subtracts keeps an exact hit from moving up a
            // slice through rounding.
            m.slice = SliceAt(m.crossing, rate);
            // Crossings only get later, so the first one past the last slice ends the list for all
            // remaining laps too.
            if (m.slice >= sliceCount) return markers;
            markers.push_back(m);
        }
    }
    return markers;
}

// Rounds to the nearest slice: 0.004 s at 100 a second gives 0, which CheckRequest refuses. The
// longest race allowed, 24 hours at 100 a second, has 8,640,000 slices.
uint32_t SliceCount(const RaceRequest& request) {
    return static_cast<uint32_t>(std::llround(request.seconds * request.eventsPerSecond));
}

// Staggers the input events over the cars: driver 3 has them in slices 3, 11, 19 and so on.
// PlanRace counts them with a closed formula that must agree with this.
bool IsInputEvent(uint32_t slice, int driver) { return slice % kInputEventEvery == uint32_t(driver % kInputEventEvery); }


// Little-endian appends to a byte string.
class Out {
public:
    explicit Out(std::string& s) : s_(s) {}
    void U8(uint8_t v) { s_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        s_.append(b, 4);
    }
    void F32(float f) { uint32_t u; std::memcpy(&u, &f, 4); U32(u); }
    void Bytes(const void* p, size_t n) { s_.append(static_cast<const char*>(p), n); }
    void Text(const std::string& t) { U32(static_cast<uint32_t>(t.size())); s_.append(t); }
    // Always writes n bytes: longer text is cut, shorter text is filled with zeros. "Privateer" in
    // 32 bytes is followed by 23 zeros.
    void Fixed(const std::string& t, size_t n) { s_.append(t, 0, n); s_.append(n - std::min(n, t.size()), '\0'); }

private:
    std::string& s_;
};

// The length depends on the cars and the variant, not on the counts or the mark, so PlanRace can
// measure it with either mark.
std::string HeaderBytes(const RaceRequest& request, const std::vector<Car>& cars, uint32_t slices,
                        uint32_t events, bool compressedMark) {
    std::string h;
    Out o(h);
    std::string sig(kSignature, 44);
    if (compressedMark) sig[38] = '$';
    o.Bytes(sig.data(), 44);
    o.Bytes(kFormatBytes, 9);
    o.Text("Bench Series.rfm");
    o.Text("1.0");
    o.Text("BENCH");
    o.Text("Bench Ring.gdb");
    o.U8(0);  // miscByte
    o.U8(7);  // session type: race
    o.U16(0);
    o.U32(static_cast<uint32_t>(cars.size()));
    for (const Car& car : cars) {
        o.U8(car.slot);
        o.U8(static_cast<uint8_t>(car.name.size()));
        o.Bytes(car.name.data(), car.name.size());
        o.U8(0);  // reserved
        char veh[40];
        std::snprintf(veh, sizeof veh, "bench_car_%02d.veh", car.slot + 1);
        o.Fixed(veh, 32);
        o.Fixed(car.slot % 2 ? "Bench Racing" : "Privateer", 32);
        o.Bytes(car.opaque.data(), 8);
        o.F32(0.0f);
        o.F32(static_cast<float>(1000 + 25 * car.slot));
    }
    // Variant 4 has a header 12 bytes shorter.
    if (request.variant != 4) {
        o.U32(0);
        o.U32(0);
        o.U32(0);
    }
    // Taken from the slices really written, not from the requested length: 10.004 s at 100 a
    // second makes 1000 slices and a duration of 10 s.
    const float duration = static_cast<float>(double(slices) / request.eventsPerSecond);
    o.U32(slices);
    o.U32(events);
    o.F32(-10.0f);
    o.F32(0.0f);
    o.F32(0.0f + duration);
    o.F32(duration);
    return h;
}

// Where a car is on the track: a closed loop of about 4 km with some elevation.
struct Pose {
    float x, y, z, vx, vy, vz, yaw, pitch, roll, speed, u;
};

// Each sector covers a third of the loop at a constant angular rate, so a slower sector means a
// slower car. Halfway through the second sector u is (1 + 0.5) / 3 = 0.5, the far side of the
// loop.
Pose PoseAt(const LapSpan& lap, double t, float lateral) {
    const double b[4] = {lap.start, lap.S1End(), lap.S2End(), lap.End()};
    int j = t < b[1] ? 0 : t < b[2] ? 1 : 2;
    // The lower bound avoids a division by zero, and the clamp below holds the car at the sector's
    // ends when t lies outside the lap.
    const double span = std::max(1e-3, b[j + 1] - b[j]);
    const double u = (j + std::min(1.0, std::max(0.0, (t - b[j]) / span))) / 3.0;
    const double th = 2.0 * kPi * u;
    const double dth = 2.0 * kPi / (3.0 * span);
    const double s1 = std::sin(th), c1 = std::cos(th);
    // Double and triple angles come from the sum formulas, which saves further sine and cosine
    // calls.
    const double s2 = 2 * s1 * c1, c2 = c1 * c1 - s1 * s1;
    const double s3 = s1 * c2 + c1 * s2, c3 = c1 * c2 - s1 * s2;
    Pose p;
    p.x = static_cast<float>(700 * c1 + 120 * c3 + lateral * c1);
    p.z = static_cast<float>(450 * s1 + 60 * s2 + lateral * s1);
    p.y = static_cast<float>(12 * s1 + 4 * c2);
    // The derivatives of the position formulas above, with the small lateral term left out.
    const double vx = (-700 * s1 - 360 * s3) * dth, vz = (450 * c1 + 120 * c2) * dth, vy = (12 * c1 - 8 * s2) * dth;
    p.vx = static_cast<float>(vx);
    p.vy = static_cast<float>(vy);
    p.vz = static_cast<float>(vz);
    const double horizontal = std::sqrt(vx * vx + vz * vz);
    p.speed = static_cast<float>(std::sqrt(horizontal * horizontal + vy * vy));
    p.yaw = static_cast<float>(std::atan2(vx, vz));
    p.pitch = static_cast<float>(std::atan2(vy, horizontal));
    p.roll = static_cast<float>(0.04 * s2 * horizontal / 50.0);
    p.u = static_cast<float>(u);
    return p;
}

// The event of one car in one slice, payload filled with its state.
int16_t Quantise(double v, double scale) {
    // Clamps before the conversion, so values beyond the range saturate instead of wrapping. A
    // speed component in cm/s saturates at 327.67 m/s.
    return static_cast<int16_t>(std::lround(std::min(32767.0, std::max(-32768.0, v * scale))));
}

// The event of one car in one slice, its payload filled like the simulators'
// own: a float32 position, then quantised motion and car state, some of which
// barely changes (so the body compresses about as well as a real one).
void WriteCarEvent(Out& o, std::string& buf, int variant, const Car& car, uint32_t slice, double t,
                   const LapSpan& lap) {
    const Pose p = PoseAt(lap, t, car.lateral);
    // The buffer already holds earlier events, so the padding is measured from here. It needs o to
    // append to this same buf.
    const size_t start = buf.size();
    const double wave = std::sin(6.0 * 2.0 * kPi * p.u + car.slot);
    if (IsInputEvent(slice, car.slot)) {
        o.U32(EventHeaderWord(variant, word::Slot{car.slot}, word::Size{car.inputSize}, word::Type{9}, word::Class{1}));
        o.U8(car.timeOffset);
        o.U32(slice);
        o.U8(static_cast<uint8_t>(std::lround(127.5 + 127.5 * wave)));  // throttle
        o.U8(static_cast<uint8_t>(std::lround(127.5 - 127.5 * wave)));  // brake
        o.U16(static_cast<uint16_t>(Quantise(0.4 * std::sin(4.0 * 2.0 * kPi * p.u), 20000.0)));  // steering
        o.U8(0);                                                        // clutch
        o.U8(static_cast<uint8_t>(1 + std::min(5, static_cast<int>(p.speed / 14.0f))));  // gear
        o.U16(0);
        o.F32(p.speed);
        // The 5 bytes are the header word and the time offset, which the stated payload size does
        // not include.
        const size_t payloadEnd = start + 5 + car.inputSize;
        while (buf.size() < payloadEnd) o.U8(0);
        return;
    }
    o.U32(EventHeaderWord(variant, word::Slot{car.slot}, word::Size{car.positionSize}, word::Type{2}, word::Class{1}));
    o.U8(car.timeOffset);
    o.F32(p.x);
    o.F32(p.y);
    o.F32(p.z);
    o.U16(static_cast<uint16_t>(Quantise(p.vx, 100.0)));  // cm/s
    o.U16(static_cast<uint16_t>(Quantise(p.vy, 100.0)));
    o.U16(static_cast<uint16_t>(Quantise(p.vz, 100.0)));
    o.U16(static_cast<uint16_t>(Quantise(p.yaw, 10000.0)));
    o.U16(static_cast<uint16_t>(Quantise(p.pitch, 10000.0)));
    o.U16(static_cast<uint16_t>(Quantise(p.roll, 10000.0)));
    o.U16(static_cast<uint16_t>(std::lround(p.speed * 100.0f)));
    const int gear = 1 + std::min(5, static_cast<int>(p.speed / 14.0f));
    // A sawtooth over speed: 45 m/s gives 6750 % 5200 = 1550, hence 4550 rpm.
    o.U16(static_cast<uint16_t>(3000 + (static_cast<int>(p.speed * 150.0f) % 5200) / 10 * 10));  // rpm
    o.U8(static_cast<uint8_t>(gear));
    o.U8(static_cast<uint8_t>(std::lround(127.5 + 127.5 * wave)));  // throttle
    o.U8(1);                                                        // on track
    o.U8(lap.number);
    o.U16(static_cast<uint16_t>(p.u * 4200.0f));                           // lap distance, m
    o.U16(static_cast<uint16_t>(std::lround(10000.0 - t * 2.0)));          // fuel, cl
    // Changes by one step every 600 slices and stays within 80 to 91.
    for (int w = 0; w < 4; ++w) o.U8(static_cast<uint8_t>(80 + (slice / 600 + w) % 12));  // tyre temperatures
    const size_t payloadEnd = start + 5 + car.positionSize;
    while (buf.size() < payloadEnd) o.U8(static_cast<uint8_t>(buf.size() - start < 48 ? 100 : 0));  // wear, spare
}

// Takes 5 + kMarkerPayload bytes, the figure PlanRace adds for each marker.
void WriteMarker(Out& o, int variant, const Car& car, const Marker& m) {
    o.U32(EventHeaderWord(variant, word::Slot{car.slot}, word::Size{kMarkerPayload}, word::Type{6}, word::Class{3}));
    o.U8(0);
    o.F32(m.elapsed);
    o.F32(static_cast<float>(m.crossing));
    o.U8(m.lapNumber);
    o.U8(m.sectorCode);
    o.U8(0);
    o.U8(0);
}

// Takes any number of writes, then one Finish. A false result means failure, with the reason in
// error.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Write(const char* p, size_t n) = 0;
    virtual bool Finish() = 0;
    std::string error;
};

class StringSink : public Sink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    bool Write(const char* p, size_t n) override { out_.append(p, n); return true; }
    bool Finish() override { return true; }

private:
    std::string& out_;
};

class FileSink : public Sink {
public:
    // Creates or empties the file at once. A failure is kept in error, which the caller checks
    // before generating anything.
    explicit FileSink(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) error = "cannot create '" + path + "': " + std::strerror(errno);
    }
    ~FileSink() override { if (f_) std::fclose(f_); }
    bool Write(const char* p, size_t n) override {
        if (!f_ || std::fwrite(p, 1, n, f_) != n) return Fail();
        return true;
    }
    bool Finish() override {
        if (!f_) return false;
        // Buffered bytes may fail only at the flush or the close, on a full disk for example, so
        // both count. The file is closed in either case and f_ cleared, so the destructor does not
        // close it twice.
        const bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
        const bool closed = std::fclose(f_) == 0;
        f_ = nullptr;
        if (!ok || !closed) return Fail();
        return true;
    }

private:
    bool Fail() {
        if (error.empty()) error = "cannot write '" + path_ + "': " + std::strerror(errno);
        return false;
    }
    std::string path_;
    FILE* f_;
};

// Deflates into another sink with a gzip or zlib wrapper.
class DeflateSink : public Sink {
public:
    DeflateSink(Sink& inner, bool gzip) : inner_(inner), out_(1 << 18) {
        // 15 is the largest window; adding 16 asks zlib for a gzip wrapper instead of a zlib one.
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            error = "deflateInit2 failed";
        else
            init_ = true;
    }
    ~DeflateSink() override { if (init_) deflateEnd(&z_); }
    bool Write(const char* p, size_t n) override { return Run(p, n, Z_NO_FLUSH); }
    bool Finish() override { return Run(nullptr, 0, Z_FINISH) && inner_.Finish() && Pass(); }

private:
    // Takes over the inner sink's error and returns false if there is one. An inner sink must
    // therefore set error whenever its Write fails.
    bool Pass() { if (!inner_.error.empty()) error = inner_.error; return error.empty(); }
    bool Run(const char* p, size_t n, int flush) {
        if (!init_) return false;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
        z_.avail_in = static_cast<uInt>(n);
        for (;;) {
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(out_.size());
            const int rc = deflate(&z_, flush);
            // Z_BUF_ERROR is not a failure here: it only says that no progress was possible, as
            // with an empty last write.
            if (rc == Z_STREAM_ERROR) { error = "deflate failed"; return false; }
            const size_t produced = out_.size() - z_.avail_out;
            if (produced && !inner_.Write(reinterpret_cast<const char*>(out_.data()), produced)) return Pass();
            // A full output buffer may leave more data inside zlib, so a plain write goes on until
            // the input is used up and room remains. Finishing goes on until the end of the
            // stream.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) return true;
        }
    }
    Sink& inner_;
    z_stream z_{};
    bool init_ = false;
    std::vector<Bytef> out_;
};

bool Generate(const RaceRequest& request, bool compressedMark, Sink& sink) {
    const std::vector<Car> cars = BuildCars(request);
    const uint32_t sliceCount = SliceCount(request);
    std::vector<std::vector<Marker>> markers;
    // The header states the event count ahead of the body, so the markers are worked out first and
    // the loop below must write exactly this many events.
    uint64_t events = uint64_t(sliceCount) * cars.size();
    for (const Car& car : cars) {
        markers.push_back(MarkersOf(car, sliceCount, request.eventsPerSecond));
        events += markers.back().size();
    }

    std::string buf = HeaderBytes(request, cars, sliceCount, static_cast<uint32_t>(events), compressedMark);
    constexpr size_t kFlushAt = 1 << 20;
    // A slice of 127 cars takes at most 6 + 127 x (65 + 17) = 10,420 bytes, so the spare 64 KiB
    // keeps the buffer from growing.
    buf.reserve(kFlushAt + 64 * 1024);
    Out o(buf);
    std::vector<size_t> nextMarker(cars.size(), 0), lapOf(cars.size(), 0);
    for (uint32_t i = 0; i < sliceCount; ++i) {
        // Computed from the index, not summed up, so rounding errors do not build up over a long
        // race.
        const double t = double(i) / request.eventsPerSecond;
        // The count is a single byte ahead of the events. With one event and at most one marker
        // per car, 127 cars reach 254, which still fits.
        uint32_t count = static_cast<uint32_t>(cars.size());
        for (size_t d = 0; d < cars.size(); ++d)
            if (nextMarker[d] < markers[d].size() && markers[d][nextMarker[d]].slice == i) ++count;
        o.F32(static_cast<float>(t));
        o.U8(static_cast<uint8_t>(count));
        o.U8(0);
        for (size_t d = 0; d < cars.size(); ++d) {
            const Car& car = cars[d];
            while (lapOf[d] + 1 < car.laps.size() && t >= car.laps[lapOf[d]].End()) ++lapOf[d];
            // A slice exactly at the end of a lap already belongs to the next one.
            WriteCarEvent(o, buf, request.variant, car, i, t, car.laps[lapOf[d]]);
            // Must be the same test as in the counting loop above, or the slice's count would not
            // match its events.
            if (nextMarker[d] < markers[d].size() && markers[d][nextMarker[d]].slice == i)
                WriteMarker(o, request.variant, car, markers[d][nextMarker[d]++]);
        }
        if (buf.size() >= kFlushAt) {
            if (!sink.Write(buf.data(), buf.size())) return false;
            buf.clear();
        }
    }
    return sink.Write(buf.data(), buf.size()) && sink.Finish();
}

}  // namespace

std::string CheckRequest(const RaceRequest& request) {
    if (request.variant != 0 && request.variant != 1 && request.variant != 3 && request.variant != 4)
        return "variant must be 0, 1, 3 or 4";
    if (request.drivers < 1 || request.drivers > kMaxDrivers) return "drivers must be 1 to 127";
    if (request.eventsPerSecond < 1 || request.eventsPerSecond > 100) return "event rate must be 1 to 100 per second";
    // Written as a negated comparison so that NaN is refused too.
    if (!(request.seconds > 0.0) || request.seconds > 86400.0) return "length must be more than 0 and at most 24 hours";
    if (SliceCount(request) == 0) return "length is shorter than one slice";
    return "";
}

RacePlan PlanRace(const RaceRequest& request) {
    RacePlan plan;
    if (!CheckRequest(request).empty()) return plan;
    const std::vector<Car> cars = BuildCars(request);
    plan.slices = SliceCount(request);
    uint64_t events = uint64_t(plan.slices) * cars.size();
    // Each slice starts with a 4-byte time, the count and a zero byte.
    uint64_t body = uint64_t(plan.slices) * 6;
    for (const Car& car : cars) {
        DriverPlan dp;
        dp.name = car.name;
        dp.slot = car.slot;
        dp.markers = MarkersOf(car, plan.slices, request.eventsPerSecond);
        events += dp.markers.size();
        body += dp.markers.size() * (5 + kMarkerPayload);
        const uint32_t phase = uint32_t(car.slot % kInputEventEvery);
        // Rounds up the number of steps left after the car's first input slice. With 100 slices
        // and phase 3 it is (97 + 7) / 8 = 13, for slices 3, 11 and so on to 99.
        const uint64_t inputs = plan.slices > phase ? (plan.slices - phase + kInputEventEvery - 1) / kInputEventEvery : 0;
        body += inputs * (5 + car.inputSize) + (plan.slices - inputs) * (5 + car.positionSize);
        plan.drivers.push_back(std::move(dp));
    }
    plan.events = static_cast<uint32_t>(events);
    plan.plainBytes = HeaderBytes(request, cars, plan.slices, plan.events, false).size() + body;
    return plan;
}

std::string RaceContent(const RaceRequest& request, bool compressedMark) {
    std::string out;
    if (!CheckRequest(request).empty()) return out;
    StringSink sink(out);
    Generate(request, compressedMark, sink);
    return out;
}

std::string RaceBytes(const RaceRequest& request, Container container) {
    std::string out;
    if (!CheckRequest(request).empty()) return out;
    StringSink raw(out);
    if (container == Container::Plain) {
        Generate(request, false, raw);
    } else {
        DeflateSink z(raw, container == Container::Gzip);
        Generate(request, true, z);
    }
    return out;
}

bool WriteRaceFile(const RaceRequest& request, Container container, const std::string& path, std::string* error) {
    std::string why = CheckRequest(request);
    bool ok = why.empty();
    if (ok) {
        // Opened only after the request has passed, so a refused request leaves an existing file
        // untouched.
        FileSink file(path);
        if (container == Container::Plain) {
            ok = file.error.empty() && Generate(request, false, file);
            why = file.error;
        } else {
            DeflateSink z(file, container == Container::Gzip);
            ok = file.error.empty() && z.error.empty() && Generate(request, true, z);
            // The file's error goes first: when closing the file fails, the deflating sink has no
            // text of its own.
            why = !file.error.empty() ? file.error : z.error;
        }
        if (!ok && why.empty()) why = "cannot write '" + path + "'";
    }
    if (error) *error = ok ? std::string() : why;
    return ok;
}

}  // namespace racegen
