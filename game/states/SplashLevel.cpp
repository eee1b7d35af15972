/*
 * Runs the splash. Load loads the textures, creates four sprites at zero opacity and resets the
 * fade state. Update fades the two logos in and out one after the other, then fades in the
 * controls picture and blinks the continue prompt until the continue input. It then moves on to
 * the loading state. Both stepping methods share rising_ and holdTimer_.
 */
#include "game/states/SplashLevel.h"

#include "game/hud/HudSprites.h"
#include "game/states/ArtLoading.h"
#include "game/states/StateObjects.h"
#include "runtime/GameStateManager.h"

namespace QV {
namespace {

// At 0.85 per second, a full fade-in from 0 takes about 1.18 s.
constexpr float kRate = 0.85f;  // opacity per second
// A fade-out ends once opacity is no more than this value; the last subtraction may leave it
// slightly below zero.
constexpr float kGone = 0.0001f;

}  // namespace

void SplashLevel::Load() {
    for (const char* texture : {"../Assets/Textures/KVLogo.png", "../Assets/Textures/QuorvantaAndAshfinchLogo.png",
                                "../Assets/Textures/InfoScreen.dds", "../Assets/Textures/ContinueLogo.png",
                                "../Assets/Textures/BlackPixel.dds"})
        LoadArt(&IArtLoader::Texture, texture);
    CreateNamed("Hud/KVLogo", "KVLogo");
    CreateNamed("Hud/QuorvantaAndAshfinchLogo", "AshfinchLogo");
    CreateNamed("Hud/XboxControlLogo", "XboxControlLogo");
    CreateNamed("Hud/ContinueLogo", "ContinueLogo");
    logoA_ = logoB_ = controls_ = prompt_ = 0.0f;
    for (const char* name : {"KVLogo", "AshfinchLogo", "XboxControlLogo", "ContinueLogo"})
        SetSpriteOpacity(FindNamed(name), 0.0f);
    blink_ = 1;
    rising_ = true;
    holdTimer_ = 0.0f;
    phase_ = kLogos;
}

bool SplashLevel::StepLogo(const char* name, float& opacity, float hold, float dt) {
    if (rising_) {
        if (opacity < 1.0f) {
            // The sum is clamped at 1: starting from 0.9 with dt 0.2, the sum 1.07 becomes 1.
            opacity = opacity + dt * kRate > 1.0f ? 1.0f : opacity + dt * kRate;
        } else {
            holdTimer_ += dt;
            if (holdTimer_ > hold) rising_ = false;
        }
    } else if (opacity > kGone) {
        opacity -= dt * kRate;
    } else {
        // Returns true only on the frame the sprite is destroyed, after resetting the shared timer
        // and direction for the next sprite.
        DestroyNamed(name);
        holdTimer_ = 0.0f;
        rising_ = true;
        return true;
    }
    SetSpriteOpacity(FindNamed(name), opacity);
    return false;
}

void SplashLevel::StepControls(float dt) {
    if (!FindNamed("XboxControlLogo")) return;
    if (rising_) {
        if (controls_ < 1.0f) {
            controls_ = controls_ + dt * kRate > 1.0f ? 1.0f : controls_ + dt * kRate;
        } else {
            holdTimer_ += dt;
            if (holdTimer_ > 1.5f) rising_ = false;
        }
    } else {
        // Once the controls picture has been held, the prompt swings between 0.2 and 1 at kRate,
        // with blink_ giving the direction.
        prompt_ += static_cast<float>(blink_) * dt * kRate;
        if (prompt_ > 1.0f) {
            blink_ = -1;
            prompt_ = 1.0f;
        } else if (prompt_ < 0.2f) {
            blink_ = 1;
            prompt_ = 0.2f;
        }
    }
    SetSpriteOpacity(FindNamed("XboxControlLogo"), controls_);
    SetSpriteOpacity(FindNamed("ContinueLogo"), prompt_);
    if (IsContinueInput()) phase_ = kDone;
}

void SplashLevel::Update(float dt) {
    if (phase_ == kLogos) {
        if (FindNamed("KVLogo")) {
            // This logo's result is ignored: once it is destroyed, the next frame's lookup moves
            // on to the second logo.
            StepLogo("KVLogo", logoA_, 2.0f, dt);
        } else if (FindNamed("AshfinchLogo")) {
            if (StepLogo("AshfinchLogo", logoB_, 1.5f, dt)) phase_ = kControls;
        }
        // Continue skips both logos and resets the fade state, so the controls picture fades in
        // from the start.
        if (phase_ == kLogos && IsContinueInput()) {
            phase_ = kControls;
            holdTimer_ = 0.0f;
            rising_ = true;
            DestroyNamed("KVLogo");
            DestroyNamed("AshfinchLogo");
        }
    } else if (phase_ == kControls) {
        StepControls(dt);
    }
    // The state also leaves when all three sprites are missing, so a splash whose sprites were
    // never made does not stay.
    const bool allGone = !FindNamed("KVLogo") && !FindNamed("AshfinchLogo") && !FindNamed("XboxControlLogo");
    if (phase_ == kDone || allGone) SD::GameStateManager_::ChangeLevel("LoadLevel");
}

}  // namespace QV
