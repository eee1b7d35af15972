// R, then the throttle held alone, as the README advises a player who is lost: from wherever the
// story stands, R brings the vehicle back to the start facing the gathering still to fly through,
// which the picture shows within a second, and the throttle alone, with its speed-up, flies the
// vehicle through it. After each gathering the player presses R at once, so every gathering but the
// first is reached from the start; at 20 frames a second of the game's clock (the aim is taken
// once, at the reset, whatever the frame rate).
#include <gtest/gtest.h>

#include <cstdio>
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
    EXPECT_TRUE(qvtest::FlyHeld(frame, 8 * kMostSeconds + 10.0, pilot, everyFrame)) << frame;
    return resets;
}

TEST(ResetWayOn, RThenTheThrottleAloneShowsTheNextGatheringAndFliesThroughIt) {
    for (double frame : {1.0 / 20.0}) {
        const Resets resets = ResetAfterEachGathering(frame);
        const std::string at = std::to_string(frame) + " s frames, first fault " + resets.firstFault;
        EXPECT_EQ(resets.reached, 8) << at;
        EXPECT_EQ(resets.shown, resets.reached) << at << ": the gathering out of the picture after R";
        std::printf("[ measured ] %s: %d gatherings reached after R, the longest in %.1f s, %d in the picture\n",
                    at.c_str(), resets.reached, resets.longest, resets.shown);
    }
}

}  // namespace
