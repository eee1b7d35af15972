// Spawners and group spawners run frame by frame on a manual clock: when the firefly manager's
// fireflies appear and objects wake, where they go, how the fireflies are set up, and what
// negative, unknown or missing data does.
#include <gtest/gtest.h>

#include <cmath>

#include "FireflyProbe.h"
#include "GroupSpawnerProbe.h"
#include "SpawnerProbe.h"
#include "TriggerProbe.h"
#include "WorldProbe.h"
#include "WorldTestSupport.h"
#include "core/Random.h"
#include "game/fireflies/FireflyGroup.h"

namespace {

using namespace worldtest;

// Version 3 adds the wait zone velocity, the wait zone size and the spawn zone size. Versions 2
// and up add the spline name, and versions 1 and up add the count, the rate and the on state.
// Every version ends with the spawn and position function names. Version 4 therefore has no zone
// lines.
std::string SpawnerXml(int version, int count, float rate, bool on, const char* spawn, const char* pos,
                       SD::Vec3 zone = {1050, 150, 1050}) {
    std::string xml = Header("Spawner", version);
    if (version == 3)
        xml += Vec3Xml("Wait Zone Velocity", 1, 2, 3) + Vec3Xml("Wait Zone Size", 4, 5, 6) +
               Vec3Xml("Spawn Zone Size", zone.x, zone.y, zone.z);
    if (version >= 2) xml += StringXml("Spline Name", "Loop");
    if (version >= 1)
        xml += IntXml("Number of objects to have active", count) + FloatXml("Rate to spawn objects", rate) +
               BoolXml("Spawn state", on);
    return xml + StringXml("Spawn function", spawn) + StringXml("Pos function", pos) + "</Spawner>";
}

class SpawnerTest : public WorldFixture {
protected:
    SpawnerTest() {
        // Hive keeps 3 objects at one per second at its own place. Scatter keeps 50 at rate 0 in a
        // zone of {0, 10, -4}. Defaults has version 0 with only a spawn function. The rest carry a
        // negative count, a count too large and switched off, an unknown firefly, an unknown
        // position function, and a version 4.
        Blueprints(
            FireflyBlueprints() +
            Blueprint("Hive", TransformXml({}) +
                                  SpawnerXml(3, 3, 1.0f, true, "Spawn_Yellow_Firefly", "GeneratePos_AtSpawner")) +
            Blueprint("Scatter", TransformXml({}) + SpawnerXml(3, 50, 0.0f, true, "Spawn_Blue_Firefly",
                                                               "GeneratePos_RandomlyNearby", {0, 10, -4})) +
            Blueprint("Defaults",
                      TransformXml({}) + Header("Spawner", 0) + StringXml("Spawn function", "x") + "</Spawner>") +
            Blueprint("Negative", TransformXml({}) + SpawnerXml(1, -5, 0.0f, true, "Spawn_Pink_Firefly", "")) +
            Blueprint("Huge", TransformXml({}) + SpawnerXml(1, 2000000000, 0.0f, false, "Spawn_Pink_Firefly", "")) +
            Blueprint("Unknown", TransformXml({}) + SpawnerXml(1, 2, 0.0f, true, "Spawn_Red_Firefly", "")) +
            Blueprint("NoPlace", TransformXml({}) + SpawnerXml(1, 2, 0.0f, true, "Spawn_Pink_Firefly", "Nowhere")) +
            Blueprint("Future", TransformXml({}) + SpawnerXml(4, 2, 0.0f, true, "Spawn_Pink_Firefly", "")));
    }
    static QV::Spawner* SpawnerOf(SD::GameObject* object) { return Get<QV::Spawner>(object, SD::CID_Spawner); }
    // Handles are turned into raw pointers so that lists can be compared element by element with
    // EXPECT_EQ.
    static std::vector<SD::GameObject*> Objects(const std::vector<SD::GameObjectHandle>& handles) {
        std::vector<SD::GameObject*> objects;
        for (const SD::GameObjectHandle& handle : handles) objects.push_back(handle.get());
        return objects;
    }
    static std::vector<SD::GameObject*> Spawned(const QV::Spawner& spawner) {
        return Objects(spawner.GetSpawnedObjects());
    }
};

TEST_F(SpawnerTest, OneObjectPerIntervalUpToTheNumberToKeep) {
    // The world state is kept to read the world's firefly lists and its release list.
    const QV::World& state = EnterWorld();
    SD::GameObject* hive = Spawn("Hive", "Hive", {3, 4, 5});
    QV::Spawner* spawner = SpawnerOf(hive);
    ASSERT_NE(spawner, nullptr);
    // The data's wait zone velocity of 1, 2, 3 is replaced by 2000 on each axis, while the wait
    // zone size of 4, 5, 6 is kept as read.
    EXPECT_EQ(spawner->GetWaitZoneVelocity(), SD::Vec3(2000, 2000, 2000)) << "replaced on initialisation";
    EXPECT_EQ(spawner->GetWaitZoneSize(), SD::Vec3(4, 5, 6));
    EXPECT_STREQ(qvtest::SpawnerProbe::SplineName(*spawner).c_str(), "Loop");
    std::vector<size_t> counts;
    for (int frame = 1; frame <= 20; ++frame) {
        Frame(0.25f);
        counts.push_back(spawner->GetSpawnedObjects().size());
    }
    // The timer must read more than 1.0 s: frames 5, 10 and 15.
    const std::vector<size_t> expected = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
    // At frame 4 the timer reads exactly 1.0, which is not enough. Frame 5, at 1.25, spawns, and
    // the timer starts again, so the next spawns come at 10 and 15. After that the count of 3 is
    // full.
    EXPECT_EQ(counts, expected);
    SD::GameObject* first = spawner->GetSpawnedObjects().front().get();
    ASSERT_NE(first, nullptr);
    // GeneratePos_AtSpawner puts each object at the spawner's own place of 3, 4, 5.
    EXPECT_EQ(first->GetTransform().GetLocalPos(), SD::Vec3(3, 4, 5));
    EXPECT_EQ(FireflyCount(), 3u) << "the firefly manager made them";
    // The comparison is ordered, so the world's yellow list holds the same objects in the same
    // order as the spawner's list.
    EXPECT_EQ(Spawned(*spawner), Objects(qvtest::WorldProbe::YellowFireflies(state)))
        << "yellow ones are listed with the world";
    EXPECT_EQ(ListedNames(qvtest::WorldProbe::ReleaseSpawners(state)), std::vector<std::string>{"Hive"})
        << "a spawner holding fireflies is put on the world's release list";
    // Each is yellow, in a group about the spawner, waits for the player on its idle lane, and
    // takes the spawner's wait zone as its path (the force as replaced on initialisation).
    for (SD::GameObject* object : Spawned(*spawner)) {
        QV::Firefly* firefly = FireflyOf(object);
        ASSERT_NE(firefly, nullptr);
        EXPECT_EQ(qvtest::FireflyProbe::ColourKind(*firefly), 4);
        ASSERT_NE(qvtest::FireflyProbe::Group(*firefly), nullptr);
        EXPECT_EQ(qvtest::FireflyProbe::Group(*firefly)->centre, SD::Vec3(3, 4, 5));
        EXPECT_EQ(Lane(firefly, QV::Firefly::kLaneIdle), "WatchForPlayer");
        EXPECT_EQ(qvtest::FireflyProbe::PathScale(*firefly), SD::Vec3(4, 5, 6));
        EXPECT_EQ(qvtest::FireflyProbe::PathForce(*firefly), SD::Vec3(2000, 2000, 2000));
    }

    // A destroyed object is dropped on the next update and replaced once the interval passed:
    // here at once, the timer having run on while the list was full.
    std::vector<SD::GameObject*> survivors = Spawned(*spawner);
    // These are the two objects expected to stay in front, in their order, after the first one is
    // destroyed.
    survivors.erase(survivors.begin());
    factory.DestroyGameObject(first);
    factory.Update(0.0f);
    Frame(0.25f);
    ASSERT_EQ(spawner->GetSpawnedObjects().size(), 3u);
    EXPECT_EQ(FireflyCount(), 3u) << "the destroyed one left the manager, a new one joined";
    const std::vector<SD::GameObject*> now = Spawned(*spawner);
    // The two survivors keep their order at the front, and the replacement is appended at the end.
    EXPECT_EQ(std::vector<SD::GameObject*>(now.begin(), now.begin() + 2), survivors) << "the new one comes last";
    EXPECT_EQ(qvtest::FireflyProbe::ColourKind(*FireflyOf(spawner->GetSpawnedObjects().back().get())), 4);
    factory.DestroyGameObject(spawner->GetSpawnedObjects().front().get());
    factory.Update(0.0f);
    std::vector<size_t> refill;
    for (int frame = 0; frame < 5; ++frame) {
        Frame(0.25f);
        refill.push_back(spawner->GetSpawnedObjects().size());
    }
    // The last spawn just happened, so the timer starts from zero. Four quarter-second frames
    // reach exactly 1.0, which still waits, so the third object comes only on the fifth frame.
    EXPECT_EQ(refill, (std::vector<size_t>{2, 2, 2, 2, 3}));

    // Stopped, the list is kept and nothing more comes.
    spawner->SetSpawn_state(false);
    // The follow-path setting made here is what the next firefly takes on its idle lane, as the
    // check at the end shows.
    spawner->SetFollowPath(true);
    factory.DestroyGameObject(spawner->GetSpawnedObjects().back().get());
    factory.Update(0.0f);
    for (int frame = 0; frame < 8; ++frame) Frame(0.25f);
    // One object was destroyed, yet the count stays at 3, because a stopped spawner does not drop
    // the handle that is gone.
    EXPECT_EQ(spawner->GetSpawnedObjects().size(), 3u);
    spawner->SetSpawn_state(true);
    Frame(0.25f);
    EXPECT_EQ(spawner->GetSpawnedObjects().size(), 3u) << "the gone one dropped, one new made";
    EXPECT_EQ(Lane(spawner->GetSpawnedObjects().back().get(), QV::Firefly::kLaneIdle), "FollowPath");
}

// A run that counts frame steps (headless) spawns by the game's clock: the same frames spawn the
// same fireflies however long each frame took on the wall clock, quick or stalled.
TEST_F(SpawnerTest, CountingFrameStepsTheIntervalIsGameTime) {
    // Each frame then counts as 0.25 s of game time, whatever the wall clock shows.
    core->CountFrameSteps(0.25);
    EnterWorld();
    QV::Spawner* spawner = SpawnerOf(Spawn("Hive", "Hive", {3, 4, 5}));
    ASSERT_NE(spawner, nullptr);
    std::vector<size_t> counts;
    for (int frame = 1; frame <= 20; ++frame) {
        // The wall clock alternates between 0.001 s and a 3 s stall. The counts must still match
        // the steady run above.
        clock.Advance(frame % 2 ? 0.001 : 3.0);
        core->RunFrame();
        Frame(0.25f);
        counts.push_back(spawner->GetSpawnedObjects().size());
    }
    // More than 1.0 s of game time: frames 5, 10 and 15, as at a steady quarter second a frame.
    const std::vector<size_t> expected = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
    EXPECT_EQ(counts, expected);
}

TEST_F(SpawnerTest, RandomPlacesStayInTheZoneAndAZeroSizeKeepsTheSpawnersCoordinate) {
    SD::SetRandomState(SD::kRandomStartState);
    SD::GameObject* scatter = Spawn("Scatter", "Scatter", {100, 200, 300});
    QV::Spawner* spawner = SpawnerOf(scatter);
    // Rate 0 means the timer passes the rate on every update, even a 0.016 s one. So each frame
    // spawns one object, and 40 frames give 40 of the 50 allowed.
    for (int frame = 0; frame < 40; ++frame) Frame(0.016f);
    ASSERT_EQ(spawner->GetSpawnedObjects().size(), 40u);
    bool movedOnZ = false;
    for (const SD::GameObjectHandle& handle : spawner->GetSpawnedObjects()) {
        const SD::Vec3 p = handle.get()->GetTransform().GetLocalPos();
        // A zone size of 0 on x keeps every object on the spawner's x of 100. On y and z the
        // offset stays within [-|size|, +|size|), which gives 190 to 210 and 296 to 304.
        EXPECT_FLOAT_EQ(p.x, 100.0f);
        EXPECT_GE(p.y, 190.0f);
        EXPECT_LT(p.y, 210.0f);
        EXPECT_GE(p.z, 296.0f) << "a negative size counts by its magnitude";
        EXPECT_LT(p.z, 304.0f);
        movedOnZ = movedOnZ || p.z != 300.0f;
    }
    // At least one object must leave z = 300, so the negative size of -4 really does spread
    // objects and is not treated as zero.
    EXPECT_TRUE(movedOnZ);
    // Blue; made with "Still" on its idle lane, which the spawner's own idle behaviour replaces.
    QV::Firefly* firefly = FireflyOf(spawner->GetSpawnedObjects().front().get());
    ASSERT_NE(firefly, nullptr);
    EXPECT_EQ(qvtest::FireflyProbe::ColourKind(*firefly), 3);
    EXPECT_EQ(Lane(firefly, QV::Firefly::kLaneIdle), "WatchForPlayer");
}

TEST_F(SpawnerTest, MissingNegativeUnknownAndFutureDataSpawnNothingAndCrashNothing) {
    QV::Spawner* defaults = SpawnerOf(Spawn("Defaults", "Defaults"));
    // These are the values a spawner keeps when its data gives none: 10 objects, a rate of 30,
    // switched off, and the default zone.
    EXPECT_EQ(defaults->GetNum_active_objects(), 10);
    EXPECT_FLOAT_EQ(defaults->GetSpawn_rate(), 30.0f);
    EXPECT_FALSE(defaults->GetSpawn_state());
    EXPECT_EQ(qvtest::SpawnerProbe::SpawnZoneSize(*defaults), SD::Vec3(1050, 150, 1050));
    QV::Spawner* negative = SpawnerOf(Spawn("Negative", "Negative"));
    EXPECT_EQ(negative->GetNum_active_objects(), 0) << "clamped";
    QV::Spawner* huge = SpawnerOf(Spawn("Huge", "Huge"));
    // The requested 2000000000 is cut down to the factory pool's capacity. Its spawn state is off,
    // so it never spawns.
    EXPECT_EQ(huge->GetNum_active_objects(), static_cast<int>(factory.GetPool().GetCapacity()))
        << "no more than the factory can hold";
    QV::Spawner* unknown = SpawnerOf(Spawn("Unknown", "Unknown"));
    QV::Spawner* noPlace = SpawnerOf(Spawn("NoPlace", "NoPlace"));
    QV::Spawner* future = SpawnerOf(Spawn("Future", "Future"));
    EXPECT_EQ(future->GetNum_active_objects(), 10) << "an unknown version reads nothing";
    EXPECT_STREQ(future->GetSpawn_fn(), "");
    for (int frame = 0; frame < 5; ++frame) Frame(0.25f);
    // Each of these four runs, yet spawns nothing: one has a count of 0, one an unknown spawn
    // function, one an unknown position function, and one data that was never read.
    for (QV::Spawner* s : {negative, unknown, noPlace, future}) EXPECT_TRUE(s->GetSpawnedObjects().empty());
    EXPECT_EQ(FireflyCount(), 0u);
    // The setter clamps a negative count to 0 as well, just as loading does.
    negative->SetNum_active_objects(-1);
    EXPECT_EQ(negative->GetNum_active_objects(), 0);
}

TEST_F(SpawnerTest, DataIsWrittenBackInVersionOrder) {
    QV::Spawner* spawner = SpawnerOf(Spawn("Hive", "Hive"));
    ValueWriter writer;
    spawner->VSerialize(writer, 3);
    // The nine zone components are written without names. The velocity is written as the replaced
    // 2000 rather than the data's 1, 2, 3. The remaining fields follow in the same order as in
    // SpawnerXml.
    EXPECT_EQ(writer.values,
              (std::vector<std::string>{"=2000", "=2000", "=2000", "=4", "=5", "=6", "=1050", "=150", "=1050",
                                        "Spline Name=Loop", "Number of objects to have active=3",
                                        "Rate to spawn objects=1", "Spawn state=true",
                                        "Spawn function=Spawn_Yellow_Firefly", "Pos function=GeneratePos_AtSpawner"}));
}

// Only version 1 writes a delay, so version 0 data has no delay line at all.
std::string GroupSpawnerXml(int version, float delay, const char* group, const char* action) {
    std::string xml = Header("GroupSpawner", version);
    if (version == 1) xml += FloatXml("Delay Time", delay);
    return xml + StringXml("Group Name", group) + StringXml("Action Name", action) + "</GroupSpawner>";
}

class GroupSpawnerTest : public WorldFixture {
protected:
    GroupSpawnerTest() {
        // Members belong to group Bridge. Gate has a ghost box of 5, a trigger and a 2 s delay.
        // FastGate has no delay, EmptyGate names a group nobody is in, and OddGate uses version 0
        // with an unknown action. Lonely has no trigger, and Player has a body.
        Blueprints(Blueprint("Member",
                             TransformXml({}) + Header("Group", 0) + StringXml("Group Name", "Bridge") + "</Group>") +
                   Blueprint("Gate", TransformXml({}) + GhostBoxXml(5) + TriggerXml({}) +
                                         GroupSpawnerXml(1, 2.0f, "Bridge", "SpawnWithDelay")) +
                   Blueprint("FastGate",
                             TransformXml({}) + TriggerXml({}) + GroupSpawnerXml(1, 0.0f, "Bridge", "SpawnWithDelay")) +
                   Blueprint("EmptyGate",
                             TransformXml({}) + TriggerXml({}) + GroupSpawnerXml(1, 0.0f, "Nobody", "SpawnWithDelay")) +
                   Blueprint("OddGate",
                             TransformXml({}) + TriggerXml({}) + GroupSpawnerXml(0, 5.0f, "Bridge", "SpawnAtOnce")) +
                   Blueprint("Lonely", TransformXml({}) + GroupSpawnerXml(1, 0.0f, "Bridge", "SpawnWithDelay")) +
                   Blueprint("Player", TransformXml({}) + BodyXml(1, {0, 50, 0}) + SphereXml(1, 0.5f)));
    }
    // Each member is put to sleep at once, so that waking is the only thing the tests watch for.
    void Members(int count) {
        for (int i = 0; i < count; ++i) {
            SD::GameObject* member = Spawn("Member", "Member" + std::to_string(i));
            member->Sleep();
            members.push_back(member);
        }
    }
    // The string holds one character per member in spawn order: '.' for a member asleep, 'o' for
    // one awake.
    std::string Awake() const {
        std::string text;
        for (SD::GameObject* m : members) text += m->IsAsleep() ? '.' : 'o';
        return text;
    }
    std::vector<SD::GameObject*> members;
};

TEST_F(GroupSpawnerTest, MembersWakeOneDelayApartAfterTheTriggerFires) {
    Members(3);
    SD::GameObject* gate = Spawn("Gate", "Gate");
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    Physics().BuildTree();
    // The player stands 100 away, outside the gate's box of 5, so ten seconds of frames wake
    // nothing.
    for (int frame = 0; frame < 20; ++frame) Frame(0.5f);
    EXPECT_EQ(Awake(), "...") << "dormant until the trigger fires";
    Place(player, {0, 0, 0});
    std::vector<std::string> seen;
    for (int frame = 0; frame < 16; ++frame) {
        Frame(0.5f);
        seen.push_back(Awake());
    }
    // Fired in the first frame; the countdown of 2.0 runs below 0 on the fifth update, and again
    // five updates after each wake (a countdown of exactly 0 still waits).
    const std::vector<std::string> expected = {"...", "...", "...", "...", "o..", "o..", "o..", "o..",
                                               "o..", "oo.", "oo.", "oo.", "oo.", "oo.", "ooo", "ooo"};
    // With 0.5 s frames, 2.0 - 4 × 0.5 = 0 after the fourth update, which still waits, so each
    // wake comes on the fifth update.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(qvtest::GroupSpawnerProbe::WokenCount(*Get<QV::GroupSpawner>(gate, SD::CID_GroupSpawner)), 3u);
}

TEST_F(GroupSpawnerTest, NoDelayWakesOnePerFrameAndAnEmptyGroupWakesNothing) {
    Members(3);
    SD::GameObject* fast = Spawn("FastGate", "Fast");
    SD::GameObject* empty = Spawn("EmptyGate", "Empty");
    // The triggers are fired directly, without any physics, to start both spawners in the same
    // frame.
    Get<QV::GroupSpawner>(fast, SD::CID_GroupSpawner)->OnTriggerFired();
    Get<QV::GroupSpawner>(empty, SD::CID_GroupSpawner)->OnTriggerFired();
    std::vector<std::string> seen;
    for (int frame = 0; frame < 4; ++frame) {
        Frame(0.016f);
        seen.push_back(Awake());
    }
    // A zero delay still wakes only one member per frame, not the whole group at once.
    EXPECT_EQ(seen, (std::vector<std::string>{"o..", "oo.", "ooo", "ooo"}));
    EXPECT_EQ(qvtest::GroupSpawnerProbe::WokenCount(*Get<QV::GroupSpawner>(empty, SD::CID_GroupSpawner)), 0u);
}

TEST_F(GroupSpawnerTest, AnUnknownActionShowsInvalidActionAndDoesNothing) {
    Members(1);
    SD::GameObject* odd = Spawn("OddGate", "Odd");
    auto* spawner = Get<QV::GroupSpawner>(odd, SD::CID_GroupSpawner);
    EXPECT_STREQ(spawner->GetAction(), "Invalid Action");
    // GroupSpawnerXml wrote no delay line for version 0, so the delay stays 0 and the data's 5.0
    // is never seen.
    EXPECT_FLOAT_EQ(spawner->GetDelay(), 0.0f) << "version 0 has no delay";
    EXPECT_STREQ(spawner->GetGroupName(), "Bridge");
    spawner->OnTriggerFired();
    for (int frame = 0; frame < 3; ++frame) Frame(0.5f);
    EXPECT_EQ(Awake(), ".");
    // The firing from earlier is remembered. Once a valid action is set, the very next frame wakes
    // the member.
    spawner->SetAction("SpawnWithDelay");
    EXPECT_STREQ(spawner->GetAction(), "SpawnWithDelay");
    Frame(0.5f);
    EXPECT_EQ(Awake(), "o");
    // Without a trigger it never starts.
    SD::GameObject* lonely = Spawn("Lonely", "Lonely");
    // With no trigger on its object, the group spawner never registers, so nothing can ever start
    // it.
    EXPECT_FALSE(Get<QV::GroupSpawner>(lonely, SD::CID_GroupSpawner)->IsRegistered());
}

// Components removed while the rest of their object stays: nothing is left that calls them.
TEST_F(GroupSpawnerTest, ASpawnerOrTriggerRemovedFirstLeavesNothingBehindToCall) {
    Members(1);
    SD::GameObject* gate = Spawn("Gate", "Gate");
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    Physics().BuildTree();
    auto* trigger = Get<QV::Trigger>(gate, SD::CID_Trigger);
    // The gate's trigger holds exactly one callback, the one the group spawner registered.
    ASSERT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 1u);
    gate->RemoveComponent(gate->GetComponent(SD::CID_GroupSpawner));
    EXPECT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 0u) << "the spawner's callback went with it";
    Place(player, {0, 0, 0});
    Frame(0.5f);
    // The trigger still fires on contact, but with its callback gone, no member wakes.
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    EXPECT_EQ(Awake(), ".");

    // The trigger is removed while the collider stays. The player then leaves and comes back, so
    // the collider is touched a second time.
    gate->RemoveComponent(trigger);
    Place(player, {100, 0, 0});
    Frame(0.5f);
    Place(player, {0, 0, 0});
    Frame(0.5f);  // the collider stays and is touched again: its callback calls nothing
    EXPECT_EQ(Awake(), ".");
    // Destroying the gate and running one more frame takes apart an object that has lost both
    // components; the test passes only if nothing calls them.
    factory.DestroyGameObject(gate);
    factory.Update(0.0f);
    Frame(0.5f);
}

}  // namespace
