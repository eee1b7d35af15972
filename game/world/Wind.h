#pragma once
// A wind: where it blows and how hard, steady or along a curve of strengths, for a while or for
// good. Attached to a collider, it tells each object it touches with a wind message addressed to
// that object; the world's wind volumes are winds (components/WindLogic.h), and the vehicle,
// the fireflies and the scenery listen for the message.
#include "core/Message.h"
#include "core/MessageIds.h"
#include "core/Vector.h"
#include "engine/GameObjectHandle.h"
#include "platform/TestProbe.h"
#include "runtime/Curve.h"

namespace Gedankenexperiment {
class Collider;
}

namespace SD {
class IStream;
}

namespace QV {

class Wind {
public:
    virtual ~Wind() = default;
    // Where the wind blows and how hard: 0 while the level is edited, the power otherwise.
    virtual const SD::Vec3& GetDirection() const { return direction_; }
    virtual float GetStrength() const;
    SD::Vec3 GetVector() const { return GetDirection() * GetStrength(); }

    void SetDirection(const SD::Vec3& direction) { direction_ = direction; }
    // A steady wind of that power.
    virtual void SetPower(float power) {
        curveMode_ = false;
        power_ = power;
    }
    // A steady wind along the vector, as strong as it is long; the zero vector is a calm.
    void SetVelocity(const SD::Vec3& velocity);
    // A strength that follows a smooth curve through the values, one second apart, holding the
    // last; the power reads the largest value. Durations between the values are kept only.
    void SetStrengthCurve3(float a0, float a1, float d1, float a2, float d2);
    void SetStrengthCurve4(float a0, float a1, float d1, float a2, float d2, float a3, float d3);
    void SetStrengthCurve5(float a0, float a1, float d1, float a2, float d2, float a3, float d3, float a4, float d4);
    float GetDuration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds; }

    // Contacts of the collider reach the touched objects from now on.
    void Attach(Gedankenexperiment::Collider* collider);
    void OnContact(Gedankenexperiment::Collider* other);

protected:
    void SerializeWind(SD::IStream& stream);
    // Counts the duration down; true when a mortal wind has run out.
    bool Expire(float dt);

    bool immortal_ = false;
    float duration_ = 0.0f;
    SD::Vec3 direction_;
    float power_ = 0.0f;
    bool curveMode_ = false;
    mutable SD::Curve curve_;

private:
    friend struct platform::TestProbe<Wind>;
};

// Sent to the object a wind touches, naming that object.
class WindMessage : public SD::IMessage {
public:
    WindMessage(const Wind* wind, const SD::GameObjectHandle& target)
        : IMessage(SD::MessageIds::WindMessage), wind_(wind), target_(target) {}
    const Wind* GetWind() const { return wind_; }
    const SD::GameObjectHandle& GetTarget() const { return target_; }

private:
    const Wind* wind_;
    SD::GameObjectHandle target_;
};

}  // namespace QV
