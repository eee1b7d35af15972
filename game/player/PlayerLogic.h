#pragma once
// The player's vehicle: reads the flight controls (pad and keyboard, or the hands before the
// body-tracking sensor) in every fixed step of the simulation, flies the owner through the flight
// model and pushes its body along the facing axis, so that keys held for the same seconds fly the
// same way at any frame rate, and while the follow camera's visit holds its controls turns towards
// the story's next gathering; once a frame it flaps the wings, slides the letterbox and takes a
// mode key; it tells the follow camera how far its speed asks the view to widen, and it takes the
// push of strong winds.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/Message.h"
#include "core/Vector.h"
#include "engine/GameObjectHandle.h"
#include "engine/UpdateComponent.h"
#include "game/cameras/FollowTarget.h"
#include "game/player/FlightModel.h"
#include "game/player/KinectControl.h"
#include "platform/TestProbe.h"
#include "runtime/InputBindingSet.h"
#include "sound/system/GhostEngine.h"

namespace Gedankenexperiment {
class Body;
class Collider;
}  // namespace Gedankenexperiment

namespace SD {
class Transform;
}

namespace Aperture {
class Camera;
}

namespace QV {

// Which kinds of flight input were given in the last control step, for the speed ramp and the
// fireflies.
struct InputActivity {
    bool throttle = false;
    bool lateral = false;
    bool vertical = false;
};
InputActivity& GetInputActivity();

class PlayerLogic : public SD::IUpdateComponent, public FollowTarget {
public:
    static constexpr float kMaxRoll = 30.0f;
    static constexpr float kStrongWind = 14.0f;
    static constexpr float kWindPush = 15.0f;
    static constexpr float kRampDelay = 5.0f;
    static constexpr float kRampSeconds = 3.0f;
    static constexpr float kRampExtra = 1000.0f;
    static constexpr float kBoostExtra = 1000.0f;
    // The farthest the vehicle coasts on once its controls are taken, in units (at some 70 units a
    // second; the ramped speed carried it a hundred).
    static constexpr float kTakenCoast = 30.0f;

    PlayerLogic() { SetID(SD::CID_Player); }
    ~PlayerLogic() override;

    SD::ComponentID VGetID() const override { return SD::CID_Player; }
    int VGetVersion() const override { return 4; }
    bool VReadsVersion(int version) const override { return version == 3 || version == 4; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int version) override;
    void VUpdate(float dt) override;
    bool VTakesFixedSteps() const override { return true; }
    // One step of the flight: the return home or the control mode, the speed ramp.
    void VFixedUpdate(float step) override;

    // Stops the body and puts the vehicle back at its reset position and angles, facing the next
    // gathering when the story names one: the throttle alone then flies the vehicle through it.
    void Reset();
    // The pad and keyboard control mode: nothing unless controls are enabled.
    void StepPadInput(float dt);
    // The sensor control mode: the hands' gesture steers and pushes; flags always, flight only
    // while controls are enabled.
    void StepKinectInput(float dt);
    // Takes control while the vehicle is beyond the playable area and steers it back towards the
    // world's centre, watched by a free camera; true while the control mode is held back.
    bool ReturnToWorld(float dt);
    void SetCinematic(bool on) { cinematic_ = on; }

    // The colours the HUD fade leaves the vehicle with: a dimmed model and light, grey wings.
    void ApplyHudFadeColours();

    void OnWindMessage(SD::IMessage* message);
    void OnCollision(Gedankenexperiment::Collider* other);

    // Taken from the player (a visit to a gathering, the intro), the vehicle drops its speed-up
    // and slows at once to a speed it coasts kTakenCoast units from: a visit shows it near what
    // it flew through, and the ramped speed does not carry it on into the next gathering unseen.
    void SetControlsEnabled(bool enabled) override;
    // A vehicle allowed no roll has nothing to lean by.
    float RollShare() const override { return flight_.maxRoll != 0.0f ? flight_.angles.z / flight_.maxRoll : 0.0f; }
    // By its speed ratio to its forward speed (at cruise and at the ramped speed near the whole);
    // none while its controls are taken, outside play, or with no forward speed to measure by.
    float ViewWidening() const override;
    // The speed the throttle held alone flies the vehicle at level, before its speed-up: where the
    // push of the forward speed on the body's mass and the body's loss of speed balance (some 13
    // units a second in the sample).
    float CruiseSpeed() const;
    // Whether the vehicle touched a rain storm since the last call: the season cycle asks each
    // frame, and the summer's water darkens while it does.
    bool TakeRainContact() { return std::exchange(rainContact_, false); }
    const FlightState& GetFlight() const { return flight_; }
    float GetForwardSpeed() const { return forwardSpeed_; }
    // Raised by the crystals the player sets off, held to 0..1.
    void RaiseCrystalCharge(float amount) { crystalCharge_ = std::min(crystalCharge_ + amount, 1.0f); }
    const SD::Vec3& GetResetPosition() const { return resetPosition_; }
    const SD::Vec3& GetResetAngles() const { return resetAngles_; }
    void SetReset(const SD::Vec3& position, const SD::Vec3& angles) {
        resetPosition_ = position;
        resetAngles_ = angles;
    }

private:
    friend struct platform::TestProbe<PlayerLogic>;

    Gedankenexperiment::Body* GetBody() const;
    // Back at the reset position and angles, at rest.
    void ResetToStart();
    // The flight's angles set and the orientation rebuilt from them, with no turn under way.
    void SetAngles(const SD::Vec3& angles);
    // The body's velocity, or the transform's estimate for a vehicle without a body.
    SD::Vec3 Velocity() const;
    // No flight without a transform or while the level editor is on.
    bool FlightHeld() const;
    // The developer's brake: B held pushes the body backwards.
    void PushBackOnKey();
    void ApplyThrust(float throttle, float dt);
    void ApplyKinectThrust(float throttle, float dt);
    void FlapWings(float dt);
    void SlideLetterbox(float dt);
    void RampSpeed(float dt);
    // Back to the forward speed without the ramp, which starts again from nothing.
    void EndSpeedUp();
    // While the follow camera's visit holds the controls, the vehicle turns towards the next
    // gathering, so that it shows in the picture beside the vehicle once they come back; and
    // while the camera swings round it on the glide back to see past what it just flew through,
    // it flies on at its cruise at least, out of the gathered cube's way.
    void FollowTheVisit(float dt);
    // Turns the heading about the world's up, seen from above, towards `place` by the least turn
    // that brings it within `aside` degrees of the heading, and by `most` degrees at most.
    void TurnTowards(const SD::Vec3& place, float aside, float most);
    // Flies on along the heading at `speed` at least, whatever its speed across it.
    void SpeedAtLeast(float speed);

    SD::Transform* transform_ = nullptr;
    float throttleOnlyTime_ = 0.0f;
    float speedRampExtra_ = 0.0f;
    float baseForwardSpeed_ = 0.0f;
    bool controlsEnabled_ = true;
    bool rainContact_ = false;
    float boostTime_ = 0.0f;
    float crystalCharge_ = 0.0f;
    float forwardSpeed_ = 0.0f;
    float constantSpeed_ = 0.0f;
    float boostSpeed_ = 0.0f;
    FlightState flight_;
    SD::Vec3 facing_{0.0f, 0.0f, 1.0f};
    // The seconds the wings have beaten: the frames' time the vehicle was given, none while the
    // game is paused, so the wings rest behind the pause menu.
    double wingSeconds_ = 0.0;
    std::vector<std::function<void(float)>> modes_;
    unsigned modeIndex_ = 0;
    bool invertY_ = false;
    SD::Vec3 resetPosition_;
    SD::Vec3 resetAngles_;
    SD::InputBindingSet bindings_;
    KinectControl kinect_;
    SD::Vec4 modelColour_;
    SD::Vec4 lightColour_;
    bool cinematic_ = false;
    bool returning_ = false;
    bool firstReturnFrame_ = true;
    SD::GameObjectHandle freeCamera_;
    Aperture::Camera* oldCamera_ = nullptr;
    SD::GameObjectHandle oldCameraOwner_;  // the old camera is used only while its object lives
    SD::Vec3 returnStart_;
    SD::Vec3 freeFacing_;
    float bestDot_ = 0.0f;
    bool blendStarted_ = false;
    float blendStart_ = 0.0f;
    bool listening_ = false;
    uint32_t listenIndex_ = 0;
};

}  // namespace QV
