/*
 * Rolls the credits screen over the main menu's water and camera. Load binds the controls and
 * creates the scene's objects, Update scrolls the credits each frame until they pass their end
 * height or Quit is pressed, and Unload drops the bindings.
 */
#include "game/states/Credits.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/editor/LevelEditor.h"
#include "game/states/StateObjects.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"

namespace QV {

void Credits::Load() {
    // Any of these nine keys and pad buttons quits the credits.
    for (uint32_t code : {SD::key_ESCAPE, SD::xpad1_BACK, SD::xpad1_START, SD::key_SPACE, SD::xpad1_A, SD::xpad1_Y,
                          SD::xpad1_X, SD::xpad1_B, SD::key_RETURN})
        bindings_.BindDigital("Quit", code);
    bindings_.BindAnalog("Credits_UpDown", SD::xpad1_AXIS_LY_N, 0, 1.0f);
    bindings_.BindAnalog("Credits_UpDown", SD::xpad1_AXIS_RY_N, 0, 1.0f);
    bindings_.BindAnalog("Credits_UpDown", SD::key_DOWN, SD::key_UP, 1.0f);
    bindings_.BindAnalog("Credits_UpDown", SD::key_S, SD::key_W, 1.0f);
    // The main menu level gives the credits their background scene.
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->LoadGameLevel("MainMenu");
    CreateNamed("Hud/Credits_Screen", "Credits");
    CreateNamed("Hud/Credits_BlackScreen", nullptr);
    if (SD::GameStateManager_* states = SD::GameStateManager_::GetInstance())
        states->SetPlayState(SD::GameStateManager_::kPlay);
    CreateNamed("MainMenu/Water", "Water");
    CreateNamed("MainMenu/CameraTarget", "MM_Target");
    CreateNamed("MainMenu/Camera", nullptr);
    CreateNamed("World/ParticleTest", nullptr);
}

void Credits::Unload() {
    if (SD::Input_* input = SD::Input_::GetInstance()) input->ClearDigital("Quit");
    bindings_.UnbindAll();
}

void Credits::Update(float dt) {
    SD::Input_* input = SD::Input_::GetInstance();
    SD::GameObject* credits = FindNamed("Credits");
    // Without its credits there is nothing to roll: back to the menu.
    bool done = !credits;
    if (credits) {
        SD::Transform& t = credits->GetTransform();
        if (t.GetPosY() > kEndY) {
            // The push is added per frame, not scaled by dt: at full stick it moves the credits
            // 0.05 units each frame on top of the steady scroll.
            const float push = input ? input->GetAnalog("Credits_UpDown") * 0.05f : 0.0f;
            t.SetPosY(t.GetPosY() - dt * kScrollRate + push);
        }
        // Checked after the move, so the frame that takes the credits to or below kEndY ends the
        // roll.
        done = t.GetPosY() <= kEndY;
    }
    if (done || (input && input->GetDigitalTriggered("Quit"))) SD::GameStateManager_::ChangeLevel("MainMenu");
}

}  // namespace QV
