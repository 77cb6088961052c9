#pragma once

#include "replay/report.h"

// How the window mode shows what the replay layer reports: doubtful content in
// a modal "Message" box, failures in the error log.
class WindowReporter : public Reporter {
public:
    void Message(const std::string& text) override;
    void Error(const std::string& text) override;
};
