#include <cstdio>

#include "app/window_mode.h"

// Stands in for the window mode in builds without the window toolkit.
int RunWindowMode(int, char**) {
    std::fputs("Quorvel was built without the window mode; run it with -help for the command-line options.\n",
               stderr);
    return 1;
}
