// Game objects: components and their chains, initialisation, sleep, wake and play state.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "support/PlayStateDouble.h"
#include "tests/engine/ComponentListProbes.h"
#include "tests/engine/TransformProbes.h"

namespace {

using ManagerProbe = platform::TestProbe<SD::ComponentManager_>;
using TransformerProbe = platform::TestProbe<SD::Transformer_>;

using enginetest::EngineFixture;
using enginetest::Journal;
using enginetest::kMoverID;
using enginetest::kTagID;
using enginetest::Mover;

// Uses the shared engine fixture unchanged.
class GameObjectTest : public EngineFixture {};

TEST_F(GameObjectTest, ComponentsOfOneIdShareAHandleChain) {
    SD::GameObject* object = factory.NewGameObject();
    ASSERT_NE(object, nullptr);
    // Every object starts with its transform, and adding a transform returns that same one instead
    // of a second.
    EXPECT_EQ(object->GetComponent(SD::CID_Transform), &object->GetTransform());
    EXPECT_EQ(object->AddComponent(SD::CID_Transform), &object->GetTransform());
    // Both Movers share one entry in GetComponents, so the size stays 1. The object returns the
    // oldest, and its handle's `current` points at the newer one.
    SD::Component* first = object->AddComponent(kMoverID);
    SD::Component* second = object->AddComponent(kMoverID);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object->GetComponents().size(), 1u);
    EXPECT_EQ(object->GetComponent(kMoverID), first);
    EXPECT_EQ(first->GetHandle()->current, second);
    // Removing the oldest leaves the newer one reachable from the object.
    object->RemoveComponent(first);
    EXPECT_EQ(object->GetComponent(kMoverID), second);
    // After the head is removed, the chain's `first` moves on to the remaining Mover.
    EXPECT_EQ(second->GetHandle()->first, second);
    // An ID without a creator, or out of range, gives nothing.
    EXPECT_EQ(object->AddComponent(SD::CID_Logic), nullptr);
    EXPECT_EQ(object->AddComponent(SD::CID_Total), nullptr);
    EXPECT_EQ(object->AddComponent(static_cast<SD::ComponentID>(5000)), nullptr);
    // Removing something that is not there does nothing.
    Mover stray;
    // The stray Mover never joined the object, so removing it leaves the count at 1.
    object->RemoveComponent(&stray);
    EXPECT_EQ(object->GetComponents().size(), 1u);
}

TEST_F(GameObjectTest, InitializeRegistersComponentsAndTransform) {
    SD::GameObject* object = factory.NewGameObject();
    object->AddComponent(kMoverID);
    object->AddComponent(kTagID);
    // Only the Mover goes on the update list and only the transform goes to the transformer. The
    // Tag logs its own registration in the journal.
    object->Initialize(false);
    EXPECT_EQ(object->GetState(), SD::GameObject::kInitialized);
    EXPECT_EQ(ManagerProbe::UpdateList(components).Size(), 1u);
    EXPECT_EQ(TransformerProbe::Registered(transformer).size(), 1u);
    EXPECT_EQ(object->GetComponent(kMoverID)->GetOwner(), object);
    EXPECT_EQ(Journal(), std::vector<std::string>{"Tag:register"});
    // A second Initialize does nothing.
    object->Initialize(false);
    EXPECT_EQ(ManagerProbe::UpdateList(components).Size(), 1u);
}

TEST_F(GameObjectTest, AttachingAChildMovesItFromItsFormerParent) {
    SD::GameObject* first = factory.NewGameObject();
    SD::GameObject* second = factory.NewGameObject();
    SD::GameObject* child = factory.NewGameObject();
    // Attaching the child to `second` takes it from `first`. The null and self attachments are
    // ignored, so `first` ends with no children.
    first->AttachChild(child);
    second->AttachChild(child);
    first->AttachChild(nullptr);
    first->AttachChild(first);
    EXPECT_EQ(child->GetParent(), second);
    EXPECT_TRUE(first->GetChildren().Empty());
    ASSERT_EQ(second->GetChildren().Size(), 1u);
    EXPECT_EQ(second->GetChildren().First(), child);
    // Destroying the former parent leaves the child alone.
    const SD::GameObjectHandle handle = child->GetHandle();
    first->Destroy();
    factory.Update(0.0f);
    EXPECT_EQ(handle.get(), child);
}

// A component that gives its object a Tag when it is initialised.
class Recruiter : public SD::Component {
public:
    // Borrows an existing ID value so the factory can create it through a registered creator.
    static constexpr SD::ComponentID kID = SD::CID_TriggerLogic;
    SD::ComponentID VGetID() const override { return kID; }
    int VGetVersion() const override { return 1; }
    void VRegister() override {}
    void VUnregister() override {}
    // Adds a component to the owner while the owner is still initialising.
    void VInitialize(bool) override { GetOwner()->AddComponent(kTagID); }
};

// Components added while the object initialises are initialised and started with the rest.
TEST_F(GameObjectTest, ComponentsAddedDuringInitializeAreStartedToo) {
    // The factory takes the creator through a raw new.
    factory.RegisterComponentCreator("Recruiter", Recruiter::kID, new SD::ComponentCreator<Recruiter>);
    SD::GameObject* object = factory.NewGameObject();
    object->AddComponent(Recruiter::kID);
    object->Initialize(false);
    SD::Component* tag = object->GetComponent(kTagID);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetOwner(), object);
    EXPECT_TRUE(tag->IsRegistered());
    // The journal holds exactly one entry, so the late Tag was registered once, not twice.
    EXPECT_EQ(Journal(), std::vector<std::string>{"Tag:register"});
}

TEST_F(GameObjectTest, SleepDuringInitializeHappensAtItsEnd) {
    SD::GameObject* before = factory.NewGameObject();
    before->AddComponent(kMoverID);
    before->Sleep();  // before Initialize: forgotten
    before->Initialize(false);
    EXPECT_FALSE(before->IsAsleep());

    SD::GameObject* during = factory.NewGameObject();
    // The Mover asks for sleep from inside its own initialisation. The object must finish
    // initialising before it sleeps.
    static_cast<Mover*>(during->AddComponent(kMoverID))->sleepOnInitialize = true;
    during->Initialize(false);
    EXPECT_TRUE(during->IsAsleep());
    EXPECT_FALSE(during->GetComponent(kMoverID)->IsRegistered());
    EXPECT_FALSE(during->GetTransform().IsRegistered());
    // The list holds 1 because it has `before`'s Mover only, while `during`'s Mover and transform
    // were unregistered by the sleep.
    EXPECT_EQ(ManagerProbe::UpdateList(components).Size(), 1u);
}

TEST_F(GameObjectTest, SleepGoesChildrenFirstAndAwakeParentFirst) {
    SD::GameObject* parent = factory.NewGameObject();
    SD::GameObject* child = factory.NewGameObject();
    parent->AttachChild(child);
    static_cast<Mover*>(parent->AddComponent(kMoverID))->label = "parent";
    static_cast<Mover*>(child->AddComponent(kMoverID))->label = "child";
    // Initialising the parent also initialises the attached child, so both Movers are on the list.
    parent->Initialize(false);
    ASSERT_EQ(ManagerProbe::UpdateList(components).Size(), 2u);

    // The update list shows the order of unregistration and registration.
    parent->Sleep();
    EXPECT_TRUE(child->IsAsleep());
    EXPECT_EQ(ManagerProbe::UpdateList(components).Size(), 0u);
    // Awake registers the parent before the child, so the update list, and with it the journal,
    // runs parent first.
    parent->Awake();
    EXPECT_FALSE(child->IsAsleep());
    components.Update(0.0f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"parent:update", "child:update"}));
}

TEST_F(GameObjectTest, PlayStateMessagesReachEveryObject) {
    // The factory is initialised so the play-state message reaches the object, and it is shut down
    // at the end of the test.
    factory.Initialize();
    SD::GameObject* object = factory.NewGameObject();
    SD::Component* mover = object->AddComponent(kMoverID);
    // Only the Mover is made inactive in pause, which is why the transform below stays registered.
    mover->SetActiveIn(SD::kPlayStatePause, false);
    object->Initialize(false);
    ASSERT_TRUE(mover->IsRegistered());

    // The first argument is the new state: the object reports Pause after this message.
    SD::ChangeActiveState pause(SD::kPlayStatePause, SD::kPlayStatePlay);
    SD::Message_System::GetInstance()->SendMessage(pause);
    EXPECT_FALSE(mover->IsRegistered());
    EXPECT_TRUE(object->GetTransform().IsRegistered());
    EXPECT_EQ(object->GetPlayState(), SD::kPlayStatePause);

    SD::ChangeActiveState play(SD::kPlayStatePlay, SD::kPlayStatePause);
    SD::Message_System::GetInstance()->SendMessage(play);
    EXPECT_TRUE(mover->IsRegistered());
    factory.Shutdown();
}

TEST_F(GameObjectTest, InitializeAppliesTheGamesCurrentPlayState) {
    SD::GameObject* object = factory.NewGameObject();
    SD::Component* mover = object->AddComponent(kMoverID);
    mover->SetActiveIn(SD::kPlayStatePause, false);
    {
        const uint32_t paused = SD::kPlayStatePause;
        // The double reports the paused state only while it is in scope. Initialize reads it
        // there, and the effect remains after the scope ends.
        qvtest::PlayStateDouble playStateQuery(paused);
        object->Initialize(false);
    }
    EXPECT_FALSE(mover->IsRegistered());
    EXPECT_EQ(object->GetPlayState(), SD::kPlayStatePause);
}

// A component that destroys another object when it is itself destroyed.
class Undertaker : public SD::Component {
public:
    static constexpr SD::ComponentID kID = SD::CID_Collider2D;
    // Destroying another object from a destructor runs while the factory is already deleting,
    // which is the case the test below exercises.
    ~Undertaker() override {
        // The handle gives null once its object is gone, so a victim already deleted is skipped.
        if (SD::GameObject* other = victim.get()) other->Destroy();
    }
    SD::ComponentID VGetID() const override { return kID; }
    int VGetVersion() const override { return 1; }
    void VRegister() override {}
    void VUnregister() override {}
    SD::GameObjectHandle victim;
};

class FullFactoryTest : public EngineFixture {
protected:
    FullFactoryTest() : EngineFixture(2) {
        // Registers the creator for the component the test below needs.
        factory.RegisterComponentCreator("Undertaker", Undertaker::kID, new SD::ComponentCreator<Undertaker>);
    }
};

// Queuing during the deferred deletion (a component destroying another object as it goes)
// must not disturb the queue being emptied; the newly queued object goes at the next update.
TEST_F(FullFactoryTest, DestructionQueuedWhileDeletingWaitsForTheNextUpdate) {
    SD::GameObject* first = factory.NewGameObject();
    SD::GameObject* second = factory.NewGameObject();
    ASSERT_NE(second, nullptr);
    static_cast<Undertaker*>(first->AddComponent(Undertaker::kID))->victim = second->GetHandle();
    const SD::GameObjectHandle firstHandle = first->GetHandle();
    const SD::GameObjectHandle secondHandle = second->GetHandle();
    first->Destroy();
    // Calling Destroy a second time must not queue the object twice or upset the update.
    first->Destroy();
    factory.Update(0.0f);
    EXPECT_EQ(firstHandle.get(), nullptr);
    // `second` was queued during the first update's deletion pass, so it survives that pass.
    EXPECT_EQ(secondHandle.get(), second);
    factory.Update(0.0f);
    EXPECT_EQ(secondHandle.get(), nullptr);
}

}  // namespace
