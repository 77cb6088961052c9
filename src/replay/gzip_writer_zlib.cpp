// CompressGzip for builds without libdeflate: zlib's deflate at level 9 with
// the gzip wrapper, one thread. The files hold the same replay bytes.
#include "replay/gzip_writer.h"
#include "replay/progress.h"

#include <zlib.h>

#include <algorithm>
#include <new>

bool CompressGzip(const uint8_t* data, size_t size, GzipBytes& out, const GzipProducer& produce) {
    if (produce) produce([](size_t) {});
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    bool ok = false;
    try {
        // deflateBound takes a uLong, which has 32 bits on Windows: bound by hand
        // (stored blocks cost 5 bytes per 16 KiB, plus the wrapper).
        const size_t bound = size + size / 16000 * 5 + 64;
        BigBytes buffer = AllocateBig(bound);
        z.next_out = buffer.get();
        size_t consumed = 0, produced = 0;
        int rc = Z_OK;
        while (rc == Z_OK) {
            const size_t in = std::min<size_t>(size - consumed, 1u << 30);
            const size_t room = std::min<size_t>(bound - produced, 1u << 30);
            z.next_in = const_cast<Bytef*>(data + consumed);
            z.avail_in = static_cast<uInt>(in);
            z.next_out = buffer.get() + produced;
            z.avail_out = static_cast<uInt>(room);
            rc = deflate(&z, consumed + in == size ? Z_FINISH : Z_NO_FLUSH);
            consumed += in - z.avail_in;
            produced += room - z.avail_out;
            if (rc == Z_BUF_ERROR && produced < bound) rc = Z_OK;
        }
        if (rc == Z_STREAM_END) {
            out.data = std::move(buffer);
            out.size = produced;
            ok = true;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    deflateEnd(&z);
    ReportProgress(size, size);
    return ok;
}
