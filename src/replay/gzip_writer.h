#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/big_buffer.h"

// Every gzip file the program writes goes through here: one member with the
// standard header, readable by any zlib-based reader.
struct GzipBytes {
    BigBytes data;
    size_t size = 0;
};

// Compresses `size` bytes into one gzip member at the level the program
// writes with (no larger than zlib's best on replays), large inputs on all
// cores. False when the compressor could not be set up or there is not
// enough memory.
bool CompressGzip(const uint8_t* data, size_t size, GzipBytes& out);
