/*
 * Each test takes two shapes at their colliders' positions and writes at most one contact record,
 * whose normal points from the second collider towards the first and whose depth is how far the
 * first must move along it. GetPairTest picks a test from a table indexed by the two shape kinds.
 * Tests for the reverse order run the sphere-first test with the arguments swapped. GetPairTest
 * never returns null, so callers can invoke its result directly. The helpers above the table are
 * outside the anonymous namespace.
 */
#include "physics/PairTests.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/Geometry.h"
#include "physics/PairSupport.h"

namespace Gedankenexperiment {

bool FillContact(ContactTable& contacts, Shape& first, Shape& second, const SD::Vec3& normal, float depth,
                 float restitution) {
    // When Add gives no record, nothing is written and the test reports no contact, even though
    // the shapes touch.
    Contact* record = contacts.Add();
    if (!record) return false;
    record->first = first.GetCollider();
    record->second = second.GetCollider();
    record->normal = normal;
    record->depth = depth;
    record->restitution = restitution;
    return true;
}

// A shape with no collider gets a zero offset.
SD::Vec3 ScaledOffset(const Shape& shape) {
    const Collider* c = shape.GetCollider();
    // Most colliders have no offset: the scale, behind the object and its transform, is then
    // not fetched for every sphere-box test.
    if (!c || c->positionOffset == SD::Vec3()) return SD::Vec3();
    return Multiply(c->GetScale(), c->positionOffset);
}

SD::Mtx33 Orientation(const Shape& shape) {
    const Collider* c = shape.GetCollider();
    // Without a collider or a transform, the default-constructed matrix is used.
    return c && c->GetTransform() ? c->GetTransform()->GetOrient() : SD::Mtx33();
}

bool CellUnder(const HeightMap& map, const SD::Vec3& mapPosition, const SD::Vec3& p, HeightMapCell* cell) {
    if (!map.IsUsable() || !(map.sizeX > 0.0f) || !(map.sizeZ > 0.0f)) return false;
    HeightMapCell& c = *cell;
    c.map = &map;
    c.cellX = map.sizeX / map.width;
    c.cellZ = map.sizeZ / map.height;
    const SD::Mtx33 m = Orientation(map);
    c.X = UnitOr(m.GetColumn(0), SD::Vec3(1, 0, 0));
    c.Z = UnitOr(m.GetColumn(2), SD::Vec3(0, 0, 1));
    // origin is one cell in from the map's corner. For example, sizeX 100 and width 10 give cellX
    // 10, so origin lies 40 from the centre along -X, not 50.
    c.origin = mapPosition - c.X * ((map.sizeX - 2 * c.cellX) * 0.5f) - c.Z * ((map.sizeZ - 2 * c.cellZ) * 0.5f);
    const SD::Vec3 local = m.GetInverse() * (p - c.origin);
    c.fi = local.x / c.cellX;
    c.fj = local.z / c.cellZ;
    // Written negated so that a NaN coordinate is refused too. fi may lie in (-1, width-1), so
    // cell i+1's corner never passes the last column.
    if (!(c.fi > -1.0f && c.fj > -1.0f && c.fi < float(map.width - 1) && c.fj < float(map.height - 1))) return false;
    // The cast truncates towards zero, so an fi of -0.5 still gives cell 0.
    c.i = static_cast<int>(c.fi);
    c.j = static_cast<int>(c.fj);
    return true;
}

SD::Vec3 HeightMapCell::Corner(int mi, int kj) const {
    // Three bytes per pixel, rows width pixels long. The first byte scales to heightScale at 255.
    // The size_t cast keeps the index product out of int range.
    const float lift = map->pixels[3 * (size_t(kj) * map->width + mi)] * map->heightScale / 255.0f;
    return origin + X * (mi * cellX) + Z * (kj * cellZ) + SD::Vec3(0.0f, lift, 0.0f);
}

Body* BodyOf(const Shape& shape) { return shape.GetCollider() ? shape.GetCollider()->GetBody() : nullptr; }

// A side without a collider counts as 0, which makes the result 0.
float SmallerRestitution(const Shape& first, const Shape& second) {
    const Collider* a = first.GetCollider();
    const Collider* b = second.GetCollider();
    return std::min(a ? a->restitution : 0.0f, b ? b->restitution : 0.0f);
}

namespace {

const SD::Vec3 kUp(0.0f, 1.0f, 0.0f);

// Any index but 0 or 1 reads z.
float Axis(const SD::Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

SD::Vec3 AxisVector(int i, float sign) {
    SD::Vec3 v;
    (i == 0 ? v.x : i == 1 ? v.y : v.z) = sign;
    return v;
}

// A sphere of radius r at a against the segment of a cylinder of radius R: the nearest point of
// the axis, and a normal from it towards the sphere.
bool SphereAgainstAxis(Shape& first, const SD::Vec3& a, float r, Shape& second, const SD::Vec3& p1, const SD::Vec3& p2,
                       float R, ContactTable& contacts) {
    // k points from the nearest point of the axis segment to the sphere's centre. For example, r
    // 1, R 2 and a distance of 2.5 give depth 0.5.
    const SD::Vec3 k = a - ClosestPointOnSegment(a, p1, p2);
    const float reach = r + R;
    const float distSq = k.LengthSq();
    // Strict: spheres exactly touching the cylinder surface make no contact.
    if (!(reach * reach > distSq)) return false;
    // A centre lying on the axis has no direction of its own, so it is pushed straight up by the
    // full reach.
    if (distSq == 0.0f) return FillContact(contacts, first, second, kUp, reach, kSphereRestitution);
    const float dist = std::sqrt(distSq);
    return FillContact(contacts, first, second, k * (1.0f / dist), reach - dist, kSphereRestitution);
}

bool NoContact(Shape&, const SD::Vec3&, Shape&, const SD::Vec3&, ContactTable&) { return false; }

template <PairTest Mirrored>
bool Swap(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    // The record then names the sphere or field as first, whichever side the table was asked with.
    return Mirrored(second, b, first, a, contacts);
}

constexpr PairTest kNone = &NoContact;

// Row: the first shape's kind; column: the second's. Null marks the pairs the game never
// combines; they are answered with no contact as well.
const PairTest kPairTests[kShapeTypeCount][kShapeTypeCount] = {
    {&SphereSphere, &SphereOBB, &SphereAAB, &SphereHeightMap, &SphereField, &SphereCylinder, &SphereMesh},
    {&Swap<SphereOBB>, kNone, kNone, kNone, nullptr, kNone, kNone},
    {&Swap<SphereAAB>, kNone, &AABAAB, kNone, nullptr, kNone, kNone},
    {&Swap<SphereHeightMap>, kNone, kNone, nullptr, nullptr, kNone, nullptr},
    {&Swap<SphereField>, nullptr, nullptr, nullptr, nullptr, &FieldCylinder, nullptr},
    {&Swap<SphereCylinder>, kNone, kNone, kNone, &Swap<FieldCylinder>, kNone, kNone},
    {&Swap<SphereMesh>, kNone, kNone, nullptr, nullptr, kNone, nullptr},
};

}  // namespace

// Unknown kinds and null cells both get kNone.
PairTest GetPairTest(int firstType, int secondType) {
    if (firstType < 0 || firstType >= kShapeTypeCount || secondType < 0 || secondType >= kShapeTypeCount) return kNone;
    PairTest test = kPairTests[firstType][secondType];
    return test ? test : kNone;
}

bool SphereSphere(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    const SD::Vec3 d = a - b;
    // The casts rely on the table sending only sphere pairs here.
    const float reach = static_cast<Sphere&>(first).radius + static_cast<Sphere&>(second).radius;
    const float distSq = d.LengthSq();
    if (!(reach * reach > distSq)) return false;
    if (distSq == 0.0f) return FillContact(contacts, first, second, kUp, reach, kSphereRestitution);
    const float dist = std::sqrt(distSq);
    // For example, radii 1 and 2 with centres 2 apart give depth 1 and a normal of (a - b) / 2.
    return FillContact(contacts, first, second, d * (1.0f / dist), reach - dist, kSphereRestitution);
}

bool SphereAAB(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    const float r = static_cast<Sphere&>(first).radius;
    const SD::Vec3& e = static_cast<AxisABox&>(second).extents;
    const SD::Vec3 c = b + ScaledOffset(second);
    // q is the point of the box nearest the sphere's centre; it equals a when the centre is
    // inside.
    const SD::Vec3 q(std::clamp(a.x, c.x - e.x, c.x + e.x), std::clamp(a.y, c.y - e.y, c.y + e.y),
                     std::clamp(a.z, c.z - e.z, c.z + e.z));
    const float distSq = (a - q).LengthSq();
    // Touching counts here, unlike in the sphere-sphere test.
    if (!(distSq <= r * r)) return false;
    // A sphere that moved farther this substep than from where it was to the box is let through.
    if (const Collider* sphere = first.GetCollider()) {
        if ((sphere->position - sphere->previousPosition).LengthSq() > (q - sphere->previousPosition).LengthSq())
            return false;
    }
    SD::Vec3 normal;
    bool outside = false;
    // The first axis, in x, y, z order, on which the centre lies beyond a face picks the normal.
    // At a corner beyond +x and -y, the normal is +x.
    for (int i = 0; i < 3 && !outside; ++i) {
        const float ai = Axis(a, i), ci = Axis(c, i), ei = Axis(e, i);
        if (ai > ci + ei) {
            normal = AxisVector(i, 1.0f);
            outside = true;
        } else if (ai < ci - ei) {
            normal = AxisVector(i, -1.0f);
            outside = true;
        }
    }
    if (!outside) {
        // The centre is inside: out through the face it is nearest to.
        int best = 0;
        float least = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float penetration = Axis(e, i) - std::fabs(Axis(a, i) - Axis(c, i));
            // Ties keep the earlier axis.
            if (i == 0 || penetration < least) {
                least = penetration;
                best = i;
            }
        }
        // A centre exactly on the box's middle plane is sent out through the + face.
        normal = AxisVector(best, Axis(a, best) >= Axis(c, best) ? 1.0f : -1.0f);
    }
    // With the centre inside, dist is 0, so the depth is the full radius however deep the sphere
    // sits.
    return FillContact(contacts, first, second, normal, r - std::sqrt(distSq), SmallerRestitution(first, second));
}

bool AABAAB(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    // The positions are used without ScaledOffset.
    const SD::Vec3 d = a - b;
    const SD::Vec3 sum = static_cast<AxisABox&>(first).extents + static_cast<AxisABox&>(second).extents;
    const float o[3] = {sum.x - std::fabs(d.x), sum.y - std::fabs(d.y), sum.z - std::fabs(d.z)};
    // Touching faces (an overlap of 0) count.
    if (!(o[0] >= 0.0f && o[1] >= 0.0f && o[2] >= 0.0f)) return false;
    // Ties go to z, then y: x only when it is strictly the least.
    const int axis = (o[0] < o[1] && o[0] < o[2]) ? 0 : (o[1] < o[2] ? 1 : 2);
    // For example, summed extents (2,2,2) and d (1.5,0.5,0) give overlaps (0.5,1.5,2), normal +x
    // and depth 0.5. A d of 0 on that axis gives +.
    const SD::Vec3 normal = AxisVector(axis, Axis(d, axis) >= 0.0f ? 1.0f : -1.0f);
    return FillContact(contacts, first, second, normal, o[axis], kBoxBoxRestitution);
}

bool SphereOBB(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    const float r = static_cast<Sphere&>(first).radius;
    const SD::Vec3& e = static_cast<OrientedBox&>(second).extents;
    const SD::Vec3 c = b + ScaledOffset(second);
    const SD::Mtx33 m = Orientation(second);
    const SD::Vec3 rel = a - c;
    SD::Vec3 q = c;
    for (int i = 0; i < 3; ++i) {
        const SD::Vec3 axis = m.GetColumn(i);
        const float extent = Axis(e, i);
        // Each term moves q along one box axis, clamped to its half size, building the nearest
        // point of the box.
        q += axis * std::clamp(rel.Dot(axis), -extent, extent);
    }
    const float distSq = (a - q).LengthSq();
    if (!(distSq <= r * r)) return false;
    // A centre inside the box is pushed away from the box's centre (or up from it) by the full
    // radius.
    if (distSq < 1e-8f) return FillContact(contacts, first, second, UnitOr(rel, kUp), r, kOBBRestitution);
    const float dist = std::sqrt(distSq);
    return FillContact(contacts, first, second, (a - q) * (1.0f / dist), r - dist, kOBBRestitution);
}

bool SphereField(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    const auto& field = static_cast<SphereFF&>(second);
    // The field's centre sits kFieldLift above its position.
    const SD::Vec3 d = a - (b + SD::Vec3(0.0f, kFieldLift, 0.0f));
    const float reach = static_cast<Sphere&>(first).radius + field.radius;
    const float shell = reach + field.fieldThickness;
    const float distSq = d.LengthSq();
    if (!(shell * shell > distSq)) return false;
    const float dist = std::sqrt(distSq);
    const SD::Vec3 away = UnitOr(d, kUp);
    if (Body* body = BodyOf(first)) {
        // Within the shell, the sphere's body is pushed even where no record follows. For example,
        // reach 10, thickness 5 and dist 12 give a push of 3 * 20 = 60.
        const SD::Vec3 push = away * ((shell - dist) * kFieldPush);
        body->AddForce(push.x, push.y, push.z);
    }
    // Only inside the reach itself does a contact get recorded.
    if (!(reach * reach > distSq)) return false;
    return FillContact(contacts, first, second, away, reach - dist, kSphereRestitution);
}

bool SphereCylinder(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    const auto& cylinder = static_cast<Cylinder&>(second);
    // The end points are offset by b alone, with no rotation or collider offset.
    return SphereAgainstAxis(first, a, static_cast<Sphere&>(first).radius, second, b + cylinder.point1,
                             b + cylinder.point2, cylinder.radius, contacts);
}

bool FieldCylinder(Shape& first, const SD::Vec3& a, Shape& second, const SD::Vec3& b, ContactTable& contacts) {
    const auto& cylinder = static_cast<Cylinder&>(second);
    // Only the field's radius is used: no lift, no shell and no push.
    return SphereAgainstAxis(first, a, static_cast<SphereFF&>(first).radius, second, b + cylinder.point1,
                             b + cylinder.point2, cylinder.radius, contacts);
}

}  // namespace Gedankenexperiment
