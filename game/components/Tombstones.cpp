/*
 * Raises the short stones of a named group when the main tombstone is activated. Activate marks
 * every ShortTombstone in the group active and starts the rise_ interpolator from 0 to 1. Each
 * MainTombstone update reads that one value and pushes it into every stone as its progress. It
 * also sets the bulb alpha near the end and fades the waterfall group. Each active ShortTombstone
 * then places itself between the start_ and end_ it recorded in VInitialize, so the stones must be
 * initialised before the rise begins.
 */
#include "game/components/Tombstones.h"

#include "core/MathUtil.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Group.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"
#include "physics/Collider.h"
#include "platform/os/Random.h"
#include "sound/system/Phantom.h"

namespace QV {
namespace {

constexpr float kShake = SD::kPi * 0.007142857f;

// The glow of the stones comes in over the last 2.5 % of the rise.
float GlowAt(float rise) { return (rise - 0.975f) * 40.00004f; }

}  // namespace

void ShortTombstone::VInitialize(bool) {
    active_ = false;
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    start_ = transform.GetLocalPos();
    // The top of the rise is 0.6 times the local Y scale along the stone's up vector; with a
    // scale.y of 2 it lies 1.2 units above the start.
    end_ = start_ + transform.GetUp() * (0.6f * transform.GetScale().y);
    looks::SetGeometryColor(owner, SD::Vec4());
}

void ShortTombstone::VUpdate(float) {
    SD::GameObject* owner = GetOwner();
    if (!active_ || !owner) return;
    // This is a linear blend, so a progress of 0.5 puts the stone halfway between start_ and end_.
    const SD::Vec3 position = start_ + (end_ - start_) * progress_;
    // The collider is moved with the transform so that contacts follow the rising stone.
    if (auto* collider = static_cast<Gedankenexperiment::Collider*>(owner->GetComponent(SD::CID_Collider)))
        collider->position = position;
    SD::Transform& transform = owner->GetTransform();
    transform.SetPos(position);
    // Shaking stops once progress reaches 1, and before that it happens only on frames where
    // crt_rand gives an even value.
    if (progress_ >= 1.0f || platform::crt_rand() % 2 != 0) return;
    transform.RotateLocalXRad(RandomAngle(kShake));
    transform.RotateLocalYRad(RandomAngle(kShake));
    transform.RotateLocalZRad(RandomAngle(kShake));
}

void MainTombstone::VInitialize(bool) {
    activated_ = false;
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    owner->NameObject("MainTombstone");
    looks::SetGeometryColor(owner, SD::Vec4());
}

void MainTombstone::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(groupName_, "Tombstone Group Name", "String");
}

void MainTombstone::Activate() {
    activated_ = true;
    SD::Group::FindGroup(groupName_).ForEach([](SD::Component* member) {
        SD::GameObject* object = member->GetOwner();
        auto* stone = object ? static_cast<ShortTombstone*>(object->GetComponent(SD::CID_ShortTombstone)) : nullptr;
        if (stone) stone->SetActive(true);
    });
    // The stone's own emitter sounds the waking, where the stone stands.
    if (auto* phantom = GetOwner() ? static_cast<SD::Phantom*>(GetOwner()->GetComponent(SD::CID_Phantom)) : nullptr)
        phantom->Play();
    rise_.Start(0.0f, 1.0f, kRiseSeconds);
}

void MainTombstone::VUpdate(float) {
    if (!activated_ || !GetOwner()) return;
    // This is the single rise value shared this frame by the stones, their glow and the
    // waterfalls.
    const float v = rise_.GetValue();
    SD::Group::FindGroup(groupName_).ForEach([v](SD::Component* member) {
        SD::GameObject* object = member->GetOwner();
        if (!object) return;
        if (v > 0.975f) SetBulbAlpha(object, GlowAt(v));
        if (auto* stone = static_cast<ShortTombstone*>(object->GetComponent(SD::CID_ShortTombstone)))
            stone->SetProgress(v);
    });
    // The name is built once, on the first update that gets this far.
    static const SD::SharedString waterfalls("Waterfall_Group");
    SD::Group::FindGroup(waterfalls).ForEach([v](SD::Component* member) {
        // The waterfalls' alpha is 1 - v, so at v = 0.25 it is 0.75 and they are fully faded at
        // the end of the rise.
        if (member->GetOwner()) looks::SetGeometryColor(member->GetOwner(), SD::Vec4(1.0f, 1.0f, 1.0f, 1.0f - v));
    });
    if (v > 0.975f) SetBulbAlpha(GetOwner(), GlowAt(v));
}

// Exposes the group name to reflection through its getter and setter.
void MainTombstone::RegisterFunctions() {
    RTTI_GETTER(&MainTombstone::GetGroupName);
    RTTI_SETTER(&MainTombstone::SetGroupName);
}

}  // namespace QV
