/*
 * A wind's strength is either a fixed power or a sampled curve, chosen by curveMode_, which each
 * setter switches. SetPower, SetVelocity and Attach make the wind steady, and the curve setters
 * make it follow the curve. Attach routes the collider's contacts to OnContact, which sends a
 * WindMessage to the touched object.
 */
#include "game/world/Wind.h"

#include <algorithm>
#include <cmath>

#include "core/Delegate.h"
#include "core/MessageSystem.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/PlayStateQuery.h"
#include "physics/Collider.h"

namespace QV {

float Wind::GetStrength() const {
    // In the dev pause the strength is zero in either mode.
    if (SD::GetCurrentPlayState() == SD::kPlayStateDevPause) return 0.0f;
    return curveMode_ ? static_cast<float>(curve_.Sample()) : power_;
}

void Wind::SetVelocity(const SD::Vec3& velocity) {
    curveMode_ = false;
    // The length is taken in double: a velocity of (3, 0, 4) gives power 5 and direction (0.6, 0,
    // 0.8).
    const double length =
        std::sqrt(static_cast<double>(velocity.x) * velocity.x + static_cast<double>(velocity.y) * velocity.y +
                  static_cast<double>(velocity.z) * velocity.z);
    power_ = static_cast<float>(length);
    // A calm keeps its direction: normalising the zero vector would give no number.
    if (length > 0.0) direction_ = velocity * (1.0f / static_cast<float>(length));
}

void Wind::SetStrengthCurve3(float a0, float a1, float d1, float a2, float d2) {
    curveMode_ = true;
    // The power keeps the largest value, so 0.2, 1.5, 0.8 gives 1.5, while GetStrength samples the
    // curve itself.
    power_ = std::max({a0, a1, a2});
    curve_.Set(a0, a1, d1, a2, d2);
}

void Wind::SetStrengthCurve4(float a0, float a1, float d1, float a2, float d2, float a3, float d3) {
    curveMode_ = true;
    power_ = std::max({a0, a1, a2, a3});
    curve_.Set(a0, a1, d1, a2, d2, a3, d3);
}

void Wind::SetStrengthCurve5(float a0, float a1, float d1, float a2, float d2, float a3, float d3, float a4, float d4) {
    curveMode_ = true;
    power_ = std::max({a0, a1, a2, a3, a4});
    curve_.Set(a0, a1, d1, a2, d2, a3, d3, a4, d4);
}

void Wind::Attach(Gedankenexperiment::Collider* collider) {
    curveMode_ = false;
    if (!collider) return;
    collider->SetCallback(
        new MFCore::Delegate_1Parameters<void, Wind, Gedankenexperiment::Collider*>(this, &Wind::OnContact));
}

void Wind::OnContact(Gedankenexperiment::Collider* other) {
    SD::GameObject* touched = other ? other->GetOwner() : nullptr;
    if (!touched) return;
    WindMessage message(this, touched->GetHandle());
    SD::Message_System::GetInstance()->SendMessageToObject(touched->GetHandle(), message);
}

void Wind::SerializeWind(SD::IStream& stream) {
    SD::SerializeVec3(stream, "Direction", direction_, SD::NumberRange::Offset());
    stream.Serialize(power_, "Power", "Float");
    stream.Serialize(duration_, "Duration", "Float");
    stream.Serialize(immortal_, "Imortal", "Boolean");
}

bool Wind::Expire(float dt) {
    // The duration keeps falling below zero for an immortal wind, which never expires; a mortal
    // wind with 0.5 s left reports true on a dt of 0.6.
    duration_ -= dt;
    return duration_ <= 0.0f && !immortal_;
}

}  // namespace QV
