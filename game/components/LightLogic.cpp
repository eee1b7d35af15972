#include "game/components/LightLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MathUtil.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/components/SowlarSystem.h"
#include "game/components/Spawner.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"

namespace QV {
namespace {

SD::Vec4 LightColour(SD::GameObject* owner) {
    SD::Vec4 colour;
    looks::LightColor(owner, &colour);
    return colour;
}

void SetBothColours(SD::GameObject* owner, const SD::Vec4& colour) {
    looks::SetLightColor(owner, colour);
    looks::SetGeometryColor(owner, colour);
}

SD::Vec4 BulbColour(SD::GameObject* owner) {
    SD::Vec4 colour;
    looks::GeometryColor(owner, &colour);
    return colour;
}

// A fading light is out while its object's group is inactive; on an object that spawns (a
// gathering of fireflies) it shines only while it spawns, which its group's coming in or the
// start of play begins and the collection of its fireflies ends.
bool FadedOut(SD::GameObject* owner) {
    if (const auto* spawner = static_cast<const Spawner*>(owner->GetComponent(SD::CID_Spawner)))
        return !spawner->GetSpawn_state();
    return GroupInactive(owner);
}

}  // namespace

void FloatingLightLogic::VInitialize(bool) { bob_.Capture(GetOwner()); }

void FloatingLightLogic::VRestoreStartState() { bob_.Restore(GetOwner()); }

void FloatingLightLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(extents_, "Extents", "Float");
    stream.Serialize(speed_, "Speed", "Float");
}

void FloatingLightLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    // While the level is edited the bob follows the object wherever it is moved.
    if (SD::GetCurrentPlayState() == SD::kPlayStateDevPause) {
        VInitialize(false);
        return;
    }
    if (GroupInactive(owner)) {
        const float far = std::numeric_limits<float>::max();
        owner->GetTransform().SetPos(SD::Vec3(far, far, far));
        return;
    }
    bob_.time += dt;
    bob_.Lift(owner, (std::sin(speed_ * bob_.time) * 0.5f + 0.5f) * extents_);
    looks::SetGeometryColor(owner, LightColour(owner));
}

void FloatingLightLogic::RegisterFunctions() {
    RTTI_GETTER(&FloatingLightLogic::GetExtents);
    RTTI_SETTER(&FloatingLightLogic::SetExtents);
    RTTI_GETTER(&FloatingLightLogic::GetSpeed);
    RTTI_SETTER(&FloatingLightLogic::SetSpeed);
}

float PulsingLightLogic::ResetPhase() const { return 1.5f * SD::kPi / speed_; }

void PulsingLightLogic::VInitialize(bool) {
    phase_ = ResetPhase();
    if (!GetOwner()) return;
    captured_ = LightColour(GetOwner());
    looks::SetGeometryColor(GetOwner(), captured_);
}

void PulsingLightLogic::VCaptureStartState() { PulsingLightLogic::VInitialize(false); }

void PulsingLightLogic::VRestoreStartState() {
    phase_ = ResetPhase();
    if (GetOwner()) SetBothColours(GetOwner(), captured_);
}

void PulsingLightLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(speed_, "Pulsing Speed", "Float");
    stream.Serialize(maxIntensity_, "Max Light Intensity", "Float");
    stream.Serialize(pulsing_, "Pulse Start", "Boolean");
}

void PulsingLightLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!owner || !IsRunning()) return;
    if (GroupInactive(owner) || !pulsing_) {
        SetBothColours(owner, SD::Vec4());
        return;
    }
    phase_ += dt;
    const float k = (std::sin(speed_ * phase_) + 1.0f) * 0.5f * maxIntensity_;
    SetBothColours(owner, captured_ * k);
}

void PulsingLightLogic::RegisterFunctions() {
    RTTI_GETTER(&PulsingLightLogic::GetLightPulseSpeed);
    RTTI_SETTER(&PulsingLightLogic::SetLightPulseSpeed);
    RTTI_GETTER(&PulsingLightLogic::GetLightPulseIntensity);
    RTTI_SETTER(&PulsingLightLogic::SetLightPulseIntensity);
    RTTI_GETTER(&PulsingLightLogic::GetPulseStart);
    RTTI_SETTER(&PulsingLightLogic::SetPulseStart);
}

void FadeInLightLogic::VInitialize(bool) {
    if (SD::GameObject* owner = GetOwner()) {
        captured_ = LightColour(owner);
        bulb_ = BulbColour(owner);
    }
    elapsed_ = 0.0f;
}

void FadeInLightLogic::VCaptureStartState() { FadeInLightLogic::VInitialize(false); }

void FadeInLightLogic::VRestoreStartState() {
    if (GetOwner()) Shine(1.0f);
}

void FadeInLightLogic::Shine(float share) {
    SD::GameObject* owner = GetOwner();
    looks::SetLightColor(owner, captured_ * share);
    // The bulb glows with its light (kBulbGlow); the storm's darkening of the ambient light, which
    // shades it, is made up for, so a lit gathering stays orange in a storm instead of a dark red
    // hardly told from the unlit ones.
    const float kept = std::max(SowlarSystem_::GetInstance().StormLightKept(), 0.01f);
    SD::Vec4 glowing = captured_ * (kBulbGlow / kept);
    glowing.w = captured_.w;
    looks::SetGeometryColor(owner, bulb_ + (glowing - bulb_) * share);
}

void FadeInLightLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(startDistance_, "Distance To Start Fading In", "Float");
    stream.Serialize(fadeTime_, "Fading In Time", "Float");
}

void FadeInLightLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!owner || !IsRunning()) return;
    if (FadedOut(owner)) {
        Shine(0.0f);
        return;
    }
    SD::GameObject* player = FindPlayer();
    if (!player) return;
    if (elapsed_ < 0.0001f && Near(owner, player, startDistance_)) elapsed_ += dt;
    if (elapsed_ > 0.0001f && fadeTime_ > elapsed_) elapsed_ += dt;
    // The last step of the fade may pass its time: the light comes to its own colour, never beyond
    // it; a fade of no time is lit at once.
    Shine(fadeTime_ > 0.0f ? std::min(elapsed_ / fadeTime_, 1.0f) : 1.0f);
}

void FadeInLightLogic::RegisterFunctions() {
    RTTI_GETTER(&FadeInLightLogic::GetLightFadeTime);
    RTTI_SETTER(&FadeInLightLogic::SetLightFadeTime);
    RTTI_GETTER(&FadeInLightLogic::GetFadeLightDistanceCheck);
    RTTI_SETTER(&FadeInLightLogic::SetFadeLightDistanceCheck);
}

}  // namespace QV
