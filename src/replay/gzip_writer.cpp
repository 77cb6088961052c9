#include "replay/gzip_writer.h"

#include "replay/deflate_scan.h"
#include "replay/platform.h"
#include "replay/progress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The lowest libdeflate level whose files are no larger than zlib's level 9
// on race replays (level 7 comes out larger).
constexpr int kLevel = 8;
// Large inputs are compressed in pieces on all cores, stitched into one
// deflate stream; each piece loses only the matches across its start. Pieces
// are at most kMaxPiece, and small enough that up to 15 cores get four each,
// so no core waits long for the last one. The pieces depend on the size
// alone: every machine, however many cores it lets us use, writes the same
// bytes.
constexpr size_t kMaxPiece = size_t(8) << 20;
constexpr size_t kMinPiece = size_t(1) << 20;
constexpr size_t kPieces = 60;

constexpr uint8_t kGzipHeader[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2 /* slowest */, 255 /* OS unknown */};

// A piece is compressed into its own slot of one output buffer, large enough
// for the compressor's bound; the slots are closed up afterwards.
// Room after a piece's deflate data for the empty stored block that ends it.
constexpr size_t kPieceTail = 5;

struct Piece {
    uint8_t* bytes = nullptr;
    size_t room = 0;
    size_t size = 0;
    uint32_t crc = 0;
    bool ok = false;
};

// The bit position where the stream's final block starts, and how many
// padding bits follow its end in the last byte, found by inflating the piece
// block by block. False when the stream does not inflate cleanly.
bool InflateToFinalBlock(const uint8_t* raw, size_t size, uint64_t& finalBlockBit, unsigned& paddingBits) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(raw);
    z.avail_in = static_cast<uInt>(size);
    static thread_local std::vector<uint8_t> sink(size_t(1) << 18);
    uint64_t blockStart = 0;
    bool sawFinalEnd = false, ok = false;
    for (;;) {
        z.next_out = sink.data();
        z.avail_out = static_cast<uInt>(sink.size());
        const int rc = inflate(&z, Z_BLOCK);
        if (rc == Z_STREAM_END) {
            finalBlockBit = blockStart;
            ok = sawFinalEnd && z.total_in == size;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (rc == Z_BUF_ERROR && z.avail_out != 0) break;  // input ended early
        // Stopped after an end-of-block code: data_type holds the bits left
        // unused in the last byte. After the final block they are its
        // padding (the stream end discards them); otherwise the next block's
        // header starts there.
        if (z.data_type & 128) {
            const unsigned unused = static_cast<unsigned>(z.data_type & 7);
            if (z.data_type & 64) {
                paddingBits = unused;
                sawFinalEnd = true;
            } else {
                blockStart = uint64_t(z.total_in) * 8 - unused;
            }
        }
    }
    inflateEnd(&z);
    return ok;
}

// Whether the final block of `raw`, inflated on its own from `end`'s bit
// with the 32 KiB before it as history, gives exactly the last bytes of
// `data` and ends in the last byte of `raw`.
bool FinalBlockChecks(const uint8_t* raw, size_t size, const uint8_t* data, size_t dataSize, const DeflateEnd& end) {
    if (end.totalOutput != dataSize || end.finalBlockOutput > dataSize) return false;
    const size_t outStart = static_cast<size_t>(end.finalBlockOutput);
    const size_t byte = static_cast<size_t>(end.finalBlockBit / 8);
    const unsigned bit = static_cast<unsigned>(end.finalBlockBit % 8);
    if (byte >= size) return false;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    bool ok = false;
    static thread_local std::vector<uint8_t> sink;
    const size_t expected = dataSize - outStart;
    sink.resize(expected + 1);
    const size_t history = std::min<size_t>(outStart, 32768);
    if ((history == 0 || inflateSetDictionary(&z, data + outStart - history, static_cast<uInt>(history)) == Z_OK) &&
        (bit == 0 || inflatePrime(&z, static_cast<int>(8 - bit), raw[byte] >> bit) == Z_OK)) {
        z.next_in = const_cast<Bytef*>(raw + byte + (bit ? 1 : 0));
        z.avail_in = static_cast<uInt>(size - byte - (bit ? 1 : 0));
        z.next_out = sink.data();
        z.avail_out = static_cast<uInt>(sink.size());
        const int rc = inflate(&z, Z_FINISH);
        ok = rc == Z_STREAM_END && z.avail_in == 0 && z.total_out == expected &&
             std::memcmp(sink.data(), data + outStart, expected) == 0;
    }
    inflateEnd(&z);
    return ok;
}

// Where the piece's final block starts and how it is padded. Its codes are
// walked without inflating, a fraction of the work, and the final block so
// found is inflated on its own against the piece's bytes to prove it. Should
// either fail, zlib inflates the whole piece.
bool FindFinalBlock(const uint8_t* raw, size_t size, const uint8_t* data, size_t dataSize, uint64_t& finalBlockBit,
                    unsigned& paddingBits) {
    DeflateEnd end;
    if (ScanDeflateEnd(raw, size, end) && FinalBlockChecks(raw, size, data, dataSize, end)) {
        finalBlockBit = end.finalBlockBit;
        paddingBits = end.paddingBits;
        return true;
    }
    return InflateToFinalBlock(raw, size, finalBlockBit, paddingBits);
}

// Compresses one piece as raw deflate. A piece other than the last has its
// final block made an ordinary one and ends with an empty stored block, which
// brings the stream to a byte boundary where the next piece begins.
void CompressPiece(libdeflate_compressor* c, const uint8_t* data, size_t size, bool last, Piece& piece) {
    piece.crc = static_cast<uint32_t>(libdeflate_crc32(0, data, size));
    const size_t n = libdeflate_deflate_compress(c, data, size, piece.bytes, piece.room - kPieceTail);
    if (n == 0) return;
    piece.size = n;
    if (last) {
        piece.ok = true;
        return;
    }
    uint64_t finalBit = 0;
    unsigned padding = 0;
    if (!FindFinalBlock(piece.bytes, n, data, size, finalBit, padding)) return;
    piece.bytes[finalBit / 8] &= static_cast<uint8_t>(~(1u << (finalBit % 8)));  // BFINAL off
    piece.bytes[n - 1] &= static_cast<uint8_t>((1u << (8 - padding)) - 1);        // padding zero
    // A stored block: three header bits (zero: not final, stored), padding to
    // the byte, then its length 0 and the length's complement.
    if (padding < 3) piece.bytes[piece.size++] = 0;
    const uint8_t stored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(piece.bytes + piece.size, stored, 4);
    piece.size += 4;
    piece.ok = true;
}

bool CompressWhole(const uint8_t* data, size_t size, GzipBytes& out) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
    if (!c) return false;
    bool ok = false;
    try {
        const size_t bound = libdeflate_gzip_compress_bound(c, size);
        BigBytes buffer = AllocateBig(bound);
        const size_t n = libdeflate_gzip_compress(c, data, size, buffer.get(), bound);
        if (n > 0) {
            out.data = std::move(buffer);
            out.size = n;
            ok = true;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    libdeflate_free_compressor(c);
    return ok;
}

// One buffer for all pieces: the gzip header, each piece's slot, the trailer.
bool SlotPieces(size_t size, size_t pieceSize, std::vector<Piece>& pieces, BigBytes& buffer) {
    size_t room = sizeof kGzipHeader + 8;
    {
        libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
        if (!c) return false;
        for (size_t i = 0; i < pieces.size(); ++i) {
            pieces[i].room =
                libdeflate_deflate_compress_bound(c, std::min(pieceSize, size - i * pieceSize)) + kPieceTail;
            room += pieces[i].room;
        }
        libdeflate_free_compressor(c);
    }
    buffer = AllocateBig(room);
    uint8_t* at = buffer.get() + sizeof kGzipHeader;
    for (Piece& p : pieces) {
        p.bytes = at;
        at += p.room;
    }
    return true;
}

// Compresses the pieces on up to `cores` threads, the calling one among them,
// each piece once a producer has written its bytes. False when a piece failed.
bool CompressPieces(const uint8_t* data, size_t size, size_t pieceSize, size_t cores, const GzipProducer& produce,
                    std::vector<Piece>& pieces) {
    const size_t count = pieces.size();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    // Bytes compressed so far, on all cores; the calling thread tells its
    // progress observer (observers belong to threads).
    std::atomic<size_t> compressed{0};
    // How many of the bytes are complete, while a producer writes them.
    std::mutex readyMutex;
    std::condition_variable readyChanged;
    size_t ready = produce ? 0 : size;
    auto publish = [&](size_t n) {
        {
            std::lock_guard<std::mutex> lock(readyMutex);
            ready = n;
        }
        readyChanged.notify_all();
        ReportProgress(compressed, size);
    };
    auto work = [&](bool reporting) {
        libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
        if (!c) {
            failed = true;
            return;
        }
        for (size_t i; !failed && (i = next++) < count;) {
            const size_t from = i * pieceSize;
            const size_t length = std::min(pieceSize, size - from);
            {
                std::unique_lock<std::mutex> lock(readyMutex);
                readyChanged.wait(lock, [&] { return ready >= from + length; });
            }
            CompressPiece(c, data + from, length, i + 1 == count, pieces[i]);
            if (!pieces[i].ok) failed = true;
            compressed += length;
            if (reporting) ReportProgress(compressed, size);
        }
        libdeflate_free_compressor(c);
    };
    std::vector<std::thread> workers;
    for (size_t t = 1; t < std::min(cores, count); ++t) {
        try {
            workers.emplace_back(work, false);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (produce) {
        produce(publish);
        publish(size);
    }
    work(true);
    for (std::thread& t : workers) t.join();
    return !failed;
}

// Closes up the slots, each piece moved down to follow the one before, and
// ends the member with the CRC and size of the whole.
void StitchPieces(size_t size, size_t pieceSize, const std::vector<Piece>& pieces, BigBytes buffer, GzipBytes& out) {
    uint8_t* w = buffer.get();
    std::memcpy(w, kGzipHeader, sizeof kGzipHeader);
    w += sizeof kGzipHeader;
    uLong crc = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::memmove(w, pieces[i].bytes, pieces[i].size);
        w += pieces[i].size;
        const size_t length = std::min(pieceSize, size - i * pieceSize);
        crc = i == 0 ? pieces[i].crc : crc32_combine(crc, pieces[i].crc, static_cast<z_off_t>(length));
    }
    const uint32_t isize = static_cast<uint32_t>(size);
    const uint8_t trailer[8] = {uint8_t(crc),   uint8_t(crc >> 8),   uint8_t(crc >> 16),   uint8_t(crc >> 24),
                                uint8_t(isize), uint8_t(isize >> 8), uint8_t(isize >> 16), uint8_t(isize >> 24)};
    std::memcpy(w, trailer, 8);
    out.size = static_cast<size_t>(w + 8 - buffer.get());
    out.data = std::move(buffer);
}

}  // namespace

bool CompressGzip(const uint8_t* data, size_t size, GzipBytes& out, const GzipProducer& produce) {
    const size_t cores = platform::UsableProcessors();
    if (size < 2 * kMinPiece) {
        if (produce) produce([](size_t) {});
        const bool ok = CompressWhole(data, size, out);
        ReportProgress(size, size);
        return ok;
    }

    const size_t pieceSize = std::clamp(size / kPieces + 1, kMinPiece, kMaxPiece);
    const size_t count = (size + pieceSize - 1) / pieceSize;
    try {
        std::vector<Piece> pieces(count);
        BigBytes buffer;
        if (!SlotPieces(size, pieceSize, pieces, buffer)) return false;
        if (!CompressPieces(data, size, pieceSize, cores, produce, pieces)) return CompressWhole(data, size, out);
        StitchPieces(size, pieceSize, pieces, std::move(buffer), out);
        return true;
    } catch (const std::bad_alloc&) {
        out = GzipBytes();
        return false;
    }
}
