/*
 * Registering adds the widget to its parent object's collector and unregistering removes it, each
 * only when one is found; CallScript checks a name against the widget script names before calling
 * it.
 */
#include "game/hud/Widget.h"

#include "engine/LuaComponent.h"
#include "engine/LuaState.h"
#include "game/hud/HudCollector.h"
#include "game/hud/HudSystem.h"

namespace QV {

void HudWidget::VRegister() {
    if (HudCollector* collector = ParentCollector(*this)) collector->AddItem(this);
}

void HudWidget::VUnregister() {
    if (HudCollector* collector = ParentCollector(*this)) collector->RemoveItem(this);
}

bool HudWidget::CheckScript(const std::string& name, const char* field) const {
    return SD::CheckLuaFunction(HudSystem::WidgetScriptNames(), *this, field, name);
}

void HudWidget::CallScript(const std::string& name, const char* field, float dt) const {
    // The cheap checks come first: an empty name or no script state returns before any lookup.
    if (name.empty() || !SD::GetLuaState() || !CheckScript(name, field)) return;
    SD::CallLuaObjectFunction(name.c_str(), GetOwner(), dt);
}

}  // namespace QV
