#include "replay/platform.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the user may write a file of this status. Root may write anything,
// so for root a file without any write bit counts as write-protected, as it
// does for rm and cp.
bool MayWrite(const std::string& path, const struct stat& st) {
    if (geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether the system's protection of shared folders lets this user follow the
// link `st` in `folder`: a link in a world-writable folder with the sticky bit
// (the temporary folder) only when it is the user's own or the folder owner's.
// The program follows links itself, so the system's rule has to be applied here.
bool MayFollowLink(const std::string& folder, const struct stat& link) {
    struct stat dir;
    if (stat(folder.c_str(), &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// Opens with O_NONBLOCK, so a pipe with no writer or a device cannot keep the
// open waiting, then keeps only a regular file, in blocking mode again.
std::FILE* OpenRegular(const std::string& path, int flags, const char* mode, bool& notRegular) {
    notRegular = false;
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A pipe opened for writing with no reader fails instead of waiting.
        if (errno == ENXIO) notRegular = true;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notRegular = true;
        ::close(fd);
        return nullptr;
    }
    const int fl = fcntl(fd, F_GETFL);
    if (fl == -1 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

// Temporary files to remove when a signal ends the program. Fixed storage and
// lock-free marks, as a signal handler may use nothing else.
constexpr int kTempSlots = 8;
constexpr size_t kTempPathMax = 4096;
char tempPaths[kTempSlots][kTempPathMax];
std::atomic<int> tempState[kTempSlots];  // 0 free, 1 being filled, 2 armed
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free marks");
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// While held, an ending signal is only noted; the release acts on it.
std::atomic<int> holdDepth{0};
std::atomic<int> heldSignal{0};

void RemoveTempFilesAndEnd(int sig) {
    for (int i = 0; i < kTempSlots; ++i)
        if (tempState[i].load() == 2) ::unlink(tempPaths[i]);
    // Ended by the same signal as without the handler, for the parent to see.
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnEndingSignal(int sig) {
    if (holdDepth.load() > 0) {
        int none = 0;
        heldSignal.compare_exchange_strong(none, sig);
        return;
    }
    RemoveTempFilesAndEnd(sig);
}

void InstallCleanupHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kCleanupSignals) {
            struct sigaction old;
            // A signal the program was started to ignore (nohup) stays ignored,
            // and a handler someone else set stays theirs.
            if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction act;
            std::memset(&act, 0, sizeof act);
            act.sa_handler = OnEndingSignal;
            // A held signal must not cut a write short.
            act.sa_flags = SA_RESTART;
            sigemptyset(&act.sa_mask);
            sigaction(sig, &act, nullptr);
        }
    });
}

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* OpenRegularForReading(const std::string& path, bool& notRegular) {
    return OpenRegular(path, O_RDONLY, "rb", notRegular);
}

std::FILE* OpenRegularForAppending(const std::string& path, bool& notRegular) {
    return OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, "a", notRegular);
}

int RemoveOnSignal(const std::string& path) {
    InstallCleanupHandlers();
    if (path.size() >= kTempPathMax) return -1;
    for (int i = 0; i < kTempSlots; ++i) {
        int expected = 0;
        if (!tempState[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(tempPaths[i], path.c_str(), path.size() + 1);
        tempState[i].store(2);
        return i;
    }
    return -1;
}

void ForgetOnSignal(int mark) {
    if (mark >= 0 && mark < kTempSlots) tempState[mark].store(0);
}

void HoldEndingSignals() {
    InstallCleanupHandlers();
    holdDepth.fetch_add(1);
}

void ReleaseEndingSignals() {
    if (holdDepth.fetch_sub(1) != 1) return;
    const int sig = heldSignal.exchange(0);
    if (sig) RemoveTempFilesAndEnd(sig);
}

bool InspectSaveTarget(const std::string& path, SaveTarget& out) {
    out = SaveTarget();
    std::string current = path;
    // Follow links one step at a time, as the kernel would (40 steps at most).
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            out.kind = SaveTarget::Missing;
            out.path = current;
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!MayFollowLink(FolderOf(current), st)) {
                out.kind = SaveTarget::UnsafeLink;
                out.path = current;
                return true;
            }
            std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
            const ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size());
            if (n < 0 || static_cast<size_t>(n) >= buffer.size()) return false;
            const std::string link(buffer.data(), static_cast<size_t>(n));
            current = (!link.empty() && link[0] == '/') ? link : FolderOf(current) + "/" + link;
            continue;
        }
        out.path = current;
        if (!S_ISREG(st.st_mode)) {
            out.kind = SaveTarget::Other;
            return true;
        }
        out.kind = SaveTarget::Regular;
        out.writable = MayWrite(current, st);
        out.linked = st.st_nlink > 1;
        return true;
    }
    return false;
}

bool IsRegularFile(std::FILE* file) {
    struct stat st;
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileSize(std::FILE* file, uint64_t& size) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

std::FILE* CreateNewFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(path.c_str());
    }
    return f;
}

std::FILE* OpenForRewrite(const std::string& path) {
    // No O_CREAT: the file must still be the one that was examined. Readable
    // too where it may be, so that its old content can be put back.
    bool readable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd < 0) return nullptr;
    struct stat st;
    const int fl = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl == -1 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, readable ? "r+b" : "wb");
    if (!f) ::close(fd);
    return f;
}

bool TruncateFile(std::FILE* file, uint64_t size) {
    return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

void CopyAccessRights(std::FILE* file, const std::string& original) {
    struct stat st;
    if (stat(original.c_str(), &st) != 0) return;
    const int fd = fileno(file);
    // Owner first: a change of owner may clear the set-id bits the mode then restores.
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Neither is allowed for an ordinary user writing another's file; the
        // new file then belongs to the user, as any newly written file does.
    }
    if (fchmod(fd, st.st_mode & 07777) != 0) {
        // The file is the user's own, so this does not fail in practice.
    }
}

namespace {

// pread or pwrite until all n bytes are done, through interrupted calls.
template <typename Transfer, typename Byte>
bool TransferAt(std::FILE* file, uint64_t offset, Byte* p, size_t n, Transfer transfer) {
    if (std::fflush(file) != 0) return false;
    while (n > 0) {
        const ssize_t done = transfer(fileno(file), p, n, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        n -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

}  // namespace

bool WriteAt(std::FILE* file, uint64_t offset, const void* data, size_t n) {
    return TransferAt(file, offset, static_cast<const char*>(data), n, ::pwrite);
}

bool ReadAt(std::FILE* file, uint64_t offset, void* data, size_t n) {
    return TransferAt(file, offset, static_cast<char*>(data), n, ::pread);
}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool LockForWriting(std::FILE* file, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (flock(fileno(file), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= until) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ReplaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool FolderIgnoresCase(const std::string& path) {
    std::string made = FolderOf(path) + "/.quorvel-case-XXXXXX";
    const int fd = mkstemp(&made[0]);
    if (fd < 0) return false;
    close(fd);
    const int mark = RemoveOnSignal(made);
    std::string swapped = made;
    for (size_t i = made.rfind('/') + 1; i < swapped.size(); ++i) {
        char& c = swapped[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    struct stat a, b;
    const bool same = stat(made.c_str(), &a) == 0 && stat(swapped.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                      a.st_ino == b.st_ino;
    ::unlink(made.c_str());
    ForgetOnSignal(mark);
    return same;
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

StandardStreams ReopenClosedStandardStreams() {
    StandardStreams closed;
    bool* flags[3] = {&closed.input, &closed.output, &closed.error};
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *flags[fd] = true;
        // The lowest free number is this one, as the lower ones are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            ::close(opened);
        }
    }
    return closed;
}

uint8_t* MapLargeBuffer(size_t n) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

void UnmapLargeBuffer(uint8_t* p, size_t n) { munmap(p, n); }

void TouchPages(uint8_t* p, size_t n) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // One call backs the whole range, far cheaper than a fault per page; it
    // wants page-aligned starts, and older kernels do not know it.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page && reinterpret_cast<uintptr_t>(p) % page == 0 && madvise(p, n, MADV_POPULATE_WRITE) == 0) return;
#endif
    for (size_t i = 0; i < n; i += 4096) static_cast<volatile uint8_t*>(p)[i] = 0;
}

unsigned UsableProcessors() {
#if defined(__linux__)
    // A mask that the system cannot tell (more processors than the set
    // holds) falls back on the count of all processors.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
#endif
    const unsigned all = std::thread::hardware_concurrency();
    return all ? all : 1;
}

}  // namespace platform
