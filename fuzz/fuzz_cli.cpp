// Drives the command-line mode in-process on arbitrary replay bytes, and the
// merge on the laps they hold, with oracles that can fail:
//  - the exit status is 1 exactly when an error line was logged;
//  - no temporary file is left behind;
//  - every replay written loads again, with one participant per lap taken and
//    header counts that match the slices and events it holds.
// Input: byte 0 picks the run (every driver or one named driver, by fastest lap
// or lap number, -list, -list -json, -list -csv, or the merge), byte 1 a lap number or
// driver, byte 2 the merge's mode and interval, byte 3 how the rest reaches
// the program (0 the file as it is, 1 gzip-wrapped, 2 zlib-wrapped); bytes
// 4-11 pick merge rows. The rest is the replay.

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "assembly/merge.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace fs = std::filesystem;

namespace {

class DiscardReporter : public Reporter {
public:
    void Message(const std::string&) override {}
    void Error(const std::string&) override { errors++; }
    int errors = 0;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_cli: %s\n", what.c_str());
    std::abort();
}

std::string Deflate(const uint8_t* data, size_t size, bool gzip) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out(deflateBound(&z, static_cast<uLong>(size)) + 32, '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        char tmpl[] = "/tmp/fuzz-cli-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        return fs::path(tmpl);
    }();
    return folder;
}

// A replay the program wrote: it loads, holds `participants` participants
// (any number when negative), and its header counts match its content.
void CheckWritten(const fs::path& path, int participants) {
    DiscardReporter quiet;
    ScopedReporter scope(&quiet);
    cVCRfile replay;
    if (!replay.Load(path.string())) Fail("a written replay does not load: " + path.string());
    if (quiet.errors) Fail("a written replay loads with errors: " + path.string());
    const cVCRheader& h = *replay.header;
    if (participants >= 0 && h.participants.size() != size_t(participants))
        Fail("wrong participant count in " + path.string());
    if (h.sliceCount != replay.slices->size() || h.eventCount != replay.slices->TotalEvents())
        Fail("header counts differ from the content of " + path.string());
}

// Runs the command line with standard error silenced; returns its status.
int RunQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::fflush(stderr);
    std::fflush(stdout);
    const int savedErr = dup(2), savedOut = dup(1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    dup2(devnull, 1);
    close(devnull);
    const int status = RunCommandLine(static_cast<int>(args.size()), argv.data());
    std::fflush(stderr);
    std::fflush(stdout);
    dup2(savedErr, 2);
    dup2(savedOut, 1);
    close(savedErr);
    close(savedOut);
    return status;
}

bool LogHasError(const std::string& log) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() >= 17 && line.compare(8, 9, ": Error: ") == 0) return true;
    return false;
}

void Merge(const std::string& input, const uint8_t* pick, size_t picks, uint8_t choice) {
    DiscardReporter quiet;
    ScopedReporter scope(&quiet);
    cVCRfile replay;
    if (!replay.Load(input)) return;
    std::vector<const cLap*> laps;
    for (const auto& p : replay.header->participants)
        if (p->laps)
            for (const auto& lap : *p->laps) laps.push_back(lap.get());
    if (laps.empty()) return;
    std::vector<const cLap*> rows;
    for (size_t i = 0; i < picks; ++i) rows.push_back(laps[pick[i] % laps.size()]);
    std::unique_ptr<cVCRfile> merged = BuildMergedReplay({&replay}, rows, choice % 5, (choice >> 3) * 3);
    if (!merged) Fail("no merged replay");
    const fs::path out = WorkFolder() / "merged.vcr";
    if (!merged->Save(out.string())) Fail("the merged replay could not be saved");
    CheckWritten(out, static_cast<int>(rows.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    const uint8_t run = data[0], number = data[1], mergeChoice = data[2], wrap = data[3] % 3;
    const uint8_t* rows = data + 4;
    data += 12;
    size -= 12;

    const fs::path folder = WorkFolder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
    const fs::path input = folder / "in.vcr";
    {
        std::string bytes = wrap == 0 ? std::string(reinterpret_cast<const char*>(data), size)
                                      : Deflate(data, size, wrap == 1);
        std::ofstream(input, std::ios::binary) << bytes;
    }
    const std::string in = input.string(), log = (folder / "run.log").string();
    const std::string out = (folder / "out.vcr").string();
    const std::string lap = std::to_string(int(number % 8) + 1);

    // The first driver's name, for the runs that name one.
    std::string driver;
    {
        DiscardReporter quiet;
        ScopedReporter scope(&quiet);
        cVCRfile replay;
        if (replay.Load(in) && !replay.header->participants.empty())
            driver = replay.header->participants[number % replay.header->participants.size()]->driverName;
    }
    if (driver.empty() || driver.find('\0') != std::string::npos) driver = "nobody";

    std::vector<std::string> args;
    switch (run % 8) {
        case 0: args = {"quorvel", "-input", in, "-output", out, "-fastest"}; break;
        case 1: args = {"quorvel", "-input", in, "-output", out, "-lap", lap}; break;
        case 2: args = {"quorvel", "-input", in, "-output", out, "-driver", driver, "-fastest"}; break;
        case 3: args = {"quorvel", "-input", in, "-output", out, "-driver", driver, "-lap", lap}; break;
        case 4: args = {"quorvel", "-input", in, "-list"}; break;
        case 5: args = {"quorvel", "-input", in, "-list", "-json"}; break;
        case 6: args = {"quorvel", "-input", in, "-list", "-csv"}; break;
        default: Merge(in, rows, 1 + number % 8, mergeChoice); break;
    }
    if (!args.empty()) {
        args.push_back("-log");
        args.push_back(log);
        const int status = RunQuietly(args);
        std::ifstream logFile(log, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
        if ((status == 1) != LogHasError(text) || (status != 0 && status != 1))
            Fail("exit status " + std::to_string(status) + " does not match the log:\n" + text);
    }

    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".quorvel-", 0) == 0) Fail("temporary file left: " + name);
        if (name == "in.vcr" || name == "run.log") continue;
        // One driver per extracted file; the merge checked its own.
        if (name != "merged.vcr") CheckWritten(entry.path(), 1);
    }
    return 0;
}
