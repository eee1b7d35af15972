#pragma once
// The headless game taken into the world as a player would go: past the splash and the loading
// screen to the main menu, and from the menu into the world, where the intro plays and the vehicle flies on by itself.
#include <functional>

namespace QV {

// Called after every frame (SD::RunOptions::afterFrame). Once the world's intro is over it opens
// the pause menu for 30 frames, closes it and prints "quorvanta: flying from frame N" to the error
// output.
std::function<void(unsigned long frames)> IntoTheWorld();

}  // namespace QV
