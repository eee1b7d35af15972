/*
 * Runs a HUD fade as a state machine stepped once per frame. Step moves from waiting to a fixed
 * two-second delay, then fade-in, a hold at full opacity and fade-out, each leg timed by the one
 * interpolator, and returns true only after destroying the owner. From the fade-in on, VUpdate
 * uses the interpolated value as sprite opacity and drifts the object along +x. Named objects add
 * story steps: the white square creates the final poem and ends the fireflies, the poem swaps the
 * moon for the sun, and Narr_9 leaves the cinematic on.
 */
#include "game/components/HudFade.h"

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/fireflies/FireflyManager.h"
#include "game/hud/HudSprites.h"
#include "game/player/PlayerLogic.h"
#include "game/world/WorldLogic.h"

namespace QV {
namespace {

constexpr double kDelaySeconds = 2.0;
constexpr float kDriftPerSecond = 0.003f;

PlayerLogic* ThePlayerLogic() {
    SD::GameObject* player = FindPlayer();
    return player ? static_cast<PlayerLogic*>(player->GetComponent(SD::CID_Player)) : nullptr;
}

// The story's fades hold the player in a cinematic while they show.
void SetCinematic(bool on) {
    if (PlayerLogic* player = ThePlayerLogic()) player->SetCinematic(on);
}

SD::GameObject* CreateNamedObject(const char* blueprint, const char* name) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* object = factory ? factory->CreateObject(blueprint, nullptr) : nullptr;
    if (!object) return nullptr;
    object->NameObject(name);
    object->Initialize(false);
    return object;
}

}  // namespace

void HudFade::VSerialize(SD::IStream& stream, int) {
    // Times in seconds: no time or more.
    SD::SerializeWithin(stream, fadeInTime, "Fade In Time", "Float", SD::NumberRange::NotNegative());
    SD::SerializeWithin(stream, fadeOutTime, "Fade Out Time", "Float", SD::NumberRange::NotNegative());
    SD::SerializeWithin(stream, sitDuration, "Sit Duration", "Float", SD::NumberRange::NotNegative());
    stream.Serialize(beginOnCreation, "Begin On Creation", "Boolean");
}

bool HudFade::Step() {
    SD::GameObject* owner = GetOwner();
    const std::string name = owner ? owner->GetName() : std::string();
    switch (phase_) {
        case kWaiting:
            // Nothing starts until Begin or beginOnCreation sets active_. The delay's 0-to-1 value
            // is never shown, since VUpdate draws only from kFadeIn on.
            if (!active_) return false;
            fade_.Start(0.0f, 1.0f, kDelaySeconds);
            phase_ = kDelay;
            SetCinematic(true);
            return false;
        case kDelay:
            if (!fade_.IsComplete()) return false;
            fade_.Start(0.0f, 1.0f, fadeInTime);
            phase_ = kFadeIn;
            return false;
        case kFadeIn:
            if (!fade_.IsComplete()) return false;
            if (name == "WhiteSquareOfSuccess") {
                CreateNamedObject("Hud/Winter_Opening_Poem", kFinalPoemName);
                // The final sequence: the player dims to the fade; the fireflies' flight ends.
                if (PlayerLogic* player = ThePlayerLogic()) player->ApplyHudFadeColours();
                if (VernholmCameraLogic* camera = VernholmCameraLogic::Find())
                    camera->SetMaxRadius(VernholmCameraLogic::kHudFadeRadius);
                if (Firefly_Manager* manager = Firefly_Manager::Existing()) manager->DestroyAllFireflies();
            }
            // Interpolating from 1 to 1 keeps full opacity for sitDuration.
            fade_.Start(1.0f, 1.0f, sitDuration);
            phase_ = kSit;
            SetCinematic(true);
            return false;
        case kSit:
            if (!fade_.IsComplete()) return false;
            fade_.Start(1.0f, 0.0f, fadeOutTime);
            phase_ = kFadeOut;
            return false;
        case kFadeOut: {
            if (!fade_.IsComplete()) return false;
            SD::Factory_* factory = SD::Factory_::GetInstance();
            if (name == "WhiteSquareOfSuccess") {
                SowlarSystem_::GetInstance().SetEndOfGame(true);
            } else if (name == kFinalPoemName) {
                if (SD::GameObject* moon = SD::Factory_::GetGameObjectByName("Moon"); moon && factory)
                    factory->DestroyGameObject(moon);
                if (!SD::Factory_::GetGameObjectByName("Sun")) CreateNamedObject("ObjectTemplates/Sun", "Sun");
            }
            // The end of Narr_9 keeps the player in the cinematic; every other fade releases it.
            if (name != "Narr_9") SetCinematic(false);
            if (owner && factory) factory->DestroyGameObject(owner);
            // Returning true stops VUpdate from touching the destroyed owner.
            return true;
        }
        default:
            return false;
    }
}

void HudFade::VUpdate(float dt) {
    if (Step() || phase_ < kFadeIn) return;
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SetSpriteOpacity(owner, fade_.GetValue());
    SD::Transform& t = owner->GetTransform();
    // The drift is scaled by dt, so each second moves the object 0.003 units along x at any frame
    // rate.
    t.SetPosX(t.GetPosX() + dt * kDriftPerSecond);
}

}  // namespace QV
