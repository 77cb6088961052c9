#include "replay/big_buffer.h"

// Large buffers come from the heap like any other: the C library maps big
// ones on its own. Asking for transparent huge pages made the first touch of
// a fresh buffer several times slower on machines whose memory is fragmented
// (the kernel compacts memory inside the page fault), so they are not asked for.
BigBytes AllocateBig(size_t n) { return BigBytes(new uint8_t[n ? n : 1]); }
