/*
 * Gives a lily pad a random heading and phase, rests it at 7.5% of its height scale, records that
 * pose and registers it as swaying scenery. Each frame after that, it rocks and slides by one sine
 * of world time.
 */
#include "game/components/LilyPadLogic.h"

#include <cmath>

#include "core/EngineCore.h"
#include "core/MathUtil.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/world/PlayWorld.h"
#include "game/world/WorldLogic.h"

namespace QV {

void LilyPadLogic::VSerialize(SD::IStream& stream, int) { SerializeSway(stream, rotationScale_, movementScale_); }

void LilyPadLogic::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    transform.SetOrient(SD::Mtx33::Identity());
    transform.RotateLocalYRad(static_cast<float>(SD::RandomRaw()));
    phase_ = static_cast<float>(SD::RandomRaw());
    transform.SetPosY(transform.GetScale().y * 0.075f);
    rest_.Take(transform);
    if (PlayWorld* world = PlayWorld::Current()) world->AddSwayingScenery(owner->GetHandle());
}

void LilyPadLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    if (!rest_.BeginSway(transform, dt)) return;
    // The random phase keeps the pads out of step; with s = 0.5 and a rotation scale of 10 the pad
    // rolls -5 degrees and slides half its movement scale along its rest right axis.
    const float s = std::sin(static_cast<float>(SD::Core::GetWorldTime()) + phase_);
    transform.RotateLocalZRad(-(s * rotationScale_) * SD::kDegrees);
    transform.SetPos(rest_.position + rest_.right * (s * movementScale_));
}

}  // namespace QV
