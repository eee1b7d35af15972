#include "app/IntoTheWorld.h"

#include <string>

#include "engine/Level.h"
#include "runtime/GameStateManager.h"

namespace QV {

std::function<void(unsigned long frames)> IntoTheWorld() {
    return [](unsigned long) {
        SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
        if (!states || !states->GetCurrentLevel() || states->GetPhase() != SD::GameStateManager_::kRun) return;
        // The splash waits on its controls screen for a key a headless run never presses; the
        // loading screen it passes on to loads the art and goes on to the menu.
        const std::string running = states->GetCurrentLevel()->GetName();
        if (running == "SplashLevel") SD::GameStateManager_::ChangeLevel("LoadLevel");
        if (running == "MainMenu") SD::GameStateManager_::ChangeLevel("World");
    };
}

}  // namespace QV
