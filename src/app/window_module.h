#pragma once

// The window mode of a Linux program lives in a module of its own
// (lib/quorvel/window/<program>.so), loaded only when the program opens its
// windows, so that the command line never loads the window toolkit. The module
// exports one object under the name kWindowModuleSymbol.
struct WindowModule {
    int interfaceVersion;               // kWindowModuleInterface of the build that made it
    int gameVariant;                    // the variant it was built for (game_variant.h)
    int (*run)(int argc, char** argv);  // RunWindowMode
};

// Raised whenever WindowModule or what `run` expects changes.
constexpr int kWindowModuleInterface = 1;
constexpr const char kWindowModuleSymbol[] = "quorvelWindowModule";
