/*
 * Keeps a ring of light objects spaced evenly round its owner and spins them. Initialisation makes
 * the lights through Layout(true), which records a handle and an angle for each light in two
 * parallel vectors. While the level is edited in dev pause, Layout(false) re-places the existing
 * lights round the owner's current position. In play each light's angle advances by the spin speed
 * and its colour is reapplied, or zeroed while the owner's group is inactive. The destructor
 * destroys whichever lights still exist.
 */
#include "game/components/CircularSpinningLightLogic.h"

#include <algorithm>
#include <cmath>

#include "core/Logger.h"
#include "core/MathUtil.h"
#include "core/Random.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"

namespace QV {
namespace {

// Upper bound on "Number Of Lights" accepted when the data is read.
constexpr double kMostLights = 360;

// Gives a point on a horizontal circle at the centre's height, with angle 0 on +x and angles in
// radians growing toward +z. For example, centre (0,5,0), radius 10 and angle π/2 give (0,5,10).
SD::Vec3 OnRing(const SD::Vec3& centre, float angle, float radius) {
    return SD::Vec3(centre.x + std::cos(angle) * radius, centre.y, centre.z + std::sin(angle) * radius);
}

}  // namespace

CircularSpinningLightLogic::~CircularSpinningLightLogic() {
    // A handle whose light was already destroyed elsewhere yields null and is skipped.
    for (const SD::GameObjectHandle& handle : lights_) {
        if (SD::GameObject* light = handle.get()) light->Destroy();
    }
}

void CircularSpinningLightLogic::Layout(bool create) {
    SD::GameObject* owner = GetOwner();
    // A component with no owner, or a count of zero or less, lays out nothing.
    if (!owner || count_ < 1) return;
    // A ring cannot have more lights than the factory has objects: a larger count in the data is
    // cut to that.
    const SD::Factory_* factory = SD::Factory_::GetInstance();
    // With no factory the cap is 0, so the later check returns before anything is made.
    const int most = factory ? static_cast<int>(factory->GetPool().GetCapacity()) : 0;
    const int count = std::min(count_, most);
    if (create && count < count_)
        SD_WARNING(Debug::kLogError,
                   "Ring of lights of object %s: \"Number Of Lights\" %d is more than the %d objects there can be",
                   SD::OwnerName(*this).c_str(), count_, most);
    if (count < 1) return;
    // Spaces the lights evenly: with 4 lights the step is π/2, so the angles run start, start+π/2,
    // start+π and start+3π/2.
    const float step = 2.0f * SD::kPi / static_cast<float>(count);
    const SD::Vec3 centre = owner->GetTransform().GetLocalPos();
    float angle = startAngle_;
    for (int i = 0; i < count; ++i, angle += step) {
        SD::GameObject* light = nullptr;
        if (create) {
            light = SD::Factory_::GetInstance()->CreateObject(kLightBlueprint, nullptr);
            if (light) light->Initialize(false);
            // A failed creation still pushes an empty handle and its angle, so lights_ and angles_
            // keep the same length and are indexed alike.
            lights_.push_back(light ? light->GetHandle() : SD::GameObjectHandle());
            angles_.push_back(angle);
        } else if (static_cast<size_t>(i) < lights_.size()) {
            light = lights_[i].get();
            angles_[i] = angle;
        }
        // A light destroyed elsewhere is skipped.
        if (!light) continue;
        light->GetTransform().SetPos(OnRing(centre, angle, radius_));
        looks::SetLightColor(light, colour_);
        looks::SetGeometryColor(light, colour_);
        looks::SetLightAttenuation(light, attenuationNear_, attenuationFar_);
    }
}

void CircularSpinningLightLogic::VInitialize(bool) {
    // Lights are made only once; initialising again while lights exist keeps them.
    if (lights_.empty()) Layout(true);
    startAngle_ = SD::Rand();
}

void CircularSpinningLightLogic::VSerialize(SD::IStream& stream, int) {
    // A ring is a handful of lights: a count far beyond that would take the object pool from the
    // rest of the level.
    SD::SerializeWithin(stream, count_, "Number Of Lights", "Integer", SD::NumberRange::Count(kMostLights));
    SD::SerializeWithin(stream, radius_, "Radius That Lights Are On", "Float", SD::NumberRange::NotNegative());
    stream.Serialize(spinSpeed_, "Spin Speed Of Lights", "Float");
    SD::SerializeFloat4(stream, colour_, "Color", "Vector4", SD::NumberRange::Colour());
    SD::SerializeWithin(stream, attenuationNear_, "Attenuation Near", "Float", SD::NumberRange::NotNegative());
    SD::SerializeWithin(stream, attenuationFar_, "Attenuation Far", "Float", SD::NumberRange::NotNegative());
}

void CircularSpinningLightLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    // While the level is edited the ring follows its object.
    if (SD::GetCurrentPlayState() == SD::kPlayStateDevPause) {
        Layout(false);
        return;
    }
    // While the group is inactive the lights keep their place and get a zero light colour; their
    // geometry colour is left as it was.
    const bool active = !GroupInactive(owner);
    const SD::Vec3 centre = owner->GetTransform().GetLocalPos();
    for (size_t i = 0; i < lights_.size(); ++i) {
        SD::GameObject* light = lights_[i].get();
        if (!light) continue;
        if (!active) {
            looks::SetLightColor(light, SD::Vec4());
            continue;
        }
        // The angle grows by spinSpeed_ times dt each update, without wrapping: a speed of 2 with
        // a dt of 0.5 adds 1 radian.
        angles_[i] += spinSpeed_ * dt;
        light->GetTransform().SetPos(OnRing(centre, angles_[i], radius_));
        looks::SetLightColor(light, colour_);
    }
}

// Exposes radius, spin speed, each colour channel and both attenuations as reflected getter and
// setter pairs; the light count has none. Attenuation is applied only by Layout, so a change to it
// shows only once the lights are laid out again.
void CircularSpinningLightLogic::RegisterFunctions() {
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinningLightRadius);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinningLightRadius);
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinSpeed);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinSpeed);
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinningLightsColorR);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinningLightsColorR);
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinningLightsColorG);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinningLightsColorG);
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinningLightsColorB);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinningLightsColorB);
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinningLightsColorA);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinningLightsColorA);
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinningLightsAttenNear);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinningLightsAttenNear);
    RTTI_GETTER(&CircularSpinningLightLogic::GetSpinningLightsAttenFar);
    RTTI_SETTER(&CircularSpinningLightLogic::SetSpinningLightsAttenFar);
}

}  // namespace QV
