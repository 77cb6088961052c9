// The session report as a browser shows it: headless Chromium renders the page
// the command line wrote, to its DOM and to pictures, and logs what it loads.
// The DOM must hold the rows, the marks and the names as text; the page may
// load nothing; the pictures show it light and dark, wide and at phone width.
// Skips where Chromium is not installed (fails instead under CI=true).
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "assembly/lap_chart.h"
#include "assembly/lap_pick.h"
#include "replay/header.h"
#include "golden_case.h"
#include "replay_builder.h"
#include "run_program.h"
#include "samples.h"

namespace fs = std::filesystem;

namespace {

std::string Chromium() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(candidate, X_OK) == 0) return candidate;
    return std::string();
}

#define REQUIRE_CHROMIUM(browser)                                                                   \
    const std::string browser = Chromium();                                                         \
    if (browser.empty()) {                                                                          \
        if (::qtest::MissingSamplesFail()) GTEST_FAIL() << "chromium not found under CI";           \
        GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";                     \
    }

// One headless run on a fresh profile, nothing of the browser's own going out
// where a flag can stop it. The sandbox needs a user other than root.
ProgramRun Browse(const std::string& browser, const std::string& folder, std::vector<std::string> args) {
    static int profiles = 0;
    const std::string profile = folder + "/profile" + std::to_string(++profiles);
    fs::create_directories(profile);
    std::vector<std::string> all = {"--headless",       "--disable-gpu",   "--disable-quic",
                                    "--no-first-run",   "--disable-background-networking",
                                    "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                                    "--user-data-dir=" + profile};
    if (geteuid() == 0) all.push_back("--no-sandbox");
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(browser, all, folder, {{"HOME", folder}});
}

std::string FileUrl(const std::string& path) { return "file://" + fs::absolute(path).string(); }

// The requests a page made (not the browser's own), from Chromium's net log.
std::vector<std::string> PageRequests(const std::string& netLog) {
    std::vector<std::string> urls;
    const nlohmann::json log = nlohmann::json::parse(netLog, nullptr, false);
    if (log.is_discarded() || !log.contains("events")) {
        ADD_FAILURE() << "net log unreadable";
        return urls;
    }
    int startJob = -1;
    for (const auto& [name, value] : log["constants"]["logEventTypes"].items())
        if (name == "URL_REQUEST_START_JOB") startJob = value.get<int>();
    EXPECT_NE(startJob, -1);
    for (const auto& event : log["events"]) {
        if (event.value("type", -1) != startJob || !event.contains("params")) continue;
        const auto& params = event["params"];
        // The browser's own requests have no origin; a page's have one (a file's is "null").
        if (params.value("initiator", std::string("not an origin")) == "not an origin") continue;
        urls.push_back(params.value("url", std::string()));
    }
    return urls;
}

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel
    bool Pixel(unsigned x, unsigned y, uint8_t out[3]) const {
        if (x >= width || y >= height) return false;
        std::copy_n(&rgb[(size_t(y) * width + x) * 3], 3, out);
        return true;
    }
};

uint32_t Big32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

// An 8-bit RGB or RGBA PNG, not interlaced, as Chromium writes its screenshots.
bool ReadPng(const std::string& bytes, Picture& picture) {
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string data;
    unsigned channels = 0;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = Big32(bytes, at);
        if (length > bytes.size() - at - 12) return false;
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IHDR") {
            picture.width = Big32(bytes, at + 8);
            picture.height = Big32(bytes, at + 12);
            const int depth = uint8_t(bytes[at + 16]), colour = uint8_t(bytes[at + 17]);
            if (depth != 8 || (colour != 2 && colour != 6) || bytes[at + 20] != 0) return false;
            channels = colour == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            data.append(bytes, at + 8, length);
        }
        at += 12 + length;
    }
    if (!channels || picture.width == 0 || picture.width > 10000 || picture.height > 20000) return false;
    const size_t stride = size_t(picture.width) * channels;
    std::vector<uint8_t> raw((stride + 1) * picture.height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK ||
        size != raw.size())
        return false;
    std::vector<uint8_t> previous(stride, 0), line(stride);
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    for (unsigned y = 0; y < picture.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= channels ? line[i - channels] : 0, b = previous[i],
                      c = i >= channels ? previous[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default: break;
            }
            line[i] = uint8_t(in[i] + predicted);
        }
        for (unsigned x = 0; x < picture.width; ++x)
            std::copy_n(&line[size_t(x) * channels], 3, &picture.rgb[(size_t(y) * picture.width + x) * 3]);
        previous.swap(line);
    }
    return true;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The part of the DOM from `start` to the end of its table.
std::string TableOf(const std::string& dom, const std::string& start) {
    const size_t from = dom.find(start);
    if (from == std::string::npos) return std::string();
    return dom.substr(from, dom.find("</table>", from) - from);
}

// Where the report pictures go when they are wanted for a look (else the test's folder).
std::string PictureFolder(const qtest::TempDir& dir) {
    const char* kept = std::getenv("QUORVEL_REPORT_PICTURES");
    if (!kept || !*kept) return dir.Path();
    fs::create_directories(kept);
    return kept;
}

TEST(ReportInBrowser, SampleReplayRendersItsRowsMarksAndChart) {
    REQUIRE_CHROMIUM(browser);
    QUORVEL_REQUIRE_SAMPLES(samples);
    qtest::TempDir dir;
    const std::string sample = samples + "/race-v0.vcr";
    // The laps the report lists: those of the add-laps dialog.
    const auto replay = LoadReplay(sample);
    ASSERT_TRUE(replay);
    const size_t laps = FullyTimedLaps(*replay).size();
    ASSERT_GT(laps, 10u);

    const ProgramRun report = RunProgram(ProgramUnderTest(), {"-input", sample, "-report", "r.html"}, dir.Path());
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string url = FileUrl(dir / "r.html");
    const ProgramRun dom = Browse(browser, dir.Path(), {"--log-net-log=" + (dir / "net.json"), "--dump-dom", url});
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_NE(dom.out.find("<h1>race-v0.vcr</h1>"), std::string::npos);
    EXPECT_NE(dom.out.find("<dd id=\"track\">Sample Ring</dd>"), std::string::npos);
    const std::string lapTable = TableOf(dom.out, "<table class=\"laps\">");
    EXPECT_EQ(Count(lapTable, "<tr data-driver="), laps);
    // One best lap and three best sectors of the session (ties aside), each driver's own in green.
    EXPECT_GE(Count(lapTable, "<td class=\"sb\">"), 4u);
    EXPECT_GE(Count(lapTable, "<td class=\"pb\">"), replay->header->participants.size());
    EXPECT_EQ(Count(TableOf(dom.out, "<table class=\"pace\">"), "<tr class=\"driver\""),
              replay->header->participants.size());
    // This sample is no race: the lap-time chart alone.
    ASSERT_FALSE(IsRaceSession(*replay->header));
    EXPECT_EQ(Count(dom.out, "<svg"), 1u);
    EXPECT_TRUE(PageRequests(qtest::ReadFile(dir / "net.json")).empty());

    // Wide and light; at phone width and dark. The page's background shows
    // at the top left corner, and a phone gets no page wider than itself.
    const std::string pictures = PictureFolder(dir);
    struct Shot {
        const char* name;
        int width;
        bool dark;
        uint8_t background[3];
    };
    const Shot shots[] = {{"report-wide-light.png", 1400, false, {0xff, 0xff, 0xff}},
                          {"report-phone-dark.png", 390, true, {0x15, 0x17, 0x1a}}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        const std::string png = pictures + "/" + shot.name;
        std::vector<std::string> args = {"--screenshot=" + png,
                                         "--window-size=" + std::to_string(shot.width) + ",1800"};
        if (shot.dark) args.push_back("--force-dark-mode");
        args.push_back(url);
        const ProgramRun run = Browse(browser, dir.Path(), args);
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture;
        ASSERT_TRUE(ReadPng(qtest::ReadFile(png), picture));
        EXPECT_EQ(picture.width, unsigned(shot.width));
        uint8_t corner[3];
        ASSERT_TRUE(picture.Pixel(2, 2, corner));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(corner[c], shot.background[c]) << "channel " << c;
    }
}

TEST(ReportInBrowser, MarkupInNamesStaysTextAndNothingIsFetched) {
    REQUIRE_CHROMIUM(browser);
    qtest::TempDir dir;
    uint8_t race = 0;
    while (std::string(SessionTypeName(race)) != "Race" && race < 255) ++race;
    ReplayBuilder b;
    b.Texts("Test <Series>.rfm", "Test Ring & Co.gdb").SessionType(race);
    const std::string hostile = "<img src=http://127.0.0.1:9/x.png>Ana";
    b.Participant(3, hostile).Participant(4, "J\xFCrgen \"Jo\" <b>W</b>");
    b.UntimedLap(3, 1, 10).Lap(3, 10, 1, 90, 30, 30).Lap(3, 100, 2, 91, 30, 31).Event(192, 3);
    // A pit stop on lap 3: two stints.
    b.UntimedLap(4, 1, 11).Lap(4, 11, 1, 92, 30, 31).Lap(4, 103, 2, 89, 29, 30).Lap(4, 192, 3, 130, 29, 30);
    b.Lap(4, 322, 4, 90, 30, 30).Event(413, 4);
    ASSERT_TRUE(b.Save(dir / "in.vcr"));
    const ProgramRun report = RunProgram(ProgramUnderTest(), {"-input", "in.vcr", "-report", "r.html"}, dir.Path());
    ASSERT_EQ(report.status, 0) << report.err;

    const ProgramRun dom = Browse(browser, dir.Path(),
                                  {"--log-net-log=" + (dir / "net.json"), "--dump-dom", FileUrl(dir / "r.html")});
    ASSERT_EQ(dom.status, 0) << dom.err;
    // The names are text nodes: the DOM holds no element they would make.
    EXPECT_EQ(dom.out.find("<img"), std::string::npos);
    EXPECT_EQ(dom.out.find("<b>"), std::string::npos);
    EXPECT_NE(dom.out.find("&lt;img src=http://127.0.0.1:9/x.png&gt;Ana"), std::string::npos);
    EXPECT_NE(dom.out.find("J\xC3\xBCrgen \"Jo\" &lt;b&gt;W&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(dom.out.find("<dd id=\"mod\">Test &lt;Series&gt;</dd>"), std::string::npos);
    EXPECT_NE(dom.out.find("<dd id=\"track\">Test Ring &amp; Co</dd>"), std::string::npos);
    EXPECT_EQ(Count(TableOf(dom.out, "<table class=\"laps\">"), "<tr data-driver="), 6u);
    EXPECT_EQ(Count(dom.out, "<svg"), 3u) << "lap times, positions and gaps of a race";
    EXPECT_EQ(Count(TableOf(dom.out, "<table class=\"pace\">"), "<tr class=\"stint\""), 2u);
    EXPECT_TRUE(PageRequests(qtest::ReadFile(dir / "net.json")).empty());

    // The net log does see what a page loads: the same page with the name's
    // markup let through and without its policy asks for the picture.
    std::string html = qtest::ReadFile(dir / "r.html");
    const size_t policy = html.find("<meta http-equiv=\"Content-Security-Policy\"");
    ASSERT_NE(policy, std::string::npos);
    html.erase(policy, html.find('>', policy) + 1 - policy);
    html.replace(html.find("<body>"), 6, "<body>" + hostile);
    qtest::WriteFile(dir / "probe.html", html);
    const ProgramRun probe = Browse(browser, dir.Path(),
                                    {"--log-net-log=" + (dir / "probe.json"), "--dump-dom", FileUrl(dir / "probe.html")});
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(PageRequests(qtest::ReadFile(dir / "probe.json")), std::vector<std::string>{"http://127.0.0.1:9/x.png"});
}

}  // namespace
