/*
 * Turns its object about one local axis once the player first comes within the activation
 * distance, ramping the speed up linearly over the activation time. VInitialize and
 * VCaptureStartState record the orientation that VRestoreStartState puts back, and each resets the
 * ramp.
 */
#include "game/components/SpinningLogic.h"

#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/world/WorldLogic.h"

namespace QV {

void SpinningLogic::VInitialize(bool) {
    if (GetOwner()) startOrientation_ = GetOwner()->GetTransform().GetOrient();
    timeSinceStart_ = 0.0f;
}

// The qualified call runs this class's VInitialize even if a subclass overrides it.
void SpinningLogic::VCaptureStartState() { SpinningLogic::VInitialize(true); }

void SpinningLogic::VRestoreStartState() {
    if (GetOwner()) GetOwner()->GetTransform().SetOrient(startOrientation_);
    timeSinceStart_ = 0.0f;
}

void SpinningLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(spinAxis_, "Spin Axis", "Integer");
    stream.Serialize(spinSpeed_, "Spin Speed", "Float");
    stream.Serialize(spinning_, "Start Spinning", "Boolean");
    stream.Serialize(activationDistance_, "Activation Distance", "Float");
    stream.Serialize(activationTime_, "Activation Time", "Float");
}

void SpinningLogic::VUpdate(float dt) {
    if (!IsRunning() || !GetOwner()) return;
    if (!spinning_) {
        // This code never clears the flag, and the frame that sets it returns before turning.
        if (Near(GetOwner(), FindPlayer(), activationDistance_)) spinning_ = true;
        return;
    }
    // A ramp at or past 1, or not a number (no activation time), is full speed.
    float ramp = timeSinceStart_ / activationTime_;
    if (!(ramp < 1.0f)) ramp = 1.0f;
    // With an activation time of 2, one second in the ramp is 0.5 and each frame turns half of
    // speed times dt. The first spinning frame has ramp 0 and does not turn.
    const float angle = spinSpeed_ * ramp * dt;
    SD::TransformState& state = *GetOwnerState();
    switch (spinAxis_) {
        case 0:
            state.TurnLocalX(angle);
            break;
        case 1:
            state.TurnLocalY(angle);
            break;
        case 2:
            state.TurnLocalZ(angle);
            break;
        // Any other axis turns nothing, yet the ramp time still grows.
        default:
            break;
    }
    timeSinceStart_ += dt;
}

void SpinningLogic::RegisterFunctions() {
    RTTI_GETTER(&SpinningLogic::GetSpinAxis);
    RTTI_SETTER(&SpinningLogic::SetSpinAxis);
    RTTI_GETTER(&SpinningLogic::GetSpinSpeed);
    RTTI_SETTER(&SpinningLogic::SetSpinSpeed);
    RTTI_GETTER(&SpinningLogic::GetSpinActivationDistance);
    RTTI_SETTER(&SpinningLogic::SetSpinActivationDistance);
    RTTI_GETTER(&SpinningLogic::GetSpinTimeToActivate);
    RTTI_SETTER(&SpinningLogic::SetSpinTimeToActivate);
    RTTI_GETTER(&SpinningLogic::GetSpinStarted);
    RTTI_SETTER(&SpinningLogic::SetSpinStarted);
}

}  // namespace QV
