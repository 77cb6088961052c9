#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Storage for large byte and event buffers: uninitialised, so filling a few
// hundred megabytes costs no extra pass of zeroing. Large ones come straight
// from the system where it can, small ones from the heap.
struct BigDeleter {
    size_t mappedSize = 0;  // 0: allocated with new[]
    void operator()(uint8_t* p) const;
};
using BigBytes = std::unique_ptr<uint8_t[], BigDeleter>;

// Uninitialised bytes; throws std::bad_alloc when there is no memory.
BigBytes AllocateBig(size_t n);

// A heap buffer of known size.
struct ByteBuffer {
    BigBytes data;
    size_t size = 0;
};
