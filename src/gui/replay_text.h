#pragma once

#include <string>

// Replay texts are Windows-1252 bytes. UTF-8 of the characters the simulator
// meant; the five bytes Windows-1252 leaves undefined become the C1 control
// characters of the same value, as Windows itself converts them, so no byte is
// lost.
std::string ReplayTextToUtf8(const std::string& bytes);
