/*
 * Loads a regular file into one buffer sized up front, reading it in pieces. After the first piece
 * the caller can see the head and tail and refuse the rest; after each full piece, progress
 * reporting can stop the read. The result tells these endings apart.
 */
#include "replay/file_read.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "replay/platform.h"
#include "replay/progress.h"

FILE* OpenFile(const std::string& path, const char* mode) { return platform::OpenFile(path, mode); }

// Compares the files the paths lead to, not their spelling, so two hard links to one file match. A
// failed lookup counts as different.
bool IsSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), error) && !error;
}

ReadResult ReadWholeFile(const std::string& path, ByteBuffer& out,
                         const std::function<bool(const ReadStart&)>& onStart) {
    bool notRegular = false;
    FILE* f = platform::OpenRegularForReading(path, notRegular);
    if (!f) return ReadResult::CannotOpen;
    ReadResult result = ReadResult::CannotOpen;
    {
        size_t capacity = 0;
        bool sized = false;
        // Not ftell: its long has 32 bits on Windows, where a 2.5 GB file read as empty.
        uint64_t end = 0;
        if (platform::FileSize(f, end)) {
            if (end <= kMaxBodyBytes) {
                capacity = static_cast<size_t>(end);
                sized = true;
            } else {
                result = ReadResult::TooLarge;
            }
        }
        if (sized) {
            try {
                out.data = AllocateBig(capacity);
                // In pieces, so a slow disk shows how far it is and can be left.
                constexpr size_t kStep = size_t(8) << 20;
                out.size = 0;
                result = ReadResult::Read;
                while (out.size < capacity) {
                    const size_t want = std::min(kStep, capacity - out.size);
                    const size_t got = std::fread(out.data.get() + out.size, 1, want, f);
                    out.size += got;
                    // A file that shrank since it was measured still gives Read, with out.size
                    // holding what arrived; a read error is caught after the loop.
                    if (got < want) break;
                    // True at most once, after the first piece: a 20 MiB file is read as 8, 8 and
                    // 4, and onStart runs at 8. Files of 8 MiB or less never reach it.
                    if (onStart && out.size == want && out.size < capacity) {
                        ReadStart start;
                        start.head = out.data.get();
                        start.headSize = out.size;
                        start.fileSize = end;
                        // From the end (a small offset fits a long everywhere), then back.
                        if (std::fseek(f, -4, SEEK_END) == 0 && std::fread(start.tail, 1, 4, f) == 4 &&
                            std::fseek(f, static_cast<long>(out.size), SEEK_SET) == 0) {
                            if (!onStart(start)) {
                                result = ReadResult::Refused;
                                break;
                            }
                        } else if (std::fseek(f, static_cast<long>(out.size), SEEK_SET) != 0) {
                            // Reached only when the position cannot be restored, as reading on
                            // would put the wrong bytes here. If just the tail was unreadable, the
                            // read goes on without onStart.
                            result = ReadResult::CannotOpen;
                            break;
                        }
                    }
                    if (!ReportProgress(out.size, capacity)) {
                        result = ReadResult::Stopped;
                        break;
                    }
                }
                if (std::ferror(f)) result = ReadResult::CannotOpen;
                // A refusal keeps the bytes read so far for the caller; a stop or an error drops
                // them.
                if (result != ReadResult::Read && result != ReadResult::Refused) out = ByteBuffer();
            } catch (...) {
                // Allocation and the callbacks may throw, and nothing else closes the file.
                std::fclose(f);
                throw;
            }
        }
    }
    std::fclose(f);
    return result;
}
