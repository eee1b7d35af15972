// What a camera asks of the static colliders, seen from outside: which points lie within a
// clearance of the solid ones (boxes, turned boxes, spheres, cylinders, height maps, meshes; not
// ghosts, not bodies), where a point inside is pushed out, and where a view from one point to
// another is drawn in by something solid between them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "PhysicsSystemProbe.h"
#include "PhysicsTestSupport.h"
#include "core/Matrix.h"
#include "physics/StaticProbe.h"
#include "support/ExpectNear.h"

namespace {

using namespace physicstest;
using qvtest::ExpectNear;

constexpr float kClearance = 2.0f;

class StaticProbeTest : public PhysicsWorld {
protected:
    StaticProbeTest() {
        SampleTerrain();
        Blueprints(
            Blueprint("Slab", TransformXml({}) + BoxXml({10, 1, 10}, 0.5f)) +
            Blueprint("Turned", TransformXml({}) + ColliderXml("OBB", Vec3Xml("Extents", 2, 2, 2), 0.5f)) +
            Blueprint("Rock", TransformXml({}) + SphereXml(3, 0.5f)) +
            Blueprint("Trigger", TransformXml({}) + SphereXml(3, 0.5f, true)) +
            Blueprint("Crate", TransformXml({}) + BodyXml(1, {0, 50, 0}) + BoxXml({1, 1, 1}, 0.5f)) +
            Blueprint("Pillar", TransformXml({}) + ColliderXml("Cylinder",
                                                               Vec3Xml("Point1", 0, 0, 0) +
                                                                   Vec3Xml("Point2", 0, 10, 0) + FloatXml("Radius", 1),
                                                               0.5f)));
        Spawn("Slab", "Slab", {0, 0, 0});
        Spawn("Turned", "Turned", {50, 0, 0})->GetTransform().SetOrient(SD::Mtx33::RotationY(0.7853982f));
        Spawn("Rock", "Rock", {-50, 0, 0});
        Spawn("Trigger", "Trigger", {0, 0, 50});
        Spawn("Crate", "Crate", {0, 0, -50});
        Spawn("Pillar", "Pillar", {0, 0, 80});
        // The height map lies 160 across about (200, 0, 0), flat about (140, 0, -60).
        Spawn("Ground", "Ground", {200, 0, 0});
        // The sample hill's mesh, 40 across about (0, 0, 200), its corners flat at height 0.
        Spawn("Hill", "Hill", {0, 0, 200});
    }
};

TEST_F(StaticProbeTest, PointsWithinTheClearanceOfSolidStaticsAreInside) {
    const struct {
        SD::Vec3 point;
        float clearance;
        bool inside;
    } cases[] = {
        {{3, 0.5f, 3}, 0, true},            // in the slab
        {{3, 2.5f, 3}, 0, false},           // over it
        {{3, 2.5f, 3}, kClearance, true},   // within the clearance of its top
        {{11.5f, 0, 0}, kClearance, true},  // and of its side
        {{51.9f, 0, 1.9f}, 0, false},       // beside the turned box, within its unturned corner
        {{52.5f, 0, 0}, 0, true},           // within its turned corner
        {{-50, 2.9f, 0}, 0, true},          // in the rock
        {{-50, 4.9f, 0}, kClearance, true},
        {{-50, 5.1f, 0}, kClearance, false},
        {{0, 0, 50}, kClearance, false},      // in a ghost: nothing solid
        {{0, 0, -50}, kClearance, false},     // in a body's box: it moves, it is no ground
        {{0.5f, 5, 80}, 0, true},             // in the pillar
        {{0, 13.5f, 80}, kClearance, false},  // its ends are round, as the bodies meet them
        {{140, 0.5f, -60}, 0, false},         // over the height map's flat corner
        {{140, 0.5f, -60}, 1, true},
        {{140, -40, -60}, 0, true},   // under it, however deep
        {{290, -40, -60}, 0, false},  // beyond its footprint
        {{18, 0.2f, 218}, 0, true},   // under the mesh's buffer surface (0.5 over its triangles)
        {{18, -40, 218}, 0, true},    // however deep
        {{0, -500, 200}, 0, true},    // far under its middle, beyond any face's reach
        {{0, 500, 200}, kClearance, false},
        {{18, 3, 218}, 0, false},
        {{18, 2, 218}, kClearance, true},
        {{30, 0, 230}, kClearance, false},  // beside the mesh
    };
    for (bool tree : {false, true}) {
        if (tree) Physics().BuildTree();
        for (const auto& c : cases) {
            // Once the broad phase sorts the statics the probes see them through it, the
            // cylinder as the others.
            EXPECT_EQ(PhysicsProbe::InsideStatic(Physics(), c.point, c.clearance), c.inside)
                << c.point.x << ", " << c.point.y << ", " << c.point.z << " clearance " << c.clearance << " tree "
                << tree;
        }
    }
}

// Pushed out the shortest way, to the clearance: up out of the slab's top and of the ground,
// sideways out of the slab's nearer side, radially out of the rock and the pillar, along the
// mesh's face; the view from a point is then drawn in before anything solid.
TEST_F(StaticProbeTest, AViewIsPushedOutOfTheGroundAndDrawnInBeforeWhatStandsBetween) {
    const struct {
        const char* what;
        SD::Vec3 from, wanted, expected;
    } cases[] = {
        {"below the slab's top", {0, 10, 0}, {3, -0.5f, 2}, {3, 3, 2}},
        {"looking up from low over the slab", {0, 2.5f, 0}, {0, -9, -6}, {0, 3, -6}},
        {"beside the slab", {20, 0, 0}, {10.5f, 0, 0}, {12, 0, 0}},
        {"through the rock", {-50, 0, 10}, {-50, 0, -10}, {-50, 0, 5}},
        {"into the rock", {-40, 0, 0}, {-48, 0, 0}, {-45, 0, 0}},
        {"through a ghost", {0, 0, 60}, {0, 0, 40}, {0, 0, 40}},
        {"into the pillar", {10, 5, 80}, {0.5f, 5, 80}, {3, 5, 80}},
        {"under the ground", {140, 20, -60}, {140, -10, -65}, {140, 2, -65}},
        {"under the mesh's flat corner", {18, 10, 218}, {18, -3, 217}, {18, 2.5f, 217}},
        {"clear of everything", {0, 30, 0}, {0, 40, -10}, {0, 40, -10}},
    };
    for (bool tree : {false, true}) {
        if (tree) Physics().BuildTree();
        for (const auto& c : cases) {
            const SD::Vec3 place = Physics().ClearView(c.from, c.wanted, kClearance);
            ExpectNear(place, c.expected, 0.01, (std::string(c.what) + (tree ? " (tree)" : "")).c_str());
            EXPECT_FALSE(PhysicsProbe::InsideStatic(Physics(), place, kClearance * 0.99f)) << c.what;
        }
    }
}

// The way along a segment before it comes within the clearance: analytic for boxes, crossing
// faces for meshes, marched for the others; nothing when the segment starts within it.
TEST_F(StaticProbeTest, TheClearPartOfASegmentEndsWhereItComesWithinTheClearance) {
    const struct {
        const char* object;
        SD::Vec3 from, to;
        float part;
    } cases[] = {
        {"Slab", {0, 13, 0}, {0, -7, 0}, 0.5f},                          // to y = 3
        {"Slab", {0, 2, 0}, {0, -7, 0}, 1.0f},                           // starting within it
        {"Turned", {60, 0, 0}, {40, 0, 0}, (10 - 4 * 1.4142136f) / 20},  // its corner, grown 2 each way
        {"Rock", {-50, 0, 15}, {-50, 0, -15}, 0.3333333f},               // to z = 5
        {"Ground", {140, 22, -60}, {140, -18, -60}, 0.5f},               // to y = 2
        {"Hill", {18, 12.5f, 218}, {18, -7.5f, 218}, 0.5f},              // to y = 2.5
        {"Pillar", {10, 5, 80}, {-10, 5, 80}, 0.35f},                    // to x = 3
    };
    for (const auto& c : cases) {
        SD::GameObject* object = SD::Factory_::GetGameObjectByName(c.object);
        ASSERT_NE(object, nullptr) << c.object;
        const float part = Gedankenexperiment::ClearPart(*ColliderOf(object), c.from, c.to, kClearance);
        EXPECT_NEAR(part, c.part, 0.002f) << c.object << " from " << c.from.y;
    }
}

// Among several colliders the way is clear up to the first that blocks it, whichever of them
// that is; with none the whole way is clear.
TEST_F(StaticProbeTest, AWayAmongCollidersIsClearUpToTheFirstThatBlocksIt) {
    Gedankenexperiment::Collider* slab = ColliderOf(SD::Factory_::GetGameObjectByName("Slab"));
    Gedankenexperiment::Collider* rock = ColliderOf(SD::Factory_::GetGameObjectByName("Rock"));
    const SD::Vec3 overSlab(0, 13, 0), underSlab(0, -7, 0), besideRock(-50, 0, 15), pastRock(-50, 0, -15);
    const std::vector<Gedankenexperiment::Collider*> both = {slab, rock}, rockOnly = {rock}, none;
    EXPECT_NEAR(Gedankenexperiment::ClearPartAmong(both, overSlab, underSlab, kClearance), 0.5f, 0.002f);
    EXPECT_NEAR(Gedankenexperiment::ClearPartAmong(both, besideRock, pastRock, kClearance), 0.3333333f, 0.002f);
    EXPECT_EQ(Gedankenexperiment::ClearPartAmong(rockOnly, overSlab, underSlab, kClearance), 1.0f);
    EXPECT_EQ(Gedankenexperiment::ClearPartAmong(none, overSlab, underSlab, kClearance), 1.0f);
}

}  // namespace
