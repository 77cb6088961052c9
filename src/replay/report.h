#pragma once

#include <string>

// How the replay layer tells the user about doubtful content and failures.
// The window mode shows message boxes, the command-line mode writes log lines,
// tests collect the texts. Texts arrive in their final form.
class Reporter {
public:
    virtual ~Reporter() = default;
    // Doubtful replay content: a modal "Message" box in the window mode.
    virtual void Message(const std::string& text) = 0;
    // A failure: the error log.
    virtual void Error(const std::string& text) = 0;
};

// Installs the reporter used from now on; nullptr restores the default one,
// which writes to standard error. Returns the one that was installed before.
Reporter* SetReporter(Reporter* reporter);

void ReportMessage(const std::string& text);
void ReportError(const std::string& text);

// printf-style formatting for the report texts ("... '%s'").
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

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
