/*
 * A menu entry that shows its up, over or down texture by focus and select. When selected, it
 * calls its script function and posts the menu sound; its collector steps it each frame.
 */
#include "game/hud/Button.h"

#include "engine/IStream.h"
#include "game/hud/HudSprites.h"
#include "game/hud/HudSystem.h"
#include "game/world/AudioLogic.h"

namespace QV {

void Button::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(onTrigger, "OnTrigger Function", "String");
    stream.Serialize(upTexture, "Up Texture", "String");
    stream.Serialize(overTexture, "Over Texture", "String");
    stream.Serialize(downTexture, "Down Texture", "String");
}

void Button::VInitialize(bool) { CheckScript(onTrigger, "OnTrigger Function"); }

// Swaps the texture only when the state changes. CoolSelect is called before the other tests, so
// the shared cool-down counts down on every focused frame, pressed or not. A select is ignored in
// a frame in which a collector registered. Down holds for one frame; the next focused frame
// without a select shows over.
void Button::Step(bool focused, float dt) {
    if (!focused) {
        if (state_ != kUp) SetSpriteTexture(GetOwner(), upTexture);
        state_ = kUp;
        return;
    }
    HudSystem* hud = HudSystem::GetInstance();
    if (hud && hud->CoolSelect(dt) && !hud->CollectorAdded() && HudSystem::MenuKeyTriggered("HS_Select")) {
        hud->RestartSelectCoolDown();
        if (state_ != kDown) {
            SetSpriteTexture(GetOwner(), downTexture);
            state_ = kDown;
        }
        CallScript(onTrigger, "OnTrigger Function", dt);
        AudioLogic_::PostEvent("Play_FireflyMainMenu", nullptr);
        return;
    }
    if (state_ != kOver) SetSpriteTexture(GetOwner(), overTexture);
    state_ = kOver;
}

}  // namespace QV
