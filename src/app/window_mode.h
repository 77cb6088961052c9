#pragma once

// The window mode: runs the application's event loop until the main window is
// closed and returns the exit status. Starts the window toolkit.
int RunWindowMode(int argc, char** argv);
