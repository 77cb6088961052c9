#pragma once

// Helpers shared by the replay tests of one variant.

#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/byte_io.h"
#include "replay/vcrfile.h"

namespace qtest {

// Loads raw file bytes from memory, as Load would read them from a file.
inline bool LoadBytes(cVCRfile& replay, const std::string& bytes) {
    return replay.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.vcr");
}

// The header exactly as the replay would write it.
inline std::string WrittenHeader(const cVCRheader& header) {
    std::string out;
    ByteWriter w(out);
    header.Write(w);
    return out;
}

// Largest single allocation through operator new since the watch started.
// The test program replaces the global operator new to keep this figure.
class AllocationWatch {
public:
    AllocationWatch();
    size_t Largest() const;
};

}  // namespace qtest
