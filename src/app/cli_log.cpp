/*
 * Sends each line of a run to standard error and, while a log file is open, to that file too,
 * counting lines and remembering errors. LoadInput compares the count before and after a load,
 * which works only while this log is the active reporter.
 */
#include "app/cli_log.h"

#include <ctime>

#include "app/console.h"
#include "replay/file_io.h"
#include "replay/layout_fit.h"
#include "replay/platform.h"
#include "replay/vcrfile.h"

namespace {

// The time as strftime's "%X" gives it; LC_TIME stays "C", so HH:MM:SS.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%X", &local);
    return std::string(text, n);
}

}  // namespace

CommandLineLog::~CommandLineLog() { Close(); }

bool CommandLineLog::Open(const std::string& path, bool& notRegular) {
    Close();
    file_ = platform::OpenRegularForAppending(path, notRegular);
    return file_ != nullptr;
}

void CommandLineLog::Close() {
    if (file_) std::fclose(file_);
    // Cleared so that a second Close, such as the destructor's, does not close the file twice.
    file_ = nullptr;
}

void CommandLineLog::Error(const std::string& text) {
    failed_ = true;
    Write(text, true);
}

void CommandLineLog::Write(const std::string& text, bool error) {
    ++lines_;
    std::string line = TimeStamp();
    line += ": ";
    if (error) line += "Error: ";
    line += text;
    line += '\n';
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        // Flushed per line, so a run that aborts later keeps its earlier lines.
        std::fflush(file_);
    }
    WriteConsoleText(stderr, line);
}

bool LoadInput(cVCRfile& replay, const std::string& path, CommandLineLog& log) {
    const unsigned long long before = log.Lines();
    const bool loaded = replay.Load(path);
    Game game;
    // One warning is enough, so the hint can follow a successful load.
    if (log.Lines() != before && LooksLikeOtherGame(path, game)) log.Info(OpenWithHint(game));
    return loaded;
}
