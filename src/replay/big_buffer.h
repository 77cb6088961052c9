#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Storage for large byte and event buffers. Large ones are mapped directly and
// offered transparent huge pages, which removes most of the page faults of
// filling a few hundred megabytes; small ones come from the heap.
struct BigDeleter {
    size_t mappedSize = 0;  // 0: allocated with new[]
    void operator()(uint8_t* p) const;
};
using BigBytes = std::unique_ptr<uint8_t[], BigDeleter>;

// Uninitialised bytes; throws std::bad_alloc when there is no memory.
BigBytes AllocateBig(size_t n);
