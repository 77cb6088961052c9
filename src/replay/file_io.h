#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <string>

#include "replay/big_buffer.h"

// A heap buffer of known size.
struct ByteBuffer {
    BigBytes data;
    size_t size = 0;
};

// Opens a file by a UTF-8 path (wide on Windows).
FILE* OpenFile(const std::string& path, const char* mode);

// Whether two paths name one existing file (also through links or another
// spelling of the path).
bool IsSameFile(const std::string& a, const std::string& b);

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

// Refused: onStart turned the file down after its first piece, which `out`
// then holds.
enum class ReadResult { Read, CannotOpen, TooLarge, Stopped, Refused };

// What a large file shows once its first piece is read: enough to prepare
// for what follows while the rest comes in.
struct ReadStart {
    const uint8_t* head = nullptr;  // the first bytes read
    size_t headSize = 0;
    uint64_t fileSize = 0;
    uint8_t tail[4] = {};  // the file's last four bytes
};

// Reads a whole regular file of at most kMaxBodyBytes, telling the thread's
// progress observer how many bytes are in; Stopped when it asks to stop.
// Anything but a regular file cannot be opened (and never keeps the open
// waiting). A file of more than one piece is shown to onStart after its first
// piece; when onStart returns false the rest is not read.
ReadResult ReadWholeFile(const std::string& path, ByteBuffer& out,
                         const std::function<bool(const ReadStart&)>& onStart = {});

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
    // when it is not of `size` bytes.
    BigBytes Take(size_t size);

private:
    void Touch();
    BigBytes data_;
    size_t size_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// A buffer made ready for the whole-buffer inflate of the gzip file that
// `start` begins, when that path will take it and it is large enough to be
// worth another core; nullptr otherwise.
std::unique_ptr<ReadyBuffer> PrepareGzipOutput(const ReadStart& start);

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

// Writes a file where the user means and only where the user may. A new file
// or a replaced one is written as a temporary file beside it, renamed over the
// target by Commit() only after everything was written, flushed and closed; a
// writer that is not committed removes its temporary file, also when an
// interrupt or termination signal ends the program. A symbolic link's final
// target is the file replaced (a link the system's protection of shared
// folders would not follow is refused), and a replaced file keeps its
// permission bits (and owner and group where it can). A target with other
// names (hard links), or in a folder the user cannot write, is rewritten in
// place at Commit(): first the part beyond its old length, so that a full disk
// or a file-size limit stops the write before an old byte is touched, then the
// rest, its old bytes kept in memory and put back if that fails. A target
// that is no regular file, or that the user may not write, is refused.
class AtomicFileWriter {
public:
    enum class OpenResult { Opened, CannotCreate, NotRegular, NotWritable, NameTooLong, UnsafeLink };

    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    OpenResult Open();
    bool Write(const void* data, size_t n);
    bool Commit();

private:
    void Discard();
    bool RewriteInPlace();
    std::string target_;
    std::string final_;  // target_ with links followed
    std::string temp_;   // empty when writing in place
    int signalMark_ = -1;
    std::string pending_;  // in place: the new content, written at Commit
    bool replacing_ = false;
    FILE* file_ = nullptr;
    uint64_t written_ = 0;
    bool failed_ = false;
};
