#pragma once
// The follow camera's visit to another object and what it does with the vehicle, kept in one
// place: whether the visit holds the vehicle's controls, whether it is gliding back to the vehicle,
// and, from the circle's end until the vehicle is clear of it, the object it visited, which the
// camera swings round the vehicle to keep out of its line of sight. The camera runs the visit and
// the vehicle reads it; the vehicle steps before its camera, so it reads the visit as the camera's
// last step left it.
#include "core/Vector.h"

namespace QV {

class Visit {
public:
    // The line of sight to the vehicle passes this far from the visited object, seen from above,
    // as far as a swing of kMostSwing allows.
    static constexpr double kClearance = 10.0;
    // The farthest the camera swings round the vehicle for it, in radians (60 degrees): the vehicle
    // is never seen side on.
    static constexpr double kMostSwing = 1.0471975511965976;

    // Where the camera stands for a follow or glide step, and the side it swings to.
    struct Swing {
        SD::Vec3d place;
        double side = 0.0;  // +1 or -1; 0 where no swing is needed
    };

    // The visit takes the vehicle's controls.
    void Begin();
    // The circle ended at `visited`, whose drawn box and the vehicle's reach `clearance` above or
    // below it: the camera glides back, keeping clear of it.
    void CircleEnded(const SD::Vec3d& visited, double clearance);
    // The glide back gave the controls back; the object is still kept clear of.
    void GiveBack();
    // The visit ended without its object; nothing is kept clear of.
    void Abandon();
    // Nothing of a visit: the camera starts following.
    void Reset();

    // From the step a visit takes the controls to the step the glide back gives them back.
    bool HoldsControls() const { return holdsControls_; }
    // From the circle's end until the controls come back.
    bool GlidingBack() const { return glidingBack_; }
    // Whether the camera swings round the vehicle to see past the object it visited.
    bool SwingsRound() const { return side_ != 0.0; }

    // `wanted` swung round the vehicle, seen from above, as far as it takes to keep the visited
    // object clear of the line of sight to the vehicle, to the side the camera first swung to;
    // `wanted` itself where it is clear. Changes nothing: the camera keeps the side it places by.
    Swing ClearOf(const SD::Vec3d& wanted, const SD::Vec3d& vehicle) const;
    void KeepSide(double side) { side_ = side; }

private:
    bool holdsControls_ = false;
    bool glidingBack_ = false;
    bool clearing_ = false;
    SD::Vec3d visitedAt_;
    double clearance_ = 0.0;
    double side_ = 0.0;
};

}  // namespace QV
