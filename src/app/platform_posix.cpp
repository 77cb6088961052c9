// The window mode of a Linux program: its module is found beside the program
// and loaded only now, so the command line never loads the window toolkit.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/window_mode.h"
#include "app/window_module.h"
#include "replay/game_variant.h"
#include "replay/layout_fit.h"

namespace {

// The folder of the running program, symbolic links resolved; empty when the
// system cannot tell.
std::string ProgramFolder(const char* argv0) {
    std::string path;
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) break;
        if (static_cast<size_t>(n) < buffer.size()) {
            path.assign(buffer.data(), static_cast<size_t>(n));
            break;
        }
        if (buffer.size() >= (size_t{1} << 20)) break;
        buffer.resize(buffer.size() * 2);
    }
    // Without /proc, a program started by a path: the path it was started by.
    if (path.empty() && argv0 && std::strchr(argv0, '/')) {
        if (char* real = realpath(argv0, nullptr)) {
            path = real;
            std::free(real);
        }
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// `folder` without its last part ("/usr/bin" -> "/usr"); the folder is a real
// path, so this is what "/usr/bin/.." names.
std::string ParentFolder(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& rest) {
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

int CannotOpen(const std::string& why) {
    const std::string line = "Cannot open the window: " + why + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return 1;
}

}  // namespace

int RunWindowMode(int argc, char** argv) {
    const int variant = gameVariant;
    const std::string program = ProgramOfGame(GameOfVariant(variant));
    const std::string name = program + ".so";
    const std::string folder = ProgramFolder(argc > 0 ? argv[0] : nullptr);
    if (folder.empty())
        return CannotOpen("the folder of the program is unknown, so its module " + name + " is not found");

    // In the build tree the module is in lib/quorvel/window under the folder of
    // the programs; installed, in PREFIX/lib/quorvel/window beside PREFIX/bin.
    // The build tree's first: a build in a folder of another build's (build/
    // and build/sanitize) takes its own module, not the other's.
    const std::vector<std::string> candidates = {Joined(folder, "lib/quorvel/window/" + name),
                                                 Joined(ParentFolder(folder), "lib/quorvel/window/" + name)};
    void* module = nullptr;
    std::string path;
    for (const std::string& candidate : candidates) {
        struct stat info;
        if (stat(candidate.c_str(), &info) != 0 && errno == ENOENT) continue;
        path = candidate;
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // The loader's reason, without the module's path where it starts with it.
            const char* loader = dlerror();
            std::string reason = loader ? loader : "";
            if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
            return CannotOpen("its module " + path +
                              " does not load: " + (reason.empty() ? "no reason given" : reason));
        }
        break;
    }
    if (!module)
        return CannotOpen("its module is missing (looked for " + candidates[0] + " and " + candidates[1] + ": " +
                          std::strerror(ENOENT) + "); the command line works without it (" + program + " -help)");

    dlerror();
    const auto* entry = static_cast<const WindowModule*>(dlsym(module, kWindowModuleSymbol));
    if (!entry) {
        const char* reason = dlerror();
        return CannotOpen(path + " is no window module of Quorvel: " + (reason ? reason : "no entry"));
    }
    if (entry->interfaceVersion != kWindowModuleInterface || entry->gameVariant != variant || !entry->run)
        return CannotOpen(path + " is the window module of another program or another build");
    // The module stays loaded to the end: the toolkit cannot be unloaded.
    return entry->run(argc, argv);
}
