#pragma once
// The one way out of every developer state: ` (left of 1) or the pad's Back leads back to the
// main menu, as it does from the world. A line at the top of the screen names the state and says
// so, for as long as the state runs.
#include <string>

#include "runtime/InputBindingSet.h"

namespace QV {

// Binds "GoToMenu" to ` and the pad's Back in the state's binding set.
void BindBackToMenu(SD::InputBindingSet& bindings);
// "<state>: ` returns to the menu", short enough for a small window.
std::string BackToMenuLine(const char* state);
// Each frame of a developer state: shows its line and goes back to the menu on "GoToMenu".
void StepBackToMenu(const char* state);

}  // namespace QV
