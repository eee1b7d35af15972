// The box-overlap table: which pairs of shape kinds are tested at all, and what each test
// answers at the edges (faces that just meet, a centre inside, turned boxes, kept mesh boxes).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PhysicsTestSupport.h"
#include "physics/MeshData.h"
#include "physics/OverlapTests.h"

namespace {

using namespace Gedankenexperiment;

// Each row is the first shape and each column the second, in the order listed. The AAB row is
// marked throughout, and the AAB column is marked in every row.
TEST(OverlapTable, OnlyPairsWithAnAxisAlignedBoxAreTested) {
    // Rows and columns: Sphere, OBB, AAB, HM, SphereFF, Cylinder, Mesh.
    const char* const expected[kShapeTypeCount] = {
        "..x....", "..x....", "xxxxxxx", "..x....", "..x....", "..x....", "..x....",
    };
    for (int first = 0; first < kShapeTypeCount; ++first) {
        std::string row;
        for (int second = 0; second < kShapeTypeCount; ++second) row += GetOverlapTest(first, second) ? 'x' : '.';
        EXPECT_EQ(row, expected[first]) << "first shape " << ShapeTypeText(first);
    }
    // An index below zero, or equal to kShapeTypeCount, on either side gives a null test.
    EXPECT_EQ(GetOverlapTest(-1, kShapeAAB), nullptr);
    EXPECT_EQ(GetOverlapTest(kShapeAAB, kShapeTypeCount), nullptr);
}

// One case: the two shapes' kinds and positions, and whether the test should report that they
// touch.
struct PairCase {
    const char* what;
    ShapeType first;
    SD::Vec3 a;
    ShapeType second;
    SD::Vec3 b;
    bool touch;
};

// Gives each kind the fixed sizes the cases below are worked from. The box spans 1 each way, the
// sphere has radius 1 and the oriented box half sizes 2, 1, 1. The mesh box is 3, 1, 1 with no
// triangles, and the cylinder has radius 1 along an axis from the origin to 4 up.
std::unique_ptr<Shape> MakeShape(ShapeType type) {
    std::unique_ptr<Shape> shape = CreateShape(type);
    switch (type) {
        case kShapeSphere:
            static_cast<Sphere&>(*shape).radius = 1.0f;
            break;
        case kShapeAAB:
            static_cast<AxisABox&>(*shape).extents = SD::Vec3(1, 1, 1);
            break;
        case kShapeOBB:
            static_cast<OrientedBox&>(*shape).extents = SD::Vec3(2, 1, 1);
            break;
        case kShapeHeightMap: {
            auto& map = static_cast<HeightMap&>(*shape);
            map.sizeX = map.sizeZ = 10.0f;
            map.heightScale = 4.0f;
            break;
        }
        case kShapeSphereFF: {
            auto& field = static_cast<SphereFF&>(*shape);
            field.radius = 1.0f;
            field.fieldThickness = 2.0f;
            break;
        }
        case kShapeCylinder: {
            auto& tube = static_cast<Cylinder&>(*shape);
            tube.point2 = SD::Vec3(0, 4, 0);
            tube.radius = 1.0f;
            break;
        }
        case kShapeMesh: {
            auto data = std::make_shared<MeshData>();
            data->extents = SD::Vec3(3, 1, 1);
            static_cast<Mesh&>(*shape).data = data;
            break;
        }
        // Any other kind keeps what CreateShape gave it.
        default:
            break;
    }
    return shape;
}

TEST(OverlapTable, EachTestedPairAnswersAtItsEdges) {
    // Boxes at 0 and 2 meet at x = 1, and that counts. A sphere at (1.8, 1.8) is 0.8 past the
    // corner on each axis but 1.13 from it, beyond its radius. The oriented box at 2.9 starts at
    // 0.9, and at 3.1 at 1.1. A box at 6.5 bottoms at 5.5 and at 7.5 at 6.5, so the height map's
    // box ends between them. The mesh box at 3.9 starts at 2.9.
    const PairCase cases[] = {
        {"faces that exactly meet", kShapeAAB, {0, 0, 0}, kShapeAAB, {2, 0, 0}, true},
        {"boxes a hair apart", kShapeAAB, {0, 0, 0}, kShapeAAB, {2.001f, 0, 0}, false},
        {"boxes apart on one axis only", kShapeAAB, {0, 0, 0}, kShapeAAB, {0, 0, 2.5f}, false},
        {"sphere centre inside the box", kShapeSphere, {0.5f, 0, 0}, kShapeAAB, {0, 0, 0}, true},
        {"sphere just reaching a face", kShapeSphere, {2, 0, 0}, kShapeAAB, {0, 0, 0}, true},
        {"sphere off a corner", kShapeSphere, {1.8f, 1.8f, 0}, kShapeAAB, {0, 0, 0}, false},
        {"box then sphere", kShapeAAB, {0, 0, 0}, kShapeSphere, {1.5f, 0, 0}, true},
        {"oriented box along x reaches", kShapeAAB, {0, 0, 0}, kShapeOBB, {2.9f, 0, 0}, true},
        {"oriented box too far", kShapeAAB, {0, 0, 0}, kShapeOBB, {3.1f, 0, 0}, false},
        {"oriented box first", kShapeOBB, {2.9f, 0, 0}, kShapeAAB, {0, 0, 0}, true},
        {"height map box reaches above", kShapeAAB, {0, 6.5f, 0}, kShapeHeightMap, {0, 0, 0}, true},
        {"height map box ends below", kShapeAAB, {0, 7.5f, 0}, kShapeHeightMap, {0, 0, 0}, false},
        {"height map first", kShapeHeightMap, {0, 0, 0}, kShapeAAB, {10.5f, 0, 0}, true},
        {"mesh box reaches", kShapeAAB, {3.9f, 0, 0}, kShapeMesh, {0, 0, 0}, true},
        {"mesh box too far", kShapeMesh, {0, 0, 0}, kShapeAAB, {4.1f, 0, 0}, false},
        // A field's shell (its radius and thickness, 3) stands 15 above it.
        {"box reaching into the field's shell", kShapeAAB, {0, 18.9f, 0}, kShapeSphereFF, {0, 0, 0}, true},
        {"box over the field's shell", kShapeAAB, {0, 19.1f, 0}, kShapeSphereFF, {0, 0, 0}, false},
        {"box beside the field's shell", kShapeAAB, {4.1f, 15, 0}, kShapeSphereFF, {0, 0, 0}, false},
        {"field first", kShapeSphereFF, {0, 0, 0}, kShapeAAB, {3.9f, 15, 0}, true},
        // A cylinder reaches its radius beyond its axis, from 0 to 4 up, and over its ends.
        {"box reaching the cylinder's side", kShapeAAB, {1.9f, 2, 0}, kShapeCylinder, {0, 0, 0}, true},
        {"box beside the cylinder", kShapeAAB, {2.1f, 2, 0}, kShapeCylinder, {0, 0, 0}, false},
        {"box over the cylinder's end", kShapeAAB, {0, 6.1f, 0}, kShapeCylinder, {0, 0, 0}, false},
        {"cylinder first", kShapeCylinder, {0, 0, 0}, kShapeAAB, {0, 5.9f, 0}, true},
        {"cylinder at its position", kShapeAAB, {10, 0, 0}, kShapeCylinder, {11.9f, 0, 0}, true},
    };
    // The field and cylinder cases work the same way. A box at 18.9 bottoms at 17.9, under the
    // shell's top at 18, while at 19.1 it bottoms at 18.1. The cylinder reaches from -1 to 5 in
    // height and 1 to each side, so a box at 1.9 starts at 0.9. A cylinder at 11.9 starts at 10.9,
    // inside a box spanning 9 to 11.
    for (const PairCase& c : cases) {
        std::unique_ptr<Shape> first = MakeShape(c.first);
        std::unique_ptr<Shape> second = MakeShape(c.second);
        // The table is looked up in the case's order, so the cases named first exercise the
        // swapped entry.
        const OverlapTest test = GetOverlapTest(c.first, c.second);
        ASSERT_NE(test, nullptr) << c.what;
        EXPECT_EQ(test(*first, c.a, *second, c.b), c.touch) << c.what;
    }
}

// A cylinder or a field whose sizes give it no bounded box touches every box, as it is paired
// with every dynamic collider.
TEST(OverlapTable, ACylinderOrFieldOfUnusableSizeTouchesEveryBox) {
    for (ShapeType type : {kShapeCylinder, kShapeSphereFF}) {
        std::unique_ptr<Shape> shape = MakeShape(type);
        // A negative radius and a NaN thickness are the two unusable sizes tried, with the box
        // 5000 away.
        if (type == kShapeCylinder) static_cast<Cylinder&>(*shape).radius = -1.0f;
        if (type == kShapeSphereFF) static_cast<SphereFF&>(*shape).fieldThickness = std::nanf("");
        std::unique_ptr<Shape> box = MakeShape(kShapeAAB);
        const OverlapTest test = GetOverlapTest(kShapeAAB, type);
        ASSERT_NE(test, nullptr) << ShapeTypeText(type);
        EXPECT_TRUE(test(*box, {5000, 0, 0}, *shape, {0, 0, 0})) << ShapeTypeText(type);
    }
}

TEST(OverlapTable, TheUntabledTestsAnswerAtTheirEdges) {
    // A box 2 x 1 x 1 turned a quarter about Y: its long side lies along Z.
    SD::Mtx33 quarter;
    // These four entries swap the roles of X and Z, so the long half size 2 lies along Z, as
    // WorldHalfSizes shows below.
    quarter(0, 0) = 0;
    quarter(0, 2) = 1;
    quarter(2, 0) = -1;
    quarter(2, 2) = 0;
    // The sphere at z = 3 with radius 1 reaches z = 2, exactly the turned box's long face. At x =
    // 3 it would need the box to reach x = 2, but turned, the box reaches only 1.
    EXPECT_TRUE(SphereTouchesOrientedBox({0, 0, 3}, 1, {0, 0, 0}, {2, 1, 1}, quarter));
    EXPECT_FALSE(SphereTouchesOrientedBox({3, 0, 0}, 1, {0, 0, 0}, {2, 1, 1}, quarter));
    // A small sphere whose centre lies inside the box touches.
    EXPECT_TRUE(SphereTouchesOrientedBox({0, 0, 0}, 0.1f, {0, 0, 0}, {2, 1, 1}, quarter));
    EXPECT_TRUE(SphereTouchesOrientedBox({0, 2, 0}, 1, {0, 0, 0}, {2, 1, 1}, quarter));  // equal counts
    // These are half sizes along the world axes after the turn: x and z trade places, giving 1 and
    // 2.
    const SD::Vec3 turned = WorldHalfSizes(quarter, {2, 1, 1});
    EXPECT_FLOAT_EQ(turned.x, 1.0f);
    EXPECT_FLOAT_EQ(turned.z, 2.0f);
}

// Answers every query with a rest at height 100, for any object, and reports success.
struct RestsHigher : IRestingPositionQuery {
    bool RestingPosition(SD::GameObject*, SD::Vec3* position) const override {
        *position = SD::Vec3(0, 100, 0);
        return true;
    }
};

class MeshRestTest : public physicstest::PhysicsWorld {
protected:
    // The query is set through free functions, so the destructor removes it even when an assertion
    // ends the test early.
    ~MeshRestTest() override { RemoveRestingPositionQuery(&restsHigher); }
    RestsHigher restsHigher;
};

TEST_F(MeshRestTest, AMeshKeepsItsBoxAroundWhereItsObjectComesToRest) {
    Blueprints(physicstest::Blueprint("Rock", physicstest::TransformXml({})));
    SD::GameObject* rock = Spawn("Rock", "Rock", {0, 0, 0});
    ASSERT_NE(rock, nullptr);
    auto* collider = static_cast<Collider*>(rock->AddComponent(SD::CID_Collider));
    ASSERT_NE(collider, nullptr);
    collider->SetOwner(rock);
    collider->SetShape(MakeShape(kShapeMesh));
    Shape& mesh = *collider->GetShape();
    std::unique_ptr<Shape> box = MakeShape(kShapeAAB);
    const OverlapTest test = GetOverlapTest(kShapeAAB, kShapeMesh);

    // With the query set, the mesh's box sits about (0, 100, 0) and spans 99 to 101 in height. A
    // box at the origin misses it, and one at 101.5, spanning 100.5 to 102.5, touches.
    ASSERT_TRUE(SetRestingPositionQuery(&restsHigher));
    EXPECT_FALSE(test(*box, {0, 0, 0}, mesh, {0, 0, 0}));
    EXPECT_TRUE(test(*box, {0, 101.5f, 0}, mesh, {0, 0, 0}));
    // Kept: a later change of the query does not move it until the bounds are recomputed.
    RemoveRestingPositionQuery(&restsHigher);
    // The box kept from the first test still answers as if it were at height 100 after the query
    // is gone.
    EXPECT_TRUE(test(*box, {0, 101.5f, 0}, mesh, {0, 0, 0}));
    // Clearing hasBounds makes the next test recompute the box without a query, and it is back
    // about the origin.
    static_cast<Mesh&>(mesh).hasBounds = false;
    EXPECT_TRUE(test(*box, {0, 0, 0}, mesh, {0, 0, 0}));
}

}  // namespace
