#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Storage for large byte and event buffers: uninitialised, so filling a few
// hundred megabytes costs no extra pass of zeroing.
using BigBytes = std::unique_ptr<uint8_t[]>;

// Uninitialised bytes; throws std::bad_alloc when there is no memory.
BigBytes AllocateBig(size_t n);
