#pragma once
// The world box of a dynamic collider: what the broad phase pairs colliders by. The boxes of a
// substep lie in one array, in the order of the physics system's dynamic colliders, and a body
// fills its collider's box as it integrates it, while the new position is at hand.
#include <algorithm>
#include <cstdint>

#include "core/Vector.h"
#include "physics/Shapes.h"

namespace Gedankenexperiment {

class Collider;

// The box that holds everything any pair test can reach of the collider's shape at its
// position, a little enlarged so that rounding in the tests never reaches past it. Not bounded
// when the shape has no such box (height maps, meshes, unusual sizes, positions that are not
// finite): such a collider is paired with every other. A collider without a shape has an
// empty box and is paired with none.
struct WorldBox {
    SD::Vec3 lo, hi;
    bool bounded = true;
    bool empty = false;
    uint32_t substep = 0;  // the substep the box was made in
};

// The box of the collider at its position.
void DynamicWorldBox(const Collider& collider, WorldBox& box);
// The box of a shape (null: empty) at the position; the sphere, the shape of nearly every body,
// is made inline.
inline void ShapeWorldBox(const Shape* shape, const SD::Vec3& p, WorldBox& box);

namespace worldbox {

void OtherShapeBox(const Shape& shape, const SD::Vec3& p, WorldBox& box);
void Unbounded(WorldBox& box);

// Zero for a finite value; not a number for an infinite one or one that is not a number.
inline float Nought(float v) { return v - v; }

// Stores the corners, padded so that rounding in the tests never reaches past them; it stays far
// inside a millionth of the sizes and distances involved. The largest reach and the check that
// every corner is finite are taken in pairs, not one value after another that each waits for,
// and the check has no branch for each corner.
inline void Finish(WorldBox& box, const SD::Vec3& lo, const SD::Vec3& hi) {
    const float rx = std::max(std::max(hi.x, -lo.x), hi.x - lo.x);
    const float ry = std::max(std::max(hi.y, -lo.y), hi.y - lo.y);
    const float rz = std::max(std::max(hi.z, -lo.z), hi.z - lo.z);
    const float pad = 1e-5f * std::max(rx, std::max(ry, rz)) + 1e-6f;
    const float lx = lo.x - pad, ly = lo.y - pad, lz = lo.z - pad;
    const float hx = hi.x + pad, hy = hi.y + pad, hz = hi.z + pad;
    const float nought = (Nought(lx) + Nought(hx)) + (Nought(ly) + Nought(hy)) + (Nought(lz) + Nought(hz));
    if (!(nought == 0.0f)) return Unbounded(box);
    box.lo.x = lx;
    box.lo.y = ly;
    box.lo.z = lz;
    box.hi.x = hx;
    box.hi.y = hy;
    box.hi.z = hz;
}

}  // namespace worldbox

inline void ShapeWorldBox(const Shape* shape, const SD::Vec3& p, WorldBox& box) {
    box.bounded = true;
    box.empty = !shape;
    if (!shape) return;
    if (shape->GetType() != kShapeSphere) return worldbox::OtherShapeBox(*shape, p, box);
    // A place or radius that is not finite makes corners that are not, which Finish finds; a
    // negative radius (or not a number) has no box.
    const float r = static_cast<const Sphere*>(shape)->radius;
    if (!(r >= 0.0f)) return worldbox::Unbounded(box);
    worldbox::Finish(box, p - SD::Vec3(r, r, r), p + SD::Vec3(r, r, r));
}

}  // namespace Gedankenexperiment
