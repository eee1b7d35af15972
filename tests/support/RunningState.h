#pragma once
// The game state a whole-game run is in, as its tests and benchmarks watch it.
#include <string>

#include "engine/Level.h"
#include "runtime/GameStateManager.h"

namespace qvtest {

// The name of the game state running now, empty while none runs or one is coming in.
inline std::string Running() {
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    if (!states || !states->GetCurrentLevel() || states->GetPhase() != SD::GameStateManager_::kRun) return "";
    return states->GetCurrentLevel()->GetName();
}

}  // namespace qvtest
