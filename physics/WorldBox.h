#pragma once
// The world box of a dynamic collider: what the broad phase pairs colliders by. The boxes of a
// substep lie in one array, in the order of the physics system's dynamic colliders, and a body
// fills its collider's box as it integrates it, while the new position is at hand.
#include <algorithm>
#include <cmath>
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

inline void Store(WorldBox& box, float lx, float ly, float lz, float hx, float hy, float hz) {
    box.lo.x = lx;
    box.lo.y = ly;
    box.lo.z = lz;
    box.hi.x = hx;
    box.hi.y = hy;
    box.hi.z = hz;
}

// Stores the corners when every one is finite, else makes the box unbounded; the check has no
// branch for each corner.
inline void Corners(WorldBox& box, float lx, float ly, float lz, float hx, float hy, float hz) {
    const float nought = (Nought(lx) + Nought(hx)) + (Nought(ly) + Nought(hy)) + (Nought(lz) + Nought(hz));
    if (!(nought == 0.0f)) return Unbounded(box);
    Store(box, lx, ly, lz, hx, hy, hz);
}

// The padding of a box that reaches `reach` from the origin or across: rounding in the pair
// tests never reaches past it, and it stays far inside a millionth of the sizes and distances
// involved.
inline float Pad(float reach) { return 1e-5f * reach + 1e-6f; }

// Stores the corners, padded. The largest reach is taken in pairs, not one value after another
// that each waits for.
inline void Finish(WorldBox& box, const SD::Vec3& lo, const SD::Vec3& hi) {
    const float rx = std::max(std::max(hi.x, -lo.x), hi.x - lo.x);
    const float ry = std::max(std::max(hi.y, -lo.y), hi.y - lo.y);
    const float rz = std::max(std::max(hi.z, -lo.z), hi.z - lo.z);
    const float pad = Pad(std::max(rx, std::max(ry, rz)));
    Corners(box, lo.x - pad, lo.y - pad, lo.z - pad, hi.x + pad, hi.y + pad, hi.z + pad);
}

}  // namespace worldbox

inline void ShapeWorldBox(const Shape* shape, const SD::Vec3& p, WorldBox& box) {
    box.bounded = true;
    box.empty = !shape;
    if (!shape) return;
    if (shape->GetType() != kShapeSphere) return worldbox::OtherShapeBox(*shape, p, box);
    // A negative radius (or not a number) has no box.
    const float r = static_cast<const Sphere*>(shape)->radius;
    if (!(r >= 0.0f)) return worldbox::Unbounded(box);
    // The reach Finish takes, for a sphere: on each axis the larger of the distance from the
    // origin, |p| + r, and the size across, 2r.
    const float farthest = std::max(std::max(std::fabs(p.x), std::fabs(p.y)), std::max(std::fabs(p.z), r));
    const float e = r + worldbox::Pad(farthest + r);
    // Every corner is finite when the place is and the corner farthest from the origin is, as
    // rounding keeps the order of the values: one check on the place, apart from the long chain
    // to the padding, and one on its end, where six checks of the corners would wait on it.
    using worldbox::Nought;
    const float nought = (Nought(p.x) + Nought(p.y)) + (Nought(p.z) + Nought(farthest + e));
    if (!(nought == 0.0f)) return worldbox::Unbounded(box);
    worldbox::Store(box, p.x - e, p.y - e, p.z - e, p.x + e, p.y + e, p.z + e);
}

}  // namespace Gedankenexperiment
