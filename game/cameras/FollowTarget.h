#pragma once
// What the follow camera (VernholmCameraLogic) asks of the object it follows, the player's
// vehicle: how far it rolls, for the view to lean with it, its controls, which the camera takes
// away while it flies out to a lookout, and a turn towards the way on while they are away. The
// field of view at rest is the camera's, which the vehicle widens with its speed.
#include "core/Vector.h"

namespace QV {

constexpr float kFollowRestFov = 25.0f;

class FollowTarget {
public:
    // The roll as a share of the most the vehicle may roll; 0 for one allowed no roll.
    virtual float RollShare() const = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;
    // Turns the heading about the world's up, seen from above, towards `place` by the least turn
    // that brings it within `aside` radians of the heading, and by `most` radians at most.
    virtual void TurnTowards(const SD::Vec3& place, float aside, float most) = 0;
    // Flies on along the heading at `speed` at least, whatever its speed across it.
    virtual void SpeedAtLeast(float speed) = 0;

protected:
    ~FollowTarget() = default;
};

}  // namespace QV
