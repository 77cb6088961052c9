#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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
// rest, its old bytes kept in memory and put back if that fails. That
// rewrite holds an exclusive lock on the file (a second writer waits for it)
// and holds back the signals that would end the program until the file is
// whole again. A target that is no regular file, or that the user may not
// write, is refused.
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
    // Why Write or Commit failed, as an errno value (0 when they did not).
    int Error() const { return error_; }

private:
    bool Fail();  // notes errno as the reason, gives false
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
    int error_ = 0;
};

// What the user is told when a file cannot be saved: the reason Open gave,
// or the system's reason for a failed write ("No space left on device").
// `shownPath` is the path as messages show it.
std::string OpenFailureText(AtomicFileWriter::OpenResult result, const std::string& shownPath);
std::string WriteFailureText(int error, const std::string& shownPath);
