#pragma once

// The command-line mode: extracts laps of one replay into replay files of their
// own, or lists its laps, as the arguments ask. Needs no display. Returns the
// exit status: 0 when the run did what was asked, 1 when a failure was logged.
int RunCommandLine(int argc, char** argv);
