/*
 * Tests the sensor-driven flight control in two layers: the pure reading of two hand positions
 * into yaw, throttle and pitch, and the control running against a scripted sensor with the sample
 * HUD pieces. The gesture reading takes a thrust ramp by reference and changes it, so each test
 * owns its ramp. The fixture attaches the scripted sensor, builds and names the HUD pieces,
 * registers a main menu and creates the pulse rings, counting played notes. Each body pose goes
 * through Stand, which waits until the runtime has taken the frame, and each frame through Step:
 * HUD, then input, then the object factory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "HudTestSupport.h"
#include "KinectControlProbe.h"
#include "core/EngineCore.h"
#include "engine/Level.h"
#include "game/player/KinectControl.h"
#include "platform/sensor/ScriptedSensor.h"
#include "runtime/GameStateManager.h"
#include "runtime/Kinect.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace {

using QV::KinectGesture;
using SD::Vec3;

TEST(KinectGesture, HandsGiveYawThrottleAndPitch) {
    struct Case {
        const char* what;
        Vec3 l, r;
        float yaw, throttle, pitch;
    };
    const Case cases[] = {
        {"crossed, right hand higher: full yaw that way", {0.1f, 0.1f, 0}, {-0.1f, 0.3f, 0}, 1.0f, 0.0f, 0.0f},
        {"crossed, left hand higher", {0.1f, 0.3f, 0}, {-0.1f, 0.1f, 0}, -1.0f, 0.0f, 0.0f},
        // Both left: yaw from the left hand's outer offset times 7; throttle from the reach.
        {"both hands left", {-0.1f, 0.0f, 0}, {-0.05f, 0.0f, 0}, -0.7f, 0.03f, 0.0f},
        {"both hands far right", {0.3f, 0.0f, 0}, {0.4f, 0.0f, 0}, 1.0f, 0.48f, 0.0f},
        // Pushed forward 0.3: throttle 0.9; raised hands pitch up by 2.3 m^2.
        {"pushed with raised hands", {-0.3f, 0.2f, -0.3f}, {0.3f, 0.2f, -0.3f}, 0.0f, 0.9f, 0.092f},
        {"pushed far: throttle capped", {-0.3f, 0.0f, -0.8f}, {0.3f, 0.0f, -0.8f}, 0.0f, 1.75f, 0.0f},
        {"raised hands, not pushed: no pitch", {-0.3f, 0.2f, 0}, {0.3f, 0.2f, 0}, 0.0f, 0.0f, 0.0f},
        {"tilted hands steer by the slope", {-0.3f, 0.0f, 0}, {0.3f, 0.3f, 0}, 0.1665f, 0.0f, 0.0f},
        {"one hand above the other: no slope", {0.0f, -0.1f, 0}, {0.0f, 0.2f, 0}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh ramp per case, since the reading writes to it and would otherwise carry one
        // case's ramp into the next.
        float ramp = 0.2f;
        const KinectGesture g = QV::ReadKinectGesture(c.l, c.r, ramp);
        EXPECT_NEAR(g.yaw, c.yaw, 1e-4f);
        EXPECT_NEAR(g.throttle, c.throttle, 1e-4f);
        EXPECT_NEAR(g.pitch, c.pitch, 1e-4f);
        EXPECT_FALSE(std::isnan(g.yaw));
    }
}

TEST(KinectGesture, TheRampClimbsWhileHandsAskForThrustAndRestsAtAHalfOtherwise) {
    float ramp = 0.2f;
    // Hands down and close together: the ramp is the throttle.
    const Vec3 l(-0.1f, -0.1f, 0.0f), r(0.1f, -0.1f, 0.0f);
    // Still hands climb the ramp by 0.0075 a reading: 0.2 becomes 0.2075, and the next reading
    // 0.215.
    EXPECT_NEAR(QV::ReadKinectGesture(l, r, ramp).throttle, 0.2075f, 1e-5f);
    EXPECT_NEAR(QV::ReadKinectGesture(l, r, ramp).throttle, 0.215f, 1e-5f);
    // Hands 0.6 apart ask for thrust of their own, and the ramp is set to 0.5 instead of climbing.
    QV::ReadKinectGesture(Vec3(-0.3f, 0, 0), Vec3(0.3f, 0, 0), ramp);
    EXPECT_EQ(ramp, 0.5f);
}

// The sensor HUD and the hand reading with a scripted sensor and the sample HUD pieces.
class KinectHud : public hudtest::HudFixture {
protected:
    KinectHud() : core(SD::Core::CreateInstance()) { CopySampleAssets(); }
    void SetUp() override {
        ASSERT_TRUE(platform::sensor::AttachRuntime(&sensor));
        Start();
        // Each pair is a blueprint path and the name the object gets; several names share one
        // blueprint.
        const char* const pieces[][2] = {
            {"Hud/KinectImage", "KinectImage"},       {"Hud/KinectImage2", "KinectImage1_2"},
            {"Hud/KinectImage3", "KinectImage1_3"},   {"Hud/KinectImage", "KinectImage2"},
            {"Hud/KinectImage2", "KinectImage2_2"},   {"Hud/KinectImage3", "KinectImage2_3"},
            {"Hud/KinectTriangle", "KinectTriangle"}, {"Hud/KinectCircle", "KinectCircle"},
            {"Hud/KinectError", "KinectError"},
        };
        for (const auto& piece : pieces) {
            SD::GameObject* object = factory.CreateObject(piece[0], nullptr);
            ASSERT_NE(object, nullptr) << piece[0];
            object->NameObject(piece[1]);
            object->Initialize(false);
        }
        states.RegisterLevel(new Menu(), "MainMenu");
        kinect = std::make_unique<SD::Kinect_>();
        kinect->Initialize();
        control.CreatePulseRings();
        // Notes are only counted, so a test can tell how many the control played.
        control.playNote = [this] { ++notes; };
    }
    void TearDown() override {
        kinect.reset();
        platform::sensor::DetachRuntime(&sensor);
    }
    // The body at (x, 0, z) from the sensor with the hands at the given offsets.
    void Stand(float x, float z, Vec3 left, Vec3 right) {
        platform::sensor::SkeletonFrame frame;
        // Only the first skeleton is tracked; the hands are placed relative to the body's x and z,
        // but their height is given as it stands.
        auto& body = frame.skeletons[0];
        body.trackingState = platform::sensor::kStateTracked;
        body.joints[SD::Kinect_::kHipCentre] = {x, -0.2f, z, 1};
        body.joints[SD::Kinect_::kShoulderCentre] = {x, 0.2f, z, 1};
        body.joints[SD::Kinect_::kLeftHand] = {x + left.x, left.y, z + left.z, 1};
        body.joints[SD::Kinect_::kRightHand] = {x + right.x, right.y, z + right.z, 1};
        ASSERT_TRUE(sensor.DeliverFrame(frame));
        // The count must match the number of frames delivered so far, so Update below reads this
        // pose and not an older one.
        ASSERT_TRUE(qvtest::KinectProbe::WaitForFrames(*kinect, ++delivered, 10000));
        kinect->Update(0.0f);
    }
    void PlugIn() {
        sensor.Plug();
        kinect->Update(0.0f);
        // One update after plugging in must be enough for the wrapper to see the sensor.
        ASSERT_TRUE(kinect->IsConnected());
    }
    void Step(float dt = 0.016f) {
        ASSERT_TRUE(control.StepHud(dt, true));
        control.StepInput(dt);
        factory.Update(dt);
    }

    class Menu : public SD::Level {
    public:
        void Load() override {}
        void Unload() override {}
        void Update(float) override {}
    };

    // The tint on the named object's sprite.
    Vec3 Tint(const char* name) {
        SD::GameObject* object = Named(name);
        Aperture::Sprite* sprite = object ? QV::SpriteOf(*object) : nullptr;
        // (-1, -1, -1) stands for a missing object or sprite, a tint no test expects.
        return sprite ? sprite->GetTint() : Vec3(-1.0f, -1.0f, -1.0f);
    }

    std::unique_ptr<SD::Core> core;
    SD::GameStateManager_ states;
    platform::sensor::ScriptedSensor sensor{false};
    std::unique_ptr<SD::Kinect_> kinect;
    uint64_t delivered = 0;
    QV::KinectControl control;
    int notes = 0;
};

TEST_F(KinectHud, APlayerOutOfPlaceIsNotCentredAndGetsNoGesture) {
    PlugIn();
    Stand(0.5f, 2.0f, Vec3(-0.3f, 0.2f, -0.4f), Vec3(0.3f, 0.2f, -0.4f));  // too far right
    Step();
    EXPECT_FALSE(qvtest::KinectControlProbe::IsCentred(control));
    EXPECT_EQ(Tint("KinectTriangle"), Vec3(0.65f, 0.0f, 0.0f));
    // Out of place, the hands pushed forward 0.4 still give no throttle.
    EXPECT_EQ(control.StepInput(0.016f).throttle, 0.0f);

    Stand(0.0f, 2.0f, Vec3(-0.3f, 0.2f, -0.4f), Vec3(0.3f, 0.2f, -0.4f));
    Step();
    EXPECT_TRUE(qvtest::KinectControlProbe::IsCentred(control));
    EXPECT_EQ(Tint("KinectTriangle"), Vec3(0.0f, 7.5f, 0.0f));
    // Three times the push, as 0.3 gave 0.9 in the gesture table, so 0.4 gives 1.2.
    EXPECT_NEAR(control.StepInput(0.016f).throttle, 1.2f, 1e-5f);
    // The circle shows where the player stands: (0.8 + 0.05, 0.1 + 0.025).
    const Vec3& circle = Named("KinectCircle")->GetTransform().GetLocalPos();
    EXPECT_NEAR(circle.x, 0.85f, 1e-5f);
    EXPECT_NEAR(circle.y, 0.125f, 1e-5f);
}

TEST_F(KinectHud, AMovingHandPlaysOneNoteAndStartsTheNextRing) {
    PlugIn();
    Stand(0.0f, 2.0f, Vec3(-0.1f, 0.0f, 0.0f), Vec3(0.1f, 0.0f, 0.0f));
    Step();  // centred from now on
    // A second frame at the same pose, so the hands count as still before the baseline is taken.
    Step();
    const int before = notes;
    const int ring = qvtest::KinectControlProbe::NextRing(control);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(notes, before) << "still hands play nothing";
    // The right hand moves 0.3 out and 0.2 up in a single frame.
    Stand(0.0f, 2.0f, Vec3(-0.1f, 0.0f, 0.0f), Vec3(0.4f, 0.2f, 0.0f));
    Step();
    EXPECT_EQ(notes, before + 1);
    // The ring index wraps at kRingCount, so the last ring is followed by ring 0.
    EXPECT_EQ(qvtest::KinectControlProbe::NextRing(control), (ring + 1) % QV::KinectControl::kRingCount);
    SD::GameObject* pulse = qvtest::KinectControlProbe::Ring(control, ring);
    ASSERT_NE(pulse, nullptr);
    EXPECT_NEAR(QV::GetSpriteOpacity(pulse), 1.0f, 1e-5f);
    Step();
    // One 16 ms step takes the new ring from full opacity to 0.91.
    EXPECT_NEAR(QV::GetSpriteOpacity(pulse), 0.91f, 1e-5f) << "the ring fades as it grows";
    EXPECT_EQ(notes, before + 1);
}

TEST_F(KinectHud, TwentySecondsWithoutAPlayerLeadBackToTheMenuOnlyWithASensor) {
    // 1300 steps of 16 ms are 20.8 s, longer than the idle limit, yet with no sensor plugged in no
    // level is requested.
    for (int i = 0; i < 1300; ++i) Step();  // no sensor: nobody waits for a player
    EXPECT_EQ(states.GetPendingLevel(), nullptr);
    EXPECT_GT(qvtest::KinectControlProbe::IdleTime(control), QV::KinectControl::kIdleSecondsToMenu);
    PlugIn();
    // At most 1240 steps, 19.84 s; the loop stops as soon as a level is pending.
    for (int i = 0; i < 1240 && !states.GetPendingLevel(); ++i) Step();
    EXPECT_EQ(states.GetPendingLevel(), states.FindLevel("MainMenu"));
    // The idle time is zeroed once the menu has been requested.
    EXPECT_EQ(qvtest::KinectControlProbe::IdleTime(control), 0.0f);
}

}  // namespace
