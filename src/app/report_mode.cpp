/*
 * Turns one replay into an HTML page on disk. The arguments are checked first, then the replay is
 * loaded, the page is built in memory as one string and handed to an AtomicFileWriter. A step that
 * fails logs an error and returns, so later steps can rely on the earlier ones.
 */
#include "app/report_mode.h"

#include <filesystem>

#include "app/cli_log.h"
#include "app/option_text.h"
#include "app/text_encoding.h"
#include "assembly/session_report.h"
#include "replay/file_io.h"
#include "replay/report.h"
#include "replay/vcrfile.h"

void RunReport(const std::string& input, const std::string& output, CommandLineLog& log) {
    auto fail = [&log](const std::string& text) { log.Error(text); };
    if (output.empty()) return fail("Invalid parameters (missing report filename)");
    if (input.empty()) return fail("Invalid parameters (missing input filename)");
    if (!InputFileExists(input))
        return fail(Format("Input file not found ('%s')", ArgumentForDisplay(input).c_str()));
    if (!InputIsRegularFile(input))
        return fail(Format("Input file is not a regular file ('%s')", ArgumentForDisplay(input).c_str()));
    // Has to come before the writer is opened: committing onto the input would replace the replay
    // with its own report.
    if (SameFile(output, input))
        return fail(Format("Invalid parameters (the output file '%s' is the input file)",
                           ArgumentForDisplay(output).c_str()));

    cVCRfile replay;
    // A replay that loads but has no header is refused as well, before SessionReportHtml gets it.
    if (!LoadInput(replay, input, log) || !replay.header)
        return fail(Format("Failed to read input file ('%s')", ArgumentForDisplay(input).c_str()));

    const std::string name = std::filesystem::u8path(input).filename().u8string();
    const std::string html = SessionReportHtml(replay, name);
    AtomicFileWriter file(output);
    // The chain stops at the first failure, so Commit runs only once the whole page has been
    // written.
    if (file.Open() != AtomicFileWriter::OpenResult::Opened || !file.Write(html.data(), html.size()) || !file.Commit())
        return fail(Format("Failed to write output file ('%s')", ArgumentForDisplay(output).c_str()));
    log.Message(Format("Wrote the report of '%s' to '%s'", ArgumentForDisplay(input).c_str(),
                       ArgumentForDisplay(output).c_str()));
}
