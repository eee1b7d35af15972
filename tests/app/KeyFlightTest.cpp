// The vehicle flown with the keyboard at eight frames a second of the game's clock, the rate a slow
// machine's window gives, the nose's angles read from the vehicle's facing after every frame:
// a quarter-second tap of each flight key turns the nose a few degrees, a held key turns it at a
// steady rate, on release the turn stops within a third of a second, and with no key the vehicle
// flies on as it points. Low over the sea the pull-up brings the nose of a dive left alone back
// near level before the vehicle nears the sea, and does not stand it on its tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/MathUtil.h"
#include "engine/Transform.h"
#include "game/player/PlayerLogic.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"
#include "tests/game/PlayerLogicProbe.h"

namespace {

constexpr double kFrame = 1.0 / 8.0;
// A turn has stopped once what is left of it is too small to see.
constexpr double kStillDegrees = 0.5;

// The nose's angles in degrees: its pitch (up positive) and its heading (right positive), the
// heading carried on past a half turn so that it runs on smoothly; and the vehicle's height.
struct Nose {
    double seconds = 0.0;
    double pitch = 0.0, heading = 0.0;
    float height = 0.0f;
    bool controls = false;
};

Nose NoseOf(double seconds, SD::GameObject& vehicle, const Nose* before) {
    const SD::Vec3 facing = vehicle.GetTransform().GetDir().GetNormalized();
    Nose nose;
    nose.seconds = seconds;
    nose.pitch = std::asin(std::clamp(facing.y, -1.0f, 1.0f)) / SD::kDegrees;
    nose.heading = std::atan2(facing.x, facing.z) / SD::kDegrees;
    if (before) nose.heading = before->heading + std::remainder(nose.heading - before->heading, 360.0);
    nose.height = vehicle.GetTransform().GetLocalPos().y;
    auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
    nose.controls = logic && qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
    return nose;
}

// High over the sea off the start, facing the way on; the level file's spawn (version, position,
// angles).
std::string SpawnAt(float height) { return "2\n0 " + std::to_string(height) + " -10\n0 0 0\n"; }

// One flight of `seconds` with the throttle held and, at each quarter-second look, the other keys
// `keysAt` gives for it; every frame's nose.
std::vector<Nose> FlyWithKeys(double seconds, float height,
                              const std::function<std::set<uint32_t>(double seconds)>& keysAt) {
    std::vector<Nose> noses;
    const auto pilot = [&](double flown, SD::GameObject&, std::set<uint32_t>& keys) {
        keys = keysAt(flown);
        keys.insert(SD::key_SPACE);
    };
    const auto everyFrame = [&](double flown, SD::GameObject& vehicle) {
        noses.push_back(NoseOf(flown, vehicle, noses.empty() ? nullptr : &noses.back()));
    };
    const bool clean = qvtest::FlyHeld(
        kFrame, seconds, pilot, everyFrame, nullptr,
        [height](const qvtest::TempTree& tree) { tree.Write("Assets/Levels/World_v6/LevelData.ld", SpawnAt(height)); });
    EXPECT_TRUE(clean);
    return noses;
}

double AngleOf(const Nose& nose, bool pitch) { return pitch ? nose.pitch : nose.heading; }

// The nose at the frame ending at `seconds`.
const Nose& At(const std::vector<Nose>& noses, double seconds) {
    for (const Nose& nose : noses)
        if (nose.seconds >= seconds - 1e-6) return nose;
    return noses.back();
}

struct Press {
    const char* what;
    uint32_t key;
    bool pitch;  // the key moves the nose up or down, else to a side
    int sign;    // the way it moves: up or right positive
    double seconds;
};

// Each press in a slot of its own, after the nose has flown on for a while; the W and S holds
// each bring the nose back where the other took it.
const Press kPresses[] = {
    {"W tapped", SD::key_W, true, -1, 0.25},        {"S tapped", SD::key_S, true, +1, 0.25},
    {"A tapped", SD::key_A, false, -1, 0.25},       {"D tapped", SD::key_D, false, +1, 0.25},
    {"Up tapped", SD::key_UP, true, -1, 0.25},      {"Down tapped", SD::key_DOWN, true, +1, 0.25},
    {"Left tapped", SD::key_LEFT, false, -1, 0.25}, {"Right tapped", SD::key_RIGHT, false, +1, 0.25},
    {"W held", SD::key_W, true, -1, 1.5},           {"S held", SD::key_S, true, +1, 1.5},
    {"A held", SD::key_A, false, -1, 2.0},          {"D held", SD::key_D, false, +1, 2.0},
};
constexpr double kLead = 2.0;    // seconds before the first press
constexpr double kSlot = 5.0;    // seconds from one press to the next
constexpr double kSettle = 2.0;  // the seconds after a release by which the nose is where it stays

double PressStart(size_t i) { return kLead + kSlot * static_cast<double>(i); }

TEST(KeyFlight, AtEightFramesASecondEachKeyTurnsTheNoseAsAPersonExpects) {
    const size_t count = std::size(kPresses);
    const std::vector<Nose> noses = FlyWithKeys(PressStart(count), 400.0f, [](double flown) {
        std::set<uint32_t> keys;
        for (size_t i = 0; i < std::size(kPresses); ++i)
            if (flown >= PressStart(i) - 1e-6 && flown < PressStart(i) + kPresses[i].seconds - 1e-6)
                keys.insert(kPresses[i].key);
        return keys;
    });
    ASSERT_FALSE(noses.empty());
    for (size_t i = 0; i < count; ++i) {
        const Press& press = kPresses[i];
        SCOPED_TRACE(press.what);
        const double start = PressStart(i), release = start + press.seconds;
        ASSERT_TRUE(At(noses, start).controls) << "the controls were off";
        const double before = AngleOf(At(noses, start), press.pitch);
        const double atRelease = AngleOf(At(noses, release), press.pitch);
        const double after = AngleOf(At(noses, release + kSettle), press.pitch);
        const double turned = (after - before) * press.sign;
        // The first seconds after the release: the time from which the nose stays put.
        double stoppedAfter = 0.0;
        for (const Nose& nose : noses)
            if (nose.seconds > release && nose.seconds <= release + kSettle &&
                std::fabs(AngleOf(nose, press.pitch) - after) > kStillDegrees)
                stoppedAfter = nose.seconds + kFrame - release;
        EXPECT_LE(stoppedAfter, 0.3) << "the nose turned on after the key was let go, by " << (after - atRelease)
                                     << " degrees";
        if (press.seconds < 0.5) {
            EXPECT_GE(turned, 2.0) << "a tap hardly turns the nose";
            EXPECT_LE(turned, 15.0) << "a tap turns the nose too far";
        } else {
            // The rate over the last half second of the hold, beside the half second before it.
            const double mid = release - 0.5, early = release - 1.0;
            const double late = (atRelease - AngleOf(At(noses, mid), press.pitch)) * press.sign / 0.5;
            const double earlier =
                (AngleOf(At(noses, mid), press.pitch) - AngleOf(At(noses, early), press.pitch)) * press.sign / 0.5;
            EXPECT_GE(late, 20.0) << "degrees a second held";
            EXPECT_LE(late, 60.0) << "degrees a second held";
            EXPECT_NEAR(late, earlier, 0.15 * late) << "the held turn does not keep a steady rate";
        }
    }
    // Between the presses no key is held but the throttle: the nose stays where it was let go.
    for (size_t i = 0; i < count; ++i) {
        const double from = PressStart(i) + kPresses[i].seconds + kSettle, to = PressStart(i) + kSlot;
        EXPECT_NEAR(At(noses, to).pitch, At(noses, from).pitch, kStillDegrees) << "after " << kPresses[i].what;
        EXPECT_NEAR(At(noses, to).heading, At(noses, from).heading, kStillDegrees) << "after " << kPresses[i].what;
    }
}

struct Dive {
    const char* what;
    float height;     // where the vehicle starts, over the sea
    double cruise;    // seconds of the throttle alone before the dive: nine ramp the speed up
    double diveKeys;  // seconds W is held: 23 degrees a second
};

// Dives of 30 and 40 degrees, low and from above the height where the pull begins, at cruise
// and at the ramped speed.
const Dive kDives[] = {
    {"30 degrees at cruise", 60.0f, 2.0, 1.45},
    {"40 degrees at cruise", 90.0f, 2.0, 1.9},
    {"40 degrees at the ramped speed", 95.0f, 9.0, 1.9},
    {"40 degrees from above the pull", 140.0f, 2.0, 1.9},
};
// The sea lies near 0: the vehicle is out of its dive with this much air below it.
constexpr float kSafeHeight = 15.0f;
// Out of the dive: the nose within this of level.
constexpr double kOutOfDive = 10.0;
// The most the nose may rise past level on its own.
constexpr double kMostRise = 20.0;

TEST(KeyFlight, ADiveLeftAloneIsPulledOutBeforeTheSeaAndNeverIntoAClimb) {
    for (const Dive& dive : kDives) {
        SCOPED_TRACE(dive.what);
        const double release = dive.cruise + dive.diveKeys;
        const std::vector<Nose> noses = FlyWithKeys(release + 10.0, dive.height, [&](double flown) {
            return flown >= dive.cruise - 1e-6 && flown < release - 1e-6 ? std::set<uint32_t>{SD::key_W}
                                                                         : std::set<uint32_t>{};
        });
        ASSERT_FALSE(noses.empty());
        const Nose& released = At(noses, release);
        ASSERT_TRUE(std::isfinite(released.pitch) && std::isfinite(released.height));
        EXPECT_LE(released.pitch, -28.0) << "the dive was not steep";
        EXPECT_GE(released.pitch, -50.0) << "the dive was steeper than asked";
        // The first frame after the release with the nose back near level; every frame before it
        // above the safe height, and the nose never dives on once the keyed turn is spent.
        const Nose* out = nullptr;
        double previous = released.pitch, highest = released.pitch;
        float lowest = released.height;
        for (const Nose& nose : noses) {
            if (nose.seconds <= release) continue;
            ASSERT_TRUE(std::isfinite(nose.pitch) && std::isfinite(nose.height)) << nose.seconds << " s";
            highest = std::max(highest, nose.pitch);
            if (out) continue;
            lowest = std::min(lowest, nose.height);
            if (nose.seconds > release + 0.5) {
                EXPECT_GE(nose.pitch, previous - 0.01) << "the nose dived on at " << nose.seconds << " s";
            }
            previous = nose.pitch;
            if (nose.pitch >= -kOutOfDive) out = &nose;
        }
        ASSERT_NE(out, nullptr) << "the nose stood at " << previous << " degrees at the end";
        EXPECT_GE(lowest, kSafeHeight) << "out of the dive " << (out->seconds - release) << " s after the release";
        EXPECT_LE(highest, kMostRise) << "the pull stood the vehicle on its tail";
    }
}

// R takes the vehicle back to the start at rest, the throttle's speed-up with it: held on past R,
// the throttle flies it off the start at its cruise, and only five seconds of it alone speed it up
// again. A speed-up left on threw the vehicle off the start at its ramped speed (some 220 units a
// second), out of sight of the first gathering within a second.
TEST(KeyFlight, RTakesTheVehicleBackToTheStartWithoutItsSpeedUp) {
    constexpr double kR = 9.0;                  // by then the throttle alone has sped the vehicle up
    constexpr double kAfter = kR + 0.25 + 1.5;  // R held a quarter of a second, then a second and a half
    SD::Vec3 start, atR, after;
    const auto pilot = [](double flown, SD::GameObject&, std::set<uint32_t>& keys) {
        keys = {SD::key_SPACE};
        if (flown >= kR - 1e-6 && flown < kR + 0.25 - 1e-6) keys.insert(SD::key_R);
    };
    const auto everyFrame = [&](double flown, SD::GameObject& vehicle) {
        const SD::Vec3 at = vehicle.GetTransform().GetLocalPos();
        if (flown < 1e-6) start = at;
        if (std::fabs(flown - kR) < 1e-6) atR = at;
        if (std::fabs(flown - kAfter) < 1e-6) after = at;
    };
    ASSERT_TRUE(qvtest::FlyHeld(kFrame, kAfter + kFrame, pilot, everyFrame, nullptr, [](const qvtest::TempTree& tree) {
        tree.Write("Assets/Levels/World_v6/LevelData.ld", SpawnAt(400.0f));
    }));
    EXPECT_GT((atR - start).Length(), 500.0f) << "the throttle alone did not speed the vehicle up";
    // At cruise (some 13 units a second) the vehicle is still near the start.
    EXPECT_LT((after - start).Length(), 40.0f) << "R let the vehicle fly off at its ramped speed";
}

}  // namespace
