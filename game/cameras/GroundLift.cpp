#include "game/cameras/GroundLift.h"

#include <algorithm>
#include <vector>

#include "game/cameras/CameraMath.h"
#include "physics/PhysicsSystem.h"
#include "physics/StaticProbe.h"

namespace QV {
namespace {

// The way ahead of the target along one heading, at any slope from the lowest to the steepest,
// probed against the solid statics gathered once about all of those ways.
class WayAhead {
public:
    WayAhead(Gedankenexperiment::Physics_System& physics, const SD::Vec3d& target, const SD::Vec3d& flat, double lowest,
             double steepest)
        : target_(target),
          flat_(flat),
          near_(physics.SolidStaticsNear(
              ToFloat(Add(target, SD::Vec3d(0.0, std::min(lowest, 0.0) * GroundLift::kAhead, 0.0))),
              ToFloat(Add(target, SD::Vec3d(flat.x, std::max(steepest, 0.0), flat.z) * GroundLift::kAhead)), 0.0f)) {}

    // Whether the way rising by `slope` meets no ground.
    bool Clear(double slope) const {
        const SD::Vec3 from = ToFloat(target_);
        const SD::Vec3 to = ToFloat(Add(target_, SD::Vec3d(flat_.x, slope, flat_.z) * GroundLift::kAhead));
        return Gedankenexperiment::ClearPartAmong(near_, from, to, 0.0f) >= 1.0f;
    }

private:
    SD::Vec3d target_;
    SD::Vec3d flat_;
    // The physics system's own list: it holds while no other query is made, which is while the
    // lift searches.
    const std::vector<Gedankenexperiment::Collider*>& near_;
};

// The lowest slope from `low` up to `steepest` at which the way is clear, at most kTolerance above
// it; `steepest` when none is. `last` is the slope the last step found, and then the one found now.
double LowestClearSlope(const WayAhead& way, double low, double steepest, double& last) {
    if (low >= steepest || way.Clear(low)) {
        last = std::nan("");
        return low;
    }
    // From here `low` is blocked and `high` clear, or the steepest slope, where the search ends
    // either way.
    double high = steepest;
    if (last > low && last < steepest) {
        // The last step's slope and one a tolerance beyond it bracket the answer in most steps.
        (way.Clear(last) ? high : low) = last;
        const double beside = high == last ? last - GroundLift::kTolerance : last + GroundLift::kTolerance;
        if (beside > low && beside < high) (way.Clear(beside) ? high : low) = beside;
    } else if (!way.Clear(high)) {
        last = high;
        return high;
    }
    while (high - low > GroundLift::kTolerance) {
        const double mid = 0.5 * (low + high);
        (way.Clear(mid) ? high : low) = mid;
    }
    last = high;
    return high;
}

}  // namespace

SD::Vec3d GroundLift::Apply(const SD::Vec3d& view, const SD::Vec3d& target, double maxSlope) {
    const SD::Vec3d held = WithSlopeAtMost(view, maxSlope);
    const double flatLength = std::sqrt(view.x * view.x + view.z * view.z);
    Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek();
    if (!physics || !(flatLength > 1e-9)) return held;
    const SD::Vec3d flat(view.x / flatLength, 0.0, view.z / flatLength);
    const double low = held.y / flatLength;
    const double slope = LowestClearSlope(WayAhead(*physics, target, flat, low, maxSlope), low, maxSlope, lastSlope_);
    return SD::Vec3d(flat.x, slope, flat.z) * flatLength;
}

}  // namespace QV
