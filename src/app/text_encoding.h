#pragma once

#include <string>

#include "replay/text.h"

// Replay texts are single-byte Windows-1252; the user's side (arguments, file
// names, the log) is the locale's encoding, UTF-8 on Linux.

// C0 and C1 control characters and DEL.
bool IsControl(char32_t codePoint);

// UTF-8 as Windows-1252. False when the text is no valid UTF-8 or holds a
// character 1252 cannot represent; `out` is then unspecified.
bool Utf8ToCp1252(const std::string& text, std::string& out);

// A command-line value in the locale's encoding (LC_CTYPE as set from the
// environment; UTF-8 under the C locale and on Windows, where main() converts
// the arguments) as Windows-1252. False when a character cannot be
// represented. Bytes that are no valid text in that encoding are taken as
// Windows-1252 already.
bool LocaleToCp1252(const std::string& text, std::string& out);

// A replay driver name as part of a file name, in UTF-8 (the encoding of
// every path in the program). What would leave the output folder becomes '_':
// a '/' (and a zero byte). On Windows also its own path separator, the other
// characters it forbids in file names and control characters, and a name
// that is then empty or only dots becomes "_".
std::string DriverNameForFileName(const std::string& cp1252Name);

// A file name (UTF-8) with its letters in one case (Latin, Greek and
// Cyrillic, beyond ASCII too), so that two names with one result differ only
// in capitals.
std::string FoldedCase(const std::string& utf8Name);

// A file name (UTF-8) as Windows compares names, so two names with one key
// name one file there: FoldedCase, and trailing dots and spaces dropped,
// which Windows does not store.
std::string FileNameKey(const std::string& utf8Name);

// A replay text for a log line or the lap list: UTF-8, control characters shown as '?'.
std::string Cp1252ForDisplay(const std::string& text);

// A text the user gave (in the locale's encoding) for a log line, in UTF-8:
// bytes that are no text in that encoding read as Windows-1252, as
// LocaleToCp1252 takes them, and control characters shown as '?', so one
// message stays one line.
std::string ArgumentForDisplay(const std::string& text);
