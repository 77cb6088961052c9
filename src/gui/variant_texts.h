#pragma once

// The texts that name the simulator a program is for. Plain C++: the table
// can be checked for every variant without a window.

namespace variant_texts {

struct Texts {
    const char* windowTitle;
    const char* gameName;      // in front of " replay files (*.vcr)" in file dialogs
    const char* sourceSuffix;  // of the add-laps dialog's "Source file" box
    // Said when a file this program reads badly reads cleanly as the other game's replay.
    const char* otherGameHint;
    // The program that hint names (without ".exe"), offered to open the file
    // when it is installed beside this one.
    const char* otherProgram;
};

// The texts of game variant `variant` (an unknown one gets variant 0's).
const Texts& For(int variant);
// The texts of the program's own variant (gameVariant).
const Texts& OfProgram();

}  // namespace variant_texts
