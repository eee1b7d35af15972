#pragma once
// A person's play of the game in its window: the way from the start into the world with a
// player's keys, the keys held in flight pressed and let go through the window system, and what
// the game shows when the vehicle is his and when the story has ended.
#include <SDL.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Factory.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Sprite.h"
#include "support/StepScript.h"
#include "tests/app/Newcomer.h"
#include "tests/display/GameInWindow.h"
#include "tests/game/PlayerLogicProbe.h"

namespace displaytest {

// The world is shown and the vehicle takes the player's keys: the intro is over.
inline bool Flying() {
    SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
    auto* logic = vehicle ? static_cast<QV::PlayerLogic*>(vehicle->GetComponent(SD::CID_Player)) : nullptr;
    bool entered = false;
    return Showing(&entered) == "World" && entered && logic && qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
}

inline bool FinalPoemShown() {
    for (Aperture::UISprite* sprite : Aperture::Graphics_::GetInstance()->GetSceneLists().UISprites())
        if (sprite->GetTexture() == "FinalPoem" && sprite->GetOpacity() > 0.5f) return true;
    return false;
}

// The keys a person holds, pressed and let go through the window system as they change.
struct WindowKeys {
    std::set<SDL_Scancode> down;
    void Hold(const qvtest::HeldControls& held) {
        std::set<SDL_Scancode> now;
        if (held.throttle) now.insert(SDL_SCANCODE_SPACE);
        if (held.turn < 0) now.insert(SDL_SCANCODE_A);
        if (held.turn > 0) now.insert(SDL_SCANCODE_D);
        if (held.climb > 0) now.insert(SDL_SCANCODE_S);
        if (held.climb < 0) now.insert(SDL_SCANCODE_W);
        for (SDL_Scancode key : down)
            if (!now.count(key)) PressKey(key, false);
        for (SDL_Scancode key : now)
            if (!down.count(key)) PressKey(key, true);
        down = now;
    }
};

// The steps from the start into the world with a player's keys: the splash's logos and controls
// screen skipped, a look at the menu, "Play", the intro watched to its end.
inline std::vector<qvtest::StepScript::Step> IntoTheWorld() {
    auto space = std::make_shared<SpaceTappedWhileWaiting>();
    return {{"the splash passed",
             [space] {
                 bool entered = false;
                 const std::string showing = Showing(&entered);
                 space->Step(showing == "SplashLevel");
                 return showing == "MainMenu" && entered && !space->Down();
             }},
            {"a look at the menu", qvtest::StepScript::Wait(40)},
            {"play pressed", Tap(SDL_SCANCODE_RETURN)},
            {"the intro watched", [] { return Flying(); }}};
}

}  // namespace displaytest
