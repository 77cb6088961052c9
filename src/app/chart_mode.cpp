/*
 * Turns one chart request into an SVG file, with the cheap checks first: the chart name and both
 * paths are settled before the replay is read. The named drivers are then matched to participants,
 * the chart is built from them, and its SVG text goes out through an atomic writer. Each failure
 * logs an error and returns, so later steps can rely on the earlier ones.
 */
#include "app/chart_mode.h"

#include <algorithm>
#include <string>

#include "app/cli_log.h"
#include "app/option_text.h"
#include "app/text_encoding.h"
#include "assembly/chart_svg.h"
#include "assembly/lap_chart.h"
#include "replay/file_io.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

namespace {

// Folds only A to Z, whatever the locale, so accented bytes must match exactly: "MAX" equals
// "max", but byte 0xC9 does not equal 0xE9.
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void RunChart(const ChartRequest& request, CommandLineLog& log) {
    auto fail = [&log](const std::string& text) { log.Error(text); };
    ChartKind kind;
    if (!ChartKindFromName(request.kind, kind))
        return fail(Format("Invalid parameters (unknown chart '%s'; use laptimes, positions or gaps)",
                           ArgumentForDisplay(request.kind).c_str()));
    if (request.output.empty()) return fail("Invalid parameters (missing output filename)");
    if (request.input.empty()) return fail("Invalid parameters (missing input filename)");
    if (!InputFileExists(request.input))
        return fail(Format("Input file not found ('%s')", ArgumentForDisplay(request.input).c_str()));

    // Must outlive `chosen`, which holds plain pointers to participants owned by this replay's
    // header.
    cVCRfile replay;
    if (!LoadInput(replay, request.input, log) || !replay.header)
        return fail(Format("Failed to read input file ('%s')", ArgumentForDisplay(request.input).c_str()));

    // Every participant of a named driver: two of one name are two series.
    std::vector<const cParticipant*> chosen;
    for (const std::string& driver : request.drivers) {
        std::string name;
        bool found = false;
        // A name that cannot be converted to the replay's encoding leaves `found` false and ends
        // in the same error as an unknown driver.
        if (LocaleToCp1252(driver, name))
            for (const auto& p : replay.header->participants)
                if (SameIgnoringAsciiCase(p->driverName, name)) {
                    found = true;
                    // Naming a driver twice, even with other capitals, adds the participant once;
                    // `found` is still set, so the repeat is no error.
                    if (std::find(chosen.begin(), chosen.end(), p.get()) == chosen.end()) chosen.push_back(p.get());
                }
        if (!found) return fail(Format("Named driver not found ('%s')", ArgumentForDisplay(driver).c_str()));
    }

    LapChart chart;
    std::string refusal;
    if (!BuildLapChart(replay, kind, chosen, chart, refusal))
        return fail(Format("Cannot draw the %s chart of '%s': %s", ChartKindName(kind),
                           ArgumentForDisplay(request.input).c_str(), refusal.c_str()));

    const std::string svg = ChartSvg(chart, *replay.header);
    AtomicFileWriter file(request.output);
    const std::string shown = ArgumentForDisplay(request.output);
    const AtomicFileWriter::OpenResult opened = file.Open();
    std::string why;
    // `why` stays empty only if opening, writing and committing all succeed; a failed write skips
    // the commit.
    if (opened != AtomicFileWriter::OpenResult::Opened)
        why = OpenFailureText(opened, shown);
    else if (!file.Write(svg.data(), svg.size()) || !file.Commit())
        why = WriteFailureText(file.Error(), shown);
    if (!why.empty()) {
        // The reason first, as a replay that cannot be saved has it.
        log.Error(why);
        return fail(Format("Failed to write output file ('%s')", shown.c_str()));
    }
    log.Message(Format("Wrote the %s chart of %s drivers to '%s'", ChartKindName(kind),
                       std::to_string(chart.series.size()).c_str(),
                       ArgumentForDisplay(request.output).c_str()));
}
