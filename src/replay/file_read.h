#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "replay/big_buffer.h"
#include "replay/read_limits.h"

// Opens a file by a UTF-8 path (wide on Windows).
FILE* OpenFile(const std::string& path, const char* mode);

// Whether two paths name one existing file (also through links or another
// spelling of the path).
bool IsSameFile(const std::string& a, const std::string& b);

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
