#pragma once

#include <cstdio>
#include <string>

// Standard output and error of the command-line mode. On Windows the program
// is a window program, so that no console opens beside the main window; it
// starts without standard handles unless its output is redirected.

// Makes standard output and error usable: on Windows, attaches to the console
// of the program that started this one and points the streams that have no
// handle of their own at it. Elsewhere nothing needs doing.
void AttachParentConsole();

// Writes UTF-8 text to the stream. A Windows console gets it as UTF-16, which
// it shows right whatever its code page; files and pipes get the UTF-8 bytes.
// False when the text could not be written.
bool WriteConsoleText(std::FILE* stream, const std::string& utf8);
