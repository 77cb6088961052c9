#include "app/console.h"
#include "app/window_mode.h"

// Stands in for the window mode in builds without the window toolkit.
int RunWindowMode(int, char**) {
    AttachParentConsole();
    WriteConsoleText(stderr,
                     "Quorvel was built without the window mode; run it with -help for the command-line options.\n");
    return 1;
}
