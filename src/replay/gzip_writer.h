#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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
//
// The bytes may still be in the making: a producer, when given, is run on the
// calling thread before anything is compressed there. It writes the `size`
// bytes at `data` in order and calls `publish(n)` once the first n are
// complete (at the end with n = size); pieces already complete are compressed
// on the other cores meanwhile.
using GzipProducer = std::function<void(const std::function<void(size_t)>& publish)>;
bool CompressGzip(const uint8_t* data, size_t size, GzipBytes& out, const GzipProducer& produce = nullptr);
