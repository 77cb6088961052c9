/*
 * Allocates byte buffers by size; mappedSize in the deleter records which way each must be freed.
 */
#include "replay/big_buffer.h"

#include "replay/platform.h"

namespace {
constexpr size_t kMapThreshold = size_t(4) << 20;
}

BigBytes AllocateBig(size_t n) {
    // A failed mapping falls through to the heap.
    if (n >= kMapThreshold)
        if (uint8_t* p = platform::MapLargeBuffer(n)) return BigBytes(p, BigDeleter{n});
    return BigBytes(new uint8_t[n ? n : 1], BigDeleter{0});
}

void BigDeleter::operator()(uint8_t* p) const {
    if (mappedSize)
        platform::UnmapLargeBuffer(p, mappedSize);
    else
        delete[] p;
}
