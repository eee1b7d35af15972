// The gatherings stand higher one after another, up to 17 units over the start's height. A player
// who steers towards the lit cube in the picture but never climbs flies under each: as he nears
// one standing high over him, the follow view tilts up enough to keep the cube in the picture,
// never so far that the vehicle leaves it; the cube left the top of the picture for the last
// half-second before he reached it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"
#include "tests/app/Newcomer.h"

namespace {

// The lit cube is watched while it stands ahead of the vehicle within this many units and at
// least this much higher.
constexpr float kNear = 120.0f;
constexpr float kHigher = 1.0f;

struct UnderTheCubes {
    int gathered = 0;    // gatherings the story counted
    int watched = 0;     // frames with the lit cube near, ahead and higher
    int cubeOut = 0;     // of those, frames with it out of the picture
    int vehicleOut = 0;  // frames with the vehicle out of the picture
    std::string firstFault;
};

UnderTheCubes FlyLevel(double frame) {
    UnderTheCubes under;
    qvtest::Newcomer person;
    // He turns as a newcomer does, by where the cube stands from the vehicle in the picture, and
    // leaves the nose as it is.
    const auto pilot = [&](double, SD::GameObject&, std::set<uint32_t>& keys) {
        const qvtest::HeldControls held = person.Choose(static_cast<float>(qvtest::kPilotLook));
        keys.clear();
        if (held.throttle) keys.insert(SD::key_SPACE);
        if (held.turn < 0) keys.insert(SD::key_A);
        if (held.turn > 0) keys.insert(SD::key_D);
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        under.gathered = std::max(under.gathered, stage);
        if (!follow || !camera || follow->GetState() != QV::VernholmCameraLogic::kFollow || stage > 8) return;
        SD::GameObject* lit = SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str());
        if (!lit) return;
        const SD::Vec3 self = vehicle.GetTransform().GetPos(), cube = lit->GetTransform().GetPos();
        const SD::Vec3 to = cube - self;
        if (to.Length() > kNear || to.y < kHigher || to.Dot(vehicle.GetTransform().GetDir()) <= 0.0f) return;
        const std::string when = "gathering " + std::to_string(stage) + " at " + std::to_string(seconds) + " s: ";
        ++under.watched;
        if (!qvtest::ProjectOnScreen(*camera, cube).Shown()) {
            ++under.cubeOut;
            if (under.firstFault.empty()) under.firstFault = when + "the cube out of the picture";
        }
        if (!qvtest::ProjectOnScreen(*camera, self).Shown()) {
            ++under.vehicleOut;
            if (under.firstFault.empty()) under.firstFault = when + "the vehicle out of the picture";
        }
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 150.0, pilot, everyFrame)) << frame;
    return under;
}

TEST(HighGatheringView, FlownLevelUnderEachGatheringTheLitCubeAndTheVehicleStayInThePicture) {
    for (double frame : {1.0 / 20.0, 1.0 / 8.0}) {
        const UnderTheCubes under = FlyLevel(frame);
        const std::string at = std::to_string(frame) + " s frames, first fault " + under.firstFault;
        EXPECT_EQ(under.gathered, 9) << at;
        EXPECT_GT(under.watched, 0) << at;
        EXPECT_EQ(under.cubeOut, 0) << at;
        EXPECT_EQ(under.vehicleOut, 0) << at;
        std::printf("[ measured ] %s: the lit cube out of the picture in %d of %d frames near it\n", at.c_str(),
                    under.cubeOut, under.watched);
    }
}

}  // namespace
