// The transform's matrices and motion records, and the transformer's pass over the object tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "EngineTestSupport.h"
#include "core/EngineCore.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "support/ExpectNear.h"
#include "support/Reflected.h"
#include "tests/engine/TransformProbes.h"

namespace {

using qvtest::ExpectNear;
constexpr float kTolerance = 1e-5f;

using enginetest::EngineFixture;
using enginetest::PreviousWorldOf;
using enginetest::RecordOf;
using TransformerProbe = platform::TestProbe<SD::Transformer_>;

TEST(Transform, FreshTransformAndRotationBookkeeping) {
    SD::Transform t;
    EXPECT_EQ(t.GetScale(), SD::Vec3(1, 1, 1));
    EXPECT_EQ(t.GetOrient(), SD::Mtx33::Identity());
    EXPECT_TRUE(RecordOf(t).invalid);
    EXPECT_EQ(t.GetGlobalMatrix(), SD::Mtx44::Zero());

    // Setting the same angle twice rotates once.
    t.SetRotateZ(0.5f);
    t.SetRotateZ(0.5f);
    ExpectNear(t.GetRight(), SD::Vec3(std::cos(0.5f), std::sin(0.5f), 0), kTolerance);
    EXPECT_EQ(RecordOf(t).changeCount, 2u);

    // A target straight above gives the right axis (1, 0, 0).
    t.LookAt(SD::Vec3(0, 0, 10));
    ExpectNear(t.GetRight(), SD::Vec3(1, 0, 0), kTolerance);
    ExpectNear(t.GetDir(), SD::Vec3(0, 0, -1), kTolerance);
    EXPECT_EQ(RecordOf(t).changeCount, 0u);

    // More than 8192 units of change re-orthonormalise at the next refresh.
    for (int i = 0; i < 8193; ++i) t.RotateLocalXRad(0.001f);
    EXPECT_EQ(RecordOf(t).changeCount, 8193u);
    t.Refresh();
    EXPECT_EQ(RecordOf(t).changeCount, 0u);
    EXPECT_NEAR(t.GetUp().Length(), 1.0f, 1e-6f);
}

TEST(Transform, PreviousMatrixIsTheWholeMatrixReplacedLastRowIncluded) {
    // Rebuilt on a transform-level parent never built (all zero), the world matrix is all zero,
    // last row too; on a built one it is whole again. The previous matrix is each time the one
    // replaced, element for element.
    SD::Transform parent;
    SD::Transform t;
    t.SetPos(SD::Vec3(1, 2, 3));
    t.SetScale(SD::Vec3(2, 2, 2));
    t.RotateLocalZRad(0.5f);
    const auto rebuild = [&] {
        const SD::Mtx44 replaced = t.GetGlobalMatrix();
        t.UpdateGlobalMatrix();
        EXPECT_EQ(PreviousWorldOf(t), replaced);
    };
    rebuild();
    EXPECT_FLOAT_EQ(t.GetGlobalMatrix().m[15], 1.0f);
    rebuild();
    t.SetParent(&parent);
    rebuild();
    EXPECT_EQ(t.GetGlobalMatrix(), SD::Mtx44::Zero());
    rebuild();
    parent.SetPos(SD::Vec3(10, 0, 0));
    parent.UpdateGlobalMatrix();
    rebuild();
    ExpectNear(t.GetGlobalMatrix().GetColumn3(3), SD::Vec3(11, 2, 3), kTolerance);
    EXPECT_FLOAT_EQ(t.GetGlobalMatrix().m[15], 1.0f);
    rebuild();
}

TEST(Transform, RotationsAboutAPivotAndTheAccumulatedRotation) {
    SD::Transform t;
    t.SetPos(SD::Vec3(2, 0, 0));
    t.RotateGlobalZRad(static_cast<float>(M_PI / 2), SD::Vec3(1, 0, 0));
    ExpectNear(t.GetLocalPos(), SD::Vec3(1, 1, 0), kTolerance);
    ExpectNear(t.GetRight(), SD::Vec3(0, 1, 0), kTolerance);
    t.Rotate(0.25f, SD::Vec3(0, 1, 0));
    EXPECT_EQ(RecordOf(t).changeCount, 11u);
    ExpectNear(RecordOf(t).angularDelta, SD::Vec3(0, 0.25f, static_cast<float>(M_PI / 2)), kTolerance);
    t.Refresh();
    ExpectNear(RecordOf(t).previousAngularDelta, SD::Vec3(0, 0.25f, static_cast<float>(M_PI / 2)), kTolerance);
    ExpectNear(RecordOf(t).angularDelta, SD::Vec3(), kTolerance);
}

// A turn about one of the object's own axes comes after its orientation, and the frame's
// rotation grows by the angle about that axis as the object holds it.
TEST(Transform, LocalTurnsFollowTheObjectsOwnAxes) {
    const SD::Mtx33 start = SD::Mtx33::RotationAxisAngle(0.7f, SD::Vec3(1, 2, 3).GetNormalized());
    struct Case {
        void (SD::Transform::*turn)(float);
        SD::Mtx33 (*rotation)(float);
        int axis;
    };
    const Case cases[] = {{&SD::Transform::RotateLocalXRad, &SD::Mtx33::RotationX, 0},
                          {&SD::Transform::RotateLocalYRad, &SD::Mtx33::RotationY, 1},
                          {&SD::Transform::RotateLocalZRad, &SD::Mtx33::RotationZ, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        SD::Transform t;
        t.SetOrient(start);
        const uint32_t changes = RecordOf(t).changeCount;
        (t.*c.turn)(0.4f);
        ExpectNear(RecordOf(t).angularDelta, start.GetColumn(c.axis) * 0.4f, kTolerance);
        const SD::Mtx33 expected = start * c.rotation(0.4f);
        for (int k = 0; k < 3; ++k) ExpectNear(t.GetOrient().GetColumn(k), expected.GetColumn(k), kTolerance);
        EXPECT_EQ(RecordOf(t).changeCount, changes + 1);
        EXPECT_TRUE(RecordOf(t).invalid);
    }
}

// The turn accessors read the orientation as it stands, however it was turned (a turn about the
// object's own axis, an orientation set whole as a loaded file sets it), and a set turns the
// object to the angle about that axis with the other two kept, not by it from where it stands.
TEST(Transform, TurnAccessorsReadTheOrientationAndSetToTheAngle) {
    const struct {
        const char* how;
        void (*turn)(SD::Transform&);
        SD::Vec3 angles;  // x, y, z in radians
    } cases[] = {
        {"turned about its own Y", [](SD::Transform& t) { t.RotateLocalYRad(0.5f); }, {0, 0.5f, 0}},
        {"orientation set whole",
         [](SD::Transform& t) {
             t.SetOrient(SD::Mtx33::RotationY(-1.0f) * SD::Mtx33::RotationX(0.3f) * SD::Mtx33::RotationZ(2.0f));
         },
         {0.3f, -1.0f, 2.0f}},
        {"turned about the world's Z", [](SD::Transform& t) { t.RotateGlobalZRad(-0.25f); }, {0, 0, -0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        SD::Transform t;
        c.turn(t);
        ExpectNear(SD::Vec3(t.GetRotateX(), t.GetRotateY(), t.GetRotateZ()), c.angles, kTolerance);
        t.SetRotateY(0.75f);
        t.SetRotateY(0.75f);
        ExpectNear(SD::Vec3(t.GetRotateX(), t.GetRotateY(), t.GetRotateZ()), SD::Vec3(c.angles.x, 0.75f, c.angles.z),
                   kTolerance);
        const SD::Mtx33 expected =
            SD::Mtx33::RotationY(0.75f) * SD::Mtx33::RotationX(c.angles.x) * SD::Mtx33::RotationZ(c.angles.z);
        for (int k = 0; k < 3; ++k) ExpectNear(t.GetOrient().GetColumn(k), expected.GetColumn(k), kTolerance);
    }
}

TEST(Transform, FakeVelocityUsesTheCoresFrameTime) {
    SD::Transform t;
    t.SetPos(SD::Vec3(1, 2, 3));
    ExpectNear(t.GetFakeVel(), SD::Vec3(), kTolerance);  // no core: no frame time
    std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
    ExpectNear(t.GetFakeVel(), SD::Vec3(1, 2, 3) * static_cast<float>(1.0 / SD::Core::kDefaultFrameTime), 1e-3f);
    t.SetPrevPos(SD::Vec3(1, 2, 3));
    ExpectNear(t.GetFakeVel(), SD::Vec3(), kTolerance);
    ExpectNear(RecordOf(t).positionDelta, SD::Vec3(1, 2, 3), kTolerance);
}

TEST(Transform, ReflectedAccessorsReachTheFields) {
    RTTIClassRegistry::Create();
    SD::Transform t;
    IRTTIUser::ClassInfo info = t.GetClassInfo();
    EXPECT_EQ(info.name, "SD::Transform");
    t.SetInvalid(false);
    qvtest::CallReflected(info, "SetPosY", &t, {MFCore::Any(2.5f)});
    EXPECT_EQ(t.GetPosY(), 2.5f);
    EXPECT_TRUE(RecordOf(t).invalid);
    qvtest::CallReflected(info, "SetRotateZ", &t, {MFCore::Any(0.5f)});
    MFCore::BoundFunction* getter = qvtest::CallReflected(info, "GetRotateZ", &t);
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(MFCore::Any::Extract<float>(*getter->GetResult()), 0.5f);
    RTTIClassRegistry::Destroy();
}

TEST(Transform, ValueTreeRecordReadsBackInOrderAndByName) {
    SD::Transform source;
    source.SetPos(SD::Vec3(1, 2, 3));
    source.SetScale(SD::Vec3(4, 5, 6));
    source.RotateLocalXRad(0.5f);
    SD::SuperialDataMap map;
    source.VWriteSuperial(map.Top(), 0);
    for (bool byName : {false, true}) {
        SD::Transform copy;
        copy.VReadSuperial(map.Top(), byName);
        EXPECT_EQ(copy.GetLocalPos(), source.GetLocalPos());
        EXPECT_EQ(copy.GetScale(), source.GetScale());
        EXPECT_EQ(copy.GetOrient(), source.GetOrient());
    }
    // A record without the fields leaves them alone.
    SD::SuperialDataMap empty;
    empty.Top()->MakeObject();
    SD::Transform untouched;
    untouched.VReadSuperial(empty.Top(), true);
    untouched.VReadSuperial(empty.Top(), false);
    EXPECT_EQ(untouched.GetScale(), SD::Vec3(1, 1, 1));
}

class TransformTreeTest : public EngineFixture {
protected:
    TransformTreeTest() : EngineFixture(2100) {}
};

TEST_F(TransformTreeTest, WorldPositionIgnoresParentScaleWhileTheMatrixUsesIt) {
    SD::GameObject* parent = factory.NewGameObject();
    SD::GameObject* child = factory.NewGameObject();
    parent->AttachChild(child);
    parent->GetTransform().SetPos(SD::Vec3(10, 0, 0));
    parent->GetTransform().SetScale(SD::Vec3(2, 2, 2));
    parent->GetTransform().RotateLocalZRad(static_cast<float>(M_PI / 2));
    child->GetTransform().SetPos(SD::Vec3(1, 0, 0));
    parent->Initialize(false);
    transformer.Update(0.0f);
    ExpectNear(child->GetTransform().GetPos(), SD::Vec3(10, 1, 0), kTolerance);
    ExpectNear(child->GetTransform().GetGlobalMatrix().GetColumn3(3), SD::Vec3(10, 2, 0), kTolerance);
}

TEST_F(TransformTreeTest, DeepTreeIsRefreshedOnceParentsFirst) {
    // Deepest object first, each initialised before it is attached, so the transformer's list
    // runs from the leaves up and only the root may start a pass.
    constexpr int kDepth = 2000;
    std::vector<SD::GameObject*> chain(kDepth);
    for (int i = kDepth - 1; i >= 0; --i) {
        chain[i] = factory.NewGameObject();
        ASSERT_NE(chain[i], nullptr);
        chain[i]->GetTransform().SetPos(SD::Vec3(1, 0, 0));
        chain[i]->Initialize(false);
        if (i + 1 < kDepth) chain[i]->AttachChild(chain[i + 1]);
    }
    ASSERT_EQ(TransformerProbe::Registered(transformer).size(), static_cast<size_t>(kDepth));
    transformer.Update(0.0f);
    for (int i = 1; i < kDepth; i += 199) {
        const SD::Transform& t = chain[i]->GetTransform();
        // Built on the parent's fresh matrix, and moved once: a second visit would see no motion.
        EXPECT_FLOAT_EQ(t.GetGlobalMatrix().GetColumn3(3).x, static_cast<float>(i + 1)) << i;
        EXPECT_FLOAT_EQ(RecordOf(t).positionDelta.x, static_cast<float>(i + 1)) << i;
        EXPECT_NE(PreviousWorldOf(t), t.GetGlobalMatrix()) << i;
    }
}

TEST_F(TransformTreeTest, PassFollowsTheObjectTreeAsItChangesBetweenFrames) {
    SD::GameObject* a = factory.NewGameObject();
    SD::GameObject* b = factory.NewGameObject();
    SD::GameObject* c = factory.NewGameObject();
    a->GetTransform().SetPos(SD::Vec3(10, 0, 0));
    b->GetTransform().SetPos(SD::Vec3(1, 0, 0));
    c->GetTransform().SetPos(SD::Vec3(100, 0, 0));
    for (SD::GameObject* o : {a, b, c}) o->Initialize(false);
    const auto worldX = [](SD::GameObject* o) { return o->GetTransform().GetGlobalMatrix().GetColumn3(3).x; };
    const auto previousX = [](SD::GameObject* o) { return PreviousWorldOf(o->GetTransform()).GetColumn3(3).x; };

    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(b), 1.0f);

    // Attached after the frames began: reached through its parent, once.
    a->AttachChild(b);
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(b), 11.0f);
    EXPECT_FLOAT_EQ(previousX(b), 1.0f);

    // Moved to another parent: the old one is a lone object again and still refreshed.
    c->AttachChild(b);
    a->GetTransform().SetPos(SD::Vec3(20, 0, 0));
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(b), 101.0f);
    EXPECT_FLOAT_EQ(previousX(b), 11.0f);
    EXPECT_FLOAT_EQ(worldX(a), 20.0f);

    // A child queued for destruction is on its own until it goes.
    c->DestroyChildren();
    b->GetTransform().SetPos(SD::Vec3(3, 0, 0));
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(b), 3.0f);
    EXPECT_FLOAT_EQ(RecordOf(b->GetTransform()).positionDelta.x, 2.0f);
}

TEST_F(TransformTreeTest, TransformLevelParentGivenAndTakenBetweenFramesIsFollowed) {
    // The follower's frames before, with and after a transform-level parent, each one against the
    // parent's matrix as that frame's pass left it (the parent is registered first).
    SD::GameObject* parent = factory.NewGameObject();
    SD::GameObject* follower = factory.NewGameObject();
    parent->Initialize(false);
    follower->Initialize(false);
    SD::Transform& p = parent->GetTransform();
    SD::Transform& f = follower->GetTransform();
    p.SetPos(SD::Vec3(5, 0, 0));
    f.SetPos(SD::Vec3(1, 0, 0));
    const auto worldX = [](const SD::Transform& t) { return t.GetGlobalMatrix().GetColumn3(3).x; };
    transformer.Update(0.0f);
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 1.0f);

    f.SetParent(&p);
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 6.0f);
    p.SetPos(SD::Vec3(7, 0, 0));
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 8.0f);

    f.SetParent(nullptr);
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 1.0f);
    EXPECT_EQ(f.GetParent(), nullptr);
}

TEST_F(TransformTreeTest, PassKeepsTheRegistrationOrderAsTransformsLeaveAndReturn) {
    // A transform-level parent is read as the pass finds it, so the order of the list shows.
    SD::GameObject* parent = factory.NewGameObject();
    std::vector<SD::GameObject*> others(16);
    for (SD::GameObject*& o : others) o = factory.NewGameObject();
    SD::GameObject* follower = factory.NewGameObject();
    parent->Initialize(false);
    for (SD::GameObject* o : others) o->Initialize(false);
    follower->Initialize(false);
    SD::Transform& p = parent->GetTransform();
    SD::Transform& f = follower->GetTransform();
    f.SetParent(&p);
    f.SetPos(SD::Vec3(1, 0, 0));
    const auto worldX = [](const SD::Transform& t) { return t.GetGlobalMatrix().GetColumn3(3).x; };

    p.SetPos(SD::Vec3(5, 0, 0));
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 6.0f);  // the parent came first

    // Leaving and returning puts the parent after the follower.
    p.VUnregister();
    p.VRegister();
    p.SetPos(SD::Vec3(7, 0, 0));
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 6.0f);  // last frame's parent
    EXPECT_FLOAT_EQ(worldX(p), 7.0f);

    // Many leaving at once, then the follower too: it is no longer refreshed.
    for (int i = 0; i < 8; ++i) others[i]->GetTransform().VUnregister();
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 8.0f);
    f.VUnregister();
    f.SetPos(SD::Vec3(50, 0, 0));
    others[8]->GetTransform().SetPos(SD::Vec3(9, 0, 0));
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(worldX(f), 8.0f);
    EXPECT_FLOAT_EQ(worldX(others[8]->GetTransform()), 9.0f);
    EXPECT_EQ(TransformerProbe::Registered(transformer).size(), 9u);
}

// The pass reads its entries ahead of the record it refreshes: every registered transform is
// refreshed, at either end of the array and beside the holes left by those that left, and no
// transform that left is.
TEST_F(TransformTreeTest, ThePassRefreshesEachRegisteredTransformAtTheEndsAndBesideHoles) {
    struct Case {
        std::size_t count;
        std::vector<std::size_t> leaving;
    };
    // Up to two holes in 17 entries stay in the array through the pass.
    const Case cases[] = {{1, {}},    {2, {}},    {3, {}},      {17, {0}},      {17, {1}},
                          {17, {15}}, {17, {16}}, {17, {0, 1}}, {17, {15, 16}}, {17, {0, 16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " transforms, " << c.leaving.size() << " leaving");
        std::vector<SD::GameObject*> objects(c.count);
        for (SD::GameObject*& o : objects) {
            o = factory.NewGameObject();
            o->Initialize(false);
        }
        // Closes the holes the last case's objects left.
        transformer.Update(0.0f);
        for (std::size_t i : c.leaving) objects[i]->GetTransform().VUnregister();
        for (std::size_t i = 0; i < c.count; ++i)
            objects[i]->GetTransform().SetPos(SD::Vec3(100.0f + static_cast<float>(i), 0, 0));
        transformer.Update(0.0f);
        EXPECT_EQ(TransformerProbe::Entries(transformer), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const bool left = std::find(c.leaving.begin(), c.leaving.end(), i) != c.leaving.end();
            EXPECT_FLOAT_EQ(objects[i]->GetTransform().GetGlobalMatrix().GetColumn3(3).x,
                            left ? 0.0f : 100.0f + static_cast<float>(i))
                << i;
        }
        factory.DestroyAllGameObjects();
    }
}

TEST_F(TransformTreeTest, RegistrationHoldsOnceAndSurvivesAStaleIndexAndADeadTransform) {
    using Order = std::vector<const SD::Transform*>;
    SD::GameObject* objects[3];
    for (SD::GameObject*& o : objects) {
        o = factory.NewGameObject();
        o->Initialize(false);
    }
    const SD::Transform* a = &objects[0]->GetTransform();
    const SD::Transform* b = &objects[1]->GetTransform();
    const SD::Transform* c = &objects[2]->GetTransform();
    SD::Transform& first = objects[0]->GetTransform();
    const auto registered = [&] { return TransformerProbe::Registered(transformer); };

    first.VRegister();
    EXPECT_EQ(registered(), (Order{a, b, c}));
    first.VUnregister();
    first.VUnregister();
    EXPECT_EQ(registered(), (Order{b, c}));
    // The pass closes the hole: the first transform's own index, kept from before, now leads to
    // the second, which leaving again must not take out.
    transformer.Update(0.0f);
    first.VUnregister();
    EXPECT_EQ(registered(), (Order{b, c}));
    first.VRegister();
    EXPECT_EQ(registered(), (Order{b, c, a}));

    // A transform destroyed while registered leaves the pass, and the one given its record
    // next is registered only when it asks.
    const SD::Transform* dead = nullptr;
    {
        SD::Transform loose;
        loose.VRegister();
        dead = &loose;
        EXPECT_EQ(registered(), (Order{b, c, a, dead}));
    }
    EXPECT_EQ(registered(), (Order{b, c, a}));
    SD::Transform reused;
    transformer.Update(0.0f);
    EXPECT_EQ(registered(), (Order{b, c, a}));
    reused.VRegister();
    reused.VRegister();
    EXPECT_EQ(registered(), (Order{b, c, a, &reused}));
}

TEST_F(TransformTreeTest, EachRefreshKeepsTheMatrixItReplacedAsThePreviousOne) {
    // Refreshes from the frame's pass and from code outside it, mixed: the previous matrix is
    // always the world matrix as it stood before the latest refresh, whoever made it.
    SD::GameObject* object = factory.NewGameObject();
    object->Initialize(false);
    SD::Transform& t = object->GetTransform();
    enum Refresh { kFrame, kMatrixOnly, kFull };
    const struct {
        float x;
        Refresh refresh;
        float world, previous;
    } steps[] = {
        {1, kFrame, 1, 0},      {2, kFrame, 2, 1},      {3, kMatrixOnly, 3, 2}, {4, kFrame, 4, 3}, {4, kFull, 4, 4},
        {5, kMatrixOnly, 5, 4}, {6, kMatrixOnly, 6, 5}, {6, kFrame, 6, 6},      {7, kFull, 7, 6},  {8, kFrame, 8, 7},
    };
    for (const auto& step : steps) {
        t.SetPos(SD::Vec3(step.x, 0, 0));
        if (step.refresh == kFrame)
            transformer.Update(0.0f);
        else if (step.refresh == kMatrixOnly)
            t.UpdateGlobalMatrix();
        else
            t.Refresh();
        EXPECT_FLOAT_EQ(t.GetGlobalMatrix().GetColumn3(3).x, step.world) << step.x;
        EXPECT_FLOAT_EQ(PreviousWorldOf(t).GetColumn3(3).x, step.previous) << step.x;
        EXPECT_FLOAT_EQ(t.GetGlobalMatrix().m[15], 1.0f) << step.x;
    }
    // A frame without the transform leaves both matrices as they are.
    t.VUnregister();
    t.SetPos(SD::Vec3(9, 0, 0));
    transformer.Update(0.0f);
    EXPECT_FLOAT_EQ(t.GetGlobalMatrix().GetColumn3(3).x, 8.0f);
    EXPECT_FLOAT_EQ(PreviousWorldOf(t).GetColumn3(3).x, 7.0f);
}

TEST_F(TransformTreeTest, ThePreviousMatrixIsTheWorldOfTheFrameBeforeAsTransformsComeAndGo) {
    // The pass keeps the world matrix it replaces in the record's other slot, so a record that
    // misses its refresh, is refreshed twice in a frame, or comes back from the store with an
    // old matrix in either slot would show it here: after each frame, every registered
    // transform's previous matrix is its world matrix of the frame before, bit for bit, and a
    // transform out of the pass keeps both.
    std::array<SD::GameObject*, 4> made;
    for (SD::GameObject*& o : made) o = factory.NewGameObject();
    const auto [moving, still, child, spinning] = made;
    moving->AttachChild(child);
    child->GetTransform().SetPos(SD::Vec3(0, 1, 0));
    still->GetTransform().SetPos(SD::Vec3(0, 0, 5));
    for (SD::GameObject* o : {moving, still, spinning}) o->Initialize(false);
    std::optional<SD::Transform> added, removed, reused;
    removed.emplace();
    removed->VRegister();

    constexpr int kFrames = 4;
    for (int frame = 1; frame <= kFrames; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 2) {
            added.emplace();
            added->SetPos(SD::Vec3(3, 0, 0));
            added->VRegister();
            removed->VUnregister();
        }
        if (frame == 3) {
            // Its record goes back to the store after two refreshes and the next transform
            // takes it.
            const SD::TransformState* record = &RecordOf(*removed);
            removed.reset();
            reused.emplace();
            ASSERT_EQ(&RecordOf(*reused), record);
            EXPECT_EQ(reused->GetGlobalMatrix(), SD::Mtx44::Zero());
            EXPECT_EQ(PreviousWorldOf(*reused), SD::Mtx44::Zero());
            reused->SetPos(SD::Vec3(0, 7, 0));
            reused->VRegister();
        }
        struct Watched {
            const SD::Transform* transform;
            bool refreshed;
            SD::Mtx44 world, previous;
        };
        std::vector<Watched> watched;
        const auto watch = [&](const SD::Transform* t, bool refreshed) {
            if (t) watched.push_back({t, refreshed, t->GetGlobalMatrix(), PreviousWorldOf(*t)});
        };
        for (SD::GameObject* o : {moving, still, child, spinning}) watch(&o->GetTransform(), true);
        watch(added ? &*added : nullptr, true);
        watch(removed ? &*removed : nullptr, frame == 1);
        watch(reused ? &*reused : nullptr, true);

        moving->GetTransform().SetPos(SD::Vec3(static_cast<float>(frame), 0, 0));
        spinning->GetTransform().RotateLocalZRad(0.25f);
        transformer.Update(0.0f);

        for (const Watched& w : watched) {
            const SD::Transform& t = *w.transform;
            EXPECT_EQ(PreviousWorldOf(t), w.refreshed ? w.world : w.previous);
            if (!w.refreshed) {
                EXPECT_EQ(t.GetGlobalMatrix(), w.world);
            }
        }
        EXPECT_FLOAT_EQ(moving->GetTransform().GetGlobalMatrix().GetColumn3(3).x, static_cast<float>(frame));
        ExpectNear(child->GetTransform().GetGlobalMatrix().GetColumn3(3), SD::Vec3(static_cast<float>(frame), 1, 0),
                   kTolerance);
        EXPECT_EQ(still->GetTransform().GetGlobalMatrix().GetColumn3(3), SD::Vec3(0, 0, 5));
        if (frame > 1) {
            EXPECT_EQ(PreviousWorldOf(still->GetTransform()), still->GetTransform().GetGlobalMatrix());
        }
        const float turned = 0.25f * static_cast<float>(frame);
        ExpectNear(spinning->GetTransform().GetGlobalMatrix().GetColumn3(0),
                   SD::Vec3(std::cos(turned), std::sin(turned), 0), kTolerance);
    }
    EXPECT_EQ(added->GetGlobalMatrix().GetColumn3(3), SD::Vec3(3, 0, 0));
    EXPECT_EQ(reused->GetGlobalMatrix().GetColumn3(3), SD::Vec3(0, 7, 0));
}

// A component that turns its object every frame reaches the object's transform through the
// record it holds, not through the object; the record stays the object's own while the store
// takes new chunks for other transforms and while the object moves from parent to parent.
TEST_F(TransformTreeTest, AComponentTurnsItsOwnObjectThroughTheRecordItHolds) {
    class Turner : public SD::IUpdateComponent {
    public:
        SD::ComponentID VGetID() const override { return SD::kSpinningLogicID; }
        int VGetVersion() const override { return 0; }
        void VUpdate(float dt) override { GetOwnerState()->TurnLocalZ(dt); }
    };
    factory.RegisterComponentCreator("Turner", SD::kSpinningLogicID, new SD::ComponentCreator<Turner>);
    SD::GameObject* first = factory.NewGameObject();
    SD::GameObject* second = factory.NewGameObject();
    SD::GameObject* object = factory.NewGameObject();
    object->GetTransform().SetPos(SD::Vec3(1, 0, 0));
    // Two of one class share a chain: the second takes the owner through the first.
    SD::Component* turners[] = {object->AddComponent(SD::kSpinningLogicID), object->AddComponent(SD::kSpinningLogicID)};
    ASSERT_NE(turners[0], nullptr);
    ASSERT_NE(turners[1], nullptr);
    first->GetTransform().SetPos(SD::Vec3(10, 0, 0));
    second->GetTransform().SetPos(SD::Vec3(100, 0, 0));
    for (SD::GameObject* o : {first, second, object}) o->Initialize(false);
    for (SD::Component* turner : turners) EXPECT_EQ(turner->GetOwnerState(), &RecordOf(object->GetTransform()));

    // Enough transforms after it that the store grows by several chunks.
    for (int i = 0; i < 1500; ++i) factory.NewGameObject()->Initialize(false);
    const struct {
        SD::GameObject* parent;
        float worldX;
    } frames[] = {{first, 11}, {second, 101}, {first, 11}};
    float angle = 0.0f;
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.worldX);
        frame.parent->AttachChild(object);
        components.Update(0.125f);
        transformer.Update(0.0f);
        angle += 0.25f;
        const SD::Transform& t = object->GetTransform();
        for (int k = 0; k < 3; ++k)
            ExpectNear(t.GetOrient().GetColumn(k), SD::Mtx33::RotationZ(angle).GetColumn(k), kTolerance);
        ExpectNear(t.GetGlobalMatrix().GetColumn3(3), SD::Vec3(frame.worldX, 0, 0), kTolerance);
        ExpectNear(t.GetGlobalMatrix().GetColumn3(0), SD::Vec3(std::cos(angle), std::sin(angle), 0), kTolerance);
        for (SD::GameObject* parent : {first, second})
            EXPECT_EQ(parent->GetTransform().GetOrient(), SD::Mtx33::Identity());
    }
}

}  // namespace
