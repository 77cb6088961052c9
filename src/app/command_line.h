#pragma once

// The command-line mode: extracts laps of one replay into replay files of their
// own, or lists its laps, as the arguments ask. Needs no display. Returns the
// exit status: 0 when the run did what was asked, 1 when a failure was logged.
int RunCommandLine(int argc, char** argv);

// Whether a start with these arguments opens the windows: no argument at all,
// or a lone argument naming an existing ".vcr" file (any letter case), which is
// how a file manager hands a double-clicked replay over. Every option, and any
// other argument, keeps the command-line mode.
bool OpensWindowMode(int argc, char** argv);
