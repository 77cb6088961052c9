#pragma once

#include <cstddef>
#include <cstdint>

// Where the blocks of a raw deflate stream lie, found by walking its codes
// without producing any of the bytes they stand for: several times cheaper
// than inflating it.
struct DeflateEnd {
    uint64_t finalBlockBit = 0;  // bit position where the final block's header starts
    unsigned paddingBits = 0;    // bits after the final block's end in the last byte
    uint64_t finalBlockOutput = 0;  // bytes the blocks before the final one stand for
    uint64_t totalOutput = 0;       // bytes the whole stream stands for
};

// False when the stream is not valid deflate, or does not end exactly at the
// last of the `size` bytes.
bool ScanDeflateEnd(const uint8_t* raw, size_t size, DeflateEnd& end);
