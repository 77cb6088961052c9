// Standard output and error of a Windows window program.
#include "app/console.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>

namespace {

bool Usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

HANDLE ConsoleOf(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return nullptr;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return Usable(h) && GetConsoleMode(h, &mode) ? h : nullptr;
}

}  // namespace

void AttachParentConsole() {
    const bool out = Usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool err = Usable(GetStdHandle(STD_ERROR_HANDLE));
    // Redirected streams stay where they point; the others go to the console
    // of the command prompt this program was started from, if there is one.
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!err && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

bool WriteConsoleText(std::FILE* stream, const std::string& utf8) {
    const HANDLE console = ConsoleOf(stream);
    if (!console) {
        const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
        return std::fflush(stream) == 0 && written && !std::ferror(stream);
    }
    // Bytes written to a console are taken in its code page, which is seldom
    // UTF-8; UTF-16 needs no code page.
    std::fflush(stream);
    if (utf8.empty()) return true;
    if (utf8.size() > static_cast<size_t>(INT_MAX)) return false;
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    for (size_t done = 0; done < wide.size();) {
        // The console takes limited amounts per call.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}
