// The window mode's module: what it hands the program that loads it.
#include "app/window_module.h"

#include "app/window_mode.h"
#include "replay/game_variant.h"

// The module's only exported symbol (its link script hides every other). The
// variant is another file's constant, so the object is filled in by the
// module's start-up code, which runs before dlopen returns.
extern "C" {
extern const WindowModule quorvelWindowModule;
const WindowModule quorvelWindowModule = {kWindowModuleInterface, gameVariant, RunWindowMode};
}
