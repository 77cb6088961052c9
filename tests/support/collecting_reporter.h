#pragma once

// Collects what the replay layer reports, in order, so tests can assert on
// the exact texts and their kinds.

#include <ostream>
#include <string>
#include <vector>

#include "replay/report.h"

namespace qtest {

struct Report {
    enum Kind { kMessage, kError };
    Kind kind;
    std::string text;

    bool operator==(const Report& o) const { return kind == o.kind && text == o.text; }
};

inline Report Msg(const std::string& text) { return {Report::kMessage, text}; }
inline Report Err(const std::string& text) { return {Report::kError, text}; }

inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << (r.kind == Report::kMessage ? "Message(\"" : "Error(\"") << r.text << "\")";
}

class CollectingReporter : public Reporter {
public:
    void Message(const std::string& text) override { reports.push_back(Msg(text)); }
    void Error(const std::string& text) override { reports.push_back(Err(text)); }

    std::vector<std::string> Messages() const { return Texts(Report::kMessage); }
    std::vector<std::string> Errors() const { return Texts(Report::kError); }

    std::vector<Report> reports;

private:
    std::vector<std::string> Texts(Report::Kind kind) const {
        std::vector<std::string> out;
        for (const Report& r : reports)
            if (r.kind == kind) out.push_back(r.text);
        return out;
    }
};

// A collecting reporter installed for the lifetime of the object.
class CaptureReports : public CollectingReporter {
public:
    CaptureReports() : scope_(this) {}

private:
    ScopedReporter scope_;
};

}  // namespace qtest
