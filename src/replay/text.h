#pragma once

#include <string>

// Texts of replay data shared by both faces of the program. Replay texts are
// Windows-1252 bytes; the program's own side (paths, logs, windows) is UTF-8.

// The Unicode character of a Windows-1252 byte; the five bytes 1252 leaves
// undefined give the C1 control character of the same value, as Windows maps them.
char32_t Cp1252CodePoint(unsigned char byte);
// The Windows-1252 byte of a character; false when 1252 has none.
bool CodePointToCp1252(char32_t codePoint, char& out);
void AppendUtf8(std::string& out, char32_t codePoint);
// Windows-1252 bytes as UTF-8; no byte is lost.
std::string Cp1252ToUtf8(const std::string& text);

// The text of a time: m:ss.mmm under an hour, h:mm:ss.mmm from an hour up.
// Milliseconds that round up to 1000 carry into the seconds (and on into
// minutes and hours). Negative values read as times counted back from the next
// whole hour (-1.0 gives 59:59.000). Values that cannot be a time (not finite,
// or beyond a billion seconds) give "--:--.---".
std::string FormatLapTime(double t);
