#pragma once
// The follow camera's view over rising ground: a vehicle pressed into an island's slope and
// watched along a view sloping down, or level, leaves a picture of nothing but hillside, so the
// view is lifted to the lowest slope at which the way ahead of the vehicle along it clears the
// ground. The ground ahead barely moves between two steps: the search starts from the slope the
// last step found and most steps settle in three probes, all against the solid statics gathered
// once about the fan of slopes.
#include <cmath>

#include "core/Vector.h"

namespace QV {

class GroundLift {
public:
    // How far ahead of the vehicle the way must be clear.
    static constexpr double kAhead = 30.0;
    // How far above the lowest clear slope a lift may land: under a third of a degree.
    static constexpr double kTolerance = 0.005;

    // The view held to `maxSlope` (WithSlopeAtMost) and lifted, to `maxSlope` at most, until the
    // way from `target` ahead along it clears the ground.
    SD::Vec3d Apply(const SD::Vec3d& view, const SD::Vec3d& target, double maxSlope);

private:
    // The slope the last lift found; not a number when the last view needed none.
    double lastSlope_ = std::nan("");
};

}  // namespace QV
