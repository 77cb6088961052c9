#include "replay/platform.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
// windows.h names ReplaceFile as a macro; platform::ReplaceFile is meant.
#undef ReplaceFile

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Paths are UTF-8 inside the program; Windows takes them as UTF-16.
std::wstring Wide(const std::string& s) {
    if (s.empty() || s.size() > static_cast<size_t>(INT_MAX)) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

std::string Utf8(const std::wstring& w) {
    if (w.empty() || w.size() > static_cast<size_t>(INT_MAX)) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

HANDLE HandleOf(std::FILE* file) {
    const int fd = _fileno(file);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The errno value that tells the user why a call of the system failed.
void SetErrnoFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
        case ERROR_ACCESS_DENIED: errno = EACCES; break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: errno = EBUSY; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        default: errno = EIO; break;
    }
}

std::FILE* Stream(int fd, const std::wstring& path, bool created) {
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) {
        _close(fd);
        if (created) _wremove(path.c_str());
    }
    return f;
}

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) { return _wfopen(Wide(path).c_str(), Wide(mode).c_str()); }

bool InspectSaveTarget(const std::string& path, SaveTarget& out) {
    out = SaveTarget();
    const std::wstring wide = Wide(path);
    if (wide.empty()) return false;
    // No access rights asked: this works on a file another program holds open.
    // Backup semantics lets folders open too, so that they can be told apart.
    const HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILENAME_EXCED_RANGE) errno = ENAMETOOLONG;
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
        out.kind = SaveTarget::Missing;
        out.path = path;
        return true;
    }
    out.path = path;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    if (!disk || !known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A device (CON, NUL, COM1...), a pipe or a folder.
        CloseHandle(h);
        out.kind = SaveTarget::Other;
        return true;
    }
    // A symbolic link is replaced at its final target, as on other systems.
    const DWORD own = GetFileAttributesW(wide.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        std::vector<wchar_t> buffer(n + 1);
        const DWORD got =
            n ? GetFinalPathNameByHandleW(h, buffer.data(), n + 1, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) : 0;
        if (got == 0 || got > n) {
            CloseHandle(h);
            return false;
        }
        out.path = Utf8(std::wstring(buffer.data(), got));
    }
    CloseHandle(h);
    out.kind = SaveTarget::Regular;
    out.writable = !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    out.linked = info.nNumberOfLinks > 1;
    return true;
}

namespace {

std::FILE* OpenRegular(const std::string& path, const wchar_t* mode, bool& notRegular) {
    notRegular = false;
    const std::wstring wide = Wide(path);
    if (wide.empty()) return nullptr;
    std::FILE* f = _wfopen(wide.c_str(), mode);
    if (f && !IsRegularFile(f)) {
        std::fclose(f);
        notRegular = true;
        return nullptr;
    }
    return f;
}

}  // namespace

std::FILE* OpenRegularForReading(const std::string& path, bool& notRegular) {
    return OpenRegular(path, L"rb", notRegular);
}

std::FILE* OpenRegularForAppending(const std::string& path, bool& notRegular) {
    return OpenRegular(path, L"a", notRegular);
}

bool IsRegularFile(std::FILE* file) {
    const HANDLE h = HandleOf(file);
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileSize(std::FILE* file, uint64_t& size) {
    const long long n = _filelengthi64(_fileno(file));
    if (n < 0) return false;
    size = static_cast<uint64_t>(n);
    return true;
}

std::FILE* CreateNewFile(const std::string& path) {
    // "wbx" is not exclusive in every C runtime; _O_EXCL is. errno is EEXIST
    // when the name is taken.
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    return Stream(fd, wide, true);
}

std::FILE* OpenForRewrite(const std::string& path) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) return nullptr;
    // No _O_CREAT: the file must still be the one that was examined. Readable
    // too where it may be, so that its old content can be put back.
    int fd = _wopen(wide.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
    const bool readable = fd >= 0;
    if (!readable) fd = _wopen(wide.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    std::FILE* f = nullptr;
    if (fd >= 0) {
        f = _fdopen(fd, readable ? "r+b" : "wb");
        if (!f) _close(fd);
    }
    if (f && !IsRegularFile(f)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

bool TruncateFile(std::FILE* file, uint64_t size) {
    if (size > static_cast<uint64_t>(LLONG_MAX)) return false;
    return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<long long>(size)) == 0;
}

void CopyAccessRights(std::FILE*, const std::string&) {
    // The new file inherits its folder's access control list, as the file it
    // replaces did when it was created there; there are no mode bits to copy.
}

bool WriteAt(std::FILE* file, uint64_t offset, const void* data, size_t n) {
    if (offset > static_cast<uint64_t>(LLONG_MAX)) return false;
    return std::fflush(file) == 0 && _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0 &&
           std::fwrite(data, 1, n, file) == n && std::fflush(file) == 0;
}

bool ReadAt(std::FILE* file, uint64_t offset, void* data, size_t n) {
    if (offset > static_cast<uint64_t>(LLONG_MAX)) return false;
    return std::fflush(file) == 0 && _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0 &&
           std::fread(data, 1, n, file) == n;
}

bool SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
    const HANDLE h = HandleOf(file);
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) != 0;
}

bool LockForWriting(std::FILE* file, int seconds) {
    const HANDLE h = HandleOf(file);
    if (h == INVALID_HANDLE_VALUE) return false;
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (;;) {
        // The whole file, however long it grows; other programs can neither
        // read nor write it until the handle is closed.
        OVERLAPPED at{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at))
            return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            SetErrnoFromLastError();
            return false;
        }
        if (GetTickCount64() >= until) {
            errno = EWOULDBLOCK;
            return false;
        }
        Sleep(20);
    }
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    const std::wstring source = Wide(from), target = Wide(to);
    if (source.empty() || target.empty()) return false;
    // Write-through: the call returns once the rename itself is on the disk.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    SetErrnoFromLastError();
    return false;
}

bool RemoveFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    return !wide.empty() && DeleteFileW(wide.c_str()) != 0;
}

// NTFS and FAT as Windows uses them compare names without regard to capitals.
bool FolderIgnoresCase(const std::string&) { return true; }

void IgnoreFileSizeSignal() {
    // Windows has no file-size signal: a write beyond a quota fails as a write.
}

// A console's Ctrl+C ends a window program without running anything of it
// that could remove a file safely; the temporary files are left to the
// cleanup of their folder.
int RemoveOnSignal(const std::string&) { return -1; }
void ForgetOnSignal(int) {}

namespace {

std::atomic<int> holdDepth{0};

// Runs on a thread of its own: Ctrl+C, Ctrl+Break or the console's closing
// wait here until the hold ends, then take their usual course.
BOOL WINAPI WaitForHold(DWORD) {
    while (holdDepth.load() > 0) Sleep(10);
    return FALSE;
}

}  // namespace

void HoldEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(WaitForHold, TRUE); });
    holdDepth.fetch_add(1);
}

void ReleaseEndingSignals() { holdDepth.fetch_sub(1); }

StandardStreams ReopenClosedStandardStreams() {
    StandardStreams closed;
    bool* flags[3] = {&closed.input, &closed.output, &closed.error};
    for (int fd = 0; fd <= 2; ++fd) {
        const intptr_t h = _get_osfhandle(fd);
        // -2: the runtime's mark for a stream a window program started without.
        if (h != -1 && h != -2) continue;
        *flags[fd] = true;
        const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
    return closed;
}

// The heap serves large buffers here.
uint8_t* MapLargeBuffer(size_t) { return nullptr; }
void UnmapLargeBuffer(uint8_t*, size_t) {}

void TouchPages(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i += 4096) static_cast<volatile uint8_t*>(p)[i] = 0;
}

unsigned UsableProcessors() {
    // The process's affinity mask covers its processor group (up to 64).
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
        unsigned n = 0;
        for (; process; process &= process - 1) ++n;
        return n;
    }
    const unsigned all = std::thread::hardware_concurrency();
    return all ? all : 1;
}

}  // namespace platform
