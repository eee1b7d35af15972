// R, then the throttle held alone, as the README advises a player who is lost: from wherever the
// story stands, R brings the vehicle back to the start facing the next gathering, which the
// picture shows within a second, and the throttle alone, with its speed-up, flies the vehicle
// through it. After each gathering the player presses R at once, so every gathering but the first
// is reached from the start; at 20 frames a second of the game's clock (the aim is taken once, at
// the reset, whatever the frame rate). And whenever R is pressed, the line of sight turns smoothly
// after it at any frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"
#include "tests/app/Newcomer.h"
#include "tests/game/PlayerLogicProbe.h"

namespace {

// The longest a reset vehicle takes to the farthest gathering, 1420 units on, with the throttle
// alone: five seconds at cruise, then the speed-up.
constexpr double kMostSeconds = 20.0;
constexpr double kDegrees = 57.29577951308232;

struct Resets {
    int reached = 0;  // gatherings flown through after an R
    int shown = 0;    // of the Rs, those after which the gathering was in the picture within a second
    double longest = 0.0;
    std::string firstFault;
};

Resets ResetAfterEachGathering(double frame) {
    Resets resets;
    int counter = 0;
    double pressedAt = -1.0;
    bool judged = false;
    const auto gathering = [] {
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        return stage <= 8 ? SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str()) : nullptr;
    };
    const auto controls = [](SD::GameObject& vehicle) {
        auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
        return logic && qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
    };
    // The first gathering is flown to from the start; after each, R is pressed once the controls
    // are back, then the throttle is held.
    const auto pilot = [&](double seconds, SD::GameObject& vehicle, std::set<uint32_t>& keys) {
        keys = {SD::key_SPACE};
        if (counter == 0 || pressedAt >= 0.0 || !controls(vehicle) || counter > 8) return;
        keys = {SD::key_R};
        pressedAt = seconds;
        judged = false;
    };
    const auto everyFrame = [&](double seconds, SD::GameObject&) {
        const int now = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        const std::string when = "gathering " + std::to_string(now) + " at " + std::to_string(seconds) + " s: ";
        if (now != counter) {
            if (pressedAt >= 0.0) {
                ++resets.reached;
                resets.longest = std::max(resets.longest, seconds - pressedAt);
            }
            counter = now;
            pressedAt = -1.0;
            return;
        }
        if (pressedAt < 0.0) return;
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        SD::GameObject* next = gathering();
        if (!judged && camera && next && seconds - pressedAt <= 1.0 + qvtest::kPilotLook &&
            qvtest::ProjectOnScreen(*camera, next->GetTransform().GetPos()).Shown()) {
            judged = true;
            ++resets.shown;
        }
        if (seconds - pressedAt > kMostSeconds && resets.firstFault.empty())
            resets.firstFault = when + "not reached " + std::to_string(kMostSeconds) + " s after R";
    };
    // On until the last gathering is reached.
    EXPECT_TRUE(qvtest::FlyHeld(frame, 8 * kMostSeconds + 10.0, pilot, everyFrame, nullptr, nullptr, [&] {
        return resets.reached == 8;
    })) << frame;
    return resets;
}

TEST(ResetNextGathering, RThenTheThrottleAloneShowsTheNextGatheringAndFliesThroughIt) {
    for (double frame : {1.0 / 20.0}) {
        const Resets resets = ResetAfterEachGathering(frame);
        const std::string at = std::to_string(frame) + " s frames, first fault " + resets.firstFault;
        EXPECT_EQ(resets.reached, 8) << at;
        EXPECT_EQ(resets.shown, resets.reached) << at << ": the gathering out of the picture after R";
        std::printf("[ measured ] %s: %d gatherings reached after R, the longest in %.1f s, %d in the picture\n",
                    at.c_str(), resets.reached, resets.longest, resets.shown);
    }
}

// When R is pressed: once the vehicle, turning right all the way, has flown `distance` units from
// the start, or `circled` seconds after the camera began to circle the first gathering (the vehicle
// then stands some 45 units out, just under the distance the camera cuts at).
struct RPressed {
    const char* when;
    float distance;
    double circled;
};
constexpr RPressed kRPressed[] = {
    {"following a turn, 20 units out", 20.0f, -1.0},
    {"as the circle ends", 0.0f, 1.5},
    {"in the glide back", 0.0f, 2.5},
};

struct AfterR {
    bool put = false;
    double largestTurn = 0.0;  // degrees the line of sight turned in one frame, from the glide back on
    std::string where;
};

// From R on, frame by frame: how far the line of sight turns while the camera glides back or
// follows, the frame R puts the vehicle back aside (a cut may turn it at once).
AfterR PressR(const RPressed& r, double frame) {
    // Past the glide back after R in the circle.
    constexpr double kWatched = 4.0;
    AfterR after;
    std::optional<SD::Vec3> start, lastAt, lastView;
    unsigned lastState = QV::VernholmCameraLogic::kReturn;
    double circleFrom = -1.0, pressedAt = -1.0, lastSeconds = 0.0;
    const auto pilot = [&](double seconds, SD::GameObject& vehicle, std::set<uint32_t>& keys) {
        keys = {SD::key_SPACE};
        if (r.circled < 0.0 && pressedAt < 0.0) keys.insert(SD::key_D);
        if (pressedAt >= 0.0 || !start) return;
        const bool due = r.circled < 0.0 ? (vehicle.GetTransform().GetPos() - *start).Length() >= r.distance
                                         : circleFrom >= 0.0 && seconds - circleFrom >= r.circled;
        if (!due) return;
        keys = {SD::key_R};
        pressedAt = seconds;
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        SD::GameObject* cameraObject = SD::Factory_::GetGameObjectByName("PlayerCam");
        if (!follow || !cameraObject) return;
        const SD::Vec3 at = vehicle.GetTransform().GetPos();
        const SD::Vec3 view = cameraObject->GetTransform().GetDir().GetNormalized();
        const unsigned state = follow->GetState();
        lastSeconds = seconds;
        if (!start) start = at;
        if (circleFrom < 0.0 && state == QV::VernholmCameraLogic::kOrbit) circleFrom = seconds;
        // The vehicle put back: farther in a frame than any flight here takes it.
        const bool putNow = pressedAt >= 0.0 && lastAt && (at - *lastAt).Length() > 5.0f;
        after.put = after.put || putNow;
        const auto onVehicle = [](unsigned s) {
            return s == QV::VernholmCameraLogic::kGlide || s == QV::VernholmCameraLogic::kFollow;
        };
        if (pressedAt >= 0.0 && seconds - pressedAt <= kWatched && !putNow && lastView && onVehicle(state) &&
            onVehicle(lastState)) {
            const double turn = std::acos(std::clamp(static_cast<double>(view.Dot(*lastView)), -1.0, 1.0)) * kDegrees;
            if (turn > after.largestTurn) {
                after.largestTurn = turn;
                after.where = std::to_string(seconds - pressedAt) + " s after R";
            }
        }
        lastAt = at;
        lastView = view;
        lastState = state;
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 10.0, pilot, everyFrame, nullptr, nullptr, [&] {
        return pressedAt >= 0.0 && lastSeconds - pressedAt > kWatched;
    })) << frame;
    return after;
}

// R puts the vehicle back to the start from out in the world or from within a visit, the camera
// in any state. From the glide back on the line of sight turns no faster than the camera comes
// round the vehicle, 60 degrees a second (a degree each step of the simulation, some 8 in a frame
// at 8 frames a second): after R in the circle the glide back passed 2.6 units from the vehicle and
// the line of sight turned 52 degrees in one frame at 8 frames a second.
TEST(ResetNextGathering, AfterRTheLineOfSightTurnsNoFasterThanTheCameraComesRound) {
    for (const RPressed& r : kRPressed)
        for (double frame : {1.0 / 60.0, 1.0 / 8.0}) {
            const AfterR after = PressR(r, frame);
            const std::string at = std::string("R ") + r.when + ", " + std::to_string(frame) + " s frames";
            EXPECT_TRUE(after.put) << at;
            // A degree each whole or part step of the frame, and one more for the vehicle's own turn.
            EXPECT_LE(after.largestTurn, std::ceil(frame * 60.0 - 1e-6) + 1.0) << at << ", " << after.where;
            std::printf("[ measured ] %s: the line of sight turned %.1f degrees in a frame at most (%s)\n", at.c_str(),
                        after.largestTurn, after.where.c_str());
        }
}

}  // namespace
