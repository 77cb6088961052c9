#include "app/command_line.h"
#include "app/console.h"
#include "app/window_mode.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>
#endif

// Options select the command-line mode, which never starts the window toolkit,
// so it runs without a display. No argument, or a lone replay file (opened from
// a file manager), opens the windows.
int main(int argc, char** argv) {
    if (OpensWindowMode(argc, argv)) return RunWindowMode(argc, argv);
    AttachParentConsole();
#ifdef _WIN32
    // Paths and names are UTF-8 throughout; Windows hands narrow arguments over
    // in the ANSI code page, so take the wide ones instead.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        std::vector<std::string> utf8(static_cast<size_t>(count));
        std::vector<char*> pointers;
        for (int i = 0; i < count; ++i) {
            const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            utf8[i].assign(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
            if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &utf8[i][0], n, nullptr, nullptr);
            pointers.push_back(&utf8[i][0]);
        }
        LocalFree(wide);
        pointers.push_back(nullptr);
        return RunCommandLine(count, pointers.data());
    }
#endif
    return RunCommandLine(argc, argv);
}
