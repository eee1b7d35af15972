// The sample world's content acting in the running game where a player meets it: the yellow
// cloud of fireflies by the start is gathered by the vehicle flown through it, in sparkles; the
// stone caller's Lua trigger function lights a lamp and its group spawner wakes the sleeping
// stones, which rise out of the ground one after another; the tombstone caller raises the short
// tombstones; the hill's mesh collider holds the vehicle up; the updraught lifts the vehicle in
// it, as far wherever a split of the static tree runs through it, and pushes nothing the level
// editor or the pause holds still; the configuration's normal maps are generated from the height
// maps at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "WorldRun.h"
#include "engine/Factory.h"
#include "game/components/SowlarSystem.h"
#include "game/components/Spawner.h"
#include "game/components/Tombstones.h"
#include "game/editor/LevelEditor.h"
#include "game/player/PlayerLogic.h"
#include "physics/AxisABoxTree.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"
#include "runtime/GameStateManager.h"
#include "support/PlaceObject.h"
#include "support/StepScript.h"
#include "tests/game/PlayerLogicProbe.h"
#include "tests/game/SowlarSystemProbe.h"
#include "tests/game/TombstonesProbe.h"
#include "tests/physics/PhysicsSystemProbe.h"

namespace {

SD::GameObject* Named(const std::string& name) { return SD::Factory_::GetGameObjectByName(name.c_str()); }

using Gedankenexperiment::AxisABoxNode;

// The x of the edge between two leaves of the static tree nearest to `at`, among the leaves across
// whose z range `at` stands.
float NearestLeafEdge(const AxisABoxNode& node, const SD::Vec3& at, float nearest = 1e9f) {
    if (node.children[0]) {
        for (const auto& child : node.children) nearest = NearestLeafEdge(*child, at, nearest);
        return nearest;
    }
    if (std::fabs(at.z - node.center.z) > node.box.extents.z) return nearest;
    for (const float edge : {node.center.x - node.box.extents.x, node.center.x + node.box.extents.x})
        if (std::fabs(edge) < Gedankenexperiment::AxisABoxTree::kRootExtent &&
            std::fabs(edge - at.x) < std::fabs(nearest - at.x))
            nearest = edge;
    return nearest;
}

// How many leaves of the static tree hold the object's collider.
size_t LeavesHolding(SD::GameObject* object) {
    const auto* collider = static_cast<Gedankenexperiment::Collider*>(object->GetComponent(SD::CID_Collider));
    size_t count = 0;
    std::function<void(const AxisABoxNode&)> walk = [&](const AxisABoxNode& node) {
        count += std::count(node.colliders.begin(), node.colliders.end(), collider);
        for (const auto& child : node.children)
            if (child) walk(*child);
    };
    walk(*physicstest::PhysicsProbe::Tree(*Gedankenexperiment::Physics_System::Peek()).GetRoot());
    return count;
}

bool ControlsEnabled() {
    SD::GameObject* vehicle = Named("Player");
    auto* logic = vehicle ? static_cast<QV::PlayerLogic*>(vehicle->GetComponent(SD::CID_Player)) : nullptr;
    return logic && qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
}

// The vehicle held at a place for some frames, as if it flew through it.
std::function<bool()> HoldVehicleAt(const char* place, int frames) {
    auto left = std::make_shared<int>(frames);
    return [place, left] {
        SD::GameObject* vehicle = Named("Player");
        SD::GameObject* at = Named(place);
        if (!vehicle || !at) return false;
        qvtest::PlaceAt(vehicle, at->GetTransform().GetPos());
        return --*left <= 0;
    };
}

const char* const kStones[] = {"RisingStone", "RisingStone_2", "RisingStone_3"};

struct StoneWatch {
    bool allAsleepAtFirst = true, allHiddenAtFirst = true;
    float lowest[3] = {1e9f, 1e9f, 1e9f};
    SD::Vec3 lastScale[3];
    float lastHeight[3] = {0.0f, 0.0f, 0.0f};
    int wokenFrame[3] = {0, 0, 0};
};

TEST(SampleContent, TriggersLuaStonesTombstonesAndTheHillsMeshActWhereThePlayerMeetsThem) {
    qvtest::StepScript script;
    script.limit = 3000;
    size_t cloudHeld = 0, cloudLeft = 99, bursts = 0;
    bool cloudSpawning = true;
    StoneWatch stones;
    int frame = 0;
    float lowestOverHill = 1e9f, hillTop = 0.0f;
    int fallFrames = 0;
    bool lamp = false, tombstoneActivated = false;
    float tombstoneProgress = 0.0f;
    script.steps = {
        {"the intro over, the cloud's fireflies out",
         [&] {
             auto* spawner = static_cast<QV::Spawner*>(Named("FireflyCloud")->GetComponent(SD::CID_Spawner));
             if (!ControlsEnabled() || spawner->GetSpawnedObjects().size() < 3) return false;
             cloudHeld = spawner->GetSpawnedObjects().size();
             return true;
         }},
        {"through the cloud", HoldVehicleAt("FireflyCloud", 10)},
        {"the cloud gathered",
         [&] {
             auto* spawner = static_cast<QV::Spawner*>(Named("FireflyCloud")->GetComponent(SD::CID_Spawner));
             cloudLeft = spawner->GetSpawnedObjects().size();
             cloudSpawning = spawner->GetSpawn_state();
             for (const SD::GameObjectHandle& handle :
                  SD::GameStateManager_::GetInstance()->GetCurrentLevel()->GetObjects())
                 if (SD::GameObject* object = handle.get();
                     object && object->GetBlueprintName() == "World/FireflyCollectionSparkles")
                     ++bursts;
             return true;
         }},
        {"on to the stones' caller", HoldVehicleAt("StoneCaller", 10)},
        {"the stones rise",
         [&] {
             lamp = Named("StoneCallLamp") != nullptr;
             for (const char* name : kStones)
                 if (std::fabs(Named(name)->GetTransform().GetPosY() - 4.0f) > 0.01f) return false;
             return true;
         }},
        {"on to the tombstones' caller", HoldVehicleAt("TombstoneCaller", 10)},
        {"the short tombstone rises",
         [&] {
             auto* main = static_cast<QV::MainTombstone*>(Named("MainTombstone")->GetComponent(SD::CID_MainTombstone));
             auto* stone =
                 static_cast<QV::ShortTombstone*>(Named("ShortTombstone")->GetComponent(SD::CID_ShortTombstone));
             tombstoneActivated = qvtest::MainTombstoneProbe::IsActivated(*main);
             tombstoneProgress = qvtest::ShortTombstoneProbe::Progress(*stone);
             return tombstoneProgress > 0.5f;
         }},
        {"dropped onto the hill",
         [&] {
             SD::GameObject* hill = qvtest::FirstOf("ObjectTemplates/Hill");
             SD::GameObject* vehicle = Named("Player");
             // The hill's model stands 6 units high at its middle.
             hillTop = hill->GetTransform().GetPos().y + hill->GetTransform().GetScaleY() * 6.0f;
             qvtest::PlaceAt(vehicle, hill->GetTransform().GetPos() + SD::Vec3(0.0f, hillTop + 10.0f, 0.0f));
             static_cast<Gedankenexperiment::Body*>(vehicle->GetComponent(SD::CID_Body))
                 ->SetVelocity(SD::Vec3(0.0f, -40.0f, 0.0f));
             return true;
         }},
        {"fallen for a while",
         [&] {
             lowestOverHill = std::min(lowestOverHill, Named("Player")->GetTransform().GetPos().y);
             return ++fallFrames >= 300;
         }},
    };
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int) {
        ++frame;
        for (int i = 0; i < 3; ++i) {
            SD::GameObject* stone = Named(kStones[i]);
            if (!stone) return false;
            if (frame == 1) {
                stones.allAsleepAtFirst = stones.allAsleepAtFirst && stone->IsAsleep();
                stones.allHiddenAtFirst = stones.allHiddenAtFirst && stone->GetTransform().GetScale() == SD::Vec3();
            }
            if (!stone->IsAsleep() && !stones.wokenFrame[i]) stones.wokenFrame[i] = frame;
            if (stones.wokenFrame[i]) stones.lowest[i] = std::min(stones.lowest[i], stone->GetTransform().GetPosY());
            stones.lastScale[i] = stone->GetTransform().GetScale();
            stones.lastHeight[i] = stone->GetTransform().GetPosY();
        }
        script.Advance();
        return !script.Finished() && script.stuck.empty();
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();

    EXPECT_EQ(cloudLeft, 0u) << "the cloud's fireflies did not leave it for the vehicle";
    EXPECT_FALSE(cloudSpawning) << "the gathered cloud goes on making fireflies";
    EXPECT_GE(bursts, cloudHeld) << "no sparkles where the cloud's fireflies were gathered";
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(QV::SowlarSystem_::GetInstance()), QV::StoryStage::kSpring)
        << "the cloud is no gathering of the story";

    EXPECT_TRUE(stones.allAsleepAtFirst) << "the stones sleep until they are called";
    EXPECT_TRUE(stones.allHiddenAtFirst) << "the sleeping stones are hidden";
    EXPECT_TRUE(lamp) << "the caller's Lua trigger function lit no lamp";
    EXPECT_LT(stones.wokenFrame[0], stones.wokenFrame[1]) << "the stones wake one after another";
    EXPECT_LT(stones.wokenFrame[1], stones.wokenFrame[2]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kStones[i]);
        EXPECT_EQ(stones.lastScale[i], SD::Vec3(3, 8, 3)) << "the risen stone has its own size";
        EXPECT_NEAR(stones.lastHeight[i], 4.0f, 0.01f) << "the stone rose to where the level puts it";
        EXPECT_LT(stones.lowest[i], 1.0f) << "the stone came up out of the ground";
    }

    EXPECT_TRUE(tombstoneActivated);
    EXPECT_GT(tombstoneProgress, 0.5f);

    EXPECT_GT(lowestOverHill, hillTop * 0.5f) << "the vehicle fell through the hill's mesh";
}

// The sample updraught lifts the vehicle put at rest in it, 20 units over its foot, on its axis or
// off it within its radius (10); put beside it, the vehicle stays where it was put.
TEST(SampleContent, TheUpdraughtLiftsTheVehicleAtRestInItAndNotBesideIt) {
    const struct {
        float offAxis;
        bool lifted;
    } cases[] = {{0.0f, true}, {5.0f, true}, {9.0f, true}, {12.0f, false}, {40.0f, false}};
    constexpr int kFrames = 10;
    float put[std::size(cases)] = {}, rise[std::size(cases)] = {};
    qvtest::StepScript script;
    script.steps.push_back({"the intro over", ControlsEnabled});
    for (size_t i = 0; i < std::size(cases); ++i) {
        script.steps.push_back({"put at rest " + std::to_string(cases[i].offAxis) + " off the axis", [&, i] {
                                    SD::GameObject* tube = Named("WindTube");
                                    if (!tube) return false;
                                    const SD::Vec3 at =
                                        tube->GetTransform().GetPos() + SD::Vec3(cases[i].offAxis, 20, 0);
                                    qvtest::PlaceAt(Named("Player"), at);
                                    put[i] = at.y;
                                    return true;
                                }});
        script.steps.push_back({"a moment later", [&, i, left = kFrames]() mutable {
                                    rise[i] = Named("Player")->GetTransform().GetPos().y - put[i];
                                    return --left <= 0;
                                }});
    }
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int) {
        script.Advance();
        return !script.Finished() && script.stuck.empty();
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].offAxis);
        if (cases[i].lifted)
            EXPECT_GT(rise[i], 1.0f) << "the updraught lifts the vehicle";
        else
            EXPECT_NEAR(rise[i], 0.0f, 1e-3f) << "the vehicle beside the updraught stays";
    }
}

// The vehicle held at rest at `at` for a second, its body's stored force come to the same each
// time (the body keeps the force it was last given and scales it on), whatever it did before.
std::function<bool()> SettleAt(const std::function<SD::Vec3()>& at) {
    auto left = std::make_shared<int>(60);
    return [at, left] {
        qvtest::PlaceAt(Named("Player"), at());
        return --*left <= 0;
    };
}

// How far the vehicle rises in `steps` of the simulation from the first call, taken between the
// frames either side of that step: the same steps measure the same rise, however the frames fall.
std::function<bool()> MeasureRise(int steps, float* rise) {
    struct Track {
        bool started = false;
        uint32_t from = 0, lastAt = 0;
        float base = 0.0f, lastY = 0.0f;
    };
    auto track = std::make_shared<Track>();
    return [steps, rise, track] {
        // Two substeps a step.
        const uint32_t now =
            physicstest::PhysicsProbe::Substeps(*Gedankenexperiment::Physics_System::GetInstance()) / 2;
        const float y = Named("Player")->GetTransform().GetPos().y;
        if (!track->started) {
            *track = Track{true, now, now, y, y};
            return false;
        }
        const uint32_t due = track->from + static_cast<uint32_t>(steps);
        if (now < due) {
            track->lastAt = now;
            track->lastY = y;
            return false;
        }
        const float share = now > track->lastAt ? float(due - track->lastAt) / float(now - track->lastAt) : 1.0f;
        *rise = track->lastY + share * (y - track->lastY) - track->base;
        return true;
    };
}

// The updraught moved onto a line where the static tree splits (the leaf edge nearest to where
// it stands, across the way) pushes once a pass wherever the vehicle stands in it: the vehicle put
// at rest 20 units up rises as far on either side of the line and on it. Held by the leaves on
// both sides, the tube was met, and pushed, once for each: twice as far on the line.
TEST(SampleContent, TheUpdraughtOnASplitLiftsAlikeAcrossIt) {
    const float offsets[] = {-8.0f, -3.0f, -0.5f, 0.0f, 0.5f, 3.0f, 8.0f};
    float rise[std::size(offsets)] = {};
    size_t leavesOnTheLine = 0;
    SD::Vec3 line;
    qvtest::StepScript script;
    script.steps.push_back({"the intro over", ControlsEnabled});
    script.steps.push_back({"the updraught moved onto a split", [&] {
                                SD::GameObject* tube = Named("WindTube");
                                auto* physics = Gedankenexperiment::Physics_System::Peek();
                                if (!tube || !physics) return false;
                                const AxisABoxNode* root = physicstest::PhysicsProbe::Tree(*physics).GetRoot();
                                if (!root) return false;
                                line = tube->GetTransform().GetPos();
                                line.x = NearestLeafEdge(*root, line);
                                tube->GetTransform().SetPos(line);
                                auto* collider =
                                    static_cast<Gedankenexperiment::Collider*>(tube->GetComponent(SD::CID_Collider));
                                collider->SyncFromTransform();
                                physics->BuildTree();
                                leavesOnTheLine = LeavesHolding(tube);
                                return true;
                            }});
    for (size_t i = 0; i < std::size(offsets); ++i) {
        const std::function<bool()> measure = MeasureRise(30, &rise[i]);
        script.steps.push_back({"at rest beside it", SettleAt([&] { return line + SD::Vec3(40, 20, 0); })});
        script.steps.push_back({"put at rest " + std::to_string(offsets[i]) + " off the line", [&, i, measure] {
                                    qvtest::PlaceAt(Named("Player"), line + SD::Vec3(offsets[i], 20, 0));
                                    measure();  // from here
                                    return true;
                                }});
        script.steps.push_back({"half a second on", measure});
    }
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int) {
        script.Advance();
        return !script.Finished() && script.stuck.empty();
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    EXPECT_GT(leavesOnTheLine, 1u) << "the tube stands across a split";
    const float far = rise[0];
    EXPECT_GT(far, 1.0f) << "the updraught lifts the vehicle";
    for (size_t i = 1; i < std::size(offsets); ++i) {
        SCOPED_TRACE(offsets[i]);
        EXPECT_NEAR(rise[i], far, 0.02f * far) << "as far as 8 units off the line";
    }
}

// The level editor holds the game still, and nothing pushes what it holds: the vehicle left at rest
// in the updraught or beside it while the editor is on, or while the game is paused, flies the
// first second after as it does put there with the game running. The editor's detection pass
// every frame stored the updraught's push in the body each time, spent at once when it closed.
TEST(SampleContent, WhatTheEditorOrThePauseHoldsStillIsNotPushed) {
    enum Hold { kNone, kEditor, kPause };
    const struct {
        const char* what;
        float offAxis;
        Hold hold;
        double seconds;
    } cases[] = {{"in the updraught", 0, kNone, 0},         {"beside it", 40, kNone, 0},
                 {"in it, editor 1 s", 0, kEditor, 1},      {"in it, editor 5 s", 0, kEditor, 5},
                 {"beside it, editor 5 s", 40, kEditor, 5}, {"in it, paused 5 s", 0, kPause, 5}};
    const auto hold = [](Hold how, bool on) {
        if (how == kEditor) QV::LevelEditor::GetInstance()->SetActive(on);
        if (how == kPause)
            SD::GameStateManager_::GetInstance()->SetPlayState(on ? SD::GameStateManager_::kPause
                                                                  : SD::GameStateManager_::kPlay);
    };
    const auto tubeAt = [] { return Named("WindTube")->GetTransform().GetPos(); };
    float rise[std::size(cases)] = {};
    qvtest::StepScript script;
    script.limit = 1000;
    script.steps.push_back({"the intro over", [] { return ControlsEnabled() && Named("WindTube"); }});
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto from = std::make_shared<double>(0.0);
        // Measured from where the game goes on with the vehicle at rest there: the put, or the
        // hold's end.
        const std::function<bool()> measure = MeasureRise(60, &rise[i]);
        script.steps.push_back({"at rest away from it", SettleAt([=] { return tubeAt() + SD::Vec3(80, 20, 0); })});
        script.steps.push_back({std::string("put at rest ") + cases[i].what, [&, i, from, measure] {
                                    qvtest::PlaceAt(Named("Player"), tubeAt() + SD::Vec3(cases[i].offAxis, 20, 0));
                                    hold(cases[i].hold, true);
                                    *from = qvtest::GameSeconds();
                                    if (cases[i].hold == kNone) measure();
                                    return true;
                                }});
        script.steps.push_back({"held", [&, i, from, measure] {
                                    if (qvtest::GameSeconds() < *from + cases[i].seconds) return false;
                                    hold(cases[i].hold, false);
                                    if (cases[i].hold != kNone) measure();
                                    return true;
                                }});
        script.steps.push_back({"a second on", measure});
    }
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int) {
        script.Advance();
        return !script.Finished() && script.stuck.empty();
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    ASSERT_GT(rise[0], 50.0f) << "the updraught lifts the vehicle";
    for (size_t i = 2; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const float free = rise[cases[i].offAxis == 0 ? 0 : 1];
        EXPECT_NEAR(rise[i], free, 0.02f * std::fabs(free) + 0.5f) << "as without the hold";
    }
}

// The sample configuration has the normal maps made from the height maps at start-up.
TEST(SampleContent, StartUpGeneratesTheNormalMapsFromTheHeightMaps) {
    std::vector<std::string> written;
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int) {
        for (const char* map : {"SampleHill_nrm.bmp", "Rock_nrm.bmp"})
            if (std::filesystem::exists(std::string("../Assets/Textures/NormalMaps/") + map)) written.push_back(map);
        return false;
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    EXPECT_EQ(written, (std::vector<std::string>{"SampleHill_nrm.bmp", "Rock_nrm.bmp"}));
}

}  // namespace
