// Replaces the global operator new and delete, and on Linux wraps mmap (large
// buffers are mapped directly), only to remember the largest single request,
// so tests can show that a lying count in a file does not make the reader
// allocate for it.

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <dlfcn.h>
#include <sys/mman.h>
#endif

#include "replay_test_util.h"

namespace {

std::atomic<size_t> largest{0};

void Note(size_t n) {
    size_t seen = largest.load(std::memory_order_relaxed);
    while (n > seen && !largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
}

void* Allocate(size_t n) {
    Note(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(size_t n) noexcept {
    Note(n);
    return std::malloc(n ? n : 1);
}

}  // namespace

#if defined(__linux__)
extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) noexcept {
    using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
    static const Mmap real = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
    if (flags & MAP_ANONYMOUS) Note(length);
    return real(addr, length, prot, flags, fd, offset);
}
#endif

namespace qtest {
AllocationWatch::AllocationWatch() { largest.store(0); }
size_t AllocationWatch::Largest() const { return largest.load(); }
}  // namespace qtest

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
