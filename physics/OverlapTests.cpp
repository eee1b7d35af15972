/*
 * Chooses and runs the coarse overlap test for a pair of shapes. GetOverlapTest looks the pair's
 * kinds up in a table of functions. Each function reduces the shapes to world-space axis-aligned
 * boxes through ShapeBox, or to a sphere or a reach box, and compares them. A mesh's box is worked
 * out on its first ShapeBox call and kept on the shape, centred at the resting position an
 * installed IRestingPositionQuery gives for its owner, else at the given position.
 */
#include "physics/OverlapTests.h"

#include <algorithm>
#include <cmath>

#include "physics/Collider.h"
#include "physics/MeshData.h"
#include "physics/PairSupport.h"
#include "physics/WorldBox.h"
#include "platform/Seam.h"

namespace Gedankenexperiment {
namespace {

// The query ShapeBox asks for a mesh's resting centre; when none is installed, ShapeBox uses the
// given position.
platform::Seam<IRestingPositionQuery> g_restingPosition{"Gedankenexperiment::IRestingPositionQuery"};

bool BoxBox(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b) {
    SD::Vec3 c1, e1, c2, e2;
    return ShapeBox(first, a, &c1, &e1) && ShapeBox(second, b, &c2, &e2) && BoxesTouch(c1, e1, c2, e2);
}

bool SphereBox(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b) {
    SD::Vec3 c, e;
    // The cast relies on the first shape being a sphere; the table places this test only in the
    // sphere row.
    return ShapeBox(second, b, &c, &e) && SphereTouchesBox(a, static_cast<Sphere&>(first).radius, c, e);
}

bool BoxSphere(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b) {
    return SphereBox(second, b, first, a);
}

// A field or a cylinder has no box of its own: a box is tested against the box of everything
// its pair tests reach (a field's shell above it, a cylinder's rounded ends). One whose sizes
// give no bounded box touches every box, as it is paired with every dynamic collider.
bool BoxReach(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b) {
    SD::Vec3 c, e;
    if (!ShapeBox(first, a, &c, &e)) return false;
    WorldBox reach;
    ShapeWorldBox(&second, b, reach);
    // The comparison is inclusive on every axis, so boxes that only meet at a face count as
    // touching.
    return !(reach.lo.x > c.x + e.x || reach.hi.x < c.x - e.x || reach.lo.y > c.y + e.y || reach.hi.y < c.y - e.y ||
             reach.lo.z > c.z + e.z || reach.hi.z < c.z - e.z);
}

bool ReachBox(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b) {
    return BoxReach(second, b, first, a);
}

using Row = OverlapTest[kShapeTypeCount];
// Rows: the first shape's kind; columns: the second's (Sphere, OBB, AAB, HM, SphereFF,
// Cylinder, Mesh). A box-box entry reads each shape's own box, so it serves the oriented box,
// the height map and the mesh alike.
const Row kTable[kShapeTypeCount] = {
    {nullptr, nullptr, &SphereBox, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, &BoxBox, nullptr, nullptr, nullptr, nullptr},
    {&BoxSphere, &BoxBox, &BoxBox, &BoxBox, &BoxReach, &BoxReach, &BoxBox},
    {nullptr, nullptr, &BoxBox, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, &ReachBox, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, &ReachBox, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, &BoxBox, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

OverlapTest GetOverlapTest(int firstType, int secondType) {
    // Kinds outside the table give null, and so do its null entries. Only pairs with an
    // axis-aligned box on at least one side have a test.
    if (firstType < 0 || firstType >= kShapeTypeCount || secondType < 0 || secondType >= kShapeTypeCount)
        return nullptr;
    return kTable[firstType][secondType];
}

bool BoxesTouch(const SD::Vec3& c1, const SD::Vec3& e1, const SD::Vec3& c2, const SD::Vec3& e2) {
    // For example, centres 0 and 3 on x with half sizes 1 and 2 give 3 - 3 = 0, so boxes that just
    // meet touch.
    return (e1.x + e2.x) - std::fabs(c1.x - c2.x) >= 0.0f && (e1.y + e2.y) - std::fabs(c1.y - c2.y) >= 0.0f &&
           (e1.z + e2.z) - std::fabs(c1.z - c2.z) >= 0.0f;
}

bool SphereTouchesBox(const SD::Vec3& p, float r, const SD::Vec3& c, const SD::Vec3& e) {
    // Clamping the centre into the box gives the box's nearest point; for a centre inside, q
    // equals p and the distance is 0. std::clamp needs non-negative half sizes.
    const SD::Vec3 q(std::clamp(p.x, c.x - e.x, c.x + e.x), std::clamp(p.y, c.y - e.y, c.y + e.y),
                     std::clamp(p.z, c.z - e.z, c.z + e.z));
    // Because this is written as not-less-than, a NaN distance counts as touching, unlike the
    // oriented test below.
    return !(r * r < (p - q).LengthSq());
}

bool SphereTouchesOrientedBox(const SD::Vec3& p, float r, const SD::Vec3& c, const SD::Vec3& e, const SD::Mtx33& R) {
    const float half[3] = {e.x, e.y, e.z};
    SD::Vec3 q = c;
    for (int i = 0; i < 3; ++i) {
        const SD::Vec3 axis = R.GetColumn(i);
        // Each column of R is taken as a box axis. p's offset along the axis is clamped to the
        // half size, and the clamped steps rebuild the nearest point.
        const float d = std::clamp(axis.Dot(p - c), -half[i], half[i]);
        q = q + axis * d;
    }
    return (p - q).LengthSq() <= r * r;
}

SD::Vec3 WorldHalfSizes(const SD::Mtx33& R, const SD::Vec3& e) {
    const SD::Mtx33 a = R.GetAbs();
    // The absolute rotation times the half sizes gives the enclosing axis-aligned box. For
    // example, half sizes of 1 on x and z turned 45 degrees about y reach 0.707 + 0.707 ≈ 1.414
    // along x.
    return {a(0, 0) * e.x + a(0, 1) * e.y + a(0, 2) * e.z, a(1, 0) * e.x + a(1, 1) * e.y + a(1, 2) * e.z,
            a(2, 0) * e.x + a(2, 1) * e.y + a(2, 2) * e.z};
}

bool ShapeBox(Shape& shape, const SD::Vec3& p, SD::Vec3* centre, SD::Vec3* halfSizes) {
    switch (shape.GetType()) {
        case kShapeAAB:
            *centre = p;
            *halfSizes = static_cast<AxisABox&>(shape).extents;
            return true;
        case kShapeOBB:
            *centre = p;
            *halfSizes = WorldHalfSizes(Orientation(shape), static_cast<OrientedBox&>(shape).extents);
            return true;
        case kShapeHeightMap: {
            const auto& map = static_cast<const HeightMap&>(shape);
            *centre = p + SD::Vec3(0.0f, map.heightScale * 0.5f, 0.0f);
            *halfSizes = SD::Vec3(map.sizeX, map.heightScale, map.sizeZ);
            return true;
        }
        case kShapeMesh: {
            auto& mesh = static_cast<Mesh&>(shape);
            // The bounds are computed once and kept, so later changes of scale or orientation do
            // not reach them. A mesh without a collider counts as unscaled, and one without data
            // has zero extents.
            if (!mesh.hasBounds) {
                mesh.hasBounds = true;
                const Collider* collider = mesh.GetCollider();
                const SD::Vec3 scale = collider ? collider->GetScale() : SD::Vec3(1.0f, 1.0f, 1.0f);
                const SD::Vec3 extents = mesh.data ? mesh.data->extents : SD::Vec3();
                mesh.bounds = WorldHalfSizes(Orientation(mesh), Multiply(scale, extents));
                SD::GameObject* owner = collider ? collider->GetOwner() : nullptr;
                const IRestingPositionQuery* query = g_restingPosition.Installed();
                // With no owner, no installed query, or a query that returns false, the box stays
                // centred at p.
                mesh.hasRestingCentre = owner && query && query->RestingPosition(owner, &mesh.restingCentre);
            }
            *centre = mesh.hasRestingCentre ? mesh.restingCentre : p;
            *halfSizes = mesh.bounds;
            return true;
        }
        default:
            // A sphere, a field or a cylinder has no box here, so the caller gets false.
            return false;
    }
}

bool SetRestingPositionQuery(IRestingPositionQuery* query) { return g_restingPosition.Install(query); }
void RemoveRestingPositionQuery(IRestingPositionQuery* query) { g_restingPosition.Remove(query); }

}  // namespace Gedankenexperiment
