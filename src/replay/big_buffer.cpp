#include "replay/big_buffer.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kMapThreshold = size_t(4) << 20;
}

BigBytes AllocateBig(size_t n) {
#if defined(__linux__)
    if (n >= kMapThreshold) {
        void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        madvise(p, n, MADV_HUGEPAGE);
        return BigBytes(static_cast<uint8_t*>(p), BigDeleter{n});
    }
#endif
    return BigBytes(new uint8_t[n ? n : 1], BigDeleter{0});
}

void BigDeleter::operator()(uint8_t* p) const {
#if defined(__linux__)
    if (mappedSize) {
        munmap(p, mappedSize);
        return;
    }
#endif
    delete[] p;
}
