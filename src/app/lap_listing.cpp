/*
 * Turns a loaded replay into one string: tab-separated text, JSON or CSV. Each listing walks the
 * participants and their laps in the header's order, so the header must be set. The JSON and CSV
 * listings show every lap but take best times and gaps from the fully timed ones alone, and pace
 * figures from a separate analysis. Those results are joined back to laps and participants by
 * object address, so the replay must stay unchanged while a listing is built. Small helpers write
 * JSON fragments, whose commas and indentation the callers have to complete.
 */
#include "app/lap_listing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/text_encoding.h"
#include "assembly/lap_analysis.h"
#include "assembly/lap_pick.h"
#include "assembly/lap_table_text.h"
#include "assembly/pace.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace {

// Shortest decimal text that reads back as the same 32-bit float.
std::string JsonNumber(float value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) return "null";
    // An exponent only where nine digits need one too: 30, not 3e+01.
    char full[32];
    std::snprintf(full, sizeof full, "%.9g", static_cast<double>(value));
    // Shorter texts may use an exponent only if the nine-digit one does. 30 gives "30" here, so
    // "3e+01" is passed over at precision 1 and "30" returned at precision 2; 1e10 gives "1e+10"
    // here, so precision 1 already succeeds.
    const bool exponent = std::strchr(full, 'e') != nullptr;
    char text[32];
    for (int precision = 1; precision < 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value && (exponent || !std::strchr(text, 'e'))) return text;
    }
    // Nine significant digits identify any 32-bit float, so this text needs no reading back.
    return full;
}

// Shortest decimal text that reads back as the same double.
std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char text[40];
    // 90.5 becomes "9e+01", then "90", then "90.5", the first that reads back equal. A value that
    // shows an exponent at every precision tried falls through to the 17 digits below, which
    // always read back as the same double.
    for (int precision = 1; precision < 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value && !std::strchr(text, 'e')) return text;
    }
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// An empty optional becomes null; a set one goes to the float or double overload, whichever fits
// its type.
template <typename T>
std::string JsonNumber(const std::optional<T>& value) {
    return value ? JsonNumber(*value) : "null";
}

// "bestLap", "bestSectors" and "theoreticalBest", each after `indent`.
std::string JsonBests(const BestTimes* best, const std::string& indent) {
    // Stands in for a null pointer, so the three members are written in either case.
    const BestTimes empty;
    if (!best) best = &empty;
    return indent + "\"bestLap\": " + JsonNumber(best->lap) + ",\n" + indent + "\"bestSectors\": [" +
           JsonNumber(best->sectors[0]) + ", " + JsonNumber(best->sectors[1]) + ", " + JsonNumber(best->sectors[2]) +
           "],\n" + indent + "\"theoreticalBest\": " + JsonNumber(best->theoretical);
}

// The rows of the add-laps dialog: laps whose four times were all measured.
std::vector<const cLap*> DialogRows(const cVCRfile& replay) {
    const std::vector<const cLap*> laps = FullyTimedLaps(replay);
    return std::vector<const cLap*>(laps.begin(), laps.end());
}

// Works byte by byte, which is right only because each CP1252 character is one byte; text already
// in UTF-8 would be converted twice. Byte 0x80, the euro sign, comes out as three UTF-8 bytes.
std::string JsonString(const std::string& cp1252) {
    std::string out = "\"";
    for (unsigned char c : cp1252) {
        const char32_t cp = Cp1252CodePoint(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (IsControl(cp)) {
            // Four hex digits are enough, since no CP1252 character lies above U+FFFF.
            out += Format("\\u%04x", static_cast<unsigned>(cp));
        } else {
            out += Cp1252ToUtf8(std::string(1, static_cast<char>(c)));
        }
    }
    return out + "\"";
}

// Members without enclosing braces, so that a caller can put its own keys in the same object, as
// the stints do with their lap range. The first lap of the best run is written only when there is
// such a run.
std::string JsonFigures(const PaceFigures& f) {
    return Format("\"laps\": %d, \"counted\": %d, ", f.laps, f.counted) + "\"average\": " + JsonNumber(f.average) +
           ", \"spread\": " + JsonNumber(f.spread) + ", \"bestFive\": " + JsonNumber(f.bestRun) +
           ", \"bestFiveFirstLap\": " + (f.bestRun ? std::to_string(f.bestRunFirstLap) : std::string("null"));
}

// "pace": the participant's figures, its stints (a race; null otherwise) and
// each timed lap against its average.
std::string JsonPace(const DriverPace* pace, bool race) {
    // Both results end in a comma and a line break, so the caller must write another member after
    // this one.
    if (!pace) return "      \"pace\": null,\n";
    std::string out = "      \"pace\": {\n        " + JsonFigures(pace->figures) + ",\n        \"stints\": ";
    if (!race) {
        out += "null";
    } else {
        out += "[";
        // The first item gets a line break alone and later ones a comma before it, so no comma
        // trails the last item, which JSON forbids.
        const char* separator = "\n";
        for (const Stint& stint : pace->stints) {
            out += separator;
            separator = ",\n";
            out += Format("          {\"firstLap\": %d, \"lastLap\": %d, ", stint.firstLap, stint.lastLap) +
                   JsonFigures(stint.figures) + "}";
        }
        out += "\n        ]";
    }
    out += ",\n        \"lapsAgainstPace\": [";
    const char* separator = "\n";
    for (const PaceLap& lap : pace->laps) {
        out += separator;
        separator = ",\n";
        out += Format("          {\"lap\": %d, \"againstPace\": ", lap.number) + JsonNumber(lap.againstPace) +
               (lap.counted ? ", \"counted\": true" : ", \"counted\": false") +
               (race ? ", \"stint\": " + std::to_string(lap.stint) : std::string()) + "}";
    }
    out += "\n        ]\n      },\n";
    return out;
}

}  // namespace

std::string LapListText(const cVCRfile& replay) {
    std::string out = "Owner\tLap\tTime\tSector 1\tSector 2\tSector 3\tTimed\n";
    for (const auto& participant : replay.header->participants) {
        if (!participant->laps) continue;
        const std::string name = Cp1252ForDisplay(participant->driverName);
        for (const auto& lap : *participant->laps) {
            out += name;
            // Lap numbers are stored from zero: 0 is shown as 1. Widening comes before the
            // addition, so a 32-bit number cannot overflow.
            out += Format("\t%lld", static_cast<long long>(lap->lapNumber) + 1);
            for (float t : {lap->lapTime, lap->sector1, lap->sector2, lap->sector3}) {
                out += '\t';
                // "-" for a time never measured: "59:59.000" would read as a real time.
                out += LapTimeText(t);
            }
            out += lap->IsTimed() ? "\tyes\n" : "\tno\n";
        }
    }
    return out;
}

std::string LapListJson(const cVCRfile& replay) {
    const cVCRheader& header = *replay.header;
    std::string out = "{\n";
    out += "  \"track\": " + JsonString(header.trackName) + ",\n";
    out += "  \"mod\": " + JsonString(header.modName) + ",\n";
    out += "  \"session\": " + JsonString(SessionTypeName(header.sessionType)) + ",\n";
    const std::vector<const cLap*> rows = DialogRows(replay);
    const BestTimes session = BestTimesOf(rows);
    out += JsonBests(&session, "  ") + ",\n";
    // Each participant's bests are its own laps', also where two participants
    // share a name (a driver who rejoined gets a second slot).
    std::unordered_map<const cParticipant*, std::vector<const cLap*>> lapsOf;
    for (const cLap* lap : rows) lapsOf[lap->participant].push_back(lap);
    const SessionPace pace = AnalysePace(replay);
    // Points into `pace.drivers`, so `pace` must outlive this map and not change while it is used.
    std::unordered_map<const cParticipant*, const DriverPace*> paceOf;
    for (const DriverPace& driver : pace.drivers) paceOf.emplace(driver.participant, &driver);
    out += "  \"participants\": [";
    const char* participantSeparator = "\n";
    for (const auto& participant : header.participants) {
        out += participantSeparator;
        participantSeparator = ",\n";
        out += Format("    {\n      \"slot\": %u,\n", static_cast<unsigned>(participant->slot));
        out += "      \"driver\": " + JsonString(participant->driverName) + ",\n";
        out += "      \"laps\": [";
        const char* lapSeparator = "\n";
        if (participant->laps) {
            for (const auto& lap : *participant->laps) {
                out += lapSeparator;
                lapSeparator = ",\n";
                out += Format("        {\"lap\": %lld", static_cast<long long>(lap->lapNumber) + 1);
                out += ", \"lapTime\": " + JsonNumber(lap->lapTime);
                out += ", \"sector1\": " + JsonNumber(lap->sector1);
                out += ", \"sector2\": " + JsonNumber(lap->sector2);
                out += ", \"sector3\": " + JsonNumber(lap->sector3);
                out += lap->IsTimed() ? ", \"timed\": true}" : ", \"timed\": false}";
            }
            // An empty or absent lap list closes on the same line, as "[]".
            if (!participant->laps->empty()) out += "\n      ";
        }
        out += "],\n";
        const auto paced = paceOf.find(participant.get());
        out += JsonPace(paced == paceOf.end() ? nullptr : paced->second, pace.race);
        // The index operator adds an empty list for a participant without fully timed laps, so its
        // bests are taken over no laps rather than failing the lookup.
        const BestTimes own = BestTimesOf(lapsOf[participant.get()]);
        out += JsonBests(&own, "      ") + "\n    }";
    }
    if (!header.participants.empty()) out += "\n  ";
    out += "]\n}\n";
    return out;
}

std::string LapListCsv(const cVCRfile& replay) {
    const std::vector<const cLap*> dialogRows = DialogRows(replay);
    const LapAnalysis analysis = AnalyseLaps(dialogRows);
    std::unordered_map<const cLap*, const LapMarks*> marks;
    // The analysis returns its rows in the order of the laps passed in, so the same index joins a
    // lap to its marks.
    for (size_t i = 0; i < dialogRows.size(); ++i) marks.emplace(dialogRows[i], &analysis.rows[i]);

    const SessionPace pace = AnalysePace(replay);
    std::unordered_map<const cLap*, const PaceLap*> paceOf;
    for (const DriverPace& driver : pace.drivers)
        for (const PaceLap& lap : driver.laps) paceOf.emplace(lap.lap, &lap);

    std::vector<LapTableRow> rows;
    // Filled in step with `rows`, null for a lap without pace: entry i belongs to the same lap as
    // `rows[i]`, and the code below relies on that.
    std::vector<const PaceLap*> paced;
    for (const auto& participant : replay.header->participants) {
        if (!participant->laps) continue;
        for (const auto& lap : *participant->laps) {
            const auto found = marks.find(lap.get());
            rows.push_back({lap.get(), found == marks.end() ? nullptr : found->second});
            const auto inPace = paceOf.find(lap.get());
            paced.push_back(inPace == paceOf.end() ? nullptr : inPace->second);
        }
    }
    // The pace columns go after the table's own. Its lines end in CRLF and no
    // field holds a line break (names have theirs made spaces).
    const std::string table = LapTableCsv(rows, true);
    std::string out;
    // Only an estimate to save reallocations: ",-12.345,yes,3" takes 14 bytes. Longer fields still
    // fit, as the string grows.
    out.reserve(table.size() + rows.size() * 24);
    size_t at = 0;
    for (size_t line = 0; at < table.size(); ++line) {
        size_t end = table.find("\r\n", at);
        // A last line without a line break runs to the end of the table; `at` then passes the size
        // and the loop stops.
        if (end == std::string::npos) end = table.size();
        out.append(table, at, end - at);
        if (line == 0) {
            out += ",Against pace (s),Counted for pace,Stint";
        } else {
            const PaceLap* lap = line - 1 < paced.size() ? paced[line - 1] : nullptr;
            // The three commas are written whether or not there is a value, which keeps the
            // columns aligned: a lap without pace ends in ",,,".
            out += ',';
            // The sign is always shown: 0.25 is written as "+0.250".
            if (lap && lap->againstPace) out += Format("%+.3f", *lap->againstPace);
            out += ',';
            if (lap) out += lap->counted ? "yes" : "no";
            out += ',';
            if (lap && pace.race) out += std::to_string(lap->stint);
        }
        out += "\r\n";
        at = end + 2;
    }
    return out;
}
