#pragma once

// The texts of a lap table as the lap lists show it, and the same table as
// tab-separated text (for the clipboard) and as CSV (RFC 4180), all in UTF-8.

#include <string>
#include <vector>

#include "assembly/lap_analysis.h"

// The columns a lap table can show, apart from the tick pictures.
enum class LapColumn { Owner, Lap, Time, Sector1, Sector2, Sector3, Gap };

// The heading of a column ("Owner", "Lap", "Time", "Sector 1"..., "Gap").
const char* LapColumnHeading(LapColumn column);

// A lap or sector time as the lists show it: m:ss.mmm (h:mm:ss.mmm from an
// hour up), or "-" for a time that was never measured.
std::string LapTimeText(float time);

// A time in seconds with three decimals ("83.456"), rounded as it is shown;
// empty for a time that was never measured.
std::string SecondsText(float time);

// The gap to the best lap: "+0.412"; "-" on a row that is the best lap; empty
// without marks or without a gap.
std::string GapText(const LapMarks* marks);

// The text of one cell. `marks` may be null (no analysis for this row).
std::string LapCellText(const cLap& lap, const LapMarks* marks, LapColumn column);

// A lap or sector time as the windows' lap lists show it: FormatLapTime of
// every number, so a time never measured (-1) reads "59:59.000"; "-" for a
// time that is no number (infinite or NaN).
std::string LapListTimeText(float time);

// The text of one cell of the windows' lap lists: as LapCellText, with the
// times as LapListTimeText gives them.
std::string LapListCellText(const cLap& lap, const LapMarks* marks, LapColumn column);

// One row of an exported table: the lap and what the analysis says about it
// (null when the row was not analysed).
struct LapTableRow {
    const cLap* lap;
    const LapMarks* marks;
    // The replay file the lap came from (UTF-8): its name and full path; left
    // empty where the table shows no file.
    std::string fileName = std::string();
    std::string filePath = std::string();
};

// The rows with a heading row, tab-separated, one line each ("\n"), so they
// paste into a spreadsheet as columns: Owner, Lap, Time, Sector 1-3, Gap, and
// with `fileColumn` File (the file's name).
std::string LapTableTabText(const std::vector<LapTableRow>& rows, bool fileColumn = false);

// The rows as CSV (RFC 4180: CRLF line ends, fields quoted where needed), with
// every time both as shown and as seconds, with `fileColumns` the columns
// "File" and "Path" (the file's name and full path), and with `timedColumn` a
// last column "Timed" ("yes" or "no").
std::string LapTableCsv(const std::vector<LapTableRow>& rows, bool timedColumn, bool fileColumns = false);
