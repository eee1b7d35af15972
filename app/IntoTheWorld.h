#pragma once
// The headless game taken into the world as a player would go: past the splash and the loading
// screen to the main menu, and through the menu's "Play" into the world, where the intro plays
// and the vehicle then waits at its start: nothing holds the throttle, so it does not fly.
#include <functional>
#include <string>

namespace QV {

// Called after every frame (SD::RunOptions::afterFrame). On the main menu it presses Enter on
// "Play" as a person does (after a look at the menu, held a quarter second); a menu still there
// kPlayWaitFrames frames after the press did nothing: `failure` then says so, and the run ends.
// Counted in frames, not seconds: the menu answers in frames, and under a slow runner (valgrind,
// a software-drawn window) a frame can take a second or more of the clock. Once the world's intro
// is over it opens the pause menu for 30 frames, closes it and prints "quorvanta: flying from
// frame N" to the error output.
constexpr unsigned long kPlayWaitFrames = 600;
std::function<void(unsigned long frames)> IntoTheWorld(std::string& failure);

}  // namespace QV
