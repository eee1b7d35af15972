#pragma once
// Wind in the world: a wind volume with a ring of visible streams, a wind along a tube, and a
// trigger that blows a short gust along the player's facing (the wind itself: world/Wind.h).
#include "core/GuardedFunction.h"
#include "core/Message.h"
#include "core/MessageIds.h"
#include "core/RTTI.h"
#include "core/Vector.h"
#include "engine/GameObjectHandle.h"
#include "engine/UpdateComponent.h"
#include "game/world/Wind.h"
#include "platform/TestProbe.h"
#include "runtime/Curve.h"

namespace Gedankenexperiment {
class Collider;
}

namespace QV {

class WindLogic : public SD::IUpdateComponent, public Wind {
public:
    static constexpr int kStreamCount = 10;

    WindLogic() { SetID(SD::CID_WindLogic); }
    ~WindLogic() override;
    SD::ComponentID VGetID() const override { return SD::CID_WindLogic; }
    int VGetVersion() const override { return 0; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int) override { SerializeWind(stream); }
    void VUpdate(float dt) override;

private:
    friend struct platform::TestProbe<WindLogic>;

    SD::GameObjectHandle streams_[kStreamCount];
};

// Blows along its tube with a strength of its own: the data's "Power" once it initialises, then
// whatever SetPower gives it. The tube runs from "Point1" to "Point2" and is as wide as the radius
// of the sphere its object's collider is in the data.
class WindTubeLogic : public SD::IUpdateComponent, public Wind {
public:
    WindTubeLogic() { SetID(SD::CID_WindTubeLogic); }
    SD::ComponentID VGetID() const override { return SD::CID_WindTubeLogic; }
    int VGetVersion() const override { return 0; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int version) override;
    void VUpdate(float dt) override;

    // From "Point1" towards "Point2", taken afresh at every call; none while the points coincide.
    const SD::Vec3& GetDirection() const override;
    // The tube's own strength, whatever the play state.
    float GetStrength() const override { return strength_; }
    // Sets the tube's strength only; the wind's power read from data stays.
    void SetPower(float strength) override { strength_ = strength; }

private:
    float radius_ = 0.0f;
    SD::Vec3 point1_;
    SD::Vec3 point2_;
    float strength_ = 0.0f;
    mutable SD::Vec3 along_;
};

class WindTrigger : public SD::IUpdateComponent {
public:
    static constexpr float kGustRadius = 200.0f;
    static constexpr float kGustPower = 200.0f;
    static constexpr float kGustSeconds = 3.0f;

    WindTrigger() { SetID(SD::CID_WindTrigger); }
    SD::ComponentID VGetID() const override { return SD::CID_WindTrigger; }
    int VGetVersion() const override { return 0; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int version) override;
    void VUpdate(float dt) override;

    // Its object's trigger fired: a gust along the player's facing.
    void OnTriggered();

private:
    friend struct platform::TestProbe<WindTrigger>;

    bool windAlive_ = false;
    SD::GameObjectHandle windObject_;
    // Silences the callback the trigger keeps should this component go first.
    MFCore::Lifetime lifetime_;
};

// A wind sphere of that radius at a position, blowing along the direction; null when the
// blueprint cannot be made.
WindLogic* SpawnGust(const SD::Vec3& position, const SD::Vec3& direction, float radius);

}  // namespace QV
