#include "app/IntoTheWorld.h"

#include <cstdio>
#include <string>

#include "engine/Level.h"
#include "runtime/GameStateManager.h"

namespace QV {
namespace {

// How long the pause menu stays open once the intro is over: long enough for it to be made and
// drawn, short against the flight.
constexpr unsigned long kPausedFrames = 30;

}  // namespace

std::function<void(unsigned long frames)> IntoTheWorld() {
    return [flying = false, pausedAt = 0ul, paused = false](unsigned long frames) mutable {
        SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
        if (!states || !states->GetCurrentLevel() || states->GetPhase() != SD::GameStateManager_::kRun) return;
        // The splash waits on its controls screen for a key a headless run never presses; the
        // loading screen it passes on to loads the art and goes on to the menu.
        const std::string running = states->GetCurrentLevel()->GetName();
        if (running == "SplashLevel") SD::GameStateManager_::ChangeLevel("LoadLevel");
        if (running == "MainMenu") SD::GameStateManager_::ChangeLevel("World");
        if (running != "World" || flying) return;
        // Once the intro is over the pause menu is opened and closed again, as a player would, so
        // that a run reads every file a flight can read (the pause menu's HUD among them).
        if (!paused) {
            paused = true;
            pausedAt = frames;
            states->SetPlayState(SD::GameStateManager_::kPause);
            return;
        }
        if (frames - pausedAt < kPausedFrames) return;
        states->SetPlayState(SD::GameStateManager_::kPlay);
        // From here the vehicle flies. Said once, so that a run (the damaged-data campaign's) can
        // tell it got that far.
        flying = true;
        std::fprintf(stderr, "quorvanta: flying from frame %lu\n", frames);
    };
}

}  // namespace QV
