#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `program` with `args` in the folder `cwd` and waits for it. The
// environment is ours with DISPLAY and WAYLAND_DISPLAY removed (the program
// must need no display) and `env` applied (nullopt removes a variable).
// Standard output and error are caught in files beside `cwd`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::map<std::string, std::optional<std::string>>& env = {});

std::string ReadFile(const std::string& path);

// The program the golden cases run: `built`, the program built with the
// tests, unless QUORVEL_PROGRAM names another build of it (quorvel.exe for
// Windows), which is then started through QUORVEL_PROGRAM_RUNNER (wine64)
// on our display, where the window tests' Wine desktop is.
ProgramRun RunProgramUnderTest(const std::string& built, const std::vector<std::string>& args,
                               const std::string& cwd,
                               const std::map<std::string, std::optional<std::string>>& env = {});

// True when the cases run against a Windows build: its text files and
// streams end lines with CR LF, and it takes no locale from the environment.
bool TestingWindowsBuild();

// Text with every CR LF as LF.
std::string WithUnixLineEnds(const std::string& text);
