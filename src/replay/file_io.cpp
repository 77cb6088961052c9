#include "replay/file_io.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Far beyond any real replay; a stream that inflates further is refused rather
// than allowed to exhaust memory.
constexpr uint64_t kMaxInflated = uint64_t(4) << 30;
// deflate cannot expand data by more than this factor.
constexpr uint64_t kMaxDeflateRatio = 1032;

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

bool ReadWholeFile(const std::string& path, ByteBuffer& out) {
    FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    bool ok = false;
#ifndef _WIN32
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
#else
    {
#endif
        size_t capacity = 0;
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long end = std::ftell(f);
            if (end >= 0) capacity = static_cast<size_t>(end);
            std::fseek(f, 0, SEEK_SET);
        }
        out.data = AllocateBig(capacity);
        out.size = std::fread(out.data.get(), 1, capacity, f);
        ok = !std::ferror(f);
    }
    std::fclose(f);
    return ok;
}

namespace {

class Growable {
public:
    explicit Growable(size_t initial) : cap_(std::max<size_t>(initial, 1 << 16)), data_(AllocateBig(cap_)) {}
    uint8_t* Tail() { return data_.get() + size_; }
    size_t Room() const { return cap_ - size_; }
    void Grew(size_t n) { size_ += n; }
    bool Reserve() {
        if (Room() >= (1 << 16)) return true;
        if (cap_ >= kMaxInflated) return false;
        const size_t cap = static_cast<size_t>(std::min<uint64_t>(kMaxInflated, uint64_t(cap_) * 2));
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
    Growable buffer(size < (SIZE_MAX / 4) ? size * 4 : size);
    InflateResult result = InflateResult::Complete;
    size_t consumed = 0;
    for (;;) {
        if (!buffer.Reserve()) { result = InflateResult::Damaged; break; }
        const size_t left = size - consumed;
        z.next_in = const_cast<Bytef*>(in + consumed);
        z.avail_in = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        z.next_out = buffer.Tail();
        z.avail_out = static_cast<uInt>(std::min<size_t>(buffer.Room(), 1u << 30));
        const uInt availOut = z.avail_out, availIn = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        buffer.Grew(availOut - z.avail_out);
        consumed += availIn - z.avail_in;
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
    buffer.MoveTo(out);
    return result;
}

bool InflateWholeGzip(const uint8_t* in, size_t size, ByteBuffer& out) {
    if (size < 18 || in[0] != 0x1F || in[1] != 0x8B) return false;
    // The trailer's size field is a hint from the file; check it is possible.
    const uint32_t isize = uint32_t(in[size - 4]) | uint32_t(in[size - 3]) << 8 |
                           uint32_t(in[size - 2]) << 16 | uint32_t(in[size - 1]) << 24;
    if (uint64_t(isize) > uint64_t(size) * kMaxDeflateRatio) return false;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return false;
    BigBytes data = AllocateBig(isize);
    size_t inUsed = 0, outUsed = 0;
    const libdeflate_result rc =
        libdeflate_gzip_decompress_ex(d, in, size, data.get(), isize, &inUsed, &outUsed);
    libdeflate_free_decompressor(d);
    if (rc != LIBDEFLATE_SUCCESS || inUsed != size || outUsed != isize) return false;
    out.data = std::move(data);
    out.size = outUsed;
    return true;
}

}  // namespace

InflateResult InflateAuto(const uint8_t* in, size_t size, ByteBuffer& out) {
    if (InflateWholeGzip(in, size, out)) return InflateResult::Complete;
    return InflateStreaming(in, size, out);
}

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open() {
    std::mt19937_64 rng(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        reinterpret_cast<uintptr_t>(this));
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08llx.tmp", static_cast<unsigned long long>(rng() & 0xFFFFFFFFu));
        temp_ = target_ + suffix;
#ifdef _WIN32
        file_ = OpenFile(temp_, "wbx");
        if (file_) return true;
        if (errno != EEXIST) break;
#else
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file_ = fdopen(fd, "wb");
            if (file_) return true;
            ::close(fd);
            ::unlink(temp_.c_str());
            break;
        }
        if (errno != EEXIST) break;
#endif
    }
    temp_.clear();
    return false;
}

bool AtomicFileWriter::Write(const void* data, size_t n) {
    if (!file_ || failed_) return false;
    if (n && std::fwrite(data, 1, n, file_) != n) failed_ = true;
    return !failed_;
}

bool AtomicFileWriter::Commit() {
    if (!file_ || failed_) return false;
    bool ok = std::fflush(file_) == 0;
#ifndef _WIN32
    // When a file is replaced, its new content must be on disk before the
    // rename, or a crash could leave neither version. A new file risks nothing.
    struct stat st;
    if (ok && ::stat(target_.c_str(), &st) == 0) ok = ::fsync(fileno(file_)) == 0;
#endif
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (!ok) return false;
#ifdef _WIN32
    ok = MoveFileExW(Widen(temp_).c_str(), Widen(target_).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
#endif
    if (ok) temp_.clear();
    return ok;
}

void AtomicFileWriter::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
#ifdef _WIN32
        _wremove(Widen(temp_).c_str());
#else
        ::unlink(temp_.c_str());
#endif
        temp_.clear();
    }
}
