#pragma once
// What the follow camera (VernholmCameraLogic) asks of the object it follows, the player's
// vehicle: how far it rolls, for the view to lean with it, and its controls, which the camera takes
// away while it visits another object. The field of view at rest is the camera's, which the vehicle
// widens with its speed.

namespace QV {

constexpr float kFollowRestFov = 25.0f;

class FollowTarget {
public:
    // The roll as a share of the most the vehicle may roll; 0 for one allowed no roll.
    virtual float RollShare() const = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;

protected:
    ~FollowTarget() = default;
};

}  // namespace QV
