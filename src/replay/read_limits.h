#pragma once

#include <cstdint>

// What reading one replay may cost. Inflated bytes and plain files are held
// to kMaxBodyBytes; an inflated stream may at no point have produced more than
// kMaxInflateRatio times the compressed bytes consumed so far, plus
// kInflateAllowance; the slice, event and lap objects may take at most
// kMaxObjectRatio times the body bytes they come from, plus kObjectAllowance.
// Real replays stay far below every one (they inflate about 1.5 times, and
// their objects take less than their bytes); a file beyond one is refused as
// too large before it can take the memory.
constexpr uint64_t kMaxBodyBytes = uint64_t(4) << 30;
constexpr uint64_t kMaxInflateRatio = 64;
constexpr uint64_t kInflateAllowance = uint64_t(16) << 20;
constexpr uint64_t kMaxObjectRatio = 4;
constexpr uint64_t kObjectAllowance = uint64_t(64) << 20;
