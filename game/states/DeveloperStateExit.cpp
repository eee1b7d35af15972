/*
 * Gives developer states a shared way back to the menu: bind the keys once, then call the step
 * each frame to draw the hint and watch for the key.
 */
#include "game/states/DeveloperStateExit.h"

#include "graphics/Graphics.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"

namespace QV {

void BindBackToMenu(SD::InputBindingSet& bindings) {
    bindings.BindDigital("GoToMenu", SD::key_TILDA);
    bindings.BindDigital("GoToMenu", SD::xpad1_BACK);
}

std::string BackToMenuLine(const char* state) { return std::string(state) + ": ` returns to the menu"; }

void StepBackToMenu(const char* state) {
    // With no graphics system yet the hint is skipped, but the key still works.
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek())
        graphics->DrawDebugString(8, 8, BackToMenuLine(state).c_str());
    SD::Input_* input = SD::Input_::GetInstance();
    // A trigger, not a hold, so one press changes the level once.
    if (input && input->GetDigitalTriggered("GoToMenu")) SD::GameStateManager_::ChangeLevel("MainMenu");
}

}  // namespace QV
