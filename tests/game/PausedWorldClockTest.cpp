// The world behind the pause menu on a manual clock, paused as the game pauses it (the play state
// and the engine core's pause flag): what the world times by its clock stands still through a
// pause of ten of its intervals and goes on from there, so nothing spawns, steps or jumps at once
// on resume; and the firefly manager leaves its fireflies alone while the game is paused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "FireflyManagerProbe.h"
#include "FireflyProbe.h"
#include "WorldLogicTestSupport.h"
#include "core/Random.h"
#include "engine/PlayState.h"
#include "game/fireflies/FireflyGroups.h"
#include "game/fireflies/FireflyManager.h"
#include "game/hud/HudSprites.h"
#include "runtime/Curve.h"

namespace {

using namespace worldtest;

// How long a running frame is: more than the escort's interval, so every running frame steps it.
constexpr float kRunningFrame = 0.02f;
// The frames just after the resume, together shorter than the escort's interval.
constexpr float kResumeFrame = 0.003f;
constexpr int kResumeFrames = 4;
constexpr double kPi = 3.14159265358979;

class PausedWorldClockTest : public WorldLogicFixture {
protected:
    PausedWorldClockTest() {
        SD::SetRandomState(SD::kRandomStartState);
        Blueprints(
            FireflyBlueprints() + Blueprint("Player", TransformXml({})) +
            Blueprint("Hive", TransformXml({}) + Header("Spawner", 1) + IntXml("Number of objects to have active", 3) +
                                  FloatXml("Rate to spawn objects", 1.0f) + BoolXml("Spawn state", true) +
                                  StringXml("Spawn function", "Spawn_Pink_Firefly") +
                                  StringXml("Pos function", "GeneratePos_AtSpawner") + "</Spawner>") +
            Blueprint("Banner", TransformXml({}) + Header("SpawnLogic", 1) + FloatXml("Duration", 0.1f) +
                                    FloatXml("Initial Delay", 0.0f) + StringXml("Action", "FadeIn") + "</SpawnLogic>") +
            Blueprint("Pad", TransformXml({}, {1, 4, 1}) + Component("LilyPadLogic", 0,
                                                                     FloatXml("Rotation Scale", 10.0f) +
                                                                         FloatXml("Movement Distance Scale", 3.0f))));
        manager().Initialize();
    }
    ~PausedWorldClockTest() override {
        factory.DestroyAllGameObjects();
        qvtest::FireflyManagerProbe::Reset();
    }
    static QV::Firefly_Manager& manager() { return QV::Firefly_Manager::GetInstance(); }

    // A frame in the engine's order, the firefly manager stepping after the components.
    void WorldFrame(float dt) {
        Frame(dt, &manager());
        manager().Update(dt);
    }
    void RunFor(float seconds) {
        for (long frame = std::lround(seconds / kRunningFrame); frame > 0; --frame) WorldFrame(kRunningFrame);
    }
    // As the game-state manager pauses and resumes: the play state, and the core's flag, which
    // the core acts on from its next frame.
    void SetPaused(bool paused) {
        PlayState() = paused ? SD::kPlayStatePause : SD::kPlayStatePlay;
        core->SetPaused(paused);
        core->RunFrame();
    }
    // A paused frame: the clock moves on, the systems get no time.
    void PausedFrame(double seconds) {
        clock.Advance(seconds);
        WorldFrame(0.0f);
    }

    SD::Curve curve;
};

// Each case sets up its part of the world and answers how to read it; the world then runs, stays
// paused for ten of the case's intervals and runs again for a few hundredths of a second, which
// may move the reading by no more than its tolerance: a spawn, an escort step or the wait's end at
// once on resume, or a swing of the wings or the envelope to where the running clock has got to,
// would move it by more.
TEST_F(PausedWorldClockTest, WhatTheWorldTimesStandsStillThroughAPauseOfTenIntervalsAndGoesOnFromThere) {
    using Reading = std::function<double()>;
    const struct Case {
        const char* label;
        float runFor;      // seconds the world runs before the pause
        double pause;      // ten of the case's intervals
        double tolerance;  // what the reading may move in the frames after the resume
        std::function<Reading()> setUp;
    } cases[] = {
        {"a spawner's interval of one second: the number spawned", 0.5f, 10.0, 0.0,
         [this]() -> Reading {
             QV::Spawner* spawner = Get<QV::Spawner>(Spawn("Hive", "Hive"), SD::CID_Spawner);
             return [spawner] { return static_cast<double>(spawner->GetSpawnedObjects().size()); };
         }},
        {"the escort's step: where the second group of the first escort set stands", 0.2f,
         10.0 * QV::Firefly_Manager::kEscortInterval, 0.0,
         [this]() -> Reading {
             Spawn("Player", "Player");
             const QV::FireflyGroup* second = manager().Groups().EscortSet(0)[1];
             return [second] { return static_cast<double>(second->centre.x); };
         }},
        {"a banner's fifteen seconds on screen: its opacity", 0.5f, 150.0, 0.0,
         [this]() -> Reading {
             SD::GameObject* banner = Spawn("Banner", "Banner");
             return [banner] { return static_cast<double>(QV::GetSpriteOpacity(banner)); };
         }},
        {"a firefly's wing beat of a third of a second: a wing's turn", 0.1f, 10.5 * 2.0 * kPi / 20.0, 0.15,
         []() -> Reading {
             QV::Firefly* firefly = FireflyOf(manager().SpawnFirefly({}, {}, 1, SD::SharedString()));
             SD::GameObject* wing = qvtest::FireflyProbe::Wing(*firefly, 0);
             return [wing] { return static_cast<double>(wing->GetTransform().GetOrient()(0, 1)); };
         }},
        {"a far firefly's pulse: its size", 0.2f, 10.5 * 2.0 * kPi, 0.05,
         [this]() -> Reading {
             Spawn("Player", "Player", {1000, 0, 0});
             SD::GameObject* firefly = manager().SpawnFirefly({}, {}, 1, SD::SharedString());
             return [firefly] { return static_cast<double>(firefly->GetTransform().GetScaleX()); };
         }},
        {"a lily pad's sway of 2 pi seconds: where it stands", 0.2f, 10.5 * 2.0 * kPi, 0.05,
         [this]() -> Reading {
             SD::GameObject* pad = Spawn("Pad", "Pad", {10, 0, 0});
             return [pad] { return static_cast<double>(pad->GetTransform().GetLocalPos().x); };
         }},
        {"a wind's envelope of one second a value: its strength", 0.5f, 10.0, 0.25,
         [this]() -> Reading {
             curve.Set(0.0, 10.0, 1.0, 0.0, 1.0);
             return [this] { return curve.Sample(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        factory.DestroyAllGameObjects();
        qvtest::FireflyManagerProbe::Reset();
        manager().Initialize();
        const Reading read = c.setUp();
        RunFor(c.runFor);
        const double before = read();
        SetPaused(true);
        for (int frame = 0; frame < 10; ++frame) {
            PausedFrame(c.pause / 10.0);
            EXPECT_EQ(read(), before) << "paused, frame " << frame;
        }
        SetPaused(false);
        for (int frame = 0; frame < kResumeFrames; ++frame) WorldFrame(kResumeFrame);
        EXPECT_NEAR(read(), before, c.tolerance) << "at once on resume";
    }
}

// Once the pause is over the world goes on where it stood: the spawner spawns when the rest of its
// interval has run, not before, and the banner leaves the screen fifteen running seconds after it
// came.
TEST_F(PausedWorldClockTest, AfterThePauseTheRestOfEachIntervalRuns) {
    QV::Spawner* spawner = Get<QV::Spawner>(Spawn("Hive", "Hive"), SD::CID_Spawner);
    SD::GameObject* banner = Spawn("Banner", "Banner");
    RunFor(0.5f);
    SetPaused(true);
    for (int frame = 0; frame < 100; ++frame) PausedFrame(1.5);
    SetPaused(false);
    RunFor(0.4f);
    EXPECT_EQ(spawner->GetSpawnedObjects().size(), 0u) << "0.9 s of the interval have run";
    RunFor(0.2f);
    EXPECT_EQ(spawner->GetSpawnedObjects().size(), 1u) << "1.1 s have";
    RunFor(13.8f);
    EXPECT_FLOAT_EQ(QV::GetSpriteOpacity(banner), 1.5f) << "14.9 s on screen";
    RunFor(0.2f);
    EXPECT_LT(QV::GetSpriteOpacity(banner), 1.5f) << "15.1 s: fading out";
}

// While the game is paused the firefly manager updates none of its fireflies, whatever the clocks
// do: here the play state alone is paused, so the world's clock runs on, and still a far firefly
// keeps its pulse's size though the player comes near, its wings their turn, and the escort its
// place; resumed, the near player makes it its plain size.
TEST_F(PausedWorldClockTest, ThePausedWorldsFirefliesAnswerNothingUntilTheGameResumes) {
    SD::GameObject* player = Spawn("Player", "Player", {1000, 0, 0});
    SD::GameObject* firefly = manager().SpawnFirefly({}, {}, 1, SD::SharedString());
    SD::GameObject* wing = qvtest::FireflyProbe::Wing(*FireflyOf(firefly), 0);
    const QV::FireflyGroup* second = manager().Groups().EscortSet(0)[1];
    RunFor(0.2f);
    const float farSize = firefly->GetTransform().GetScaleX();
    const SD::Mtx33 turn = wing->GetTransform().GetOrient();
    const SD::Vec3 escort = second->centre;
    ASSERT_GT(farSize, 1.0f) << "far away it grows";

    PlayState() = SD::kPlayStatePause;
    player->GetTransform().SetPos({1, 0, 0});
    for (int frame = 0; frame < 10; ++frame) PausedFrame(0.25);
    EXPECT_EQ(firefly->GetTransform().GetScaleX(), farSize);
    EXPECT_EQ(wing->GetTransform().GetOrient(), turn);
    EXPECT_EQ(second->centre, escort);

    PlayState() = SD::kPlayStatePlay;
    WorldFrame(kRunningFrame);
    EXPECT_FLOAT_EQ(firefly->GetTransform().GetScaleX(), 1.0f) << "near the player";
}

}  // namespace
