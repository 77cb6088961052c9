#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "replay/big_buffer.h"
#include "replay/file_read.h"
#include "replay/read_limits.h"

// An inflate's output buffer, its pages backed with memory on another core
// while the file is still being read; writing it later then takes no page
// faults. Stops and waits for that work when destroyed.
class ReadyBuffer {
public:
    explicit ReadyBuffer(size_t size);
    ~ReadyBuffer();
    ReadyBuffer(const ReadyBuffer&) = delete;
    ReadyBuffer& operator=(const ReadyBuffer&) = delete;
    // Finishes the work on this thread too and hands the buffer over; empty
    // when it holds fewer than `size` bytes.
    BigBytes Take(size_t size);
    size_t Capacity() const { return size_; }

private:
    void Touch();
    BigBytes data_;
    size_t size_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// A buffer made ready for the inflate of the gzip file that `start` begins
// (the size its trailer gives, and a little room beyond), when that size is
// plausible and large enough to be worth another core; nullptr otherwise.
std::unique_ptr<ReadyBuffer> PrepareGzipOutput(const ReadStart& start);

// Whether a gzip file of `fileSize` bytes whose trailer gives `isize` as its
// inflated size may be taken at its word: only for what a real replay can be.
bool GzipSizePlausible(uint64_t fileSize, uint32_t isize);

enum class InflateResult {
    Complete,  // the whole input inflated
    Damaged,   // a damaged or cut stream: out holds what came before the fault
    TooLarge,  // beyond the bounds above: out is empty
    NoInflater, // the inflater could not be set up
    Stopped    // the thread's progress observer asked to stop: out is empty
};

// Inflates a gzip (one or more members) or zlib stream, as zlib's automatic
// detection does, within the bounds above. Takes the whole-buffer fast path
// when the stream allows it and falls back to streaming, which recovers the
// readable part of a damaged one. The gzip size trailer is only a hint.
// While someone watches the thread's progress, the stream is inflated in
// pieces, each reported (compressed bytes taken out of all) and each a chance
// to stop: the one-call fast path could neither say how far it is nor stop.
// `ready`, when given, is used as the output buffer if it is the right size.
InflateResult InflateAuto(const uint8_t* in, size_t size, ByteBuffer& out, ReadyBuffer* ready = nullptr);

// Inflates no more than the first n bytes of such a stream into out; returns
// how many there were. Cheap, for looking at a file's first bytes.
size_t InflatePrefix(const uint8_t* in, size_t size, uint8_t* out, size_t n);

#ifdef QUORVEL_HAVE_ISAL
// A gzip stream inflated as its compressed bytes arrive, into a buffer of
// fixed size that never moves (so what is inflated can be read while more
// comes), within the bounds above. One member only: whatever else a file
// holds after it goes the way of InflateAuto.
class PieceInflater {
public:
    PieceInflater(uint8_t* out, size_t capacity);
    ~PieceInflater();
    PieceInflater(const PieceInflater&) = delete;
    PieceInflater& operator=(const PieceInflater&) = delete;

    enum class Result {
        More,      // all bytes taken, the stream goes on
        Finished,  // the member ended with the last of these bytes
        Trailing,  // the member ended before these bytes did
        Damaged,   // a fault in the stream
        Full,      // the buffer is full and the stream goes on
        TooLarge   // beyond the inflate bound
    };
    // Inflates `n` more compressed bytes, writing no further than `writable`
    // bytes into the buffer; returns More with bytes left untaken only when
    // that limit stops it (call again once it is further).
    Result Feed(const uint8_t* in, size_t n, size_t writable, size_t& taken);
    size_t Produced() const { return produced_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    uint8_t* out_;
    size_t capacity_;
    size_t produced_ = 0;
    uint64_t consumed_ = 0;
};
#endif

