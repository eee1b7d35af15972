/*
 * Drives three kinds of scenery each frame. The floating island hands its squared distances to a
 * ProximityGlow with a swell of 25 and a rest of 2. The crystal counts down to random chimes while
 * the player is inside its range, and eases its colour towards a flash. The mountain piece
 * subscribes to its group by name, takes a drift direction from the other pieces when the group
 * signals, and moves along it every frame while moving_ is set.
 */
#include "game/components/IslandLogic.h"

#include <cmath>

#include "core/Delegate.h"
#include "core/EngineCore.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/world/AudioLogic.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"

namespace QV {

void FloatingIslandGlowLogic::VSerialize(SD::IStream& stream, int version) {
    SerializeGlowData(stream, version, minDistance_, maxDistance_, sound_);
}

void CrystalLogic::VInitialize(bool) {
    glow_ = 1.0f;
    // The first chime comes 0.75 s plus the raw random value wrapped by fmod to 3.75, so crystals
    // placed together do not chime in step.
    countdown_ = static_cast<float>(std::fmod(SD::RandomRaw(), 3.75) + 0.75);
}

void CrystalLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(minDistance_, "Min Dist", "Float");
    stream.Serialize(maxDistance_, "Max Dist", "Float");
}

void CrystalLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    // Only crystals scaled above 1 on x take part; the negated comparisons here and below also
    // stop on a NaN scale or distance.
    if (!owner || !(owner->GetTransform().GetScale().x > 1.0f)) return;
    SD::GameObject* player = FindPlayer();
    if (!player || !(maxDistance_ > SquaredDistance(owner, player))) return;
    countdown_ -= dt;
    const bool chime = countdown_ < 0.0f;
    if (chime) {
        countdown_ = SD::RandomFloat(0.75f, 4.5f);
        AudioLogic_::PostEventID(kChime, owner);
    }
    // Eases 10% per frame towards 65 on a chime frame and towards 1 otherwise: from 1, a chime
    // gives 0.9 + 6.5 = 7.4, which then falls back towards 1 frame by frame.
    glow_ = glow_ * 0.9f + 0.1f * (chime ? 65.0f : 1.0f);
    looks::SetGeometryColor(owner, SD::Vec4(glow_, glow_, glow_, glow_));
}

MountainSplitLogic::~MountainSplitLogic() {
    // The listener is removed under the name it was added with, not under the current groupName_.
    if (listener_) SD::Group::RemoveListener(listenedGroup_, listener_);
}

void MountainSplitLogic::VInitialize(bool) {
    // Subscribes once; a second initialize keeps the first subscription and its group name.
    if (listener_) return;
    listener_ = std::make_shared<MFCore::Delegate_1Parameters<void, MountainSplitLogic, SD::Group*>>(
        this, &MountainSplitLogic::OnMountainGroup);
    listenedGroup_ = groupName_;
    SD::Group::AddListener(listenedGroup_, listener_);
}

void MountainSplitLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(groupName_, "Mountain Group Name", "String");
    stream.Serialize(speed_, "Movement Speed", "Float");
}

void MountainSplitLogic::OnMountainGroup(SD::Group*) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    // Away from every other piece; the last one listed decides.
    for (SD::Component* member : SD::Group::FindGroup(groupName_)) {
        SD::GameObject* other = member->GetOwner();
        if (!other || other == owner) continue;
        const SD::Vec3 apart = owner->GetTransform().GetLocalPos() - other->GetTransform().GetLocalPos();
        if (apart.LengthSq() > 0.0f) direction_ = apart.GetNormalized();
    }
}

void MountainSplitLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!moving_ || !owner) return;
    SD::Transform& transform = owner->GetTransform();
    const float w = 10.0f * static_cast<float>(std::sin(SD::Core::GetTime()));
    // w swings between -10 and 10, so the step along direction_ is speed_ * dt scaled by 1 - 0.02
    // w, from 0.8 at w = 10 to 1.2 at w = -10; the height is then raised by 0.025 w on top.
    SD::Vec3 p = transform.GetLocalPos() + direction_ * (speed_ * dt) - direction_ * (w * 0.02f * speed_ * dt);
    p.y += 0.025f * w;
    // The orientation is reset before the three small random turns, so the tremor shakes around
    // the upright pose instead of adding up over frames.
    transform.SetOrient(SD::Mtx33::Identity());
    transform.RotateLocalYRad(RandomAngle(0.002f));
    transform.RotateLocalXRad(RandomAngle(0.002f));
    transform.RotateLocalZRad(RandomAngle(0.002f));
    transform.SetPos(p);
}

}  // namespace QV
