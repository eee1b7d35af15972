#include "app/IntoTheWorld.h"

#include <cstdio>
#include <string>

#include "core/EngineCore.h"
#include "engine/Level.h"
#include "platform/window/RawInput.h"
#include "platform/window/Window.h"
#include "runtime/GameStateManager.h"
#include "runtime/InputCodes.h"
#include "runtime/Window.h"

namespace QV {
namespace {

// How long the pause menu stays open once the intro is over: long enough for it to be made and
// drawn, short against the flight.
constexpr unsigned long kPausedFrames = 30;
// A person on the menu: a look at it before the key goes down, and the key held as long as a
// person holds it (seconds of game time).
constexpr double kLookSeconds = 0.5;
constexpr double kHoldSeconds = 0.25;
// The keyboard the presses come from, attached to the game's window as a person's is.
constexpr uint32_t kKeyboard = 1;

void PostEnter(bool down) {
    SD::Window_* window = SD::Window_::GetInstance();
    platform::Window* target = window ? window->GetPlatformWindow() : nullptr;
    if (!target) return;
    target->AddRawInputDevice(kKeyboard, {platform::RawInputType::Keyboard, 0, 0});
    platform::RawInput record;
    record.type = platform::RawInputType::Keyboard;
    record.device = kKeyboard;
    record.keyboard.virtualKey = SD::key_RETURN;
    record.keyboard.flags = down ? 0 : platform::rawkey::kBreak;
    target->PostRawInput(record);
}

}  // namespace

std::function<void(unsigned long frames)> IntoTheWorld(std::string& failure) {
    return [&failure, flying = false, pausedAt = 0ul, paused = false, menuSeen = -1.0, pressed = -1.0, released = -1.0,
            pressedFrame = 0ul](unsigned long frames) mutable {
        SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
        if (!states || !states->GetCurrentLevel() || states->GetPhase() != SD::GameStateManager_::kRun) return;
        // The splash waits on its controls screen for a key a headless run never presses; the
        // loading screen it passes on to loads the art and goes on to the menu.
        const std::string running = states->GetCurrentLevel()->GetName();
        if (running == "SplashLevel") SD::GameStateManager_::ChangeLevel("LoadLevel");
        if (running == "MainMenu" && released < 0.0) {
            // "Play" is the menu's first entry, where its focus starts.
            const double now = SD::Core::GetTime();
            if (menuSeen < 0.0) menuSeen = now;
            if (pressed < 0.0 && now >= menuSeen + kLookSeconds) {
                PostEnter(true);
                pressed = now;
                pressedFrame = frames;
            } else if (pressed >= 0.0 && now >= pressed + kHoldSeconds) {
                PostEnter(false);
                released = now;
            }
            return;
        }
        if (running == "MainMenu" && frames - pressedFrame >= kPlayWaitFrames) {
            failure = "--into-world: \"Play\" on the main menu did nothing: the menu is still there " +
                      std::to_string(kPlayWaitFrames) + " frames after Enter was pressed on it";
            std::fprintf(stderr, "quorvanta: %s\n", failure.c_str());
            SD::Core::GetInstance()->Quit();
            return;
        }
        if (running != "World" || flying) return;
        // Once the intro is over the pause menu is opened and closed again, as a player would, so
        // that a run reads every file a flight can read (the pause menu's HUD among them).
        if (!paused) {
            paused = true;
            pausedAt = frames;
            states->SetPlayState(SD::GameStateManager_::kPause);
            return;
        }
        if (frames - pausedAt < kPausedFrames) return;
        states->SetPlayState(SD::GameStateManager_::kPlay);
        // From here the vehicle flies. Said once, so that a run (the damaged-data campaign's) can
        // tell it got that far.
        flying = true;
        std::fprintf(stderr, "quorvanta: flying from frame %lu\n", frames);
    };
}

}  // namespace QV
