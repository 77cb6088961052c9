// quorvel-bench: how long loading a long race replay takes, against the fastest
// inflate on this machine, and how much memory it needs.
//
// Generates (or reuses) a deterministic race replay, then measures in one run,
// the measurements interleaved round by round: `libdeflate-gunzip -c` of the
// file (the single-core inflate every reader of one gzip member pays) and, as
// ratios to it, "-list", the command-line extraction of every driver's
// fastest lap, the merge of 250 laps and a merge that names the file in six
// groups; the load as the add-laps dialog does it (progress watched) against
// the command line's; the peak memory of "-list", the extraction and the
// merge against the inflated size; Load in this process, `gzip -dc`, Save
// against zlib level 9 of the same bytes, the peak memory of refusing a gzip
// bomb and a stream without signature, and "-list" against the "-chart" SVG
// of the lap times and of the positions. Prints a table with the targets and
// exits 1 when one is missed. Pin it to the cores to measure on
// (taskset -c 12,13 quorvel-bench): the programs it starts inherit them.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "assembly/session_report.h"
#include "race_gen.h"
#include "replay/file_io.h"
#include "replay/platform.h"
#include "replay/progress.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace fs = std::filesystem;

namespace {

// Bump when the generator's output changes, so cached replays are not reused.
constexpr int kGeneratorVersion = 1;

const char kUsage[] =
    "Usage: quorvel-bench [options]\n"
    "  --drivers N     cars in the generated replay (default 40)\n"
    "  --minutes M     its length (default 60)\n"
    "  --runs N        timed runs of each measurement (default 7)\n"
    "  --data-dir DIR  where the generated replay is kept for the next run\n"
    "                  (default " QUORVEL_BENCH_DATA_DIR ")\n"
    "  --no-cache      generate into a temporary folder and remove it afterwards\n"
    "  --quorvel PATH  the command-line program for the extraction case\n"
    "                  (default " QUORVEL_APP_PATH ")\n";

class CollectingReporter : public Reporter {
public:
    void Message(const std::string& text) override { texts.push_back("message: " + text); }
    void Error(const std::string& text) override { texts.push_back("error: " + text); }
    std::vector<std::string> texts;
};

class QuietReporter : public Reporter {
public:
    void Message(const std::string&) override {}
    void Error(const std::string&) override {}
};

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Wall-clock times (what the user waits) and CPU times (user + system, which a
// machine busy with other work disturbs less) of the runs of one measurement.
struct Samples {
    std::vector<double> v, cpu;
    void Add(double wall, double cpuTime) { v.push_back(wall); cpu.push_back(cpuTime); }
    bool Empty() const { return v.empty(); }
    double Best() const { return *std::min_element(v.begin(), v.end()); }
    double BestCpu() const { return *std::min_element(cpu.begin(), cpu.end()); }
    double Median() const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
};

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a.empty() ? "unknown" : a + " " + b + " " + c;
}

struct ChildResult {
    bool started = false;  // false: fork failed or the program could not be run
    int exitCode = -1;
    double seconds = 0;
    double cpu = 0;
    long maxRssKb = 0;
};

// Runs argv as a child with standard output (and error, when errPath is given)
// redirected, in cwd when given; waits, timing it and taking its peak memory.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& outPath,
                     const std::string& errPath = "", const std::string& cwd = "") {
    ChildResult r;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const double t0 = Now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0) _exit(126);
        if (!errPath.empty()) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, 2) < 0) _exit(126);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) return r;
    r.seconds = Now() - t0;
    r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    r.maxRssKb = ru.ru_maxrss;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.started = r.exitCode != 127 && r.exitCode != 126;
    return r;
}

std::string SelfPath() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// Reads the file once so every timed run finds it in the page cache.
void WarmPageCache(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
    }
}

std::string Mb(double bytes) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f MB", bytes / 1e6);
    return b;
}

std::string Secs(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f s", s);
    return b;
}

struct Options {
    int drivers = 40;
    double minutes = 60;
    int runs = 7;
    std::string dataDir = QUORVEL_BENCH_DATA_DIR;
    std::string app = QUORVEL_APP_PATH;
    bool noCache = false;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        if (a == "--drivers" && hasValue) {
            o.drivers = static_cast<int>(std::strtol(argv[++i], &end, 10));
        } else if (a == "--minutes" && hasValue) {
            o.minutes = std::strtod(argv[++i], &end);
        } else if (a == "--runs" && hasValue) {
            o.runs = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (o.runs < 1) return false;
        } else if (a == "--data-dir" && hasValue) {
            o.dataDir = argv[++i];
        } else if (a == "--quorvel" && hasValue) {
            o.app = argv[++i];
        } else if (a == "--no-cache") {
            o.noCache = true;
        } else {
            return false;
        }
        if (end && *end) return false;
    }
    return true;
}

// The replay to measure: the cached one when it is there, else generated
// (written under a temporary name and renamed, so a cut-off run leaves none).
std::string ProvideReplay(const racegen::RaceRequest& request, const Options& o, const fs::path& tempDir) {
    char name[128];
    std::snprintf(name, sizeof name, "race-v%d-d%d-s%.0f-r%d-seed%u-g%d.vcr", request.variant, request.drivers,
                  request.seconds, request.eventsPerSecond, request.seed, kGeneratorVersion);
    fs::path dir = tempDir;
    std::error_code ec;
    if (!o.noCache) {
        fs::create_directories(o.dataDir, ec);
        if (fs::is_directory(o.dataDir, ec)) dir = o.dataDir;
    }
    const fs::path path = dir / name;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0) {
        std::fprintf(stderr, "using %s\n", path.c_str());
        return path.string();
    }
    std::fprintf(stderr, "generating %s ...\n", path.c_str());
    const fs::path partial = path.string() + ".partial." + std::to_string(getpid());
    std::string error;
    if (!racegen::WriteRaceFile(request, racegen::Container::Gzip, partial.string(), &error)) {
        fs::remove(partial, ec);
        std::fprintf(stderr, "quorvel-bench: cannot generate the replay: %s\n", error.c_str());
        return "";
    }
    fs::rename(partial, path, ec);
    if (ec) {
        std::fprintf(stderr, "quorvel-bench: cannot rename %s: %s\n", partial.c_str(), ec.message().c_str());
        return "";
    }
    return path.string();
}

// What the loaded replay must hold, from the generator's plan. Empty when it does.
std::string CheckLoaded(const cVCRfile& f, const racegen::RacePlan& plan) {
    if (!f.header || !f.slices) return "no header or body";
    if (f.slices->size() != plan.slices) return "slice count " + std::to_string(f.slices->size());
    if (f.slices->TotalEvents() != plan.events) return "event count " + std::to_string(f.slices->TotalEvents());
    if (f.header->participants.size() != plan.drivers.size()) return "participant count";
    for (size_t d = 0; d < plan.drivers.size(); ++d) {
        const cParticipant& p = *f.header->participants[d];
        float fastest = -1;
        for (const racegen::Marker& m : plan.drivers[d].markers)
            if (m.sectorCode == 0 && m.elapsed > 0 && (fastest < 0 || m.elapsed < fastest)) fastest = m.elapsed;
        const cLap* lap = p.FastestLap();
        if ((lap ? lap->lapTime : -1.0f) != fastest) return "fastest lap of " + p.driverName;
    }
    return "";
}

// Watches a load as the add-laps dialog does: every report is taken, none
// asks to stop.
class WatchingObserver : public ProgressObserver {
public:
    bool Progress(uint64_t, uint64_t) override {
        ++reports;
        return true;
    }
    uint64_t reports = 0;
};

int LoadOnly(const char* path, bool watched) {
    QuietReporter quiet;
    ScopedReporter scope(&quiet);
    WatchingObserver observer;
    ScopedProgress progress(watched ? &observer : nullptr);
    cVCRfile f;
    return f.Load(path) && (!watched || observer.reports > 0) ? 0 : 1;
}

// Writes a gzip file of `prefix` followed by `zeros` zero bytes without
// compressing them all: a block of compressed zeros between two full flushes
// stands alone and is repeated. The trailer is not filled in: a reader that
// gets to it has inflated everything already.
bool WriteZeroBomb(const std::string& path, const std::string& prefix, uint64_t zeros) {
    constexpr size_t kChunk = size_t(64) << 20;
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    std::string out(kChunk, '\0');
    auto run = [&](const void* in, size_t n, int flush) {
        std::string produced;
        z.next_in = static_cast<Bytef*>(const_cast<void*>(in));
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(&out[0]);
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            produced.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        return produced;
    };
    std::ofstream file(path, std::ios::binary);
    file << run(prefix.data(), prefix.size(), Z_FULL_FLUSH);
    const std::vector<char> zero(kChunk, 0);
    const std::string block = run(zero.data(), zero.size(), Z_FULL_FLUSH);
    for (uint64_t done = 0; done + kChunk <= zeros; done += kChunk) file << block;
    file << run(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return bool(file);
}

// zlib at level 9, as every replay was written before: the time and size to beat.
double ZlibLevel9(const std::string& plain, size_t& packedSize) {
    const double t0 = Now();
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    packedSize = out.size() - z.avail_out;
    deflateEnd(&z);
    return Now() - t0;
}

// The -merge arguments for kMaxAssembledLaps laps of the replay: rows of the
// add-laps dialog taken from each driver in turn, as a highlight script might
// pick them. Empty when the replay lists fewer rows.
std::vector<std::string> MergePicks(const cVCRfile& f) {
    std::vector<std::vector<const cLap*>> byDriver;
    std::vector<std::string> names;
    for (const cLap* lap : FullyTimedLaps(f)) {
        const std::string& name = lap->participant->driverName;
        const size_t d = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        if (d == names.size()) {
            names.push_back(name);
            byDriver.emplace_back();
        }
        byDriver[d].push_back(lap);
    }
    std::vector<std::string> args;
    size_t taken = 0;
    for (size_t round = 0; taken < static_cast<size_t>(kMaxAssembledLaps); ++round) {
        bool any = false;
        for (size_t d = 0; d < byDriver.size() && taken < static_cast<size_t>(kMaxAssembledLaps); ++d) {
            if (round >= byDriver[d].size()) continue;
            args.insert(args.end(), {"-driver", names[d], "-lap", std::to_string(byDriver[d][round]->lapNumber + 1)});
            ++taken;
            any = true;
        }
        if (!any) return {};
    }
    return args;
}

struct TargetRow {
    std::string what;
    double value;
    double limit;  // <= 0: no target, for information
    std::string note;
};

// Ratios of two measurements taken in the same rounds, round by round: a
// machine whose speed drifts during the run slows both sides of each pair.
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0) r.push_back(a[i] / b[i]);
    if (r.empty()) return -1;
    std::sort(r.begin(), r.end());
    const size_t n = r.size();
    return n % 2 ? r[n / 2] : (r[n / 2 - 1] + r[n / 2]) / 2;
}

// Two measurements of the same rounds; a round without its partner (-1) is left out.
struct Paired {
    std::vector<double> a, b;
    void Add(double x, double y) {
        if (x > 0 && y > 0) {
            a.push_back(x);
            b.push_back(y);
        }
    }
    double Ratio() const { return MedianRatio(a, b); }
    bool Empty() const { return a.empty(); }
};

double MedianOf(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What the rounds work on.
struct Bench {
    Options opt;
    std::string file;
    fs::path temp;
    std::string self;
    std::string devnull = "/dev/null";
    bool haveApp = false;
    int timedDrivers = 0;  // the extraction writes one file per driver with a timed lap
    std::vector<std::string> mergePicks;
};

// Everything the rounds measure.
struct Measurements {
    Samples load, inflate, gzip, extract, merge, groups, list, chart, chartPositions, loadPlain, loadWatched, report;
    size_t reportBytes = 0;
    // Each workload paired with the inflate of its own round, for the ratios.
    Paired listPair, extractPair, mergePair, groupsPair, watchedPair;
    std::vector<double> listPeak, extractPeak, mergePeak;
    std::string extractError, mergeError, groupsError, chartError, loadChildError;
    int extractedFiles = 0;
};

// Peak memory of a load and of the hostile files, each in a child of its own.
struct Hostile {
    const char* what;
    std::string path;
    ChildResult run;
};
struct MemoryFigures {
    ChildResult base, peak;
    bool ok = false;
    double peakBytes = 0;
    std::vector<Hostile> hostile;
};

// Save against zlib level 9 of the same bytes.
struct SaveFigures {
    double saveSeconds = -1, savedBytes = 0, zlibSeconds = -1, saveCpu = -1, zlibCpu = -1;
    size_t zlibBytes = 0;
};

// The first lines a failed child wrote to `path`, for the reader of the run.
void ShowFirstLines(const std::string& path) {
    std::ifstream log(path);
    std::string line;
    for (int n = 0; n < 10 && std::getline(log, line); ++n) std::fprintf(stderr, "  %s\n", line.c_str());
}

// Peak memory of a load, in a child of its own; the baseline is what the same
// program needs without loading. Then the hostile files: a gzip bomb behind a
// valid header, and a stream of zeros with no signature at all, each loaded in
// a child of its own; its peak above the baseline must stay under 64 MiB.
// Measured before this process loads anything: a child's peak also counts the
// pages it shared with us before exec.
MemoryFigures MeasureMemory(const Bench& b) {
    MemoryFigures m;
    m.base = RunChild({b.self, "--baseline"}, b.devnull);
    m.peak = RunChild({b.self, "--load-only", b.file}, b.devnull);
    m.ok = m.base.exitCode == 0 && m.peak.exitCode == 0;
    m.peakBytes = std::max(0L, m.peak.maxRssKb - m.base.maxRssKb) * 1024.0;

    // The start of the race replay, inflated: its header and a few slices.
    std::string head(size_t(1) << 20, '\0');
    std::ifstream in(b.file, std::ios::binary);
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    std::string prefix(size_t(64) << 10, '\0');
    prefix.resize(InflatePrefix(reinterpret_cast<const uint8_t*>(head.data()), head.size(),
                                reinterpret_cast<uint8_t*>(&prefix[0]), prefix.size()));
    const std::string bomb = (b.temp / "bomb.vcr").string(), wrong = (b.temp / "wrong.vcr").string();
    if (prefix.size() > 1000 && WriteZeroBomb(bomb, prefix, uint64_t(8) << 30))
        m.hostile.push_back({"gzip bomb (8 GiB of zeros)", bomb, {}});
    if (WriteZeroBomb(wrong, "", uint64_t(1) << 30)) m.hostile.push_back({"wrong signature (1 GiB of zeros)", wrong, {}});
    for (Hostile& h : m.hostile) h.run = RunChild({b.self, "--load-only", h.path}, b.devnull);
    return m;
}

// The replay checked once before timing anything; the merge's picks taken
// from it. False after saying what is wrong.
bool CheckReplay(const std::string& file, const racegen::RacePlan& plan, std::vector<std::string>& mergePicks) {
    CollectingReporter collect;
    ScopedReporter scope(&collect);
    cVCRfile f;
    const bool ok = f.Load(file);
    const std::string wrong = ok ? CheckLoaded(f, plan) : "Load failed";
    for (const std::string& t : collect.texts) std::fprintf(stderr, "reported while loading: %s\n", t.c_str());
    if (!wrong.empty() || !collect.texts.empty()) {
        std::printf("FAIL: the loaded replay differs from the generated one (%s)\n",
                    wrong.empty() ? "reports while loading" : wrong.c_str());
        return false;
    }
    mergePicks = MergePicks(f);
    return true;
}

int TimedDrivers(const racegen::RacePlan& plan) {
    int timed = 0;
    for (const racegen::DriverPlan& d : plan.drivers)
        timed += std::any_of(d.markers.begin(), d.markers.end(),
                             [](const racegen::Marker& m) { return m.sectorCode == 0 && m.elapsed > 0; });
    return timed;
}

// A load in this process, and the session report of the file read, made in
// memory. False when the load failed.
bool MeasureLoad(const Bench& b, int r, Measurements& m) {
    QuietReporter quiet;
    ScopedReporter scope(&quiet);
    auto f = std::make_unique<cVCRfile>();
    const double t0 = Now(), c0 = CpuNow();
    const bool ok = f->Load(b.file);
    const double t1 = Now(), c1 = CpuNow();
    if (!ok) {
        std::printf("FAIL: Load failed in round %d\n", r + 1);
        return false;
    }
    m.load.Add(t1 - t0, c1 - c0);
    const double t2 = Now(), c2 = CpuNow();
    m.reportBytes = SessionReportHtml(*f, "race.vcr").size();
    m.report.Add(Now() - t2, CpuNow() - c2);
    return true;
}

// The add-laps dialog's read (progress watched, a stop possible) against the
// command line's, each a process of its own.
void MeasureLoadInChildren(const Bench& b, Measurements& m) {
    if (!m.loadChildError.empty()) return;
    const ChildResult plainLoad = RunChild({b.self, "--load-only", b.file}, b.devnull);
    const ChildResult watchedLoad = RunChild({b.self, "--load-watched", b.file}, b.devnull);
    if (plainLoad.exitCode != 0 || watchedLoad.exitCode != 0) {
        m.loadChildError =
            "exit status " + std::to_string(plainLoad.exitCode) + ", " + std::to_string(watchedLoad.exitCode);
        return;
    }
    m.loadPlain.Add(plainLoad.seconds, plainLoad.cpu);
    m.loadWatched.Add(watchedLoad.seconds, watchedLoad.cpu);
    m.watchedPair.Add(watchedLoad.seconds, plainLoad.seconds);
}

void MeasureExtraction(const Bench& b, int r, double inflateSeconds, Measurements& m) {
    if (!b.haveApp || !m.extractError.empty()) return;
    std::error_code ec;
    const fs::path dir = b.temp / ("extract" + std::to_string(r));
    fs::create_directories(dir, ec);
    const std::string err = (dir / "stderr.txt").string();
    const ChildResult ex = RunChild({b.opt.app, "-input", b.file, "-output", (dir / "out.vcr").string(), "-fastest",
                                     "-log", (dir / "quorvel.log").string()},
                                    b.devnull, err, dir.string());
    int written = 0;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".vcr") ++written;
    if (!ex.started || ex.exitCode != 0 || written != b.timedDrivers) {
        m.extractError = "exit status " + std::to_string(ex.exitCode) + ", " + std::to_string(written) + " of " +
                         std::to_string(b.timedDrivers) + " files written";
        ShowFirstLines(err);
    } else {
        m.extract.Add(ex.seconds, ex.cpu);
        m.extractPair.Add(ex.seconds, inflateSeconds);
        m.extractPeak.push_back(ex.maxRssKb * 1024.0);
        m.extractedFiles = written;
    }
    fs::remove_all(dir, ec);
}

// "-list" against "-chart" on the same file, one after the other.
void MeasureCharts(const Bench& b, int r, double inflateSeconds, Measurements& m) {
    if (!b.haveApp || !m.chartError.empty()) return;
    std::error_code ec;
    const fs::path dir = b.temp / ("chart" + std::to_string(r));
    fs::create_directories(dir, ec);
    const std::string log = (dir / "quorvel.log").string(), err = (dir / "stderr.txt").string();
    const std::string& app = b.opt.app;
    const ChildResult ls = RunChild({app, "-input", b.file, "-list", "-log", log}, b.devnull, err, dir.string());
    const std::string svg = (dir / "laptimes.svg").string(), svg2 = (dir / "positions.svg").string();
    const ChildResult ch = RunChild({app, "-input", b.file, "-chart", "laptimes", "-output", svg, "-log", log},
                                    b.devnull, err, dir.string());
    const ChildResult cp = RunChild({app, "-input", b.file, "-chart", "positions", "-output", svg2, "-log", log},
                                    b.devnull, err, dir.string());
    if (ls.exitCode != 0 || ch.exitCode != 0 || cp.exitCode != 0 || fs::file_size(svg, ec) < 1000) {
        m.chartError = "exit status " + std::to_string(ls.exitCode) + ", " + std::to_string(ch.exitCode) + ", " +
                       std::to_string(cp.exitCode);
    } else {
        m.list.Add(ls.seconds, ls.cpu);
        m.listPair.Add(ls.seconds, inflateSeconds);
        m.listPeak.push_back(ls.maxRssKb * 1024.0);
        m.chart.Add(ch.seconds, ch.cpu);
        m.chartPositions.Add(cp.seconds, cp.cpu);
    }
    fs::remove_all(dir, ec);
}

void MeasureMerge(const Bench& b, int r, double inflateSeconds, Measurements& m) {
    if (!b.haveApp || !m.mergeError.empty()) return;
    if (b.mergePicks.empty()) {
        m.mergeError = "the replay lists fewer than 250 laps";
        return;
    }
    std::error_code ec;
    const fs::path dir = b.temp / ("merge" + std::to_string(r));
    fs::create_directories(dir, ec);
    const std::string err = (dir / "stderr.txt").string();
    const std::string out = (dir / "merged.vcr").string();
    std::vector<std::string> args = {b.opt.app, "-merge", "-output", out, "-log", (dir / "quorvel.log").string(),
                                     "-input",  b.file};
    args.insert(args.end(), b.mergePicks.begin(), b.mergePicks.end());
    const ChildResult mg = RunChild(args, b.devnull, err, dir.string());
    if (!mg.started || mg.exitCode != 0 || !fs::is_regular_file(out, ec)) {
        m.mergeError = "exit status " + std::to_string(mg.exitCode);
        ShowFirstLines(err);
    } else {
        m.merge.Add(mg.seconds, mg.cpu);
        m.mergePair.Add(mg.seconds, inflateSeconds);
        m.mergePeak.push_back(mg.maxRssKb * 1024.0);
        if (r == 0) {
            // Once, outside the timing: the merged replay holds every lap.
            QuietReporter quiet;
            ScopedReporter scope(&quiet);
            cVCRfile merged;
            if (!merged.Load(out) || merged.header->participants.size() != size_t(kMaxAssembledLaps))
                m.mergeError = "the merged replay does not hold 250 laps";
        }
    }
    fs::remove_all(dir, ec);
}

// Laps 2 to 7 of every car, one -input group per lap number: the file is
// named six times and read once.
void MeasureGroups(const Bench& b, int r, double inflateSeconds, Measurements& m) {
    if (!b.haveApp || !m.groupsError.empty()) return;
    std::error_code ec;
    const fs::path dir = b.temp / ("groups" + std::to_string(r));
    fs::create_directories(dir, ec);
    const std::string err = (dir / "stderr.txt").string();
    const std::string out = (dir / "merged.vcr").string();
    std::vector<std::string> args = {b.opt.app, "-merge", "-output", out, "-log", (dir / "quorvel.log").string()};
    for (int lap = 2; lap <= 7; ++lap) args.insert(args.end(), {"-input", b.file, "-lap", std::to_string(lap)});
    const ChildResult gr = RunChild(args, b.devnull, err, dir.string());
    if (!gr.started || gr.exitCode != 0 || !fs::is_regular_file(out, ec)) {
        m.groupsError = "exit status " + std::to_string(gr.exitCode);
        ShowFirstLines(err);
    } else {
        m.groups.Add(gr.seconds, gr.cpu);
        m.groupsPair.Add(gr.seconds, inflateSeconds);
    }
    fs::remove_all(dir, ec);
}

// One round of every measurement. False when the replay did not load.
bool RunRound(const Bench& b, int r, Measurements& m) {
    std::fprintf(stderr, "round %d of %d\n", r + 1, b.opt.runs);
    const ChildResult ld = RunChild({"libdeflate-gunzip", "-c", b.file}, b.devnull);
    const bool haveInflate = ld.started && ld.exitCode == 0;
    if (haveInflate) m.inflate.Add(ld.seconds, ld.cpu);
    const double inflateSeconds = haveInflate ? ld.seconds : -1;

    if (!MeasureLoad(b, r, m)) return false;
    MeasureLoadInChildren(b, m);
    if (r < 3) {
        const ChildResult gz = RunChild({"gzip", "-dc", b.file}, b.devnull);
        if (gz.started && gz.exitCode == 0) m.gzip.Add(gz.seconds, gz.cpu);
    }
    MeasureExtraction(b, r, inflateSeconds, m);
    MeasureCharts(b, r, inflateSeconds, m);
    MeasureMerge(b, r, inflateSeconds, m);
    MeasureGroups(b, r, inflateSeconds, m);
    return true;
}

// Save against zlib level 9 of the same bytes, the way every replay was
// written before: best of three each.
SaveFigures MeasureSave(const Bench& b) {
    SaveFigures s;
    QuietReporter quiet;
    ScopedReporter scope(&quiet);
    cVCRfile f;
    if (!f.Load(b.file)) return s;
    std::error_code ec;
    const fs::path out = b.temp / "saved.vcr";
    for (int r = 0; r < 3; ++r) {
        const double t0 = Now(), c0 = CpuNow();
        const bool ok = f.Save(out.string());
        const double t = Now() - t0;
        s.saveCpu = s.saveCpu < 0 ? CpuNow() - c0 : std::min(s.saveCpu, CpuNow() - c0);
        if (!ok) {
            s.saveSeconds = -1;
            break;
        }
        if (s.saveSeconds < 0 || t < s.saveSeconds) s.saveSeconds = t;
        s.savedBytes = static_cast<double>(fs::file_size(out, ec));
        fs::remove(out, ec);
    }
    const std::string plainBytes = f.Serialize();
    for (int r = 0; r < 3; ++r) {
        const double c0 = CpuNow();
        const double t = ZlibLevel9(plainBytes, s.zlibBytes);
        s.zlibCpu = s.zlibCpu < 0 ? CpuNow() - c0 : std::min(s.zlibCpu, CpuNow() - c0);
        if (s.zlibSeconds < 0 || t < s.zlibSeconds) s.zlibSeconds = t;
    }
    return s;
}

// A row of the measurements, or what kept it from being measured.
void PrintRow(const char* what, const Samples& s, const char* missing) {
    if (s.Empty())
        std::printf("%-36s %s\n", what, missing);
    else
        std::printf("%-36s %10s %10s %10s %5zu\n", what, Secs(s.Best()).c_str(), Secs(s.Median()).c_str(),
                    Secs(s.BestCpu()).c_str(), s.v.size());
}

// A measurement of the command-line program: skipped without it, failed with
// what went wrong, or its row.
void PrintProgramRow(const Bench& b, const char* what, const Samples& s, const std::string& error) {
    if (!b.haveApp)
        std::printf("%-36s %s\n", what, "skipped: build/quorvel not built");
    else if (!error.empty())
        std::printf("%-36s failed: %s\n", what, error.c_str());
    else
        PrintRow(what, s, "");
}

void PrintMeasurements(const Bench& b, const Measurements& m, const SaveFigures& save, const MemoryFigures& memory) {
    std::printf("%-36s %10s %10s %10s %5s\n", "measurement", "best", "median", "best cpu", "runs");
    PrintRow("Load (with lap index)", m.load, "");
    if (!m.loadChildError.empty()) {
        std::printf("%-36s failed: %s\n", "Load in a process of its own", m.loadChildError.c_str());
    } else {
        PrintRow("Load in a process of its own", m.loadPlain, "");
        PrintRow("the same, watched as the dialog does", m.loadWatched, "");
    }
    PrintRow("libdeflate-gunzip -c", m.inflate, "failed: is libdeflate-tools installed?");
    PrintRow("gzip -dc", m.gzip, "failed: is gzip installed?");
    PrintProgramRow(b, "extraction -fastest, every driver", m.extract, m.extractError);
    PrintProgramRow(b, "merge of 250 laps", m.merge, m.mergeError);
    PrintProgramRow(b, "merge of six groups of the file", m.groups, m.groupsError);
    if (!b.haveApp)
        std::printf("%-36s %s\n", "-list, -chart", "skipped: build/quorvel not built");
    else if (!m.chartError.empty())
        std::printf("%-36s failed: %s\n", "-list, -chart", m.chartError.c_str());
    else {
        PrintRow("-list", m.list, "");
        PrintRow("-chart laptimes (SVG)", m.chart, "");
        PrintRow("-chart positions (SVG)", m.chartPositions, "");
    }
    PrintRow("session report (HTML, in memory)", m.report, "");
    std::printf("%-36s %s\n", "  size of the report", Mb(m.reportBytes).c_str());
    if (save.saveSeconds >= 0) {
        std::printf("%-36s %10s %10s %10s %5d   %s written\n", "Save", Secs(save.saveSeconds).c_str(), "",
                    Secs(save.saveCpu).c_str(), 3, Mb(save.savedBytes).c_str());
        std::printf("%-36s %10s %10s %10s %5d   %s written\n", "zlib level 9 of the same bytes",
                    Secs(save.zlibSeconds).c_str(), "", Secs(save.zlibCpu).c_str(), 3,
                    Mb(double(save.zlibBytes)).c_str());
    } else {
        std::printf("%-36s failed\n", "Save");
    }
    for (const Hostile& h : memory.hostile)
        std::printf("%-36s exit %d, peak memory %s above the baseline\n", h.what, h.run.exitCode,
                    Mb(std::max(0L, h.run.maxRssKb - memory.base.maxRssKb) * 1024.0).c_str());
    if (memory.ok)
        std::printf("%-36s %10s   (child %s, baseline %s)\n", "peak memory of a load", Mb(memory.peakBytes).c_str(),
                    Mb(memory.peak.maxRssKb * 1024.0).c_str(), Mb(memory.base.maxRssKb * 1024.0).c_str());
    else
        std::printf("%-36s failed (exit %d)\n", "peak memory of a load", memory.peak.exitCode);
}

// The table of targets: each workload against the single-core inflate of the
// same file that every reader of one gzip member pays (medians of the rounds'
// ratios), and peak memory against the inflated size. The targets are on
// wall-clock time, best against best; the CPU-time ratios are for reading the
// figures on a busy machine. False when one is missed or could not be measured.
bool PrintTargets(const Bench& b, double plain, const Measurements& m, const SaveFigures& save,
                  const MemoryFigures& memory) {
    std::vector<TargetRow> targets;
    bool failed = false;
    auto ratio = [&](const char* what, const Paired& p, double limit, bool needed) {
        if (p.Empty()) {
            if (needed) failed = true;
            return;
        }
        targets.push_back({what, p.Ratio(), limit, ""});
    };
    if (m.inflate.Empty()) {
        failed = true;
        std::printf("\nFAIL: no libdeflate-gunzip time to compare with\n");
    }
    if (b.haveApp) {
        ratio("-list / libdeflate-gunzip", m.listPair, 1.2, true);
        ratio("extraction / libdeflate-gunzip", m.extractPair, 1.4, true);
        ratio("merge 250 laps / libdeflate-gunzip", m.mergePair, 2.4, true);
        ratio("six groups / libdeflate-gunzip", m.groupsPair, 2.4, true);
    }
    ratio("dialog's read / command line's", m.watchedPair, 1.15, true);
    if (b.haveApp) {
        auto peakRow = [&](const char* what, const std::vector<double>& peaks) {
            if (peaks.empty()) {
                failed = true;
                return;
            }
            targets.push_back({what, MedianOf(peaks) / plain, 1.4, ""});
        };
        peakRow("peak memory of -list / inflated", m.listPeak);
        peakRow("peak memory of extraction / inflated", m.extractPeak);
        peakRow("peak memory of merge / inflated", m.mergePeak);
    }
    if (!m.inflate.Empty())
        targets.push_back(
            {"Load (in process) / libdeflate-gunzip", m.load.Median() / m.inflate.Median(), 0, "information"});
    if (memory.ok)
        targets.push_back({"peak memory of a load / inflated", memory.peakBytes / plain, 0, "information"});
    if (b.haveApp) {
        if (!m.chart.Empty() && m.chartError.empty()) {
            targets.push_back({"-chart laptimes / -list", m.chart.Best() / m.list.Best(), 1.1, ""});
            targets.push_back({"-chart positions / -list", m.chartPositions.Best() / m.list.Best(), 1.1, ""});
        } else {
            failed = true;
        }
    }

    if (save.saveSeconds > 0 && save.zlibSeconds > 0) {
        // Stated as what must stay small: Save's time and size against zlib's.
        targets.push_back({"Save time / zlib level 9 time", save.saveSeconds / save.zlibSeconds, 0.25, ""});
        targets.push_back({"  same in cpu time (all threads)", save.saveCpu / save.zlibCpu, 0, "information"});
        targets.push_back({"Save size / zlib level 9 size", save.savedBytes / double(save.zlibBytes), 1.0, ""});
    } else {
        failed = true;
    }
    if (memory.hostile.size() != 2) failed = true;
    for (const Hostile& h : memory.hostile) {
        // A refused file is the expected outcome (exit 1); a crash is not.
        if (h.run.exitCode != 1) failed = true;
        targets.push_back({std::string(h.what) + ", MiB",
                           std::max(0L, h.run.maxRssKb - memory.base.maxRssKb) / 1024.0, 64.0, ""});
    }

    std::printf("\n%-40s %8s %8s  %s\n", "target", "value", "limit", "result");
    for (const TargetRow& t : targets) {
        char limit[16] = "-";
        if (t.limit > 0) std::snprintf(limit, sizeof limit, "<= %g", t.limit);
        const bool pass = t.limit <= 0 || t.value <= t.limit;
        failed = failed || !pass;
        std::printf("%-40s %8.2f %8s  %s\n", t.what.c_str(), t.value, limit,
                    t.limit <= 0 ? t.note.c_str() : pass ? "PASS" : "FAIL");
    }
    if (b.haveApp && m.extractedFiles) std::printf("(the extraction wrote %d replays per run)\n", m.extractedFiles);
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0) return LoadOnly(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--load-watched") == 0) return LoadOnly(argv[2], true);
    if (argc == 2 && std::strcmp(argv[1], "--baseline") == 0) return 0;
    Bench b;
    if (!ParseOptions(argc, argv, b.opt)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    racegen::RaceRequest request;
    request.drivers = b.opt.drivers;
    request.seconds = b.opt.minutes * 60.0;
    const std::string bad = racegen::CheckRequest(request);
    if (!bad.empty()) {
        std::fprintf(stderr, "quorvel-bench: %s\n", bad.c_str());
        return 2;
    }
    const racegen::RacePlan plan = racegen::PlanRace(request);

    char tmpl[] = "/tmp/quorvel-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("quorvel-bench: mkdtemp");
        return 2;
    }
    b.temp = tmpl;
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{b.temp};

    const std::string loadBefore = LoadAverage();
    b.file = ProvideReplay(request, b.opt, b.temp);
    if (b.file.empty()) return 2;
    std::error_code ec;
    const double fileBytes = static_cast<double>(fs::file_size(b.file, ec));
    WarmPageCache(b.file);
    b.self = SelfPath();
    const MemoryFigures memory = MeasureMemory(b);
    if (!CheckReplay(b.file, plan, b.mergePicks)) return 1;
    b.haveApp = access(b.opt.app.c_str(), X_OK) == 0;
    b.timedDrivers = TimedDrivers(plan);

    Measurements m;
    // Rounds interleave the measurements, so a busy machine slows all of them alike.
    for (int r = 0; r < b.opt.runs; ++r)
        if (!RunRound(b, r, m)) return 1;
    const SaveFigures save = MeasureSave(b);

    const double plain = static_cast<double>(plan.plainBytes);
    std::printf("\nQuorvel benchmark: race replay of %d drivers, %g minutes, %d events per second per car, variant 0\n",
                request.drivers, b.opt.minutes, request.eventsPerSecond);
    std::printf("file %s\n  %s gzip, %s decompressed, %u slices, %u events\n", b.file.c_str(), Mb(fileBytes).c_str(),
                Mb(plain).c_str(), plan.slices, plan.events);
    std::printf("load average %s at the start, %s at the end (%ld cores, %u of them usable here)\n\n",
                loadBefore.c_str(), LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                platform::UsableProcessors());
    PrintMeasurements(b, m, save, memory);
    const bool passed = PrintTargets(b, plain, m, save, memory);
    std::printf("\n%s\n", passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}
