/*
 * Rocks a floating bulb about the rest pose it records at initialization, and lets wind messages
 * aimed at its object tilt and push it. VInitialize levels the orientation, sets the height to -5,
 * records that rest, picks a random phase and registers OnWind once. VUpdate adds a sine of world
 * time plus that phase to pitch and roll, clamps both to kTiltLimit and lifts the bulb by
 * movementScale_ times the pitch. OnWind adds to the same pitch and roll, so rocking and wind tilt
 * build on each other until the clamp stops them.
 */
#include "game/components/FloatingBulbLogic.h"

#include <algorithm>
#include <cmath>

#include "core/EngineCore.h"
#include "core/MathUtil.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/components/WindLogic.h"
#include "game/world/PlayWorld.h"
#include "game/world/WorldLogic.h"
#include "physics/Body.h"

namespace QV {

FloatingBulbLogic::~FloatingBulbLogic() {
    // Only a registered handler is removed, using the owner index saved when it was registered.
    if (listening_) SD::Message_System::GetInstance()->RemoveHandlersOf28(listenIndex_, this);
}

void FloatingBulbLogic::VSerialize(SD::IStream& stream, int) { SerializeSway(stream, rotationScale_, movementScale_); }

void FloatingBulbLogic::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    transform.SetOrient(SD::Mtx33::Identity());
    transform.SetPosY(-5.0f);
    rest_.Take(transform);
    phase_ = static_cast<float>(SD::RandomRaw());
    workingRotationScale_ = rotationScale_;
    pitch_ = yaw_ = roll_ = 0.0f;
    if (PlayWorld* world = PlayWorld::Current()) world->AddSwayingScenery(owner->GetHandle());
    // A repeated VInitialize keeps the first registration rather than adding a second handler.
    if (listening_) return;
    listenIndex_ = owner->GetHandle().GetIndex();
    SD::Message_System::GetInstance()->RegisterObjectHandler(SD::MessageIds::WindMessage, listenIndex_, this,
                                                             &FloatingBulbLogic::OnWind);
    listening_ = true;
}

void FloatingBulbLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    // When BeginSway returns false, the frame leaves the transform untouched.
    if (!rest_.BeginSway(transform, dt)) return;
    const float s = std::sin(static_cast<float>(SD::Core::GetWorldTime()) + phase_);
    const float a = workingRotationScale_ * s;
    // Pitch moves twice as far as roll and in the opposite direction. With workingRotationScale_ 1
    // and s 1, pitch falls by 2 * kDegrees and roll rises by kDegrees in that frame, and each
    // stays within ±kTiltLimit.
    pitch_ = std::clamp(pitch_ - a * 2.0f * SD::kDegrees, -kTiltLimit, kTiltLimit);
    roll_ = std::clamp(roll_ + a * SD::kDegrees, -kTiltLimit, kTiltLimit);
    transform.RotateLocalXRad(pitch_);
    transform.RotateLocalYRad(yaw_);
    transform.RotateLocalZRad(roll_);
    const SD::Vec3& at = transform.GetLocalPos();
    // Height follows pitch: the rest height plus movementScale_ times pitch. X and z keep the
    // current local position.
    const SD::Vec3 position(at.x, movementScale_ * pitch_ + rest_.position.y, at.z);
    if (auto* body = static_cast<Gedankenexperiment::Body*>(owner->GetComponent(SD::CID_Body)))
        body->SetPosition(position);
    else
        transform.SetPos(position);
}

void FloatingBulbLogic::OnWind(SD::IMessage* message) {
    auto* wind = static_cast<WindMessage*>(message);
    // The message names the object the wind touched; one for another bulb is not ours.
    if (!GetOwner() || wind->GetTarget() != GetOwner()->GetHandle() || !wind->GetWind()) return;
    const SD::Vec3 v = wind->GetWind()->GetVector();
    // Wind along z adds to pitch and wind along x subtracts from roll. Nothing is clamped here;
    // the next VUpdate clamps both.
    pitch_ += 0.0008726646f * v.z;
    roll_ -= 0.0008726646f * v.x;
    if (auto* body = static_cast<Gedankenexperiment::Body*>(GetOwner()->GetComponent(SD::CID_Body)))
        body->AddForce(0.3f * v.x, 0.0f, 0.3f * v.z);
}

}  // namespace QV
