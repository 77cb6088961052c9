#pragma once

#include <string>
#include <vector>

// How the replay layer tells the user about doubtful content and failures.
// The window mode shows message boxes, the command-line mode writes log lines,
// tests collect the texts. Texts arrive in their final form.
class Reporter {
public:
    virtual ~Reporter() = default;
    // Doubtful replay content: a message box in the window mode.
    virtual void Message(const std::string& text) = 0;
    // A failure: the error log.
    virtual void Error(const std::string& text) = 0;
    // True for a reporter that counts repeated texts itself: it gets every
    // occurrence, also while a ScopedReportLimit is alive.
    virtual bool CountsRepeats() const { return false; }
};

// Installs the reporter used from now on by the calling thread; nullptr
// restores the default one, which writes to standard error. Returns the one
// that was installed before. Each thread has a reporter of its own, so a file
// read on a worker thread reports to the reporter that thread installed.
Reporter* SetReporter(Reporter* reporter);

// Collects what one piece of work reports: each distinct text once, in the
// order of its first occurrence, with how often it came. The window mode
// reads a file under one and shows the whole lot in one box.
class CountingReporter : public Reporter {
public:
    struct Entry {
        std::string text;
        unsigned long long count;
        bool error;
    };
    void Message(const std::string& text) override { Add(text, false); }
    void Error(const std::string& text) override { Add(text, true); }
    bool CountsRepeats() const override { return true; }

    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    bool HasErrors() const;
    // One line per distinct text, " - N times" added when it came N > 1 times.
    std::string Lines() const;

private:
    void Add(const std::string& text, bool error);
    std::vector<Entry> entries_;
};

void ReportMessage(const std::string& text);
void ReportError(const std::string& text);

// While one is alive, each warning text (Message) is passed on the first
// kRepeatsShown times only; when it ends, each capped text is summed up as
// "... N more like this: <text>". One per file read, so a damaged file cannot
// flood the log. Per thread, as the reporter.
class ScopedReportLimit {
public:
    static constexpr unsigned kRepeatsShown = 3;
    ScopedReportLimit();
    ~ScopedReportLimit();
    ScopedReportLimit(const ScopedReportLimit&) = delete;
    ScopedReportLimit& operator=(const ScopedReportLimit&) = delete;
    // False when the text is to be held back.
    bool Pass(const std::string& text);

private:
    struct Seen {
        std::string text;
        unsigned long long count;
    };
    std::vector<Seen> seen_;  // few distinct texts: a list is enough
    ScopedReportLimit* outer_;
};

// A path or a name as messages show it: control characters (C0, DEL and, in
// UTF-8, C1) become '?', so one message stays one line and cannot forge
// another. Every message that shows a path or a name passes it through here.
std::string ShownInMessage(const std::string& text);

// Lets GCC and Clang check printf-style arguments; other compilers do without.
#if defined(__GNUC__) || defined(__clang__)
#define QUORVEL_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define QUORVEL_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

// printf-style formatting for the report texts ("... '%s'").
std::string Format(const char* fmt, ...) QUORVEL_PRINTF_FORMAT(1, 2);

// Installs a reporter for the lifetime of a scope.
class ScopedReporter {
public:
    explicit ScopedReporter(Reporter* r) : previous_(SetReporter(r)) {}
    ~ScopedReporter() { SetReporter(previous_); }
    ScopedReporter(const ScopedReporter&) = delete;
    ScopedReporter& operator=(const ScopedReporter&) = delete;

private:
    Reporter* previous_;
};
