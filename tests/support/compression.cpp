/*
 * Builds compressed test data in memory with zlib and unpacks such data again. Gzip and RawDeflate
 * share one single-pass deflate and differ in the window bits they pass, while Zlib goes through
 * compress2. A failure to compress aborts the process, whereas Inflate reports failure through its
 * result.
 */
#include "compression.h"

#include <zlib.h>

#include <cstdlib>
#include <cstdio>

namespace qtest {

namespace {

std::string Deflate(const std::string& bytes, int level, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    // One deflate call with Z_FINISH has to take everything, so the buffer starts at zlib's upper
    // bound plus 64 spare bytes; any result but Z_STREAM_END counts as failure.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) {
        std::fprintf(stderr, "deflate failed: %d\n", rc);
        std::abort();
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string Gzip(const std::string& bytes, int level) { return Deflate(bytes, level, 15 + 16); }

std::string Zlib(const std::string& bytes, int level) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), level) != Z_OK)
        std::abort();
    out.resize(size);
    return out;
}

std::string RawDeflate(const std::string& bytes) { return Deflate(bytes, 9, -15); }

bool Inflate(const std::string& compressed, std::string& out) {
    out.clear();
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    char buffer[1 << 16];
    int rc;
    // Each round hands over at most 65536 bytes. Cut-off or empty input ends the loop with
    // Z_BUF_ERROR instead of Z_OK, so the result is false.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace qtest
