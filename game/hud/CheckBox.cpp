/*
 * A check box reads its start state from a script query and flips on select. Each flip sets its
 * texture and calls onCheck or onUncheck.
 */
#include "game/hud/CheckBox.h"

#include "engine/IStream.h"
#include "engine/LuaState.h"
#include "game/hud/HudSprites.h"
#include "game/hud/HudSystem.h"

namespace QV {

void CheckBox::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(queryState, "QueryState Function", "String");
    stream.Serialize(onCheck, "OnCheck Function", "String");
    stream.Serialize(onUncheck, "OnUncheck Function", "String");
    stream.Serialize(checkedTexture, "Checked Texture", "String");
    stream.Serialize(uncheckedTexture, "Unchecked Texture", "String");
}

// The query's result is used only when the name is set, the function exists and the call succeeds;
// otherwise checked_ keeps its value, false by default. The texture is set here so the box shows
// its state before any select.
void CheckBox::VInitialize(bool) {
    CheckScript(onCheck, "OnCheck Function");
    CheckScript(onUncheck, "OnUncheck Function");
    if (SD::LuaState* lua = SD::GetLuaState()) {
        bool state = checked_;
        if (!queryState.empty() && CheckScript(queryState, "QueryState Function") &&
            lua->executeFunction(queryState.c_str(), ":b", &state))
            checked_ = state;
    }
    previous_ = checked_;
    SetSpriteTexture(GetOwner(), checked_ ? checkedTexture : uncheckedTexture);
}

void CheckBox::Toggle(float dt) {
    // The callback matches the new state: unchecked to checked calls onCheck.
    checked_ = !checked_;
    SetSpriteTexture(GetOwner(), checked_ ? checkedTexture : uncheckedTexture);
    CallScript(checked_ ? onCheck : onUncheck, checked_ ? "OnCheck Function" : "OnUncheck Function", dt);
}

void CheckBox::Step(bool focused, float dt) {
    // Unlike Button there is no cool-down, so each frame's select toggles again. A select in the
    // frame a collector registered is still ignored.
    if (!focused) return;
    HudSystem* hud = HudSystem::GetInstance();
    if (hud && !hud->CollectorAdded() && HudSystem::MenuKeyTriggered("HS_Select")) Toggle(dt);
}

}  // namespace QV
