#pragma once

// The texts that name the simulator a program is for. Plain C++: the table
// can be checked for every variant without a window.

namespace variant_texts {

struct Texts {
    const char* windowTitle;
    const char* gameName;      // in front of " replay files (*.vcr)" in file dialogs
    const char* sourceSuffix;  // of the add-laps dialog's "Source file" box
    // Where the program keeps its settings: the file name (without ".conf")
    // in the settings folder on Linux, the key under Software\Quorvel on
    // Windows. Each program has its own, so one game's recent files never
    // come up in another's; quorvel keeps the name all programs once shared.
    const char* settingsName;
};

// The texts of game variant `variant` (an unknown one gets variant 0's).
const Texts& For(int variant);
// The texts of the program's own variant (gameVariant).
const Texts& OfProgram();

}  // namespace variant_texts
