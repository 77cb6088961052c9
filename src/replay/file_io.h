#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "replay/big_buffer.h"

// A heap buffer of known size.
struct ByteBuffer {
    BigBytes data;
    size_t size = 0;
};

// Opens a file by a UTF-8 path (wide on Windows).
FILE* OpenFile(const std::string& path, const char* mode);

// Reads a whole regular file. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, ByteBuffer& out);

enum class InflateResult {
    Complete,  // the whole input inflated
    Damaged,   // a damaged, cut or oversized stream: out holds what came before the fault
    NoInflater // the inflater could not be set up
};

// Inflates a gzip (one or more members) or zlib stream, as zlib's automatic
// detection does. Takes the whole-buffer fast path when the stream allows it
// and falls back to streaming, which recovers the readable part of a damaged one.
InflateResult InflateAuto(const uint8_t* in, size_t size, ByteBuffer& out);

// Writes a file through a temporary one beside it, renamed over the target by
// Commit() only after everything was written, flushed and closed. A writer that
// is not committed removes its temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open();
    bool Write(const void* data, size_t n);
    bool Commit();

private:
    void Discard();
    std::string target_;
    std::string temp_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};
