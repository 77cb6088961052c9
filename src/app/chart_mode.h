#pragma once

#include <string>
#include <vector>

class CommandLineLog;

struct ChartRequest {
    std::string kind;    // laptimes, positions or gaps, any capitals
    std::string input;
    std::string output;  // the SVG file
    std::vector<std::string> drivers;  // as the user wrote them; none: every driver
};

// "-chart": writes the chart of one replay as an SVG file. Every failure is
// logged as an error (a chart the session cannot give among them) and nothing
// is written then.
void RunChart(const ChartRequest& request, CommandLineLog& log);
