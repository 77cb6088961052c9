#pragma once

// A command-line case read from a case file (the format is in cases/README.md)
// and run against the real program in a temporary folder: exit status, log
// (time stamps stripped), standard error and output, and every file the run
// leaves behind.

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct GoldenCase {
    // A file the run must write: one participant, its lap from time 0.
    struct OutputFile {
        std::string path;
        std::string driver;  // Windows-1252, as in the replay
        int slot = 0;
        float duration = 0;
    };
    // A participant of the merged replay m.vcr and the lap time of its lap.
    struct MergedLap {
        std::string driver;  // Windows-1252, as in the replay
        float lapTime = 0;
    };

    std::string name;            // the case file's path
    std::string input;           // fixture written as in.vcr; none when empty
    std::string inputText;       // written as in.vcr instead of a fixture
    std::string secondInput;     // fixture written as in2.vcr
    std::vector<std::string> folders;
    std::string locale = "C.UTF-8";
    std::string logFile = "Quorvel.log";  // empty: no log file may be written
    std::string logBefore;                // what the log file holds before the run
    std::string keptOutput;               // m.vcr before the run, and still after it
    std::vector<std::string> args;
    int status = 0;
    std::string log;  // messages, one a line; standard error and the log file
    std::string stdoutText;
    std::vector<OutputFile> files;
    std::vector<MergedLap> merged;
    float mergedDuration = 0;
    std::string skipOnWindows;  // why the case does not run against a Windows build
    std::string onlyOnWindows;  // why the case runs against a Windows build alone
};

// A case file that cannot be read as a case. what() names the file and,
// where there is one, the line: "cases/x.case:3: unknown key 'exti'".
class GoldenCaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The case in `text`; `fileName` names it in errors and becomes its name.
GoldenCase ParseGoldenCase(const std::string& text, const std::string& fileName);
// The case in the file at `path`.
GoldenCase ReadGoldenCase(const std::string& path);

// Runs the case with GoogleTest's assertions.
void RunGoldenCase(const GoldenCase& c);

// The program of the variant these tests are linked with.
std::string ProgramUnderTest();

// The messages of a log: every line's "HH:MM:SS: " time stamp taken off.
std::string WithoutTimeStamps(const std::string& text);
// Every file under `root`, as paths relative to it.
std::set<std::string> FilesUnder(const std::string& root);
