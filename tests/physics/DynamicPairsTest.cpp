// The dynamic colliders' broad phase against the loop over every pair it replaces: on random
// crowded scenes of every shape kind, the same contacts, in the same order, with the same
// callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "PhysicsSystemProbe.h"
#include "PhysicsTestSupport.h"
#include "physics/DynamicPairs.h"
#include "physics/PairTests.h"

namespace {

using namespace physicstest;
using namespace Gedankenexperiment;

// Builds dynamic colliders straight on fresh game objects and checks the broad phase, both through
// the physics system and through DynamicPairs used alone, against loops over every pair; `log`
// collects the contact callbacks of every object made here.
class DynamicPairsTest : public PhysicsWorld {
protected:
    // Returns the new object's collider. The Body makes it a dynamic collider, and the transform's
    // position becomes the collider's `position`, which Scene reads back to place a touching
    // sphere. Binding the log after Initialize records this object's contact callbacks in
    // `log.calls`.
    Collider* Dynamic(std::unique_ptr<Shape> shape, SD::Vec3 position, const std::string& name) {
        SD::GameObject* object = factory.NewGameObject();
        object->NameObject(name);
        object->GetTransform().SetPos(position);
        object->AddComponent(SD::CID_Body);
        auto* collider = static_cast<Collider*>(object->AddComponent(SD::CID_Collider));
        collider->SetShape(std::move(shape));
        object->Initialize(false);
        log.Bind(object);
        return collider;
    }

    // Moves the scene's colliders for 40 calls and checks the kept pairs against every pair.
    void FollowMovingBoxes(float across);

    // A shape of each kind in turn, sized and placed at random; every fifth one just touches
    // the one before it, where rounding decides.
    void Scene(uint32_t seed, int count, float across) {
        // A fixed seed builds the same scene on every run, so a failure repeats; `where` spreads
        // centres over a cube of half width `across`, and `size` keeps each radius and extent
        // between 0.2 and 4.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> where(-across, across), size(0.2f, 4.0f), unit(-1.0f, 1.0f);
        Collider* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            SD::Vec3 p(where(rng), where(rng), where(rng));
            const std::string name = "D" + std::to_string(i);
            std::unique_ptr<Shape> shape;
            // Seven kinds in turn, with spheres on two of them (i % 7 of 0 or 1), so spheres are
            // the commonest shape and sphere pairs come up often.
            switch (i % 7) {
                case 0:
                case 1: {
                    auto sphere = std::make_unique<Sphere>();
                    sphere->radius = size(rng);
                    // The previous collider is index i - 1, so this only fires when i % 7 is 1 and
                    // i % 5 is 0, as at i = 15 after the sphere at 14; when i % 7 is 0 the
                    // previous one is a height map.
                    if (previous && i % 5 == 0 && previous->GetShape()->GetType() == kShapeSphere) {
                        const float reach = sphere->radius + static_cast<Sphere*>(previous->GetShape())->radius;
                        const SD::Vec3 d = SD::Vec3(unit(rng), unit(rng), unit(rng));
                        // Scaling the random direction d to length `reach` puts the two centres
                        // exactly one sum of radii apart, so whether they touch comes down to
                        // float rounding in both the reference loop and the broad phase.
                        p = previous->position + d * (reach / std::sqrt(d.LengthSq()));
                    }
                    shape = std::move(sphere);
                    break;
                }
                case 2: {
                    auto field = std::make_unique<SphereFF>();
                    field->radius = size(rng);
                    field->fieldThickness = size(rng);
                    shape = std::move(field);
                    break;
                }
                case 3: {
                    auto box = std::make_unique<AxisABox>();
                    box->extents = SD::Vec3(size(rng), size(rng), size(rng));
                    shape = std::move(box);
                    break;
                }
                case 4: {
                    auto box = std::make_unique<OrientedBox>();
                    box->extents = SD::Vec3(size(rng), size(rng), size(rng));
                    shape = std::move(box);
                    break;
                }
                case 5: {
                    auto cylinder = std::make_unique<Cylinder>();
                    cylinder->point1 = SD::Vec3(unit(rng), unit(rng), unit(rng)) * 3.0f;
                    cylinder->point2 = SD::Vec3(unit(rng), unit(rng), unit(rng)) * 3.0f;
                    cylinder->radius = size(rng);
                    shape = std::move(cylinder);
                    break;
                }
                default: {
                    // A height map has no box: it is paired with everything.
                    auto map = std::make_unique<HeightMap>();
                    // Three bytes per pixel for a 4 x 4 map gives 48 random bytes, laid over 12 x
                    // 12 units with a small height scale.
                    map->width = map->height = 4;
                    map->pixels.resize(3 * 16);
                    for (unsigned char& b : map->pixels) b = static_cast<unsigned char>(rng() % 256);
                    map->sizeX = map->sizeZ = 12.0f;
                    map->heightScale = 0.02f;
                    shape = std::move(map);
                    break;
                }
            }
            Collider* collider = Dynamic(std::move(shape), p, name);
            SD::Transform& t = collider->GetOwner()->GetTransform();
            // Every third collider gets an offset of up to 2 units per axis and an uneven scale in
            // x and z, both set after Initialize, so the broad phase must read them from the live
            // collider and transform.
            if (i % 3 == 0) {
                collider->positionOffset = SD::Vec3(unit(rng), unit(rng), unit(rng)) * 2.0f;
                t.SetScale(SD::Vec3(1.0f + unit(rng) * 0.5f, 1.0f, 1.0f + unit(rng) * 0.5f));
            }
            // Colliders with i % 4 of 1 are turned by up to 3 radians about one fixed tilted axis,
            // which changes the world boxes of shapes that follow the orientation.
            if (i % 4 == 1) t.SetOrient(SD::Mtx33::RotationAxisAngle(3.0f * unit(rng), SD::Vec3(0.3f, 1.0f, -0.2f)));
            previous = collider;
        }
    }

    // The contacts of the loop over every pair, first index outer, both in list order, as
    // "<first>:<second>" callbacks and records.
    void EveryPair(std::vector<std::string>& calls, std::vector<Contact>& records) {
        // A copy of the system's list, taken after entry 3 lost its shape, so the indices match
        // the ones the broad phase sees.
        const std::vector<Collider*> dynamic = PhysicsProbe::DynamicColliders(Physics());
        ContactTable table;
        for (size_t i = 0; i < dynamic.size(); ++i)
            for (size_t j = i + 1; j < dynamic.size(); ++j) {
                Shape* a = dynamic[i]->GetShape();
                Shape* b = dynamic[j]->GetShape();
                // A collider without a shape joins no pair, as entry 3 shows.
                if (a && b)
                    GetPairTest(a->GetType(), b->GetType())(*a, dynamic[i]->position, *b, dynamic[j]->position, table);
            }
        // Each contact is expected to give two callbacks, the first collider's then the second's,
        // each naming its own object first; the record is kept to compare normal, depth and
        // restitution.
        for (uint32_t k = 0; k < table.Count(); ++k) {
            const Contact& c = table[k];
            calls.push_back(c.first->GetOwner()->GetName() + ":" + c.second->GetOwner()->GetName());
            calls.push_back(c.second->GetOwner()->GetName() + ":" + c.first->GetOwner()->GetName());
            records.push_back(c);
        }
    }

    // Holds the named callbacks of every bound object in the order they are made.
    ContactLog log;
};

TEST_F(DynamicPairsTest, RandomScenesGiveTheContactsOfEveryPairInTheSameOrder) {
    const struct {
        uint32_t seed;
        int count;
        float across;
    } scenes[] = {{1, 60, 6.0f}, {2, 200, 15.0f}, {3, 400, 40.0f}, {4, 120, 3.0f}};
    // The four scenes run from 60 to 400 colliders, from a crowded spread of 3 units to a sparse
    // one of 40.
    for (const auto& scene : scenes) {
        SCOPED_TRACE(testing::Message() << "seed " << scene.seed);
        // Destroyed objects leave the collider lists only on the factory's next update, so
        // Update(0) empties the lists before the next scene is built.
        factory.DestroyAllGameObjects();
        factory.Update(0);
        log.calls.clear();
        Scene(scene.seed, scene.count, scene.across);
        // One collider loses its shape after joining: it takes part in nothing.
        PhysicsProbe::DynamicColliders(Physics())[3]->SetShape(nullptr);

        std::vector<std::string> expectedCalls;
        std::vector<Contact> expected;
        EveryPair(expectedCalls, expected);
        ASSERT_GT(expected.size(), 20u);  // crowded enough to mean something

        // Exact equality of normals and depths below holds only if the broad phase hands each pair
        // to its pair test in the same order as EveryPair, with the lower list index as the first
        // shape.
        Physics().CheckCollisionsNow();
        EXPECT_EQ(log.calls, expectedCalls);
        ContactTable& found = PhysicsProbe::Contacts(Physics());
        ASSERT_EQ(found.Count(), expected.size());
        for (uint32_t k = 0; k < found.Count(); ++k) {
            // The callbacks consumed `first`; the rest of each record stays.
            EXPECT_EQ(found[k].second, expected[k].second) << k;
            EXPECT_EQ(found[k].normal, expected[k].normal) << k;
            EXPECT_EQ(found[k].depth, expected[k].depth) << k;
            EXPECT_EQ(found[k].restitution, expected[k].restitution) << k;
        }
    }
}

// Far apart, a thousand spheres are paired with none; every height map is still paired with
// every other collider.
TEST_F(DynamicPairsTest, OnlyOverlappingBoxesArePairedAndUnboundedShapesPairWithAll) {
    // A thousand unit spheres 3 units apart along x leave a gap of 1 between neighbours, so no two
    // boxes meet.
    std::vector<Collider*> colliders;
    for (int i = 0; i < 1000; ++i) {
        auto sphere = std::make_unique<Sphere>();
        sphere->radius = 1.0f;
        colliders.push_back(Dynamic(std::move(sphere), {i * 3.0f, 0, 0}, "S" + std::to_string(i)));
    }
    // `pairs` is kept across both Find calls, so the second call must see the move made between
    // them.
    DynamicPairs pairs;
    EXPECT_TRUE(pairs.Find(colliders).empty());
    // Writing the collider's position directly, 1.5 above sphere 10 at x = 30, gives y ranges of
    // -1..1 and 0.5..2.5 that overlap, so (10, 500) is the one bounded pair.
    colliders[500]->position = colliders[10]->position + SD::Vec3(0, 1.5f, 0);
    // A default height map far away at x = 1e6 becomes index 1000 and, having no box, pairs with
    // all 1000 spheres: 1000 pairs plus (10, 500) makes 1001.
    colliders.push_back(Dynamic(std::make_unique<HeightMap>(), {1e6f, 0, 0}, "Map"));
    const auto& found = pairs.Find(colliders);
    ASSERT_EQ(found.size(), 1001u);
    // Pairs come sorted by first index, then by second: (0, 1000) to (9, 1000), then (10, 500)
    // before (10, 1000).
    EXPECT_EQ(found[0], std::make_pair(0u, 1000u));
    EXPECT_EQ(found[9], std::make_pair(9u, 1000u));
    EXPECT_EQ(found[10], std::make_pair(10u, 500u));
    EXPECT_EQ(found[11], std::make_pair(10u, 1000u));
}

// A shape whose box has a corner that is not finite, from its place, a size, an offset, a
// padding that overflows or a value that is not a number where a box joins two, has no bounds
// and is paired with every other collider; the rest keep theirs.
TEST_F(DynamicPairsTest, AShapeWithoutFiniteCornersIsPairedWithAll) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float most = std::numeric_limits<float>::max();
    // The helpers build each bounded shape kind from raw numbers, so each case changes just one
    // value to infinity, not-a-number or the float limit.
    const auto sphere = [](float radius) {
        auto shape = std::make_unique<Sphere>();
        shape->radius = radius;
        return shape;
    };
    const auto field = [](float radius, float thickness) {
        auto shape = std::make_unique<SphereFF>();
        shape->radius = radius;
        shape->fieldThickness = thickness;
        return shape;
    };
    const auto aab = [](SD::Vec3 extents) {
        auto shape = std::make_unique<AxisABox>();
        shape->extents = extents;
        return shape;
    };
    const auto obb = [](SD::Vec3 extents) {
        auto shape = std::make_unique<OrientedBox>();
        shape->extents = extents;
        return shape;
    };
    const auto cylinder = [](SD::Vec3 point1, SD::Vec3 point2, float radius) {
        auto shape = std::make_unique<Cylinder>();
        shape->point1 = point1;
        shape->point2 = point2;
        shape->radius = radius;
        return shape;
    };
    const SD::Vec3 one(1, 1, 1), up(0, 1, 0);
    const struct {
        const char* name;
        std::function<std::unique_ptr<Shape>()> make;
        SD::Vec3 place;
        SD::Vec3 offset;
        bool bounded;
    } cases[] = {
        {"a sphere at an ordinary place", [&] { return sphere(1.0f); }, {40, 0, 0}, {}, true},
        {"a sphere at an infinite place", [&] { return sphere(1.0f); }, {inf, 0, 0}, {}, false},
        {"a sphere at a place that is not a number", [&] { return sphere(1.0f); }, {0, nan, 0}, {}, false},
        {"a sphere at a negative infinite place", [&] { return sphere(1.0f); }, {0, 0, -inf}, {}, false},
        {"a sphere of infinite radius", [&] { return sphere(inf); }, {40, 0, 0}, {}, false},
        {"a sphere padded past the largest float", [&] { return sphere(1.0f); }, {0, most, 0}, {}, false},
        {"a sphere far out but within floats", [&] { return sphere(1.0f); }, {0, 1e30f, 0}, {}, true},
        {"an ordinary field sphere", [&] { return field(1.0f, 0.5f); }, {40, 0, 0}, {}, true},
        {"a field sphere of infinite thickness", [&] { return field(1.0f, inf); }, {40, 0, 0}, {}, false},
        {"a field sphere whose shell overflows", [&] { return field(most, most); }, {40, 0, 0}, {}, false},
        {"an ordinary box", [&] { return aab(one); }, {40, 0, 0}, {0, 2, 0}, true},
        {"a box of infinite extent",
         [&] {
             return aab({1, inf, 1});
         },
         {40, 0, 0},
         {},
         false},
        {"a box offset by no number", [&] { return aab(one); }, {40, 0, 0}, {nan, 0, 0}, false},
        {"a box offset infinitely", [&] { return aab(one); }, {40, 0, 0}, {0, 0, -inf}, false},
        {"an ordinary turned box", [&] { return obb(one); }, {40, 0, 0}, {0, 2, 0}, true},
        {"a turned box of infinite extent",
         [&] {
             return obb({inf, 1, 1});
         },
         {40, 0, 0},
         {},
         false},
        {"a turned box offset by no number", [&] { return obb(one); }, {40, 0, 0}, {0, nan, 0}, false},
        {"an ordinary cylinder", [&] { return cylinder({}, up, 1.0f); }, {40, 0, 0}, {}, true},
        {"a cylinder of infinite radius", [&] { return cylinder({}, up, inf); }, {40, 0, 0}, {}, false},
        {"a cylinder whose first end is infinite",
         [&] {
             return cylinder({inf, 0, 0}, up, 1.0f);
         },
         {40, 0, 0},
         {},
         false},
        {"a cylinder whose second end is no number",
         [&] {
             return cylinder({}, {0, nan, 0}, 1.0f);
         },
         {40, 0, 0},
         {},
         false},
    };
    // Each case starts from an empty scene: three unit spheres at x = 0, 10 and 20, too far apart
    // to pair, and the odd collider as index 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        factory.DestroyAllGameObjects();
        factory.Update(0);
        std::vector<Collider*> colliders;
        for (int i = 0; i < 3; ++i)
            colliders.push_back(Dynamic(sphere(1.0f), {i * 10.0f, 0, 0}, "S" + std::to_string(i)));
        colliders.push_back(Dynamic(c.make(), {100, 0, 0}, "Odd"));
        // Place and offset are written into the collider after it joins, so its box comes from
        // these values rather than the transform; a bounded odd collider at x = 40 or beyond,
        // offset by at most 2, reaches none of the spheres.
        colliders[3]->position = c.place;
        colliders[3]->positionOffset = c.offset;
        WorldBox box;
        DynamicWorldBox(*colliders[3], box);
        EXPECT_EQ(box.bounded, c.bounded);
        using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
        // An unbounded collider pairs with each sphere, the lower index first, as (0, 3), (1, 3),
        // (2, 3); a fresh DynamicPairs in each case carries nothing over from the case before.
        const Pairs expected = c.bounded ? Pairs() : Pairs{{0, 3}, {1, 3}, {2, 3}};
        EXPECT_EQ(DynamicPairs().Find(colliders), expected);
    }
}

// The pairs kept from one call to the next, as bodies drift, jump across columns, lose and
// regain their shapes and grow, are those of every two overlapping boxes at each call: among
// many colliders in a grid of columns, and among fewer on one line.
TEST_F(DynamicPairsTest, KeptPairsFollowMovingBoxes) {
    const struct {
        uint32_t seed;
        int count;
        float across;
    } scenes[] = {{5, 300, 20.0f}, {7, 80, 12.0f}, {8, 600, 24.0f}};
    // Each scene is rebuilt from an empty factory, then moved for 40 calls.
    for (const auto& scene : scenes) {
        SCOPED_TRACE(testing::Message() << "seed " << scene.seed);
        factory.DestroyAllGameObjects();
        factory.Update(0);
        Scene(scene.seed, scene.count, scene.across);
        FollowMovingBoxes(scene.across);
    }
}

void DynamicPairsTest::FollowMovingBoxes(float across) {
    const std::vector<Collider*> colliders = PhysicsProbe::DynamicColliders(Physics());
    // This seed is fixed and apart from the scene's, so the moves repeat the same way on every
    // run.
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> step(-0.4f, 0.4f), where(-across, across);
    DynamicPairs pairs;
    // One box per collider, overwritten at each call.
    std::vector<WorldBox> boxes(colliders.size());
    int crowded = 0;
    for (int call = 0; call < 40; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        for (size_t i = 0; i < colliders.size(); ++i) {
            SD::Vec3& p = colliders[i]->position;
            // Collider i jumps to a fresh random place when i % 17 equals call % 17, so at call 3
            // colliders 3, 20, 37 and so on jump while the rest drift by at most 0.4 per axis;
            // adding `where - p` to p leaves p at the new place.
            p += i % 17 == static_cast<size_t>(call) % 17 ? SD::Vec3(where(rng), where(rng), where(rng)) - p
                                                          : SD::Vec3(step(rng), step(rng), step(rng));
        }
        // Collider 8 has no shape for calls 10 to 19 and a default sphere from call 20 on, so the
        // kept pairs must drop it and then take it back.
        if (call == 10) colliders[8]->SetShape(nullptr);
        if (call == 20) colliders[8]->SetShape(std::make_unique<Sphere>());
        // Every sphere grows: the columns' size follows.
        if (call == 30)
            for (Collider* c : colliders)
                if (c->GetShape() && c->GetShape()->GetType() == kShapeSphere) c->SetRadius(c->GetRadius() * 3.0f);
        // The reference rebuilds every pair from scratch at each call, while `pairs` carries its
        // state over from the call before; after call 30 the spheres keep their tripled radius for
        // the last nine calls.
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        for (size_t i = 0; i < colliders.size(); ++i) DynamicWorldBox(*colliders[i], boxes[i]);
        for (uint32_t i = 0; i < colliders.size(); ++i)
            for (uint32_t j = i + 1; j < colliders.size(); ++j) {
                const WorldBox& a = boxes[i];
                const WorldBox& b = boxes[j];
                // An empty box, as of a collider with no shape, joins no pair, not even with an
                // unbounded one.
                if (a.empty || b.empty) continue;
                // Unbounded boxes pair with everything; others pair unless one axis separates
                // them, and the comparisons are strict, so boxes that only touch on a face count
                // as overlapping.
                if (!a.bounded || !b.bounded ||
                    !(b.lo.x > a.hi.x || a.lo.x > b.hi.x || b.lo.y > a.hi.y || a.lo.y > b.hi.y || b.lo.z > a.hi.z ||
                      a.lo.z > b.hi.z))
                    expected.emplace_back(i, j);
            }
        // ASSERT stops this scene at the first call whose pairs differ, and the scoped trace names
        // that call.
        ASSERT_EQ(pairs.Find(colliders), expected);
        // Counts the calls with more than 20 pairs.
        crowded += expected.size() > 20 ? 1 : 0;
    }
    EXPECT_GT(crowded, 30);  // crowded enough to mean something
}

}  // namespace
