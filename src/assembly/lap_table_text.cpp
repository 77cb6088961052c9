/*
 * Turns laps and their analysis marks into cell texts, and rows of laps into a tab-separated or a
 * CSV table. The cell functions choose by column: times come through TimeOf, gaps from the marks,
 * names from the participant. The two exports pass driver and file names through
 * TextForSpreadsheet first, and the CSV export then through CsvField. No state is kept between
 * calls.
 */
#include "assembly/lap_table_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "replay/participant.h"
#include "replay/text.h"

namespace {

// Owner has to stay first: LapTableTabText writes a tab before every column except Owner, so
// another order would misplace the separators.
constexpr LapColumn kShownColumns[] = {LapColumn::Owner,   LapColumn::Lap,     LapColumn::Time,
                                       LapColumn::Sector1, LapColumn::Sector2, LapColumn::Sector3,
                                       LapColumn::Gap};

// The sign is written apart from the digits because -412 / 1000 is 0 and would lose it: -412 gives
// magnitude 412 and the text "-0.412". Negating in unsigned arithmetic also holds for the smallest
// int64_t, whose positive value does not fit the signed type.
std::string MillisecondsAsSeconds(int64_t ms) {
    const uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
    char text[40];
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%03" PRIu64, ms < 0 ? "-" : "", magnitude / 1000,
                  magnitude % 1000);
    return text;
}

// Columns that hold no time give -1, which the lists treat as never measured.
float TimeOf(const cLap& lap, LapColumn column) {
    switch (column) {
        case LapColumn::Time: return lap.lapTime;
        case LapColumn::Sector1: return lap.sector1;
        case LapColumn::Sector2: return lap.sector2;
        case LapColumn::Sector3: return lap.sector3;
        default: return -1.0f;
    }
}

// A text for a spreadsheet cell: no tab or line break that would split the
// cell, no C1 control character (one is a terminal's escape), and no leading
// character that would make the spreadsheet run the text as a formula (replay
// files and their names come from anyone). Takes and gives UTF-8.
std::string TextForSpreadsheet(std::string name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            cleaned += ' ';
        } else if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) < 0xA0) {
            cleaned += '?';  // as the lap list shows them
            ++i;
        } else {
            cleaned += name[i];
        }
    }
    name.swap(cleaned);
    // The apostrophe makes a spreadsheet take the cell as text: "=A1" becomes "'=A1".
    if (!name.empty() && (name[0] == '=' || name[0] == '+' || name[0] == '-' || name[0] == '@'))
        name.insert(name.begin(), '\'');
    return name;
}

// A driver name (Windows-1252 bytes) for a spreadsheet cell.
std::string NameForSpreadsheet(const std::string& cp1252) {
    std::string cleaned = cp1252;
    for (char& c : cleaned) {
        const char32_t cp = Cp1252CodePoint(static_cast<unsigned char>(c));
        // Tested on the code point and not on the byte, since many Windows-1252 bytes from 0x80 to
        // 0x9F are printable: 0x80 is the euro sign, U+20AC, and stays.
        if (cp >= 0x80 && cp < 0xA0) c = '?';
    }
    return TextForSpreadsheet(Cp1252ToUtf8(cleaned));
}

// Only the owner is free text. The other cells are formed here and must skip the formula guard, or
// a gap of "+0.412" would gain an apostrophe.
std::string CellForSpreadsheet(const LapTableRow& row, LapColumn column) {
    if (column == LapColumn::Owner) return NameForSpreadsheet(row.lap->participant->driverName);
    return LapCellText(*row.lap, row.marks, column);
}

// A field with a comma, quote or line break is wrapped in quotes and its own quotes are doubled:
// a"b becomes "a""b". Other fields go out unchanged.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

const char* LapColumnHeading(LapColumn column) {
    switch (column) {
        case LapColumn::Owner: return "Owner";
        case LapColumn::Lap: return "Lap";
        case LapColumn::Time: return "Time";
        case LapColumn::Sector1: return "Sector 1";
        case LapColumn::Sector2: return "Sector 2";
        case LapColumn::Sector3: return "Sector 3";
        case LapColumn::Gap: return "Gap";
    }
    return "";
}

std::string LapTimeText(float time) { return IsMeasured(time) ? FormatLapTime(time) : "-"; }

std::string LapListTimeText(float time) { return std::isfinite(time) ? FormatLapTime(time) : "-"; }

std::string SecondsText(float time) {
    return IsMeasured(time) ? MillisecondsAsSeconds(TimeInMilliseconds(time)) : std::string();
}

// The missing gap is tested before the best-lap bit, so a row without a gap stays empty even if it
// is marked best. A zero gap on a row without that bit reads "+0.000".
std::string GapText(const LapMarks* marks) {
    if (!marks || !marks->gapMs) return std::string();
    if (marks->sessionBest & kLapTimeBit) return "-";
    const std::string seconds = MillisecondsAsSeconds(*marks->gapMs);
    return seconds[0] == '-' ? seconds : "+" + seconds;
}

std::string LapCellText(const cLap& lap, const LapMarks* marks, LapColumn column) {
    switch (column) {
        case LapColumn::Owner: return Cp1252ToUtf8(lap.participant->driverName);
        // Widened before adding 1, so the largest stored number does not overflow.
        case LapColumn::Lap: return std::to_string(static_cast<long long>(lap.lapNumber) + 1);
        case LapColumn::Gap: return GapText(marks);
        default: return LapTimeText(TimeOf(lap, column));
    }
}

std::string LapListCellText(const cLap& lap, const LapMarks* marks, LapColumn column) {
    switch (column) {
        case LapColumn::Time:
        case LapColumn::Sector1:
        case LapColumn::Sector2:
        case LapColumn::Sector3: return LapListTimeText(TimeOf(lap, column));
        default: return LapCellText(lap, marks, column);
    }
}

std::string LapTableTabText(const std::vector<LapTableRow>& rows, bool fileColumn) {
    std::string out;
    for (LapColumn column : kShownColumns) {
        if (column != LapColumn::Owner) out += '\t';
        out += LapColumnHeading(column);
    }
    if (fileColumn) out += "\tFile";
    out += '\n';
    for (const LapTableRow& row : rows) {
        for (LapColumn column : kShownColumns) {
            if (column != LapColumn::Owner) out += '\t';
            out += CellForSpreadsheet(row, column);
        }
        if (fileColumn) out += '\t' + TextForSpreadsheet(row.fileName);
        out += '\n';
    }
    return out;
}

// The heading and the rows are built separately and must keep the same order: Owner, Lap, five
// pairs of text and seconds, then File and Path, then Timed. A column added to one needs its match
// in the other.
std::string LapTableCsv(const std::vector<LapTableRow>& rows, bool timedColumn, bool fileColumns) {
    std::string out = "Owner,Lap";
    for (LapColumn column : {LapColumn::Time, LapColumn::Sector1, LapColumn::Sector2, LapColumn::Sector3,
                             LapColumn::Gap}) {
        out += ',';
        out += LapColumnHeading(column);
        out += ',';
        out += LapColumnHeading(column);
        out += " (s)";
    }
    if (fileColumns) out += ",File,Path";
    if (timedColumn) out += ",Timed";
    out += "\r\n";

    for (const LapTableRow& row : rows) {
        const cLap& lap = *row.lap;
        // Cleaning comes before quoting, so an added apostrophe lands inside the quotes, as part
        // of the field.
        out += CsvField(CellForSpreadsheet(row, LapColumn::Owner));
        out += ',';
        out += LapCellText(lap, row.marks, LapColumn::Lap);
        // Gap is left out of this loop because its seconds come from the marks, not from TimeOf.
        for (LapColumn column : {LapColumn::Time, LapColumn::Sector1, LapColumn::Sector2, LapColumn::Sector3}) {
            out += ',';
            out += LapCellText(lap, row.marks, column);
            out += ',';
            out += SecondsText(TimeOf(lap, column));
        }
        out += ',';
        out += GapText(row.marks);
        out += ',';
        // The plain number carries no "+", and it is written for the best lap too, where the text
        // column shows "-".
        if (row.marks && row.marks->gapMs) out += MillisecondsAsSeconds(*row.marks->gapMs);
        if (fileColumns)
            out += ',' + CsvField(TextForSpreadsheet(row.fileName)) + ',' + CsvField(TextForSpreadsheet(row.filePath));
        if (timedColumn) out += lap.IsTimed() ? ",yes" : ",no";
        out += "\r\n";
    }
    return out;
}
