/*
 * Runs the escort mission. Load binds the pause and menu keys, loads the level through the editor,
 * and builds the winged player, its camera, two HUD bars and stars that follow the player. Update
 * steps both key sets every frame, and Unload drops the bindings and the editor's return camera.
 */
#include "game/states/EscortMission.h"

#include "engine/GameObject.h"
#include "game/components/EffectFollow.h"
#include "game/editor/LevelEditor.h"
#include "game/states/DeveloperStateExit.h"
#include "game/states/PlayObjects.h"
#include "game/states/StateObjects.h"
#include "game/world/WorldLogic.h"

namespace QV {

void World_EscortMission::Load() {
    BindPauseKeys(bindings_);
    BindBackToMenu(bindings_);
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->LoadGameLevel("World_EscortMission");
    if (SD::GameObject* player = CreatePlayerWithWings(nullptr)) player->Initialize(false);
    CreatePlayerCamera();
    CreateNamed("Hud/Wbar1", "Wbar1");
    CreateNamed("Hud/Wbar2", "Wbar2");
    SD::GameObject* stars = CreateNamed("World/TwinklingStars", nullptr);
    // The stars are attached only when both exist, so a vehicle that could not be made leaves them
    // standing alone.
    SD::GameObject* player = FindPlayer();
    if (stars && player) SetEffectFollow(*stars, *player);
}

void World_EscortMission::Unload() {
    bindings_.UnbindAll();
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->SetReturnCamera(nullptr);
}

void World_EscortMission::Update(float) {
    StepPauseKeys();
    StepBackToMenu("World_EscortMission");
}

}  // namespace QV
