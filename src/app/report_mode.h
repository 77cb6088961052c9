#pragma once

#include <string>

class CommandLineLog;

// "-report": writes the session report of one replay (an HTML page). Every
// failure is logged as an error and nothing is written then.
void RunReport(const std::string& input, const std::string& output, CommandLineLog& log);
