#include "replay/atomic_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>
#include <random>
#include <system_error>

#include "replay/platform.h"

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

AtomicFileWriter::OpenResult AtomicFileWriter::Open() {
    platform::IgnoreFileSizeSignal();
    platform::SaveTarget target;
    errno = 0;
    if (!platform::InspectSaveTarget(target_, target))
        return errno == ENAMETOOLONG ? OpenResult::NameTooLong : OpenResult::CannotCreate;
    if (target.kind == platform::SaveTarget::Other) return OpenResult::NotRegular;
    if (target.kind == platform::SaveTarget::UnsafeLink) return OpenResult::UnsafeLink;
    if (target.kind == platform::SaveTarget::Regular && !target.writable) return OpenResult::NotWritable;
    final_ = target.path;
    replacing_ = target.kind == platform::SaveTarget::Regular;

    if (!target.linked) {
        // A short name of its own, so it fits beside a target of any length.
        const std::filesystem::path folder = std::filesystem::u8path(final_).parent_path();
        std::mt19937_64 rng(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            reinterpret_cast<uintptr_t>(this));
        for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, ".quorvel-%08llx.tmp",
                          static_cast<unsigned long long>(rng() & 0xFFFFFFFFu));
            temp_ = (folder / name).u8string();
            // Known to the signal handler before it exists, so it is never left behind.
            signalMark_ = platform::RemoveOnSignal(temp_);
            file_ = platform::CreateNewFile(temp_);
            if (file_) break;
            const int error = errno;
            platform::ForgetOnSignal(signalMark_);
            signalMark_ = -1;
            if (error != EEXIST) {
                errno = error;
                break;
            }
        }
        if (file_) {
            if (replacing_) platform::CopyAccessRights(file_, final_);
            return OpenResult::Opened;
        }
        temp_.clear();
        if (!replacing_) return errno == ENAMETOOLONG ? OpenResult::NameTooLong : OpenResult::CannotCreate;
    }
    // Hard links keep sharing the file, and a folder the user cannot write
    // still holds a file the user may: both are rewritten in place.
    file_ = platform::OpenForRewrite(final_);
    return file_ ? OpenResult::Opened : OpenResult::CannotCreate;
}

bool AtomicFileWriter::Write(const void* data, size_t n) {
    if (!file_ || failed_) return false;
    if (temp_.empty()) {
        // In place: nothing touches the old file before the whole new content is there.
        try {
            pending_.append(static_cast<const char*>(data), n);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            error_ = ENOMEM;
        }
    } else if (n && std::fwrite(data, 1, n, file_) != n) {
        failed_ = true;
        Fail();
    }
    written_ += n;
    return !failed_;
}

namespace {

// Seconds to wait for another program that rewrites the same file.
constexpr int kLockWaitSeconds = 60;

// Ending signals wait while the bytes of a file are half old, half new.
struct SignalHold {
    SignalHold() { platform::HoldEndingSignals(); }
    ~SignalHold() { platform::ReleaseEndingSignals(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

}  // namespace

bool AtomicFileWriter::Fail() {
    if (!error_) error_ = errno ? errno : EIO;
    return false;
}

bool AtomicFileWriter::RewriteInPlace() {
    // A second writer of the same file waits its turn, so the two never mix.
    errno = 0;
    if (!platform::LockForWriting(file_, kLockWaitSeconds)) return Fail();
    uint64_t oldSize = 0;
    if (!platform::FileSize(file_, oldSize)) return Fail();
    const uint64_t newSize = pending_.size();
    const size_t overlap = static_cast<size_t>(std::min(oldSize, newSize));
    std::string old;
    try {
        old.resize(overlap);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return Fail();
    }
    if (!platform::ReadAt(file_, 0, &old[0], overlap)) return Fail();

    // From here to the end the file may be neither old nor new: nothing the
    // program can catch ends it before it is one of them again.
    SignalHold hold;
    // The part beyond the old end first: a full disk or the file-size limit
    // fails here, and cutting the file back leaves the old content whole.
    if (newSize > oldSize &&
        (!platform::WriteAt(file_, oldSize, pending_.data() + overlap, pending_.size() - overlap) ||
         !platform::SyncFile(file_))) {
        Fail();
        platform::TruncateFile(file_, oldSize);
        return false;
    }
    // Then the old bytes, kept in memory until the new ones are on disk.
    if (!platform::WriteAt(file_, 0, pending_.data(), overlap) || !platform::SyncFile(file_)) {
        Fail();
        platform::WriteAt(file_, 0, old.data(), overlap);
        platform::TruncateFile(file_, oldSize);
        platform::SyncFile(file_);
        return false;
    }
    return (platform::TruncateFile(file_, newSize) && platform::SyncFile(file_)) || Fail();
}

bool AtomicFileWriter::Commit() {
    if (!file_ || failed_) return false;
    errno = 0;
    bool ok;
    if (temp_.empty()) {
        ok = RewriteInPlace();
        pending_ = std::string();
    } else {
        ok = std::fflush(file_) == 0;
        // When a file is replaced, its new content must be on disk before the
        // rename, or a crash could leave neither version. A new file risks nothing.
        if (ok && replacing_) ok = platform::SyncFile(file_);
        if (!ok) Fail();
    }
    if (std::fclose(file_) != 0 && ok) ok = Fail();
    file_ = nullptr;
    if (!ok || temp_.empty()) return ok;
    ok = platform::ReplaceFile(temp_, final_) || Fail();
    if (ok) {
        temp_.clear();
        platform::ForgetOnSignal(signalMark_);
        signalMark_ = -1;
    }
    return ok;
}

void AtomicFileWriter::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        platform::RemoveFile(temp_);
        temp_.clear();
    }
    platform::ForgetOnSignal(signalMark_);
    signalMark_ = -1;
}

std::string OpenFailureText(AtomicFileWriter::OpenResult result, const std::string& shownPath) {
    const std::string quoted = "'" + shownPath + "'";
    switch (result) {
        case AtomicFileWriter::OpenResult::Opened: break;
        case AtomicFileWriter::OpenResult::CannotCreate: return "ERROR: unable to open file " + quoted;
        case AtomicFileWriter::OpenResult::NotRegular:
            return "ERROR: " + quoted + " is not a regular file; nothing was written to it";
        case AtomicFileWriter::OpenResult::NotWritable: return "ERROR: no permission to write file " + quoted;
        case AtomicFileWriter::OpenResult::NameTooLong:
            return "ERROR: unable to open file " + quoted + ": the name is too long for the file system";
        case AtomicFileWriter::OpenResult::UnsafeLink:
            return "ERROR: " + quoted +
                   " is a symbolic link of another user in a shared folder; nothing was written through it";
    }
    return std::string();
}

std::string WriteFailureText(int error, const std::string& shownPath) {
    std::string text = "ERROR: unable to write file '" + shownPath + "'";
    if (error == EWOULDBLOCK)
        text += ": another program is writing it";
    else if (error == ENOMEM)
        text += ": not enough memory";
    else if (error)
        text += ": " + std::generic_category().message(error);
    return text;
}
