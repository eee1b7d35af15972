// Handles and the object pool: deferred deletion, stale handles, slot reuse, a full pool.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/Logger.h"
#include "support/CapturedLog.h"

namespace {

using enginetest::EngineFixture;

class HandleTest : public EngineFixture {
protected:
    // The pool here holds 3 objects: the full-pool test makes three, and the fourth is refused.
    HandleTest() : EngineFixture(3) {}
};

TEST_F(HandleTest, HandleStaysValidUntilTheFactoryUpdates) {
    SD::GameObject* object = factory.NewGameObject();
    const SD::GameObjectHandle handle = object->GetHandle();
    // Destroy only queues the object, so the handle still resolves to it until the factory's next
    // update deletes it.
    object->Destroy();
    EXPECT_EQ(handle.get(), object);
    factory.Update(0.0f);
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 0u);
    // Queued twice: deleted once.
    SD::GameObject* twice = factory.NewGameObject();
    // The same object queued twice must be deleted once; the live count after one update is 0, not
    // thrown off by the second queue entry.
    factory.DestroyGameObject(twice);
    factory.DestroyGameObject(twice);
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 0u);
}

TEST_F(HandleTest, ReusedSlotsDoNotRevivePastHandlesAndSlotZeroIsNeverUsed) {
    std::vector<SD::GameObjectHandle> seen;
    // Twelve objects over four rounds on a 3-slot pool, so every slot is reused. After each
    // round's update, every handle collected so far, from this round or an earlier one, must
    // resolve to null.
    for (int round = 0; round < 4; ++round) {
        std::vector<SD::GameObject*> objects;
        for (int i = 0; i < 3; ++i) {
            SD::GameObject* object = factory.NewGameObject();
            ASSERT_NE(object, nullptr);
            // Index 0 is never handed out, which is what lets a default-constructed handle resolve
            // to null at the end.
            EXPECT_NE(object->GetHandle().GetIndex(), 0u);
            EXPECT_EQ(object->GetHandle().get(), object);
            seen.push_back(object->GetHandle());
            objects.push_back(object);
        }
        for (SD::GameObject* object : objects) object->Destroy();
        factory.Update(0.0f);
        for (const SD::GameObjectHandle& handle : seen) EXPECT_EQ(handle.get(), nullptr);
    }
    EXPECT_EQ(SD::GameObjectHandle().get(), nullptr);
}

TEST_F(HandleTest, DestroyingAParentDestroysItsChildren) {
    SD::GameObject* parent = factory.NewGameObject();
    SD::GameObject* child = factory.NewGameObject();
    parent->AttachChild(child);
    const SD::GameObjectHandle childHandle = child->GetHandle();
    // Destroying from the child still removes its parent, so after one update the pool holds
    // nothing.
    child->DestroyEntity();  // reaches the root
    factory.Update(0.0f);
    EXPECT_EQ(childHandle.get(), nullptr);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 0u);
}

// The pool counts the most objects it held at once; when full it refuses, and says so once,
// naming the setting that sizes it, how many of its objects only wait to be deleted (a level
// loaded again before the old one went), and what it holds most of, however many objects it
// refuses after.
TEST_F(HandleTest, AFullPoolRefusesOnceNamingItsSettingAndWhatFillsIt) {
    Debug::GlobalLogger logger;
    qvtest::CapturedLog log;
    SD::GameObject* first = factory.NewGameObject();
    first->SetBlueprintName("Tree");
    for (int i = 0; i < 2; ++i) {
        SD::GameObject* rock = factory.NewGameObject();
        ASSERT_NE(rock, nullptr);
        rock->SetBlueprintName("Rock");
    }
    EXPECT_EQ(factory.GetPool().GetPeakCount(), 3u);
    EXPECT_EQ(log.Text(), "");
    // The destroyed Tree still fills its slot until the update, so the pool stays full. The report
    // counts it as 1 waiting to be deleted, and lists the blueprints by count, Rock 2 before Tree
    // 1.
    first->Destroy();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(factory.NewGameObject(), nullptr);
    EXPECT_EQ(
        qvtest::Occurrences(log.Text(),
                            "The object pool is full (3 objects, config.ini [Factory] \"TotalObjects\"): 1 of them "
                            "are destroyed and wait for the factory's next update to be deleted; most are Rock 2, "
                            "Tree 1."),
        1u)
        << log.Text();
    // One newline in the whole log: four refusals produced a single report line.
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    // The update frees the Tree's slot, leaving 2 live with the peak still 3. One more object then
    // fits, and the next is refused again without a second report.
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 2u);
    EXPECT_EQ(factory.GetPool().GetPeakCount(), 3u) << "the peak stays when objects go";
    EXPECT_NE(factory.NewGameObject(), nullptr);
    EXPECT_EQ(factory.NewGameObject(), nullptr);
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
}

TEST(ObjectPool, ASizeBelowOneHoldsOneObject) {
    // A requested size of 0 is raised to a capacity of 1: one object fits, a second is refused,
    // and the slot can be used again once the first is deleted.
    SD::Factory_ factory(0);
    EXPECT_EQ(factory.GetPool().GetCapacity(), 1u);
    SD::GameObject* only = factory.NewGameObject();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(factory.NewGameObject(), nullptr);
    only->Destroy();
    factory.Update(0.0f);
    EXPECT_NE(factory.NewGameObject(), nullptr);
}

TEST_F(HandleTest, NamesFindTheLatestObjectAndGoWithEitherObject) {
    SD::GameObject* first = factory.NewGameObject();
    SD::GameObject* second = factory.NewGameObject();
    first->NameObject("Crate");
    second->NameObject("Crate");
    EXPECT_EQ(factory.GetGameObject(std::string("Crate")), second);
    // The static lookup gives the same answer as the factory's own.
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Crate"), second);
    // Destroying the first object drops the name even though the second, the one it resolved to,
    // still holds it, and this happens before any update.
    first->Destroy();
    EXPECT_EQ(factory.GetGameObject(std::string("Crate")), nullptr);
    // A renamed object drops its old name.
    second->NameObject("Barrel");
    second->NameObject("Box");
    EXPECT_EQ(factory.GetGameObject(std::string("Barrel")), nullptr);
    EXPECT_EQ(factory.GetGameObject(SD::SharedString("Box")), second);
}

}  // namespace
