#include "physics/WorldBox.h"

#include <cmath>
#include <limits>

#include "physics/Collider.h"
#include "physics/PairSupport.h"
#include "physics/PairTests.h"

namespace Gedankenexperiment {

namespace {

// Not negative; false for a value that is not a number. An infinite size makes corners that are
// not finite, which Finish finds: finiteness is checked there alone, on the corners.
bool Size(float v) { return v >= 0.0f; }
bool Size(const SD::Vec3& v) { return Size(v.x) && Size(v.y) && Size(v.z); }

// The lesser and the greater, keeping a value that is not a number from either side (std::min
// and std::max drop one in their second argument), so that Finish finds it in the corners.
float Least(float a, float b) { return std::min(a, b) + worldbox::Nought(b); }
float Most(float a, float b) { return std::max(a, b) + worldbox::Nought(b); }
SD::Vec3 Min(const SD::Vec3& a, const SD::Vec3& b) { return {Least(a.x, b.x), Least(a.y, b.y), Least(a.z, b.z)}; }
SD::Vec3 Max(const SD::Vec3& a, const SD::Vec3& b) { return {Most(a.x, b.x), Most(a.y, b.y), Most(a.z, b.z)}; }

// The box around two boxes, each a centre and half sizes.
void FinishJoined(WorldBox& box, const SD::Vec3& c1, const SD::Vec3& h1, const SD::Vec3& c2, const SD::Vec3& h2) {
    worldbox::Finish(box, Min(c1 - h1, c2 - h2), Max(c1 + h1, c2 + h2));
}

}  // namespace

void worldbox::Unbounded(WorldBox& box) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    box.bounded = false;
    box.lo = SD::Vec3(-kInfinity, -kInfinity, -kInfinity);
    box.hi = SD::Vec3(kInfinity, kInfinity, kInfinity);
}

void worldbox::OtherShapeBox(const Shape& shape, const SD::Vec3& p, WorldBox& box) {
    switch (shape.GetType()) {
        case kShapeSphereFF: {
            // Its shell is centred above it; against a cylinder it stands at its position.
            const auto& field = static_cast<const SphereFF&>(shape);
            const float shell = field.radius + field.fieldThickness;
            if (!Size(field.radius) || !Size(field.fieldThickness)) return Unbounded(box);
            return FinishJoined(box, p, SD::Vec3(field.radius, field.radius, field.radius),
                                p + SD::Vec3(0.0f, kFieldLift, 0.0f), SD::Vec3(shell, shell, shell));
        }
        case kShapeAAB: {
            // Against a sphere the box stands at its offset, against another box at its position.
            const SD::Vec3& e = static_cast<const AxisABox&>(shape).extents;
            if (!Size(e)) return Unbounded(box);
            return FinishJoined(box, p, e, p + ScaledOffset(shape), e);
        }
        case kShapeOBB: {
            const SD::Vec3& e = static_cast<const OrientedBox&>(shape).extents;
            const SD::Vec3 offset = ScaledOffset(shape);
            const SD::Mtx33 m = Orientation(shape);
            if (!Size(e)) return Unbounded(box);
            SD::Vec3 half;
            for (int i = 0; i < 3; ++i) {
                const SD::Vec3 axis = m.GetColumn(i);
                const float extent = i == 0 ? e.x : i == 1 ? e.y : e.z;
                half += SD::Vec3(std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)) * extent;
            }
            return Finish(box, p + offset - half, p + offset + half);
        }
        case kShapeCylinder: {
            const auto& cylinder = static_cast<const Cylinder&>(shape);
            const float r = cylinder.radius;
            if (!Size(r)) return Unbounded(box);
            return FinishJoined(box, p + cylinder.point1, SD::Vec3(r, r, r), p + cylinder.point2, SD::Vec3(r, r, r));
        }
        default:
            return Unbounded(box);
    }
}

void DynamicWorldBox(const Collider& collider, WorldBox& box) {
    ShapeWorldBox(collider.GetShape(), collider.position, box);
}

}  // namespace Gedankenexperiment
