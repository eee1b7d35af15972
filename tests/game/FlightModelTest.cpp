// The flight step's three columns: the pad's, the body-tracking sensor's and the return to the
// world's differ in their pitch limits, the order of clamping and levelling the roll, the yaw
// factor and the nose term of the thrust. Low in a dive the pad's and the sensor's pull the nose
// up unless the player's own input dives.
#include <gtest/gtest.h>

#include "engine/Transform.h"
#include "game/player/FlightModel.h"

namespace {

using QV::FlightMode;

QV::FlightState Fast() {
    QV::FlightState s;
    s.acceleration = SD::Vec3(1000, 1000, 1000);
    s.damping = SD::Vec3(1, 1, 1);
    s.stabilize = 5;
    return s;
}

TEST(FlightModel, EachModeKeepsItsOwnPitchLimit) {
    const struct {
        FlightMode mode;
        float limit;
    } cases[] = {{FlightMode::kPad, 75}, {FlightMode::kKinect, 50}, {FlightMode::kReturn, 1e9f}};
    for (const auto& c : cases) {
        QV::FlightState s = Fast();
        SD::Transform transform;
        transform.SetPos({0, 1000, 0});
        for (int i = 0; i < 20; ++i) QV::StepFlight(s, transform, SD::Vec3(), 1, 0, 0.1f, c.mode);
        EXPECT_LE(s.angles.x, c.limit) << static_cast<int>(c.mode);
        if (c.mode != FlightMode::kReturn) {
            EXPECT_EQ(s.angles.x, c.limit);
        } else {
            EXPECT_GT(s.angles.x, 75.0f);
        }
    }
}

TEST(FlightModel, TheRollIsClampedBeforeLevellingOnlyOnThePad) {
    // A roll past the limit without lateral input: the pad clamps to 30 then levels (30 * 0.5);
    // the sensor and the return level first (40 * 0.5) and clamp after.
    const struct {
        FlightMode mode;
        float roll;
    } cases[] = {{FlightMode::kPad, 15}, {FlightMode::kKinect, 20}, {FlightMode::kReturn, 20}};
    for (const auto& c : cases) {
        QV::FlightState s = Fast();
        s.angles.z = 40;
        SD::Transform transform;
        transform.SetPos({0, 1000, 0});
        QV::StepFlight(s, transform, SD::Vec3(), 0, 0, 0.1f, c.mode);
        EXPECT_FLOAT_EQ(s.angles.z, c.roll) << static_cast<int>(c.mode);
    }
}

TEST(FlightModel, ReturningYawsHarderAndTheNoseTermsDiffer) {
    QV::FlightState pad = Fast();
    QV::FlightState back = Fast();
    SD::Transform a, b;
    a.SetPos({0, 1000, 0});
    b.SetPos({0, 1000, 0});
    QV::StepFlight(pad, a, SD::Vec3(), 0, 0.5f, 0.1f, FlightMode::kPad);
    QV::StepFlight(back, b, SD::Vec3(), 0, 0.5f, 0.1f, FlightMode::kReturn);
    EXPECT_FLOAT_EQ(pad.angularVelocity.y, 1000 * 0.5f * 0.1f * 1.7f);
    EXPECT_FLOAT_EQ(back.angularVelocity.y, 1000 * 0.5f * 0.1f * 2.0f);
    EXPECT_FLOAT_EQ(QV::NoseTerm(0.5f, FlightMode::kPad), -0.333f * 0.25f);
    EXPECT_FLOAT_EQ(QV::NoseTerm(-0.5f, FlightMode::kPad), 1.1f * 0.25f);
    EXPECT_FLOAT_EQ(QV::NoseTerm(-0.5f, FlightMode::kKinect), 0.45f * 0.25f);
    EXPECT_FLOAT_EQ(QV::SignedSquare(-0.5f), -0.25f);
}

TEST(FlightModel, TheDivePullActsLowAndNoseDownAndGivesWayToTheDiveInput) {
    // A nose 45 degrees from level (facing.y squared a half); a step of a tenth of a second turns
    // the nose at 1000 * 1.7 * 0.1 = 170 degrees a second per unit of pitch input. The pull is
    // the input of a vehicle that pitches at 400, so here 400 / 1000 of it; with half the pitch
    // acceleration the pull's input is twice as large and turns the nose as far.
    constexpr float kPull = 2.9575f * 0.4f;  // 0.5 * 169 * 0.35 * 0.1 * 400 / 1000
    const struct {
        const char* what;
        float height, pitch, speed, input;
        FlightMode mode;
        float turnInput;  // the pitch input the step turns by
        float acceleration = 1000.0f;
    } cases[] = {
        {"a dive left alone at cruise", 50, 45, 13, 0, FlightMode::kPad, -kPull},
        {"the pull is capped", 50, 45, 30, 0, FlightMode::kPad, -5.0f * 0.4f},  // 0.5 * 100 * 0.1 * 0.4
        {"the sensor's dive", 50, 45, 13, 0, FlightMode::kKinect, -kPull},
        {"a held dive key", 50, 45, 13, 1, FlightMode::kPad, 1.0f},
        {"half a dive input", 50, 45, 13, 0.5f, FlightMode::kPad, 0.5f - 0.5f * kPull},
        {"a climb key in a dive", 50, 45, 13, -1, FlightMode::kPad, -1.0f - kPull},
        {"a gentler pitch, the same pull", 50, 45, 13, 0, FlightMode::kPad, -kPull * 2.0f, 500.0f},
        {"above the pull's height", 150, 45, 13, 0, FlightMode::kPad, 0.0f},
        {"climbing", 50, -45, 13, 0, FlightMode::kPad, 0.0f},
        {"returning to the world", 50, 45, 13, 0, FlightMode::kReturn, 0.0f},
        {"no pitch at all, no pull", 50, 45, 13, 0, FlightMode::kPad, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QV::FlightState s = Fast();
        s.acceleration.x = c.acceleration;
        s.angles.x = c.pitch;
        SD::Transform transform;
        transform.SetPos({0, c.height, 0});
        QV::ApplyAngles(s.angles, transform);
        ASSERT_NEAR(transform.GetOrient()(1, 2), c.pitch > 0 ? -0.7071f : 0.7071f, 1e-3f);
        QV::StepFlight(s, transform, SD::Vec3(0, 0, c.speed), c.input, 0, 0.1f, c.mode);
        EXPECT_NEAR(s.angularVelocity.x, c.acceleration * 1.7f * 0.1f * c.turnInput, 0.05f);
    }
}

TEST(FlightModel, ADegenerateOrientationKeepsTheLastFacing) {
    QV::FlightState s = Fast();
    s.angles = SD::Vec3(std::nanf(""), 0, 0);
    SD::Transform transform;
    transform.SetPos({0, 1000, 0});
    const SD::Vec3 facing = QV::StepFlight(s, transform, SD::Vec3(), 0, 0, 0.1f, FlightMode::kPad);
    EXPECT_EQ(facing, SD::Vec3(0, 0, 1));
}

}  // namespace
