#include "game/cameras/Visit.h"

#include <algorithm>
#include <cmath>

namespace QV {

void Visit::Begin() {
    holdsControls_ = true;
    glidingBack_ = false;
}

void Visit::CircleEnded(const SD::Vec3d& visited, double clearance) {
    glidingBack_ = true;
    clearing_ = true;
    visitedAt_ = visited;
    clearance_ = clearance;
    side_ = 0.0;
}

void Visit::GiveBack() {
    holdsControls_ = false;
    glidingBack_ = false;
}

void Visit::Abandon() {
    glidingBack_ = true;
    clearing_ = false;
    side_ = 0.0;
}

void Visit::Reset() { *this = Visit(); }

Visit::Swing Visit::ClearOf(const SD::Vec3d& wanted, const SD::Vec3d& vehicle) const {
    if (!clearing_) return {wanted, side_};
    // Seen from above: the visited object's bearing from the vehicle, and the camera's.
    const double ax = visitedAt_.x - vehicle.x, az = visitedAt_.z - vehicle.z;
    const double ux = wanted.x - vehicle.x, uz = wanted.z - vehicle.z;
    const double toObject = std::hypot(ax, az), toCamera = std::hypot(ux, uz);
    // Right over or under the object there is no side to swing to; without a distance behind, no
    // line of sight to clear.
    if (toObject < 1.0 || toCamera < 1e-6) return {wanted, side_};
    // The line of sight's height where it passes nearest the object, seen from above.
    const double along = std::clamp(-(ax * ux + az * uz) / (toCamera * toCamera) + 1.0, 0.0, 1.0);
    if (std::fabs(visitedAt_.y - (wanted.y + along * (vehicle.y - wanted.y))) > clearance_) return {wanted, 0.0};
    // The least angle between the two bearings that keeps the object kClearance from the line of
    // sight, which ends at the camera (an object farther behind than that is behind the camera),
    // held to kMostSwing so the vehicle is never seen side on; within that distance of the object,
    // less in step with the distance, so the camera does not jump as the vehicle comes out through
    // the object.
    double least = kMostSwing * toObject / kClearance;
    if (toObject >= toCamera + kClearance) {
        least = 0.0;
    } else if (toObject >= kClearance) {
        // Where the line of sight's nearest point to the object is the camera, the angle at which
        // the camera stands the clearance off; elsewhere the one at which the line passes it.
        const bool pastTheCamera = toObject * toObject - kClearance * kClearance > toCamera * toCamera;
        least = pastTheCamera
                    ? std::acos(std::clamp((toObject * toObject + toCamera * toCamera - kClearance * kClearance) /
                                               (2.0 * toObject * toCamera),
                                           -1.0, 1.0))
                    : std::asin(kClearance / toObject);
        least = std::min(kMostSwing, least);
    }
    const double cross = ax * uz - az * ux, dot = ax * ux + az * uz;
    const double apart = std::atan2(cross, dot);
    if (std::fabs(apart) >= least) return {wanted, 0.0};
    // Swung round the vehicle to that angle on the side it first swung to, so that the camera does
    // not come round through the object while the vehicle is near it; never nearer the vehicle than
    // the object's clearance, or the glide's way round would close in on it. Once the way behind is
    // clear the camera comes back round at the bounded rate of every follow step, by which time the
    // vehicle has left the object behind the camera.
    const double side = side_ != 0.0 ? side_ : (apart >= 0.0 ? 1.0 : -1.0);
    const double turn = side * least - apart;
    const double c = std::cos(turn), s = std::sin(turn);
    const double stretch = std::max(1.0, kClearance / toCamera);
    return {SD::Vec3d(vehicle.x + (ux * c - uz * s) * stretch, wanted.y, vehicle.z + (ux * s + uz * c) * stretch),
            side};
}

}  // namespace QV
