/*
 * Builds one self-contained HTML page about a replay's session by appending markup to a single
 * string. SessionReportHtml picks the fully timed laps, analyses them for best times and
 * separately works out the pace, then writes the head and the facts and calls the section
 * functions for pace, bests, charts and laps in page order. The sections share those results, and
 * the lap table relies on the analysis having one entry per listed lap, at the same index. Text is
 * escaped on its way in, by Text for the replay's Windows-1252 strings and by HtmlText for UTF-8.
 */
#include "assembly/session_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "assembly/chart_svg.h"
#include "assembly/lap_analysis.h"
#include "assembly/lap_chart.h"
#include "assembly/lap_pick.h"
#include "assembly/lap_table_text.h"
#include "assembly/pace.h"
#include "replay/header.h"
#include "replay/participant.h"
#include "replay/text.h"

namespace {

// Colours as the lap lists mark best times; the charts are themed from here
// too (CSS outranks the pictures' own colour attributes).
const char kStyle[] = R"(
:root{--bg:#ffffff;--fg:#1b1b1b;--muted:#5f6368;--line:#dadce0;--head:#f1f3f4;--sb:#6a1b9a;--sbbg:#f1e4f7;
--pb:#1b6e20;--pbbg:#e2f2e3;--grid:#d0d0d0;color-scheme:light dark}
@media (prefers-color-scheme:dark){:root{--bg:#15171a;--fg:#e8eaed;--muted:#9aa0a6;--line:#3c4043;--head:#202327;
--sb:#d7a6f0;--sbbg:#3b2347;--pb:#8fd694;--pbbg:#1d3a20;--grid:#3c4043}}
html{background:var(--bg);color:var(--fg);font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;
-webkit-text-size-adjust:100%}
body{margin:0 auto;max-width:1400px;padding:16px 20px 40px}
h1{font-size:1.6em;margin:0 0 4px;overflow-wrap:anywhere}
h2{font-size:1.2em;margin:32px 0 8px;border-bottom:1px solid var(--line);padding-bottom:4px}
h3{font-size:1em;margin:16px 0 6px}
p{margin:6px 0}
.muted{color:var(--muted)}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:2px 16px;margin:8px 0}
dl.facts dt{color:var(--muted)}
dl.facts dd{margin:0;overflow-wrap:anywhere}
.scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;white-space:nowrap}
th,td{padding:3px 10px;border-bottom:1px solid var(--line);text-align:right}
th{background:var(--head);font-weight:600}
th.name,td.name{text-align:left;white-space:normal;min-width:8em;max-width:22em;overflow-wrap:anywhere}
tr.stint td{color:var(--muted);font-size:.93em}
tr.stint td.name{padding-left:26px}
tr.session td{font-weight:600}
td.sb{color:var(--sb);background:var(--sbbg);font-weight:700}
td.pb{color:var(--pb);background:var(--pbbg);font-weight:700}
.key span{display:inline-block;padding:0 6px;margin-right:8px;border-radius:3px;font-weight:700}
.key .sb{color:var(--sb);background:var(--sbbg)}
.key .pb{color:var(--pb);background:var(--pbbg)}
figure{margin:12px 0 24px;overflow-x:auto}
figure svg{display:block;width:100%;height:auto;max-width:1200px}
figure svg>rect:first-of-type{fill:var(--bg)}
figure svg text{fill:var(--fg)}
figure svg .axes line{stroke:var(--grid)}
figure svg .axes rect{stroke:var(--muted)}
figure svg circle[fill="#ffffff"]{fill:var(--bg)}
@media (max-width:640px){html{font-size:14px}body{padding:10px 8px 24px}th,td{padding:3px 6px}
figure svg{min-width:720px}}
@media print{:root{--bg:#fff;--fg:#000;--muted:#444;--line:#bbb;--head:#eee;--sb:#4a0072;--sbbg:#ead7f3;--pb:#0d4f12;
--pbbg:#d8eed9;--grid:#ccc}html{font-size:10pt}body{max-width:none;padding:0}.scroll{overflow:visible}
h2{break-after:avoid}figure{break-inside:avoid}tr{break-inside:avoid}thead{display:table-header-group}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}}
)";

// For strings stored in the replay, which are Windows-1252. UTF-8 text has to go through HtmlText
// instead, or characters beyond ASCII come out wrong.
std::string Text(const std::string& cp1252) { return XmlText(cp1252); }

std::string Time(double seconds) { return HtmlText(FormatLapTime(seconds)); }

// Three decimals, with a plus on positive values when sign is set: 0.25 gives "+0.250" with it and
// "0.250" without.
std::string Seconds(double value, bool sign) {
    char text[48];
    std::snprintf(text, sizeof text, sign ? "%+.3f" : "%.3f", value);
    return text;
}

// Puts the text in as it is, so the caller escapes it first. A null or empty class gives a plain
// cell.
std::string Cell(const std::string& text, const char* cls = nullptr) {
    return cls && *cls ? "<td class=\"" + std::string(cls) + "\">" + text + "</td>" : "<td>" + text + "</td>";
}

// The session's best outranks the driver's own: a time that is both gets "sb", so a cell carries
// one class at most. Null means no mark, which Cell takes as no class.
const char* MarkClass(const LapMarks* marks, uint8_t bit) {
    if (!marks) return nullptr;
    if (marks->sessionBest & bit) return "sb";
    if (marks->personalBest & bit) return "pb";
    return nullptr;
}

void PaceSection(std::string& html, const SessionPace& pace) {
    // The 107 % and the five laps in this text repeat kPaceFactor and kRunLaps by hand, so a
    // change to either constant has to be made here too.
    html += "<section id=\"pace\"><h2>Pace</h2>\n<p class=\"muted\">Pace is the average of a driver's laps within "
            "107 % of their best lap, so in- and out-laps, spins and stops do not count; spread is the standard "
            "deviation of those laps; best 5 in a row is the best average of five consecutive laps.";
    if (pace.race) html += " A race is split into stints after the laps much slower than the driver's pace (pit stops).";
    html += "</p>\n";
    if (pace.drivers.empty()) {
        html += "<p>No lap of the session has a lap time.</p></section>\n";
        return;
    }
    // The table the add-laps dialog shows, with a rank; the stints only for a race.
    const size_t columns = pace.race ? kPaceColumns : kPaceColumns - 1;
    // The stints column is the last one, so leaving it out for other sessions is just a matter of
    // stopping one column early: seven instead of eight. The "#" column is added here and is not
    // part of that count.
    html += "<div class=\"scroll\"><table class=\"pace\"><thead><tr><th>#</th>";
    for (size_t c = 0; c < columns; ++c)
        html += std::string(c == 0 ? "<th class=\"name\">" : "<th>") + PaceColumnHeading(c) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    int rank = 0;
    // Carries the name of the latest driver row, already escaped, into the stint rows below it, so
    // that their data-driver names the driver while their first cell shows the stint.
    std::string driver;
    // Called without opened drivers, so the table holds driver and stint rows but no lap rows. The
    // rank goes up on driver rows alone; a stint row leaves its rank cell empty.
    for (const PaceTableRow& row : PaceTable(pace)) {
        if (!row.stint) driver = Text(row.name);
        html += std::string("<tr class=\"") + (row.stint ? "stint" : "driver") + "\" data-driver=\"" + driver + "\"><td>" +
                (row.stint ? std::string() : std::to_string(++rank)) + "</td><td class=\"name\">" +
                (row.stint ? HtmlText(row.name) : driver) + "</td>";
        // The name is column 0 and is not stored in cells, hence the shift by one: column 7, the
        // stints, is cells[6].
        for (size_t c = 1; c < columns; ++c) html += Cell(HtmlText(row.cells[c - 1]));
        html += "</tr>\n";
    }
    html += "</tbody></table></div></section>\n";
}

// Gives the six cells after the name. A time is marked when it equals the session's exactly, so
// drivers who share the best time are all marked. A missing time shows as "-", and the gain needs
// both its times: a best lap of 83.500 against a theoretical 83.250 gives "0.250".
std::string BestCells(const BestTimes& best, const BestTimes& session) {
    std::string cells;
    const std::array<std::optional<float>, 4> own = {best.lap, best.sectors[0], best.sectors[1], best.sectors[2]};
    const std::array<std::optional<float>, 4> top = {session.lap, session.sectors[0], session.sectors[1],
                                                     session.sectors[2]};
    for (size_t i = 0; i < 4; ++i)
        cells += Cell(own[i] ? Time(*own[i]) : "-", own[i] && top[i] && *own[i] == *top[i] ? "sb" : nullptr);
    cells += Cell(best.theoretical ? Time(*best.theoretical) : "-");
    cells += Cell(best.lap && best.theoretical ? Seconds(*best.lap - *best.theoretical, false) : "-");
    return cells;
}

void BestsSection(std::string& html, const LapAnalysis& analysis) {
    html += "<section id=\"bests\"><h2>Best and theoretical best times</h2>\n<p class=\"muted\">Over the laps with "
            "a lap time and all three sector times. The theoretical best is the sum of the best three sectors; "
            "to gain is what the best lap is behind it.</p>\n";
    html += "<div class=\"scroll\"><table class=\"bests\"><thead><tr><th class=\"name\">Driver</th><th>Best lap</th>"
            "<th>Sector 1</th><th>Sector 2</th><th>Sector 3</th><th>Theoretical best</th><th>To gain (s)</th></tr>"
            "</thead>\n<tbody>\n";
    // The session is compared with itself, so each lap or sector time present in this row is
    // marked as best.
    html += "<tr class=\"session\"><td class=\"name\">Session</td>" + BestCells(analysis.session, analysis.session) +
            "</tr>\n";
    for (const DriverBests& driver : analysis.drivers)
        html += "<tr data-driver=\"" + Text(driver.driverName) + "\"><td class=\"name\">" + Text(driver.driverName) +
                "</td>" + BestCells(driver.best, analysis.session) + "</tr>\n";
    html += "</tbody></table></div></section>\n";
}

void ChartsSection(std::string& html, const cVCRfile& replay, bool race) {
    html += "<section id=\"charts\"><h2>Charts</h2>\n";
    std::vector<ChartKind> kinds = {ChartKind::LapTimes};
    if (race) kinds.insert(kinds.end(), {ChartKind::Positions, ChartKind::Gaps});
    for (ChartKind kind : kinds) {
        LapChart chart;
        std::string refusal;
        html += std::string("<figure class=\"chart\" id=\"chart-") + ChartKindName(kind) + "\">";
        // A chart that can't be built keeps its figure, with the reason in place of the picture,
        // and the remaining charts are still tried.
        if (!BuildLapChart(replay, kind, {}, chart, refusal)) {
            html += "<p>" + HtmlText(refusal) + "</p></figure>\n";
            continue;
        }
        // The picture goes into the page as markup, so it is not escaped here. If it starts with
        // an XML declaration, everything through the first newline is cut, as a declaration has no
        // place inside an HTML body.
        std::string svg = ChartSvg(chart, *replay.header);
        // Inline in the page: without the XML declaration.
        if (svg.compare(0, 5, "<?xml") == 0) svg.erase(0, svg.find('\n') + 1);
        html += svg + "</figure>\n";
    }
    html += "</section>\n";
}

void LapsSection(std::string& html, const std::vector<const cLap*>& rows, const LapAnalysis& analysis,
                 const SessionPace& pace) {
    // Finds a lap's pace entry by the address of the lap, so both lists must come from the same
    // loaded replay. The values point into pace, which has to stay unchanged while the map is in
    // use.
    std::unordered_map<const cLap*, const PaceLap*> paceOf;
    for (const DriverPace& driver : pace.drivers)
        for (const PaceLap& lap : driver.laps) paceOf.emplace(lap.lap, &lap);
    html += "<section id=\"laps\"><h2>Laps</h2>\n<p class=\"key\"><span class=\"sb\">1:23.456</span>best of the "
            "session <span class=\"pb\">1:23.456</span>the driver's best</p>\n";
    if (rows.empty()) {
        html += "<p>No lap in this file has a lap time and all three sector times.</p></section>\n";
        return;
    }
    html += "<div class=\"scroll\"><table class=\"laps\"><thead><tr><th class=\"name\">Driver</th><th>Lap</th>"
            "<th>Time</th><th>Sector 1</th><th>Sector 2</th><th>Sector 3</th><th>Gap</th><th>Against pace</th>";
    if (pace.race) html += "<th>Stint</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const cLap& lap = *rows[i];
        // Entry i of the analysis belongs to row i; filtering or sorting one without the other
        // would put marks and gaps on the wrong laps.
        const LapMarks* marks = &analysis.rows[i];
        const auto found = paceOf.find(&lap);
        // The pace takes the first of two laps with one number, so a listed lap may have no entry
        // there. Such a lap still gets its row, with "-" for its pace and stint.
        const PaceLap* paced = found == paceOf.end() ? nullptr : found->second;
        // Lap numbers are stored from zero and shown from one, so a stored 6 reads as lap 7. The
        // 1LL widens the sum before adding.
        html += "<tr data-driver=\"" + Text(lap.participant->driverName) + "\"><td class=\"name\">" +
                Text(lap.participant->driverName) + "</td>" + Cell(std::to_string(lap.lapNumber + 1LL));
        // The order matters, as the position picks the mark bit: lap time is bit 1, then the
        // sectors are 2, 4 and 8.
        const float times[] = {lap.lapTime, lap.sector1, lap.sector2, lap.sector3};
        for (int t = 0; t < 4; ++t)
            html += Cell(HtmlText(LapTimeText(times[t])), MarkClass(marks, static_cast<uint8_t>(1u << t)));
        html += Cell(HtmlText(GapText(marks)));
        html += Cell(paced && paced->againstPace ? Seconds(*paced->againstPace, true) : "-");
        // Stint 0 means the lap belongs to none and shows as "-".
        if (pace.race) html += Cell(paced && paced->stint ? std::to_string(paced->stint) : "-");
        html += "</tr>\n";
    }
    html += "</tbody></table></div></section>\n";
}

}  // namespace

// Walks the bytes once, escaping ASCII and checking longer sequences before copying them whole.
// Escaping both kinds of quote lets the result stand in an attribute value as well as between
// tags.
std::string HtmlText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                // Tabs and line breaks are control characters too, so they also turn into '?'.
                default: out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A whole, shortest-form sequence of a character beyond ASCII, or '?'.
        const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A sequence cut off by the end of the text fails here, which keeps the loop below from
        // reading past the end.
        bool valid = length > 0 && i + length <= n;
        char32_t cp = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9, the letter é.
            cp = cp << 6 | (next & 0x3F);
        }
        // Rejects overlong forms, values above 0x10FFFF and surrogates, such as ED A0 80, which
        // decodes to 0xD800. Two-byte forms need no length check, as the lead bytes C0 and C1 were
        // already refused.
        valid = valid && !(length == 3 && cp < 0x800) && !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        // The control characters from 0x80 to 0x9F are valid UTF-8 but not text; the two bytes of
        // one become a single '?'.
        if (cp >= 0x80 && cp < 0xA0)
            out += '?';
        else
            out.append(utf8, i, length);
        i += length;
    }
    return out;
}

std::string SessionReportHtml(const cVCRfile& replay, const std::string& fileName) {
    // Stands in when the replay has no header, so that the facts below can be filled from default
    // values; the lap list is then empty.
    static const cVCRheader kNoHeader;
    const cVCRheader& header = replay.header ? *replay.header : kNoHeader;
    // These rows need all three sector times while the pace needs just a lap time, so the pace may
    // count laps the lap table does not list.
    const std::vector<const cLap*> rows = replay.header ? FullyTimedLaps(replay) : std::vector<const cLap*>();
    const LapAnalysis analysis = AnalyseLaps(rows);
    const SessionPace pace = AnalysePace(replay);
    const std::string file = HtmlText(fileName);
    const std::string session = HtmlText(SessionTypeName(header.sessionType));

    std::string html;
    // A rough size to save regrowing the string: 100 laps reserve 65,536 + 40,000 bytes. A longer
    // page still grows as needed.
    html.reserve(64 * 1024 + rows.size() * 400);
    // The inline style element depends on 'unsafe-inline' in this policy. A script, font or image
    // added to the page would be blocked until the policy names it.
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"color-scheme\" content=\"light dark\">\n"
            "<meta name=\"generator\" content=\"Quorvel\">\n";
    html += "<title>" + file + " - " + Text(ShownName(header.trackName)) + ", " + session + "</title>\n";
    html += std::string("<style>") + kStyle + "</style>\n</head>\n<body>\n";
    html += "<header><h1>" + file + "</h1>\n<dl class=\"facts\">";
    html += "<dt>Track</dt><dd id=\"track\">" + Text(ShownName(header.trackName)) + "</dd>";
    html += "<dt>Mod</dt><dd id=\"mod\">" + Text(ShownName(header.modName)) + "</dd>";
    html += "<dt>Session</dt><dd id=\"session\">" + session + "</dd>";
    html += "<dt>Participants</dt><dd>" + std::to_string(header.participantCount) + "</dd>";
    html += "<dt>Laps</dt><dd>" + std::to_string(rows.size()) + " with a lap time and all three sector times</dd>";
    if (analysis.session.lap) {
        html += "<dt>Best lap</dt><dd>" + Time(*analysis.session.lap);
        // Names the first row with the session's best lap time; when several laps tie, the later
        // ones are marked in the lap table but not named here.
        for (size_t i = 0; i < rows.size(); ++i)
            if (analysis.rows[i].sessionBest & kLapTimeBit) {
                html += " by " + Text(rows[i]->participant->driverName) + ", lap " +
                        std::to_string(rows[i]->lapNumber + 1LL);
                break;
            }
        html += "</dd>";
    }
    html += "</dl></header>\n";
    PaceSection(html, pace);
    BestsSection(html, analysis);
    // The pace analysis decides whether this is a race, so the position and gap charts appear
    // together with the stint columns.
    ChartsSection(html, replay, pace.race);
    LapsSection(html, rows, analysis, pace);
    html += "<footer><p class=\"muted\">Made by Quorvel from the replay file alone.</p></footer>\n</body>\n</html>\n";
    return html;
}
