// Triggers built from blueprints and touched through the physics step: who fires them, how
// often, what their actions do, how resets re-arm them, and what malformed data does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TriggerProbe.h"
#include "VernholmCameraProbe.h"
#include "WorldProbe.h"
#include "WorldTestSupport.h"
#include "core/Delegate.h"
#include "support/CapturedLog.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/TriggerReset.h"

namespace {

using namespace worldtest;

// Blueprints shared by every test here. The Player has a body starting 50 up and a sphere
// collider. The trigger objects have a 5-unit ghost box and different action lists. A wind
// template is in group "Gusts". The Collector also carries a Spawner. Bare is a trigger without a
// collider.
class TriggerTest : public WorldFixture {
protected:
    TriggerTest() {
        // Stone puts an unknown name between two real actions, so the tests can see that it is
        // stored but gets no callback. The WindSphere template joins "Gusts", which Gusts() reads
        // to see what the wind action made.
        Blueprints(Blueprint("Player", TransformXml({}) + BodyXml(1, {0, 50, 0}) + SphereXml(1, 0.5f)) +
                   Blueprint("Stone", TransformXml({}) + GhostBoxXml(5) +
                                          TriggerXml({"BoostPlayerEvent", "NoSuchAction", "SpawnFriendlyWind"})) +
                   Blueprint("Quiet", TransformXml({}) + GhostBoxXml(5) + TriggerXml({})) +
                   Blueprint("ObjectTemplates/WindSphere",
                             TransformXml({}) + Header("Group", 0) + StringXml("Group Name", "Gusts") + "</Group>") +
                   Blueprint("Collector", TransformXml({}) + GhostBoxXml(5) + TriggerXml({"AttachFirefliesToPlayer"}) +
                                              Header("Spawner", 3) + "</Spawner>") +
                   Blueprint("Bare", TransformXml({}) + TriggerXml({"BoostPlayerEvent"})) + FireflyBlueprints());
    }

    // Brings `who` into the trigger at the origin for one frame and out again.
    void Touch(SD::GameObject* who, float dt = kStep) {
        // The player is moved back out to x 100 after one frame, so later frames don't keep it in
        // contact with the trigger.
        Place(who, {0, 0, 0});
        Frame(dt);
        Place(who, {100, 0, 0});
    }
    // Counts the exact matches of one recorded sound string. It is used per collection, after
    // sound.Forget() has cleared earlier posts.
    int Count(const std::string& posted) const {
        const std::vector<std::string> sounds = sound.Sounds();
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), posted));
    }
    // The gusts the season system has blown, where they are.
    static std::vector<SD::Vec3> Gusts() {
        // Reads the local position of each member of group "Gusts", in the order the group returns
        // them.
        std::vector<SD::Vec3> places;
        for (SD::Component* member : SD::Group::FindGroup(SD::SharedString("Gusts")))
            places.push_back(member->GetOwner()->GetTransform().GetLocalPos());
        return places;
    }
    WorldSound sound;
};

TEST_F(TriggerTest, ThePlayerFiresItOnceUntilAResetForItsObjectArrives) {
    qvtest::CapturedLog log;
    SD::GameObject* stone = Spawn("Stone", "Stone");
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    Physics().BuildTree();
    auto* trigger = Get<QV::Trigger>(stone, SD::CID_Trigger);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(qvtest::TriggerProbe::ActionNames(*trigger).size(), 3u);
    // CallbackCount first drops callbacks whose owners are gone. Three names give two callbacks
    // because "NoSuchAction" has no action to bind.
    EXPECT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 2u) << "the unknown name adds no callback";

    Place(player, {0, 0, 0});
    Frame(kStep);  // two substeps in contact: fired once
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    EXPECT_EQ(sound.Sounds(), (std::vector<std::string>{"sound Play_Flower", "sound Play_Flower"}));
    EXPECT_EQ(Gusts(), std::vector<SD::Vec3>{SD::Vec3(0, 0, 0)}) << "a friendly wind where the player is";
    Frame(kStep);
    // One gust plus two sounds is 3, the same total as after the first frame, so the second frame
    // added nothing.
    EXPECT_EQ(Gusts().size() + sound.Sounds().size(), 3u) << "contacts while fired are ignored";
    Place(player, {100, 0, 0});
    // Said once through the logger, naming the trigger's object.
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "RingTreeTrigger: Stone blows a friendly wind"), 1u) << log.Text();

    // SpawnFriendlyWind re-arms after 3.0 s, BoostPlayerEvent after 4.0 s: the first re-arms.
    for (int i = 0; i < 11; ++i) Frame(0.25f);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    Frame(0.25f);
    EXPECT_FALSE(qvtest::TriggerProbe::IsFired(*trigger));

    // A reset for another object leaves a fired trigger fired; its own re-arms at once.
    Touch(player);
    ASSERT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    // A TriggerReset carries one object's handle. The player's handle is not the stone's, so the
    // fired trigger is left alone.
    QV::TriggerReset other(player->GetHandle());
    SD::Message_System::GetInstance()->SendMessage(other);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    // With delay 0 the reset is delivered inside ScheduleReset itself, not queued.
    QV::Trigger::ScheduleReset(trigger, 0.0f);
    EXPECT_FALSE(qvtest::TriggerProbe::IsFired(*trigger)) << "delay 0 re-arms before returning";
}

// The name check is case-sensitive, so an object named "player" never fires the trigger.
TEST_F(TriggerTest, OnlyTheObjectNamedPlayerFiresIt) {
    SD::GameObject* stone = Spawn("Quiet", "Stone");
    SD::GameObject* lower = Spawn("Player", "player", {100, 0, 0});
    Physics().BuildTree();
    auto* trigger = Get<QV::Trigger>(stone, SD::CID_Trigger);
    Touch(lower);
    EXPECT_FALSE(qvtest::TriggerProbe::IsFired(*trigger));
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    Touch(player);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger)) << "no actions and no script, yet fired";
}

// The first object's handle is kept after the object is destroyed. A reset sent with that stale
// handle must not reach the trigger of the object spawned next.
TEST_F(TriggerTest, AResetNamingAReusedSlotDoesNotReArmTheNewObjectsTrigger) {
    SD::GameObject* first = Spawn("Quiet", "First");
    const SD::GameObjectHandle old = first->GetHandle();
    factory.DestroyGameObject(first);
    // A zero-length update finishes the destruction before the next spawn.
    factory.Update(0.0f);
    SD::GameObject* second = Spawn("Quiet", "Second");
    auto* trigger = Get<QV::Trigger>(second, SD::CID_Trigger);
    trigger->SetFired(true);
    QV::TriggerReset stale(old);
    SD::Message_System::GetInstance()->SendMessage(stale);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    QV::TriggerReset late(second->GetHandle());
    // PostMessage queues even with a negative delay, so nothing changes until the next frame's
    // update delivers the message.
    SD::Message_System::GetInstance()->PostMessage(late, -1.0f);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    Frame(0.016f);
    EXPECT_FALSE(qvtest::TriggerProbe::IsFired(*trigger)) << "a negative delay is due at the next update";
}

TEST_F(TriggerTest, ResetsPostedTwiceAreBothDeliveredEachInTheUpdateThatFindsItDue) {
    SD::GameObject* stone = Spawn("Quiet", "Stone");
    auto* trigger = Get<QV::Trigger>(stone, SD::CID_Trigger);
    SD::Message_System* messages = SD::Message_System::GetInstance();
    trigger->SetFired(true);
    // Two identical resets queue two messages; they are not merged, as the queued count of 2
    // shows.
    QV::Trigger::ScheduleReset(trigger, 2.5f);
    QV::Trigger::ScheduleReset(trigger, 2.5f);
    EXPECT_EQ(messages->QueuedCount(), 2u);
    // Nine frames of 0.25 s are 2.25 s, short of 2.5 s. The tenth frame makes 2.5 s and delivers
    // both messages in the same update.
    for (int i = 0; i < 9; ++i) Frame(0.25f);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger)) << "2.25 s: not yet due";
    Frame(0.25f);
    EXPECT_FALSE(qvtest::TriggerProbe::IsFired(*trigger));
    EXPECT_EQ(messages->QueuedCount(), 0u) << "both came due in that update";
    // The trigger is marked fired only after the NaN-delay reset is queued. Its re-arming on the
    // next frame therefore shows the message was held and then delivered at that update.
    QV::Trigger::ScheduleReset(trigger, std::nanf(""));
    trigger->SetFired(true);
    Frame(0.016f);
    EXPECT_FALSE(qvtest::TriggerProbe::IsFired(*trigger))
        << "a reset with no number for its delay is delivered at the next update";
}

// With nothing spawned, collecting bursts nothing and plays nothing. The 0.5 s touch plus seven
// frames of 0.5 s makes 4.0 s, and the trigger still reads fired. Only the next frame's update
// re-arms it.
TEST_F(TriggerTest, CollectingWithNothingSpawnedOnlyReArmsAfterFourSeconds) {
    SD::GameObject* stone = Spawn("Collector", "Stone");
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    Physics().BuildTree();
    auto* trigger = Get<QV::Trigger>(stone, SD::CID_Trigger);
    Touch(player, 0.5f);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    EXPECT_TRUE(SparkleBursts().empty());
    EXPECT_TRUE(sound.Sounds().empty());
    for (int i = 0; i < 7; ++i) Frame(0.5f);
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    Frame(0.5f);
    EXPECT_FALSE(qvtest::TriggerProbe::IsFired(*trigger));
}

TEST_F(TriggerTest, CollectingBrightensThePlayerAndStopsTheSpawner) {
    SD::GameObject* stone = Spawn("Collector", "Stone");
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    auto* spawner = Get<QV::Spawner>(stone, SD::CID_Spawner);
    spawner->SetSpawn_fn("Spawn_Pink_Firefly");
    // A cap of 5 with a rate of 0.1 s: ten frames of 0.2 s (2 s in all) are enough to fill the
    // cap, which the ASSERT checks.
    spawner->SetNum_active_objects(5);
    spawner->SetSpawn_rate(0.1f);
    spawner->SetSpawn_state(true);
    for (int i = 0; i < 10; ++i) Frame(0.2f);
    ASSERT_EQ(spawner->GetSpawnedObjects().size(), 5u);
    SD::GameObject* first = spawner->GetSpawnedObjects().front().get();
    // Only the first firefly gets a light. The player's expected colour is its own plus 0.2 times
    // this one: (0+0.2, 0+0.1, 0, 1+0.2) = (0.2, 0.1, 0, 1.2).
    GiveLight(first, SD::Vec4(1, 0.5f, 0, 1));
    GiveLight(player, SD::Vec4(0, 0, 0, 1));
    // The handles are copied before the touch because collecting empties the spawner's list, as
    // checked at the end.
    const std::vector<SD::GameObjectHandle> collected = spawner->GetSpawnedObjects();
    // Clears the sounds recorded while spawning, so only sounds from collecting are counted.
    sound.Forget();
    Physics().BuildTree();
    Touch(player);
    const SD::Vec4 light = LightColour(player);
    EXPECT_NEAR(light.x, 0.2f, 1e-6f);
    EXPECT_NEAR(light.y, 0.1f, 1e-6f);
    EXPECT_NEAR(light.z, 0.0f, 1e-6f);
    EXPECT_NEAR(light.w, 1.2f, 1e-6f);
    // Each firefly bursts into sparkles where it is (all at the stone) and flies to the player.
    EXPECT_EQ(SparkleBursts(), std::vector<SD::Vec3>(5, SD::Vec3(0, 0, 0)));
    for (const SD::GameObjectHandle& handle : collected)
        EXPECT_EQ(Lane(handle.get(), QV::Firefly::kLaneFly), "JoinPlayer");
    EXPECT_EQ(sound.Sounds().size(), 0u) << "story counter 0 plays nothing";
    EXPECT_FALSE(spawner->GetSpawn_state());
    EXPECT_TRUE(spawner->GetSpawnedObjects().empty());
}

TEST_F(TriggerTest, OrangeCollectionsAdvanceTheStoryAndTheNinthLiftsTheTrigger) {
    // The camera is filed with a radius of 100. The radius check below grows from that value.
    Blueprints(Blueprint("Camera", TransformXml({}) + FollowCameraXml("", 10, 100, 5)));
    SD::GameObject* stone = Spawn("Collector", "Stone");
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    auto* follow = Get<QV::VernholmCameraLogic>(Spawn("Camera", "PlayerCam"), SD::CID_VernholmCameraLogic);
    auto* trigger = Get<QV::Trigger>(stone, SD::CID_Trigger);
    auto* spawner = Get<QV::Spawner>(stone, SD::CID_Spawner);
    spawner->SetSpawn_fn("Spawn_Green_Firefly");
    // A rate of 0 together with one frame after SetSpawn_state(true) gives exactly one firefly per
    // collection, as the ASSERT checks.
    spawner->SetSpawn_rate(0.0f);
    // The expected sound for collections 1 to 9. nullptr for the tenth leaves posted empty, which
    // skips the count check.
    const char* sounds[] = {"Play_Pitcher", "Play_Pitcher",      "Play_Pitcher",      "Play_Reed",         "Play_Reed",
                            "Play_Reed",    "Play_Old_Crystals", "Play_Old_Crystals", "Play_Old_Crystals", nullptr};
    for (int collection = 1; collection <= 10; ++collection) {
        spawner->SetSpawn_state(true);
        Frame(0.016f);
        ASSERT_EQ(spawner->GetSpawnedObjects().size(), 1u);
        const SD::GameObjectHandle firefly = spawner->GetSpawnedObjects().front();
        sound.Forget();
        // The target is set back to the player before each collection, so the check that it became
        // the stone applies to every collection.
        follow->SetTarget(player);
        QV::Trigger::FindAction("AttachOrangeFirefliesToPlayer")(trigger);
        EXPECT_EQ(QV::SowlarSystem_::GetInstance().GetStoryCounter(), collection);
        const std::string posted = sounds[collection - 1] ? std::string("sound ") + sounds[collection - 1] : "";
        EXPECT_TRUE(SparkleBursts().empty()) << "orange collections burst no sparkles";
        EXPECT_EQ(Lane(firefly.get(), QV::Firefly::kLaneFly), "JoinPlayer");
        // The expected radius grows by a factor of 1.08 per collection, capped at half again the
        // filed 100. That gives 108 after the first collection, about 146.93 after the fifth, and
        // 150 from the sixth on.
        EXPECT_EQ(follow->GetTarget(), stone);
        // Each gathering pushes the chase out, up to half as far again as the camera was filed.
        EXPECT_NEAR(qvtest::VernholmCameraProbe::MaxRadius(*follow),
                    std::min(100.0 * std::pow(1.08, collection), 100.0 * QV::VernholmCameraLogic::kMostRadiusGrowth),
                    1e-6)
            << collection;
        if (!posted.empty()) {
            EXPECT_EQ(Count(posted), 1) << collection;
        }
        // The ninth collection lifts the stone 25 above the player at (100, 0, 0), and the
        // collider's position moves with it.
        if (collection == 9) {
            EXPECT_EQ(stone->GetTransform().GetLocalPos(), player->GetTransform().GetLocalPos() + SD::Vec3(0, 25, 0));
            EXPECT_EQ(stone->GetTransform().GetLocalPos(), SD::Vec3(100, 25, 0));
            EXPECT_EQ(Get<Gedankenexperiment::Collider>(stone, SD::CID_Collider)->position, SD::Vec3(100, 25, 0));
        }
    }
    // Forget ran before the tenth action, so an empty list shows that the tenth played nothing.
    EXPECT_TRUE(sound.Sounds().empty()) << "the tenth plays no sound";
}

// Bare has no collider and no spawner. Each action is run against it and is expected to change
// nothing that needs those parts, while the summer event still starts.
TEST_F(TriggerTest, ActionsWithoutWhatTheyNeedLogAndReturn) {
    const QV::World& state = EnterWorld();
    SD::GameObject* bare = Spawn("Bare", "Bare");
    auto* trigger = Get<QV::Trigger>(bare, SD::CID_Trigger);
    ASSERT_NE(trigger, nullptr) << "a trigger without a collider stays, inert";
    for (const char* name : {"AttachFirefliesToPlayer", "AttachOrangeFirefliesToPlayer", "StartPulsingLight",
                             "ActivateStonedGroup", "StartSummerEvent"})
        QV::Trigger::FindAction(name)(trigger);
    EXPECT_TRUE(SparkleBursts().empty());
    EXPECT_TRUE(qvtest::WorldProbe::IsReleaseActive(state)) << "the summer event needs nothing of the trigger";
    EXPECT_EQ(QV::SowlarSystem_::GetInstance().GetStoryCounter(), 0);
    // A null trigger and a default-built trigger with no owner both leave nothing spawned.
    QV::Trigger::FindAction("BoostPlayerEvent")(nullptr);
    QV::Trigger orphan;
    QV::Trigger::FindAction("SpawnFriendlyWind")(&orphan);
    EXPECT_TRUE(SparkleBursts().empty());
    EXPECT_TRUE(Gusts().empty());
    // An unknown name gives a null action. This is why unknown names in the data add no callback.
    EXPECT_EQ(QV::Trigger::FindAction("Unknown"), nullptr);
}

// Counts each call made through a delegate.
struct Fired {
    int count = 0;
    void On() { ++count; }
};

TEST_F(TriggerTest, ReadingAgainReplacesTheNamedActionsButKeepsAddedCallbacks) {
    const QV::World& state = EnterWorld();
    SD::GameObject* stone = Spawn("Stone", "Stone");
    auto* trigger = Get<QV::Trigger>(stone, SD::CID_Trigger);
    Fired fired;
    // Delegate callbacks can be added directly. A string naming no action returns false and adds
    // nothing, leaving 2 named callbacks plus 1 delegate, 3 in all.
    trigger->AddCallback(new MFCore::Delegate_0Parameters<void, Fired>(&fired, &Fired::On));
    EXPECT_FALSE(trigger->AddCallback(std::string("Nope")));
    ASSERT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 3u);

    ValueReader reader;
    // Version 3 reads the Lua function name (empty here) first, then the count, then the names.
    reader.strings = {"", "StartSummerEvent"};
    reader.ints = {1};
    trigger->VSerialize(reader, 3);
    EXPECT_EQ(qvtest::TriggerProbe::ActionNames(*trigger), std::vector<std::string>{"StartSummerEvent"});
    // Reading again replaces the two named callbacks with one for StartSummerEvent and keeps the
    // delegate, making 2.
    ASSERT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 2u);
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    Physics().BuildTree();
    Touch(player);
    EXPECT_EQ(fired.count, 1);
    EXPECT_TRUE(qvtest::WorldProbe::IsReleaseActive(state)) << "the summer event began";
}

TEST_F(TriggerTest, MalformedActionCountsLeaveNoActions) {
    SD::GameObject* stone = Spawn("Quiet", "Stone");
    auto* trigger = Get<QV::Trigger>(stone, SD::CID_Trigger);
    // A negative count, one over kMaxActions, and a huge count each leave no names and no
    // callbacks. Stone's earlier actions are cleared too.
    for (int count : {-3, QV::Trigger::kMaxActions + 1, 2000000000}) {
        ValueReader reader;
        reader.strings = {"", "BoostPlayerEvent"};
        reader.ints = {count};
        trigger->VSerialize(reader, 3);
        EXPECT_TRUE(qvtest::TriggerProbe::ActionNames(*trigger).empty()) << count;
        EXPECT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 0u) << count;
    }
    // Fewer names than the count: the missing ones are empty, unknown, and skipped.
    ValueReader shortList;
    shortList.strings = {"", "BoostPlayerEvent"};
    shortList.ints = {3};
    trigger->VSerialize(shortList, 3);
    // All three slots are kept as names, but only the one known name gets a callback.
    EXPECT_EQ(qvtest::TriggerProbe::ActionNames(*trigger).size(), 3u);
    EXPECT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 1u);
}

TEST_F(TriggerTest, EachDataVersionReadsItsOwnFields) {
    struct Case {
        int version;
        size_t names;
        const char* lua;
    };
    // Versions 0 and 1 read no actions, version 2 reads the count and the names, and version 3
    // also reads a Lua function first. Unknown versions (4 and -1) read nothing.
    const Case cases[] = {{0, 0, ""}, {1, 0, ""}, {2, 1, ""}, {3, 1, "OnStone"}, {4, 0, ""}, {-1, 0, ""}};
    for (const Case& c : cases) {
        QV::Trigger trigger;
        ValueReader reader;
        // Only version 3 takes the leading function name, so only its list starts with "OnStone".
        reader.strings = c.version == 3 ? std::vector<std::string>{"OnStone", "BoostPlayerEvent"}
                                        : std::vector<std::string>{"BoostPlayerEvent"};
        reader.ints = {1};
        trigger.VSerialize(reader, c.version);
        EXPECT_EQ(qvtest::TriggerProbe::ActionNames(trigger).size(), c.names) << c.version;
        EXPECT_STREQ(qvtest::TriggerProbe::LuaFunction(trigger).c_str(), c.lua) << c.version;
    }
    // Written back: the function, the count and the names, in that order.
    QV::Trigger trigger;
    ValueReader reader;
    reader.strings = {"OnStone", "BoostPlayerEvent", "StartSummerEvent"};
    reader.ints = {2};
    trigger.VSerialize(reader, 3);
    ValueWriter writer;
    trigger.VSerialize(writer, 3);
    // Each value is written as label=value. The action names are written with an empty label.
    EXPECT_EQ(writer.values, (std::vector<std::string>{"Lua Trigger Function=OnStone", "Num Actions=2",
                                                       "=BoostPlayerEvent", "=StartSummerEvent"}));
}

}  // namespace
