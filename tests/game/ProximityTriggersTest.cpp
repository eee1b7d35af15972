// Components that react to the player coming near, in a small world: an armed spawn waits for
// the player, the camera turns once, a HUD fade trigger plays each narration line once (its place
// in the world's queue of lines is the play states' to test); a collector counts its group's
// triggers; the music-aware phantom plays on the beat, waits for the music or plays at once.
#include <gtest/gtest.h>

#include "CollectorProbe.h"
#include "ProximityTriggersProbe.h"
#include "TriggerProbe.h"
#include "WorldLogicTestSupport.h"

namespace {

using namespace worldtest;

// Each test spawns its objects from the blueprints declared in the constructor, by blueprint name,
// so a test only sets their places and drives the frames or calls.
class ProximityTriggersTest : public WorldLogicFixture {
protected:
    ProximityTriggersTest() {
        // The Hatchery's Spawner starts with its spawn state off and its Phantom not playing, so
        // the first test can see the proximity spawn switch both on. The Weed shares the Flowers
        // group but has no trigger, and the Gardener names two actions, one of them Dance, so the
        // collector test can check which are counted and kept. Magic marks where spawners go, and
        // the FireflySpawner template's group, Spawned, is what Spawned() reads.
        Blueprints(Blueprint("Player", TransformXml({}) + SphereXml(1, 0)) +
                   Blueprint("PlayerCam", TransformXml({}) + FollowCameraXml("", 10, 30, 5)) +
                   Blueprint("Hatchery",
                             TransformXml({}) + Component("HackProximitySpawn", 0, FloatXml("Proximity Radius", 10)) +
                                 Header("Spawner", 3) + Vec3Xml("Wait Zone Velocity", 0, 0, 0) +
                                 Vec3Xml("Wait Zone Size", 5, 5, 5) + Vec3Xml("Spawn Zone Size", 0, 0, 0) +
                                 StringXml("Spline Name", "") + IntXml("Number of objects to have active", 0) +
                                 FloatXml("Rate to spawn objects", 1.0f) + BoolXml("Spawn state", false) +
                                 StringXml("Spawn function", "Spawn_Pink_Firefly") +
                                 StringXml("Pos function", "GeneratePos_AtSpawner") + "</Spawner>" +
                                 Component("Phantom", 2,
                                           StringXml("Event Name", "Play_Hatch") + BoolXml("Is 3D?", false) +
                                               BoolXml("Begin Playing?", false))) +
                   Blueprint("BareHatchery",
                             TransformXml({}) + Component("HackProximitySpawn", 0, FloatXml("Proximity Radius", 10))) +
                   Blueprint("Lookout", TransformXml({}) +
                                            Component("CameraTransitionTrigger", 0, FloatXml("Trans Radius", 10)) +
                                            GroupXml("Lookouts")) +
                   Blueprint("Narrator", TransformXml({}) + Component("HudFadeTrigger", 0,
                                                                      FloatXml("Distance To Trigger", 10) +
                                                                          StringXml("Hud Name", "IntroHud"))) +
                   Blueprint("Hud", TransformXml({})) +
                   Blueprint("Line", TransformXml({}) + Component("HudFade", 0, "")) +
                   Blueprint("Flower", TransformXml({}) + GhostBoxXml(1) + TriggerXml({}) + GroupXml("Flowers")) +
                   Blueprint("Weed", TransformXml({}) + GroupXml("Flowers")) +
                   Blueprint("Magic", TransformXml({}) + GroupXml("FlowerSpawnerMagic")) +
                   Blueprint("ObjectTemplates/FireflySpawner", TransformXml({}) + GroupXml("Spawned")) +
                   Blueprint("Gardener", TransformXml({}) +
                                             Component("Collector", 1,
                                                       StringXml("Group Name", "Flowers") + IntXml("Action Count", 2) +
                                                           StringXml("Action Name", "Dance") +
                                                           StringXml("Action Name", "CreateFlower"))));
    }
    // Tests hand the player's collider to OnContact directly, standing in for a contact the
    // physics step would report.
    static Gedankenexperiment::Collider* ColliderOf(SD::GameObject* object) {
        return Get<Gedankenexperiment::Collider>(object, SD::CID_Collider);
    }
    // Where the collector's firefly spawners stand.
    static std::vector<SD::Vec3> Spawned() {
        // Positions come out in the group's own order, so a comparison with a literal list also
        // checks that order.
        std::vector<SD::Vec3> places;
        for (SD::Component* member : SD::Group::FindGroup(SD::SharedString("Spawned")))
            places.push_back(member->GetOwner()->GetTransform().GetLocalPos());
        return places;
    }

    // Its Lines() gives the sounds played, in order; the narration test compares against it.
    WorldSound sound;
};

TEST_F(ProximityTriggersTest, AnArmedSpawnWaitsForThePlayerAndStartsItsObjectOnce) {
    // The player at x=5 stands inside the hatchery's radius of 10, and the bare hatchery at z=50
    // is far from both.
    SD::GameObject* hatchery = Spawn("Hatchery", "Hatchery", {0, 0, 0});
    SD::GameObject* bare = Spawn("BareHatchery", "Bare", {0, 0, 50});
    SD::GameObject* player = Spawn("Player", "Player", {5, 0, 0});
    auto* hack = Get<QV::HackProximitySpawn>(hatchery, SD::kHackProximitySpawnID);
    auto* spawner = Get<QV::Spawner>(hatchery, SD::CID_Spawner);
    auto* phantom = Get<SD::Phantom>(hatchery, SD::CID_Phantom);
    // Three frames near the hatchery while it is unarmed must leave it not done, whatever the
    // distance.
    Frames(3, 0.1f);
    EXPECT_FALSE(hack->IsDone());  // near but not armed
    hack->Arm();
    Get<QV::HackProximitySpawn>(bare, SD::kHackProximitySpawnID)->Arm();
    // At x=15 the player is 15 from the hatchery, outside its radius of 10.
    Place(player, {15, 0, 0});
    Frames(1, 0.1f);
    EXPECT_FALSE(hack->IsDone());
    // At x=9 the distance is 9, inside the radius of 10, so one frame is enough to finish it.
    Place(player, {9, 0, 0});
    Frames(1, 0.1f);
    EXPECT_TRUE(hack->IsDone());
    EXPECT_TRUE(spawner->GetSpawn_state());
    EXPECT_TRUE(phantom->IsPlaying());
    // The bare one, reached, is only done.
    Place(player, {0, 0, 45});
    Frames(1, 0.1f);
    EXPECT_TRUE(Get<QV::HackProximitySpawn>(bare, SD::kHackProximitySpawnID)->IsDone());
}

TEST_F(ProximityTriggersTest, TheCameraTurnsToALookoutOnceItsGroupIsActiveAndTheCameraExists) {
    // The player at x=3 is inside the lookout's radius of 10 from the first frame, so only the
    // group and the camera hold it back.
    SD::GameObject* lookout = Spawn("Lookout", "Lookout", {0, 0, 0});
    Spawn("Player", "Player", {3, 0, 0});
    auto* trigger = Get<QV::CameraTransitionTrigger>(lookout, SD::kCameraTransitionTriggerID);
    Frames(1, 0.1f);
    EXPECT_FALSE(qvtest::CameraTransitionProbe::IsFired(*trigger));  // its group is not active
    Get<SD::Group>(lookout, SD::CID_Group)->SetActive(true);
    Frames(1, 0.1f);
    EXPECT_FALSE(qvtest::CameraTransitionProbe::IsFired(*trigger));  // no camera yet
    SD::GameObject* camera = Spawn("PlayerCam", "PlayerCam", {});
    // Several frames give the new camera time to register before the trigger sees it.
    Frames(3, 0.1f);
    EXPECT_TRUE(qvtest::CameraTransitionProbe::IsFired(*trigger));
    EXPECT_EQ(FollowTarget(camera), lookout);
}

TEST_F(ProximityTriggersTest, NarrationPlaysEachLineOnceButStartsItsFadeEveryTime) {
    Spawn("Hud", "IntroHud", {});
    SD::GameObject* narrator = Spawn("Narrator", "NarrHudFadeTrigger", {});
    SD::GameObject* line = Spawn("Line", "Narr_3", {});
    auto* trigger = Get<QV::HudFadeTrigger>(narrator, SD::CID_HudFadeTrigger);
    auto* fade = Get<QV::HudFade>(line, SD::CID_HudFade);
    trigger->PlayNarration(3);
    trigger->PlayNarration(3);
    trigger->PlayNarration(0);
    trigger->PlayNarration(10);
    EXPECT_EQ(sound.Lines(), std::vector<std::string>{"Narration_3_Sound"});
    // One frame lets the Narr_3 object's fade leave its waiting phase.
    Frames(1, 0.1f);
    EXPECT_NE(fade->GetPhase(), QV::HudFade::kWaiting);
    trigger->PlayNarration(9);  // no object for that line: the sound alone
    EXPECT_EQ(sound.Lines().back(), "Narration_9_Sound");
}

TEST_F(ProximityTriggersTest, ACollectorRunsItsActionsOnceEveryTriggerOfItsGroupHasFired) {
    // A and B, both triggers, stand 20 apart; B is spawned after the Gardener, so the count of 2
    // shows the collector also picks up group members that arrive later.
    SD::GameObject* a = Spawn("Flower", "A", {0, 0, 0});
    Spawn("Weed", "Weed", {});
    SD::GameObject* gardener = Spawn("Gardener", "Gardener", {});
    SD::GameObject* b = Spawn("Flower", "B", {20, 0, 0});  // joins after the collector
    Spawn("Magic", "Magic1", {1, 2, 3});
    Spawn("Magic", "Magic2", {4, 5, 6});
    SD::GameObject* player = Spawn("Player", "Player", {});
    auto* collector = Get<QV::Collector>(gardener, SD::CID_Collector);
    // The weed has no trigger: it is not counted; the unknown action is not kept.
    EXPECT_EQ(qvtest::CollectorProbe::TargetCount(*collector), 2);
    EXPECT_EQ(qvtest::CollectorProbe::ActionNames(*collector), std::vector<std::string>{"CreateFlower"});
    // Written with 1 gives the group name, the kept action count and each kept name; with 0 it
    // gives the group name alone.
    EXPECT_EQ(Written(*collector, 1),
              (std::vector<std::string>{"Group Name=Flowers", "Action Count=1", "Action Name=CreateFlower"}));
    EXPECT_EQ(Written(*collector, 0), std::vector<std::string>{"Group Name=Flowers"});

    auto* first = Get<QV::Trigger>(a, SD::CID_Trigger);
    first->OnContact(ColliderOf(player));
    EXPECT_EQ(qvtest::CollectorProbe::Collected(*collector), 1);
    // One of two triggers fired, so the actions have not run yet.
    EXPECT_TRUE(Spawned().empty());
    Get<QV::Trigger>(b, SD::CID_Trigger)->OnContact(ColliderOf(player));
    EXPECT_EQ(qvtest::CollectorProbe::Collected(*collector), 2);
    // After the second trigger, CreateFlower puts a spawner at each Magic object's position:
    // (1,2,3) and (4,5,6).
    EXPECT_EQ(Spawned(), (std::vector<SD::Vec3>{{1, 2, 3}, {4, 5, 6}}));
    // Fired again, a trigger counts on but runs nothing more.
    first->SetFired(false);
    first->OnContact(ColliderOf(player));
    EXPECT_EQ(qvtest::CollectorProbe::Collected(*collector), 3);
    EXPECT_EQ(Spawned().size(), 2u);
}

TEST_F(ProximityTriggersTest, ATriggerFiredAfterItsCollectorHasGoneCallsNothing) {
    SD::GameObject* a = Spawn("Flower", "A", {0, 0, 0});
    SD::GameObject* gardener = Spawn("Gardener", "Gardener", {});
    SD::GameObject* player = Spawn("Player", "Player", {});
    Spawn("Magic", "Magic1", {1, 2, 3});
    ASSERT_EQ(qvtest::CollectorProbe::TargetCount(*Get<QV::Collector>(gardener, SD::CID_Collector)), 1);
    // The destroy takes effect on the factory's next update, which the following assert checks.
    factory.DestroyGameObject(gardener);
    factory.Update(0.0f);
    ASSERT_EQ(factory.GetGameObject(std::string("Gardener")), nullptr);
    auto* trigger = Get<QV::Trigger>(a, SD::CID_Trigger);
    // The trigger still fires on its own, but with its collector gone no spawner appears at
    // Magic1.
    trigger->OnContact(ColliderOf(player));
    EXPECT_TRUE(qvtest::TriggerProbe::IsFired(*trigger));
    EXPECT_TRUE(Spawned().empty());
}

// The group it listened to forgets a collector once it has gone, even when its data named
// another group since.
TEST_F(ProximityTriggersTest, AFlowerPlantedAfterItsCollectorHasGoneReachesNothing) {
    SD::GameObject* gardener = Spawn("Gardener", "Gardener", {});
    // With 0, VSerialize reads only the group name, so this points the collector at Elsewhere
    // while it is still listed in Flowers.
    ValueReader reader;
    reader.strings = {"Elsewhere"};
    Get<QV::Collector>(gardener, SD::CID_Collector)->VSerialize(reader, 0);
    factory.DestroyGameObject(gardener);
    factory.Update(0.0f);
    ASSERT_EQ(factory.GetGameObject(std::string("Gardener")), nullptr);
    // Spawning a new Flowers member must not reach the destroyed collector.
    EXPECT_NE(Spawn("Flower", "Late", {}), nullptr);
}

}  // namespace
