#include "app/IntoTheWorld.h"

#include <cstdio>
#include <string>

#include "engine/Level.h"
#include "runtime/GameStateManager.h"

namespace QV {

std::function<void(unsigned long frames)> IntoTheWorld() {
    return [flying = false](unsigned long frames) mutable {
        SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
        if (!states || !states->GetCurrentLevel() || states->GetPhase() != SD::GameStateManager_::kRun) return;
        // The splash waits on its controls screen for a key a headless run never presses; the
        // loading screen it passes on to loads the art and goes on to the menu.
        const std::string running = states->GetCurrentLevel()->GetName();
        if (running == "SplashLevel") SD::GameStateManager_::ChangeLevel("LoadLevel");
        if (running == "MainMenu") SD::GameStateManager_::ChangeLevel("World");
        // The world runs once its intro is over: from here the vehicle flies. Said once, so that a
        // run (the damaged-data campaign's) can tell it got that far.
        if (running == "World" && !flying) {
            flying = true;
            std::fprintf(stderr, "quorvanta: flying from frame %lu\n", frames);
        }
    };
}

}  // namespace QV
