#include "replay/file_io.h"

#include <zlib.h>
#ifdef QUORVEL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <random>
#include <system_error>

#include <filesystem>

#include "replay/platform.h"
#include "replay/progress.h"

#ifdef _WIN32
#include <windows.h>
// windows.h names ReplaceFile as a macro; platform::ReplaceFile is meant.
#undef ReplaceFile
#endif

namespace {
// Replays inflate to about 1.5 times their size. A trailer claiming more than
// this is not taken on trust by the whole-buffer path, which writes all it is
// given before it can fail.
constexpr uint64_t kFastPathRatio = 3;
constexpr uint64_t kFastPathAllowance = uint64_t(16) << 20;
// Output of one inflate call: small enough that the bounds are checked often.
constexpr size_t kInflateStep = size_t(1) << 20;

// The most a stream may have inflated to after `consumed` compressed bytes.
uint64_t InflateBound(uint64_t consumed) {
    return std::min<uint64_t>(kMaxBodyBytes, kInflateAllowance + kMaxInflateRatio * consumed);
}

#ifdef _WIN32
std::wstring Widen(const std::string& s) {
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}
#endif
}  // namespace

FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    return _wfopen(Widen(path).c_str(), Widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), error) && !error;
}

ReadResult ReadWholeFile(const std::string& path, ByteBuffer& out,
                         const std::function<bool(const ReadStart&)>& onStart) {
    bool notRegular = false;
    FILE* f = platform::OpenRegularForReading(path, notRegular);
    if (!f) return ReadResult::CannotOpen;
    ReadResult result = ReadResult::CannotOpen;
    {
        size_t capacity = 0;
        bool sized = false;
        // Not ftell: its long has 32 bits on Windows, where a 2.5 GB file read as empty.
        uint64_t end = 0;
        if (platform::FileSize(f, end)) {
            if (end <= kMaxBodyBytes) {
                capacity = static_cast<size_t>(end);
                sized = true;
            } else {
                result = ReadResult::TooLarge;
            }
        }
        if (sized) {
            try {
                out.data = AllocateBig(capacity);
                // In pieces, so a slow disk shows how far it is and can be left.
                constexpr size_t kStep = size_t(8) << 20;
                out.size = 0;
                result = ReadResult::Read;
                while (out.size < capacity) {
                    const size_t want = std::min(kStep, capacity - out.size);
                    const size_t got = std::fread(out.data.get() + out.size, 1, want, f);
                    out.size += got;
                    if (got < want) break;
                    if (onStart && out.size == want && out.size < capacity) {
                        ReadStart start;
                        start.head = out.data.get();
                        start.headSize = out.size;
                        start.fileSize = end;
                        // From the end (a small offset fits a long everywhere), then back.
                        if (std::fseek(f, -4, SEEK_END) == 0 && std::fread(start.tail, 1, 4, f) == 4 &&
                            std::fseek(f, static_cast<long>(out.size), SEEK_SET) == 0) {
                            if (!onStart(start)) {
                                result = ReadResult::Refused;
                                break;
                            }
                        } else if (std::fseek(f, static_cast<long>(out.size), SEEK_SET) != 0) {
                            result = ReadResult::CannotOpen;
                            break;
                        }
                    }
                    if (!ReportProgress(out.size, capacity)) {
                        result = ReadResult::Stopped;
                        break;
                    }
                }
                if (std::ferror(f)) result = ReadResult::CannotOpen;
                if (result != ReadResult::Read && result != ReadResult::Refused) out = ByteBuffer();
            } catch (...) {
                std::fclose(f);
                throw;
            }
        }
    }
    std::fclose(f);
    return result;
}

namespace {

class Growable {
public:
    explicit Growable(size_t initial) : cap_(std::max<size_t>(initial, 1 << 16)), data_(AllocateBig(cap_)) {}
    size_t Size() const { return size_; }
    uint8_t* Tail() { return data_.get() + size_; }
    size_t Room() const { return cap_ - size_; }
    void Grew(size_t n) { size_ += n; }
    bool Reserve() {
        if (Room() >= (1 << 16)) return true;
        if (cap_ >= kMaxBodyBytes) return false;
        const size_t cap = static_cast<size_t>(std::min<uint64_t>(kMaxBodyBytes, uint64_t(cap_) * 2));
        BigBytes bigger = AllocateBig(cap);
        std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        cap_ = cap;
        return true;
    }
    void MoveTo(ByteBuffer& out) {
        out.data = std::move(data_);
        out.size = size_;
    }

private:
    size_t cap_;
    BigBytes data_;
    size_t size_ = 0;
};

InflateResult InflateStreaming(const uint8_t* in, size_t size, ByteBuffer& out) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) return InflateResult::NoInflater;
    // Room for what a real replay inflates to, never more than the bound.
    const uint64_t expected = std::min<uint64_t>(uint64_t(size) * 2, InflateBound(size));
    Growable buffer(static_cast<size_t>(expected));
    InflateResult result = InflateResult::Complete;
    size_t consumed = 0;
    // Progress in about two hundred steps of the input: often enough for a
    // stop to be quick, seldom enough for every report to tell something new.
    const size_t reportEvery = std::max<size_t>(size / 200, 1);
    size_t nextReport = reportEvery;
    for (;;) {
        if (!buffer.Reserve()) { result = InflateResult::TooLarge; break; }
        const size_t left = size - consumed;
        z.next_in = const_cast<Bytef*>(in + consumed);
        z.avail_in = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        z.next_out = buffer.Tail();
        z.avail_out = static_cast<uInt>(std::min(buffer.Room(), kInflateStep));
        const uInt availOut = z.avail_out, availIn = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        buffer.Grew(availOut - z.avail_out);
        consumed += availIn - z.avail_in;
        if (buffer.Size() > InflateBound(consumed)) { result = InflateResult::TooLarge; break; }
        if (consumed >= nextReport && consumed < size) {
            nextReport = consumed + reportEvery;
            if (!ReportProgress(consumed, size)) { result = InflateResult::Stopped; break; }
        }
        if (rc == Z_STREAM_END) {
            // Another gzip member may follow; anything else after the stream is ignored.
            if (size - consumed >= 2 && in[consumed] == 0x1F && in[consumed + 1] == 0x8B) {
                inflateReset(&z);
                continue;
            }
            break;
        }
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && z.avail_out == 0) continue;
        // Data error, or input ended inside the stream.
        result = InflateResult::Damaged;
        break;
    }
    inflateEnd(&z);
    if (result == InflateResult::TooLarge || result == InflateResult::Stopped) return result;
    buffer.MoveTo(out);
    return result;
}

#ifdef QUORVEL_HAVE_LIBDEFLATE
// Whether the whole-buffer path takes a gzip file of `size` bytes whose
// trailer claims `isize`. Only for what a real replay can be: a trailer
// claiming more goes the streaming way, where the bounds are checked as the
// bytes come.
bool FastPathTakes(uint64_t size, uint32_t isize) {
    return uint64_t(isize) <= std::min(InflateBound(size), kFastPathAllowance + kFastPathRatio * size);
}

uint32_t TrailerSize(const uint8_t* tail) {
    return uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 | uint32_t(tail[3]) << 24;
}

bool InflateWholeGzip(const uint8_t* in, size_t size, ByteBuffer& out, ReadyBuffer* ready) {
    if (size < 18 || in[0] != 0x1F || in[1] != 0x8B) return false;
    // The trailer's size field is a hint from the file; check it is possible.
    const uint32_t isize = TrailerSize(in + size - 4);
    if (!FastPathTakes(size, isize)) return false;
    BigBytes data = ready ? ready->Take(isize) : BigBytes();
    if (!data) data = AllocateBig(isize);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return false;
    size_t inUsed = 0, outUsed = 0;
    const libdeflate_result rc =
        libdeflate_gzip_decompress_ex(d, in, size, data.get(), isize, &inUsed, &outUsed);
    libdeflate_free_decompressor(d);
    if (rc != LIBDEFLATE_SUCCESS || inUsed != size || outUsed != isize) return false;
    out.data = std::move(data);
    out.size = outUsed;
    return true;
}
#endif

}  // namespace

size_t InflatePrefix(const uint8_t* in, size_t size, uint8_t* out, size_t n) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    z.next_out = out;
    z.avail_out = static_cast<uInt>(n);
    // Stops as soon as the output is full, whatever follows.
    while (z.avail_out > 0 && inflate(&z, Z_NO_FLUSH) == Z_OK) {
    }
    const size_t got = n - z.avail_out;
    inflateEnd(&z);
    return got;
}

InflateResult InflateAuto(const uint8_t* in, size_t size, ByteBuffer& out, ReadyBuffer* ready) {
#ifdef QUORVEL_HAVE_LIBDEFLATE
    // Whole gzip files in one call; zlib's streaming takes the rest.
    if (!ProgressWatched() && InflateWholeGzip(in, size, out, ready)) return InflateResult::Complete;
#else
    (void)ready;
#endif
    return InflateStreaming(in, size, out);
}

ReadyBuffer::ReadyBuffer(size_t size) : data_(AllocateBig(size)), size_(size) {
    worker_ = std::thread([this] { Touch(); });
}

ReadyBuffer::~ReadyBuffer() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void ReadyBuffer::Touch() {
    // In pieces, so both threads can share the work and a stop is quick.
    constexpr size_t kPiece = size_t(4) << 20;
    while (!stop_) {
        const size_t at = next_.fetch_add(kPiece);
        if (at >= size_) break;
        platform::TouchPages(data_.get() + at, std::min(kPiece, size_ - at));
    }
}

BigBytes ReadyBuffer::Take(size_t size) {
    if (size == size_) Touch();
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    if (size != size_) return BigBytes();
    return std::move(data_);
}

std::unique_ptr<ReadyBuffer> PrepareGzipOutput(const ReadStart& start) {
#ifdef QUORVEL_HAVE_LIBDEFLATE
    // Below this the page faults cost too little to be worth a thread.
    constexpr uint32_t kWorthIt = uint32_t(16) << 20;
    const uint32_t isize = TrailerSize(start.tail);
    if (start.headSize < 2 || start.head[0] != 0x1F || start.head[1] != 0x8B) return nullptr;
    if (isize < kWorthIt || !FastPathTakes(start.fileSize, isize)) return nullptr;
    try {
        return std::make_unique<ReadyBuffer>(isize);
    } catch (const std::system_error&) {
        return nullptr;  // no thread to be had: the inflate allocates as usual
    }
#else
    (void)start;
    return nullptr;
#endif
}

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
        }
    } else if (n && std::fwrite(data, 1, n, file_) != n) {
        failed_ = true;
    }
    written_ += n;
    return !failed_;
}

bool AtomicFileWriter::RewriteInPlace() {
    uint64_t oldSize = 0;
    if (!platform::FileSize(file_, oldSize)) return false;
    const uint64_t newSize = pending_.size();
    const size_t overlap = static_cast<size_t>(std::min(oldSize, newSize));
    // The part beyond the old end first: a full disk or the file-size limit
    // fails here, and cutting the file back leaves the old content whole.
    if (newSize > oldSize &&
        (!platform::WriteAt(file_, oldSize, pending_.data() + overlap, pending_.size() - overlap) ||
         !platform::SyncFile(file_))) {
        platform::TruncateFile(file_, oldSize);
        return false;
    }
    // Then the old bytes, kept in memory until the new ones are on disk.
    std::string old;
    try {
        old.resize(overlap);
    } catch (const std::bad_alloc&) {
        platform::TruncateFile(file_, oldSize);
        return false;
    }
    if (!platform::ReadAt(file_, 0, &old[0], overlap)) {
        platform::TruncateFile(file_, oldSize);
        return false;
    }
    if (!platform::WriteAt(file_, 0, pending_.data(), overlap) || !platform::SyncFile(file_)) {
        platform::WriteAt(file_, 0, old.data(), overlap);
        platform::TruncateFile(file_, oldSize);
        platform::SyncFile(file_);
        return false;
    }
    return platform::TruncateFile(file_, newSize) && platform::SyncFile(file_);
}

bool AtomicFileWriter::Commit() {
    if (!file_ || failed_) return false;
    bool ok;
    if (temp_.empty()) {
        ok = RewriteInPlace();
        pending_ = std::string();
    } else {
        ok = std::fflush(file_) == 0;
        // When a file is replaced, its new content must be on disk before the
        // rename, or a crash could leave neither version. A new file risks nothing.
        if (ok && replacing_) ok = platform::SyncFile(file_);
    }
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (!ok || temp_.empty()) return ok;
    ok = platform::ReplaceFile(temp_, final_);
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
