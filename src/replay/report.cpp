#include "replay/report.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

class StderrReporter : public Reporter {
public:
    void Message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void Error(const std::string& text) override { std::fprintf(stderr, "Error: %s\n", text.c_str()); }
};

StderrReporter defaultReporter;
Reporter* current = &defaultReporter;

}  // namespace

Reporter* SetReporter(Reporter* reporter) {
    Reporter* previous = current;
    current = reporter ? reporter : &defaultReporter;
    return previous == &defaultReporter ? nullptr : previous;
}

void ReportMessage(const std::string& text) { current->Message(text); }
void ReportError(const std::string& text) { current->Error(text); }

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, args);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}
