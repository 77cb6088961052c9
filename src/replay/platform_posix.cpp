#include "replay/platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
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

}  // namespace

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
    // No O_CREAT: the file must still be the one that was examined.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "wb");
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

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool ReplaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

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

}  // namespace platform
