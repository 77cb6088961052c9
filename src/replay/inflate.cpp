#include "replay/inflate.h"

#include <zlib.h>
#ifdef QUORVEL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef QUORVEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cstring>
#include <system_error>

#include "replay/byte_io.h"
#include "replay/platform.h"
#include "replay/progress.h"

namespace {
// Replays inflate to about 1.5 times their size. A trailer claiming more than
// this is not taken on trust by the whole-buffer path, which writes all it is
// given before it can fail.
constexpr uint64_t kFastPathRatio = 3;
constexpr uint64_t kFastPathAllowance = uint64_t(16) << 20;
// Output of one inflate call: small enough that the bounds are checked often.
constexpr size_t kInflateStep = size_t(1) << 20;
// What a ready buffer holds beyond the trailer's size: the room a streaming
// inflate wants free before each step.
constexpr size_t kReadyRoom = size_t(1) << 16;

// The most a stream may have inflated to after `consumed` compressed bytes.
uint64_t InflateBound(uint64_t consumed) {
    return std::min<uint64_t>(kMaxBodyBytes, kInflateAllowance + kMaxInflateRatio * consumed);
}

// Whether the whole-buffer path takes a gzip file of `size` bytes whose
// trailer claims `isize`, and whether a buffer of that size is made ready
// for it. Only for what a real replay can be: a trailer claiming more goes
// the streaming way, where the bounds are checked as the bytes come.
bool FastPathTakes(uint64_t size, uint32_t isize) {
    return uint64_t(isize) <= std::min(InflateBound(size), kFastPathAllowance + kFastPathRatio * size);
}

// The gzip trailer's last field: the inflated size modulo 2^32.
uint32_t TrailerSize(const uint8_t* tail) { return LoadU32LE(tail); }

}  // namespace

namespace {

class Growable {
public:
    explicit Growable(size_t initial) : cap_(std::max<size_t>(initial, 1 << 16)), data_(AllocateBig(cap_)) {}
    // Starts in a buffer made ready elsewhere, of `cap` bytes.
    Growable(BigBytes ready, size_t cap) : cap_(cap), data_(std::move(ready)) {}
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

// Room for what a real replay inflates to, never more than the bound.
size_t ExpectedInflatedSize(size_t size) {
    return static_cast<size_t>(std::min<uint64_t>(uint64_t(size) * 2, InflateBound(size)));
}

// Progress in about two hundred steps of the input: often enough for a stop
// to be quick, seldom enough for every report to tell something new.
size_t ReportStep(size_t size) { return std::max<size_t>(size / 200, 1); }

InflateResult InflateStreaming(const uint8_t* in, size_t size, ByteBuffer& out) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) return InflateResult::NoInflater;
    Growable buffer(ExpectedInflatedSize(size));
    InflateResult result = InflateResult::Complete;
    size_t consumed = 0;
    const size_t reportEvery = ReportStep(size);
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

#ifdef QUORVEL_HAVE_ISAL
// The same streaming inflate with ISA-L, as fast as the whole-buffer one and
// bounded and reported alike. A stream it cannot finish cleanly gives
// Damaged with nothing in `out`: zlib then recovers the readable part, as
// it always has.
InflateResult InflateStreamingIsal(const uint8_t* in, size_t size, ByteBuffer& out, ReadyBuffer* ready) {
    if (size < 2) return InflateResult::Damaged;
    const bool gzip = in[0] == 0x1F && in[1] == 0x8B;
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = gzip ? ISAL_GZIP : ISAL_ZLIB;
    // A buffer made ready holds what the trailer says, and room to spare
    // for the step that finds the end.
    BigBytes readyBytes = ready ? ready->Take(ready->Capacity()) : BigBytes();
    Growable buffer = readyBytes ? Growable(std::move(readyBytes), ready->Capacity())
                                 : Growable(ExpectedInflatedSize(size));
    size_t consumed = 0;
    const size_t reportEvery = ReportStep(size);
    size_t nextReport = reportEvery;
    for (;;) {
        if (!buffer.Reserve()) return InflateResult::TooLarge;
        const size_t left = size - consumed;
        state->next_in = const_cast<uint8_t*>(in + consumed);
        state->avail_in = static_cast<uint32_t>(std::min<size_t>(left, 1u << 30));
        state->next_out = buffer.Tail();
        state->avail_out = static_cast<uint32_t>(std::min(buffer.Room(), kInflateStep));
        const uint32_t availOut = state->avail_out, availIn = state->avail_in;
        const int rc = isal_inflate(state.get());
        buffer.Grew(availOut - state->avail_out);
        consumed += availIn - state->avail_in;
        if (buffer.Size() > InflateBound(consumed)) return InflateResult::TooLarge;
        if (consumed >= nextReport && consumed < size) {
            nextReport = consumed + reportEvery;
            if (!ReportProgress(consumed, size)) return InflateResult::Stopped;
        }
        if (rc < 0) return InflateResult::Damaged;
        if (state->block_state == ISAL_BLOCK_FINISH) {
            // Another gzip member may follow; anything else after the stream is ignored.
            if (gzip && size - consumed >= 2 && in[consumed] == 0x1F && in[consumed + 1] == 0x8B) {
                isal_inflate_reset(state.get());
                state->crc_flag = ISAL_GZIP;
                continue;
            }
            break;
        }
        // Neither in nor out moved: the input ended inside the stream.
        if (availIn == state->avail_in && availOut == state->avail_out) return InflateResult::Damaged;
    }
    buffer.MoveTo(out);
    return InflateResult::Complete;
}
#endif

#ifdef QUORVEL_HAVE_LIBDEFLATE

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

bool GzipSizePlausible(uint64_t fileSize, uint32_t isize) { return FastPathTakes(fileSize, isize); }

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
#endif
#ifdef QUORVEL_HAVE_ISAL
    // Watched, or a zlib stream (no size to inflate into in one go): in
    // pieces, nearly as fast.
    const InflateResult fast = InflateStreamingIsal(in, size, out, ready);
    if (fast != InflateResult::Damaged) return fast;
    out = ByteBuffer();
#endif
    (void)ready;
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
    if (size <= size_) Touch();
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    if (size > size_) return BigBytes();
    return std::move(data_);
}

std::unique_ptr<ReadyBuffer> PrepareGzipOutput(const ReadStart& start) {
#if defined(QUORVEL_HAVE_LIBDEFLATE) || defined(QUORVEL_HAVE_ISAL)
    // Below this the page faults cost too little to be worth a thread.
    constexpr uint32_t kWorthIt = uint32_t(16) << 20;
    const uint32_t isize = TrailerSize(start.tail);
    if (start.headSize < 2 || start.head[0] != 0x1F || start.head[1] != 0x8B) return nullptr;
    if (isize < kWorthIt || !FastPathTakes(start.fileSize, isize)) return nullptr;
    try {
        // Room beyond the trailer's size for a streaming inflate's last step.
        return std::make_unique<ReadyBuffer>(size_t(isize) + kReadyRoom);
    } catch (const std::system_error&) {
        return nullptr;  // no thread to be had: the inflate allocates as usual
    }
#else
    (void)start;
    return nullptr;
#endif
}

#ifdef QUORVEL_HAVE_ISAL
struct PieceInflater::State {
    inflate_state z;
};

PieceInflater::PieceInflater(uint8_t* out, size_t capacity)
    : state_(std::make_unique<State>()), out_(out), capacity_(capacity) {
    isal_inflate_init(&state_->z);
    state_->z.crc_flag = ISAL_GZIP;
}

PieceInflater::~PieceInflater() = default;

PieceInflater::Result PieceInflater::Feed(const uint8_t* in, size_t n, size_t writable, size_t& taken) {
    inflate_state& z = state_->z;
    writable = std::min(writable, capacity_);
    taken = 0;
    for (;;) {
        if (produced_ >= capacity_) return Result::Full;
        if (produced_ >= writable) return Result::More;
        z.next_in = const_cast<uint8_t*>(in + taken);
        z.avail_in = static_cast<uint32_t>(std::min<size_t>(n - taken, 1u << 30));
        z.next_out = out_ + produced_;
        z.avail_out = static_cast<uint32_t>(std::min(writable - produced_, kInflateStep));
        const uint32_t availOut = z.avail_out, availIn = z.avail_in;
        const int rc = isal_inflate(&z);
        produced_ += availOut - z.avail_out;
        taken += availIn - z.avail_in;
        consumed_ += availIn - z.avail_in;
        if (produced_ > InflateBound(consumed_)) return Result::TooLarge;
        if (rc < 0) return Result::Damaged;
        if (z.block_state == ISAL_BLOCK_FINISH) return taken == n ? Result::Finished : Result::Trailing;
        if (taken == n && z.avail_out > 0) return Result::More;  // wants more input
    }
}
#endif

