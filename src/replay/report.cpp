/*
 * Sends warning and error texts to the calling thread's current reporter, and formats and cleans
 * such texts. A warning must first pass the innermost live repeat limit, unless the reporter
 * counts repeats itself; an error goes straight through. Limits nest through their outer pointers,
 * so they must end in reverse order of creation.
 */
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
thread_local Reporter* current = &defaultReporter;

}  // namespace

Reporter* SetReporter(Reporter* reporter) {
    Reporter* previous = current;
    current = reporter ? reporter : &defaultReporter;
    // The default comes back as nullptr, which this function also accepts, so the result can be
    // passed in again to restore it.
    return previous == &defaultReporter ? nullptr : previous;
}

namespace {
thread_local ScopedReportLimit* activeLimit = nullptr;
}

ScopedReportLimit::ScopedReportLimit() : outer_(activeLimit) { activeLimit = this; }

ScopedReportLimit::~ScopedReportLimit() {
    // Unlinked first: the summaries go through ReportMessage, and Pass on this same object could
    // grow seen_ while the loop walks it.
    activeLimit = outer_;
    for (const Seen& s : seen_)
        if (s.count > kRepeatsShown)
            ReportMessage(Format("... %llu more like this: %s", s.count - kRepeatsShown, s.text.c_str()));
}

// Held-back texts are counted too, for the destructor's total: five equal texts pass three times
// and end as "... 2 more".
bool ScopedReportLimit::Pass(const std::string& text) {
    for (Seen& s : seen_)
        if (s.text == text) return ++s.count <= kRepeatsShown;
    seen_.push_back({text, 1});
    return true;
}

void ReportMessage(const std::string& text) {
    if (activeLimit && !current->CountsRepeats() && !activeLimit->Pass(text)) return;
    current->Message(text);
}
void ReportError(const std::string& text) { current->Error(text); }

// The same text as a warning and as an error makes two entries.
void CountingReporter::Add(const std::string& text, bool error) {
    for (Entry& e : entries_)
        if (e.text == text && e.error == error) {
            ++e.count;
            return;
        }
    entries_.push_back({text, 1, error});
}

bool CountingReporter::HasErrors() const {
    for (const Entry& e : entries_)
        if (e.error) return true;
    return false;
}

std::string CountingReporter::Lines() const {
    std::string out;
    for (const Entry& e : entries_) {
        if (!out.empty()) out += '\n';
        out += e.text;
        if (e.count > 1) out += Format(" - %llu times", e.count);
    }
    return out;
}

std::string ShownInMessage(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';  // U+0080-U+009F
            // Skips the second byte, so C2 85 becomes a single '?'.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Measuring uses up a va_list, so it gets a copy and args stays unread for the second pass.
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
