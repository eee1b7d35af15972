/*
 * Registers the HUD system and the HUD component kinds with the engine by name and ID.
 */
#include "game/hud/HudRegistration.h"

#include "game/hud/Button.h"
#include "game/hud/CheckBox.h"
#include "game/hud/Collider2D.h"
#include "game/hud/HudCollector.h"
#include "game/hud/HudSystem.h"
#include "game/hud/Slider.h"
#include "runtime/Registration.h"

namespace QV {
namespace {

// The HudSystem constructor makes each new system the instance GetInstance returns.
SD::ISystem* MakeHudSystem() { return new HudSystem(); }

}  // namespace

void SupplyHudClasses(SD::Registrations& registrations) {
    // The HUD reacts to the state the frame is in, before the objects are placed and drawn.
    registrations.SupplySystem("HudSystem", &MakeHudSystem, true, {{"GameStateManager"}, {"Transformer"}});
    // Each name's ID must equal its class's VGetID, since HudCollector dispatches on GetID.
    registrations.SupplyComponent("Button", SD::CID_Button, &SD::MakeComponentCreator<Button>);
    registrations.SupplyComponent("Collider2D", SD::CID_Collider2D, &SD::MakeComponentCreator<Collider2D>);
    registrations.SupplyComponent("HudCollector", SD::CID_HudCollector, &SD::MakeComponentCreator<HudCollector>);
    registrations.SupplyComponent("CheckBox", SD::CID_CheckBox, &SD::MakeComponentCreator<CheckBox>);
    registrations.SupplyComponent("Slider", SD::CID_Slider, &SD::MakeComponentCreator<Slider>);
}

}  // namespace QV
