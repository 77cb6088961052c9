/*
 * Runs a program as a child process and hands back its exit status and captured output.
 * RunProgramUnderTest picks the command from environment variables read at each call, then leaves
 * the launch to RunProgram, which forks, redirects both streams to files, waits, and only then
 * reads them. Line ends are normalised only when a runner is used.
 */
#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::map<std::string, std::optional<std::string>>& env) {
    // Appended to the path text, so "/tmp/a" gives "/tmp/a.stdout"; a trailing slash would put the
    // file inside the folder.
    const std::string outPath = cwd + ".stdout";
    const std::string errPath = cwd + ".stderr";
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These pointers refer into argvText, which must not grow or change from here until execv.
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    ProgramRun run;
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The files are opened before chdir, so a relative cwd names the same files here and in
        // the parent. _exit skips the exit handlers and stream buffers inherited from the parent.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Applied after the removals above, so a DISPLAY entry in env still reaches the program.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    int status = 0;
    // A child ended by a signal keeps status -1, but its output so far is still read.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

namespace {
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

bool TestingWindowsBuild() { return !Environment("QUORVEL_PROGRAM").empty(); }

std::string WithUnixLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Only a CR directly before LF is dropped: "a\r\r\n" becomes "a\r\n", and a lone CR stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

ProgramRun RunProgramUnderTest(const std::string& built, const std::vector<std::string>& args,
                               const std::string& cwd,
                               const std::map<std::string, std::optional<std::string>>& env) {
    const std::string other = Environment("QUORVEL_PROGRAM");
    if (other.empty()) return RunProgram(built, args, cwd, env);
    const std::string runner = Environment("QUORVEL_PROGRAM_RUNNER");
    std::vector<std::string> command = args;
    if (runner.empty()) return RunProgram(other, args, cwd, env);
    command.insert(command.begin(), other);
    // Wine starts its desktop for the first program of a session that needs
    // one, from that program's environment, and the window tests share the
    // session: a Wine started without the display would leave them a desktop
    // that cannot open windows. The Windows program still needs no display.
    std::map<std::string, std::optional<std::string>> wineEnv = env;
    const std::string display = Environment("DISPLAY");
    // emplace leaves an existing DISPLAY entry alone, so the caller's value or removal wins.
    if (!display.empty()) wineEnv.emplace("DISPLAY", display);
    ProgramRun run = RunProgram(runner, command, cwd, wineEnv);
    run.out = WithUnixLineEnds(run.out);
    run.err = WithUnixLineEnds(run.err);
    return run;
}
