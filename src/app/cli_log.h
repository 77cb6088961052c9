#pragma once

#include <cstdio>
#include <string>

#include "replay/report.h"

// The command-line mode's log: one line per message, as "<time>: <text>" with
// "Error: " before the text of an error, appended to the log file once it is
// open and always written to standard error. Also the Reporter of the replay
// layer for the run: its warnings become plain lines, its errors
// error lines.
class CommandLineLog : public Reporter {
public:
    CommandLineLog() = default;
    ~CommandLineLog() override;
    CommandLineLog(const CommandLineLog&) = delete;
    CommandLineLog& operator=(const CommandLineLog&) = delete;

    // Opens the file for appending (created when missing). False when it
    // cannot be, or when it is no regular file (`notRegular` set): a pipe
    // could keep the run waiting.
    bool Open(const std::string& path, bool& notRegular);
    void Close();

    void Message(const std::string& text) override { Write(text, false); }
    void Error(const std::string& text) override;
    // A line without the error prefix (the usage text).
    void Info(const std::string& text) { Write(text, false); }

    // True once any error was logged.
    bool Failed() const { return failed_; }
    // How many lines were logged so far.
    unsigned long long Lines() const { return lines_; }

private:
    void Write(const std::string& text, bool error);

    std::FILE* file_ = nullptr;
    bool failed_ = false;
    unsigned long long lines_ = 0;
};

class cVCRfile;

// Reads the input file `path` into `replay` as cVCRfile::Load does. When the
// read reported anything and the file reads cleanly as another game's
// replay, logs which program to open it with. Whether it loaded.
bool LoadInput(cVCRfile& replay, const std::string& path, CommandLineLog& log);
