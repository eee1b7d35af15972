// The way a newcomer first flies: the throttle held from the start, nothing else. The vehicle flies
// on at the start's height, under the first gathering's cube, which the story collects; once the
// visit gives the controls back and the throttle carries the vehicle on under the gathered cube,
// the camera stays behind the vehicle and the next gathering stays in the picture: the cube far
// over the line of sight never stood between the camera and the vehicle, yet the camera swung to
// the side by some 50 degrees and lost the next gathering out of the picture's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"
#include "tests/app/Newcomer.h"
#include "tests/game/PlayerLogicProbe.h"

namespace {

// How long after the controls come back the flight is watched.
constexpr double kWatched = 3.0;
// How far round from behind the vehicle (seen from above, in degrees) the camera may stand while
// nothing needs it aside.
constexpr double kBehindSlack = 15.0;
constexpr double kDegrees = 57.29577951308232;

struct AfterTheFirstVisit {
    bool controlsBack = false;
    int frames = 0;          // frames watched after the controls came back
    int nextOut = 0;         // of those, frames without the next gathering in the picture
    int vehicleOut = 0;      // frames without the vehicle in the picture
    double mostAside = 0.0;  // degrees the camera stood round from behind the vehicle at most
    std::string firstFault;
};

AfterTheFirstVisit HoldTheThrottle(double frame) {
    AfterTheFirstVisit after;
    bool visited = false;
    double backAt = -1.0;
    bool watched = false;
    const auto pilot = [](double, SD::GameObject&, std::set<uint32_t>& keys) { keys = {SD::key_SPACE}; };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        SD::GameObject* cameraObject = SD::Factory_::GetGameObjectByName("PlayerCam");
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
        if (!cameraObject || !camera || !logic) return;
        const bool controls = qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
        visited = visited || !controls;
        if (!visited || !controls) return;
        if (backAt < 0.0) backAt = seconds;
        after.controlsBack = true;
        watched = seconds - backAt > kWatched;
        if (watched) return;
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        SD::GameObject* next = SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str());
        const SD::Vec3 self = vehicle.GetTransform().GetPos(), eye = cameraObject->GetTransform().GetPos();
        const SD::Vec3 heading = vehicle.GetTransform().GetDir();
        const double aside = std::fabs(std::remainder(
            kDegrees * (std::atan2(eye.x - self.x, eye.z - self.z) - std::atan2(-heading.x, -heading.z)), 360.0));
        const std::string when = std::to_string(seconds) + " s: ";
        ++after.frames;
        after.mostAside = std::max(after.mostAside, aside);
        // No next gathering counts as one out of the picture: the eye itself is never in it.
        qvtest::CountOutOfPicture(*camera, next ? next->GetTransform().GetPos() : eye,
                                  when + "the next gathering out of the picture", &after.nextOut, &after.firstFault);
        qvtest::CountOutOfPicture(*camera, self, when + "no vehicle", &after.vehicleOut, &after.firstFault);
    };
    // On until the flight after the visit has been watched.
    EXPECT_TRUE(qvtest::FlyHeld(frame, 14.0, pilot, everyFrame, nullptr, nullptr, [&] { return watched; })) << frame;
    return after;
}

TEST(ThrottleFromTheStartView, AfterTheFirstVisitTheCameraStaysBehindAndTheNextGatheringInThePicture) {
    for (double frame : {1.0 / 20.0, 1.0 / 8.0}) {
        const AfterTheFirstVisit after = HoldTheThrottle(frame);
        const std::string at = std::to_string(frame) + " s frames, first fault " + after.firstFault;
        ASSERT_TRUE(after.controlsBack) << at << ": the first gathering was not visited";
        EXPECT_GT(after.frames, kWatched / frame - 2.0) << at;
        EXPECT_EQ(after.nextOut, 0) << at;
        EXPECT_EQ(after.vehicleOut, 0) << at;
        EXPECT_LE(after.mostAside, kBehindSlack) << at;
        std::printf("[ measured ] %s: the camera %.1f degrees round from behind at most in %d frames\n", at.c_str(),
                    after.mostAside, after.frames);
    }
}

}  // namespace
