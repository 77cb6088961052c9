#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The operating-system side of reading and saving files. Everything here has
// one implementation per platform (platform_posix.cpp); the rest of the
// program stays portable C++.
namespace platform {

// What a save target path names, symbolic links followed.
struct SaveTarget {
    // UnsafeLink: a symbolic link the system would not follow for this user
    // (one of another user in a shared folder with the sticky bit).
    enum Kind { Missing, Regular, Other, UnsafeLink } kind = Missing;
    std::string path;       // the file to write: the final target of any links
    bool writable = false;  // Regular: the user may write it
    bool linked = false;    // Regular: more names than one (hard links)
};

// False when the path cannot be examined (a link loop, a folder that is not
// there or cannot be searched; errno is ENAMETOOLONG for a name too long for
// the file system). Links are followed only as the system's protection of
// shared folders allows: a link in a world-writable folder with the sticky
// bit is followed only when it belongs to the user or to the folder's owner.
bool InspectSaveTarget(const std::string& path, SaveTarget& out);

// Opens a file by a UTF-8 path (wide on Windows), as fopen does.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Opens a file for reading only when it is a regular file; opening never waits
// on a pipe or a device. nullptr otherwise, with `notRegular` set when
// something other than a regular file is there.
std::FILE* OpenRegularForReading(const std::string& path, bool& notRegular);
// The same for appending, creating a missing file.
std::FILE* OpenRegularForAppending(const std::string& path, bool& notRegular);

// True for a regular file (not a device, pipe or folder).
bool IsRegularFile(std::FILE* file);
// The size of an open file in bytes, in 64 bits on every system. False when
// the system cannot tell.
bool FileSize(std::FILE* file, uint64_t& size);

// Creates a new file that must not exist yet, for writing; nullptr when that fails.
std::FILE* CreateNewFile(const std::string& path);
// Opens an existing file for writing without cutting it short, for reading
// too where the user may read it.
std::FILE* OpenForRewrite(const std::string& path);
// Cuts the file at `size` bytes.
bool TruncateFile(std::FILE* file, uint64_t size);
// Gives a new file the permission bits of `original`, and its owner and group
// where the user may. Missing rights are no failure.
void CopyAccessRights(std::FILE* file, const std::string& original);
// Writes or reads exactly n bytes at a byte offset of an open file (opened
// for reading and writing to do both).
bool WriteAt(std::FILE* file, uint64_t offset, const void* data, size_t n);
bool ReadAt(std::FILE* file, uint64_t offset, void* data, size_t n);
// Forces the written content to the disk.
bool SyncFile(std::FILE* file);
// Takes an exclusive lock on an open file, so that two programs rewriting it
// in place take turns; waits up to `seconds` for another's lock to go. The
// lock goes with the file's closing.
bool LockForWriting(std::FILE* file, int seconds);
// Puts `from` in the place of `to` in one step.
bool ReplaceFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

// Whether the file system of the folder `path` is in takes names that differ
// only in capitals for one file ("Smith" and "SMITH"). Found out on Linux by
// a hidden file made there for a moment; always true on Windows. False where
// no file can be made there.
bool FolderIgnoresCase(const std::string& path);

// A write beyond the process's file-size limit becomes a write error instead
// of ending the program.
void IgnoreFileSizeSignal();

// A temporary file that an interrupt, a termination, a hang-up or a broken
// pipe removes before the program ends (the signal then ends it as before).
// Returns a mark for ForgetOnSignal; -1 when the file cannot be kept track of.
int RemoveOnSignal(const std::string& path);
void ForgetOnSignal(int mark);

// Holds back the signals that would end the program (interrupt, termination,
// hang-up, broken pipe; Ctrl+C and the console's closing on Windows) until
// ReleaseEndingSignals, on every thread; one that came meanwhile then ends
// the program as it would have. Calls nest.
void HoldEndingSignals();
void ReleaseEndingSignals();

// Which of the standard streams were closed at start-up.
struct StandardStreams {
    bool input = false, output = false, error = false;
};
// Opens the null device in the place of every closed standard stream, so no
// file opened later takes its number. Returns which were closed.
StandardStreams ReopenClosedStandardStreams();

// Memory for a large buffer straight from the system, so it goes back to
// the system as soon as it is freed. nullptr where there is no such way; the
// caller takes the heap then. Throws std::bad_alloc when there is no memory.
// (No huge pages: where the system assembles them at the first touch, that
// can stall a read for seconds.)
uint8_t* MapLargeBuffer(size_t n);
void UnmapLargeBuffer(uint8_t* p, size_t n);

// Makes the system back n bytes at p with memory now, so writing them later
// takes no page faults. The bytes' values are undefined afterwards.
void TouchPages(uint8_t* p, size_t n);

// How many processors this process may run on (its CPU affinity), at least
// 1; worker threads beyond that would only take turns.
unsigned UsableProcessors();

}  // namespace platform
