// The whole game flown by the hands before the body-tracking sensor, as a player standing centred
// in front of it flies: both hands pushed forward, which is the throttle alone, from the menu's
// push that starts the world on. Held so for five seconds of flight, the throttle alone speeds
// the vehicle up; the seconds the game holds the controls (the intro, a gathering's visit) are no
// flight of the player's and do not count, whatever the hands do meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/EngineCore.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "game/player/PlayerLogic.h"
#include "physics/Body.h"
#include "platform/sensor/ScriptedSensor.h"
#include "runtime/Kinect.h"
#include "tests/app/GameScript.h"
#include "tests/game/PlayerLogicProbe.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace {

using qvtest::GameScript;

// A stretch of the player's own flight, from the frame the controls came back.
struct Stretch {
    double from = 0.0;
    float fastestEarly = 0.0f;  // in its first kEarlySeconds
    float fastest = 0.0f;
};

// The vehicle cruises at some 13 units a second; the speed-up takes it past 200.
constexpr double kEarlySeconds = 3.0;
constexpr float kCruiseAtMost = 30.0f;
constexpr float kSpedUp = 100.0f;

class HandsFlight : public ::testing::Test {
protected:
    void SetUp() override { qvtest::WithoutSplashPictures(game_.tree); }
    void TearDown() override { platform::sensor::DetachRuntime(&sensor_); }

    qvtest::HeadlessGame game_{false};
    platform::sensor::ScriptedSensor sensor_;
};

TEST_F(HandsFlight, ThePushedHandsSpeedTheVehicleUpOnlyAfterSecondsOfItsOwnFlight) {
    ASSERT_TRUE(platform::sensor::AttachRuntime(&sensor_));
    std::vector<Stretch> stretches;
    bool flying = false;
    const auto controlsOn = [] {
        SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
        auto* logic = vehicle ? static_cast<QV::PlayerLogic*>(vehicle->GetComponent(SD::CID_Player)) : nullptr;
        return qvtest::Running() == "World" && logic && qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
    };
    GameScript script;
    script.limit = 6000;
    script.steps = {
        {"the push starts the world", GameScript::In("World")},
        {"flying after the intro", [&] { return flying; }},
        {"a gathering's visit holds the controls", [&] { return !flying; }},
        {"flying again", [&] { return flying; }},
        {"ten seconds of flight", GameScript::WaitGameSeconds(10.0)},
        {"quit",
         [] {
             SD::Core::GetInstance()->Quit();
             return true;
         }},
    };
    SD::RunOptions options;
    options.maxFrames = 8000;
    options.afterFrame = [&](unsigned long) {
        // The sensor sends what it sees every frame.
        sensor_.DeliverFrame(qvtest::PushingHands());
        const bool on = controlsOn();
        const double now = qvtest::GameSeconds();
        if (on && !flying) stretches.push_back({now});
        flying = on;
        SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
        auto* body = vehicle ? static_cast<Gedankenexperiment::Body*>(vehicle->GetComponent(SD::CID_Body)) : nullptr;
        if (on && body) {
            Stretch& stretch = stretches.back();
            const float speed = body->GetVelocity().Length();
            stretch.fastest = std::max(stretch.fastest, speed);
            if (now - stretch.from <= kEarlySeconds) stretch.fastestEarly = std::max(stretch.fastestEarly, speed);
        }
        script.Frame();
    };
    const qvtest::GameRun run = qvtest::RunWholeGame(options);
    ASSERT_TRUE(run.summary.clean) << run.summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    ASSERT_EQ(stretches.size(), 2u);
    for (size_t i = 0; i < stretches.size(); ++i)
        EXPECT_LE(stretches[i].fastestEarly, kCruiseAtMost)
            << "sped up at once in stretch " << i << " (0 after the intro, 1 after the visit)";
    EXPECT_GE(stretches.back().fastest, kSpedUp) << "ten seconds of the throttle alone did not speed it up";
}

}  // namespace
