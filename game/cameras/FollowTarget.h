#pragma once
// What the follow camera (VernholmCameraLogic) asks of the object it follows, the player's
// vehicle: how far it rolls, for the view to lean with it, how far its speed widens the view, and
// its controls, which the camera takes away while it visits another object. The lens is the
// camera's alone.

namespace QV {

class FollowTarget {
public:
    // The roll as a share of the most the vehicle may roll; 0 for one allowed no roll.
    virtual float RollShare() const = 0;
    // The share, 0 to 1, of the camera's widening the vehicle's speed asks for; negative while it
    // asks for none (the camera then leaves its view as it is).
    virtual float ViewWidening() const = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;

protected:
    ~FollowTarget() = default;
};

}  // namespace QV
