// The gatherings stand higher one after another, up to 17 units over the start's height. A player
// who steers towards the lit cube in the picture but never climbs flies under each: as he nears
// one standing high over him, the follow view tilts up enough to keep the cube in the picture,
// never so far that the vehicle leaves it; the cube left the top of the picture for the last
// half-second before he reached it.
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
#include "graphics/Graphics.h"
#include "game/player/PlayerLogic.h"
#include "graphics/components/Camera.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"
#include "tests/app/Newcomer.h"
#include "support/PlaceObject.h"
#include "tests/game/PlayerLogicProbe.h"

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
        qvtest::CountOutOfPicture(*camera, cube, when + "the cube out of the picture", &under.cubeOut,
                                  &under.firstFault);
        qvtest::CountOutOfPicture(*camera, self, when + "the vehicle out of the picture", &under.vehicleOut,
                                  &under.firstFault);
    };
    // On until the ninth gathering is gathered, which the last stage does not follow.
    EXPECT_TRUE(qvtest::FlyHeld(frame, 150.0, pilot, everyFrame, nullptr, nullptr, [&] { return under.gathered == 9; }))
        << frame;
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

// The next gathering high over the vehicle but well aside, out of the picture's width: the view
// does not tilt for it, which only pushed the vehicle down to the picture's bottom edge (to -0.90
// of its height, -0.25 without the tilt) and never brought the cube into the picture. The story is
// moved on to the second gathering by the developers' key, and the vehicle set down low beside it,
// flying on along the way.
TEST(HighGatheringView, ALitCubeAsideOutOfThePictureDoesNotTiltTheView) {
    constexpr float kBeside = 40.0f;       // units from the cube, seen from above
    constexpr double kWatched = 2.0;       // seconds watched once set down
    for (float aside : {80.0f, -60.0f}) {  // degrees from the heading, + to the right
        SCOPED_TRACE(std::to_string(aside) + " degrees aside");
        double setDownAt = -1.0;
        int outFrames = 0;
        float lowest = 1.0f;
        const auto pilot = [&](double seconds, SD::GameObject&, std::set<uint32_t>& keys) {
            SD::Input_::GetInstance()->SetDevKeysEnabled(true);
            keys = {SD::key_SPACE};
            if (std::fabs(seconds - 0.5) < 1e-6) keys = {SD::key_B};
        };
        const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
            SD::GameObject* lit = SD::Factory_::GetGameObjectByName("Gathering_1");
            const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
            auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
            if (!lit || !camera || !logic) return;
            const SD::Vec3 cube = lit->GetTransform().GetPos();
            if (setDownAt < 0.0) {
                if (!qvtest::FirefliesOut(*lit)) return;
                const float a = aside / 57.29578f;
                qvtest::PlayerLogicProbe::TurnTo(*logic, SD::Vec3());
                qvtest::PlaceAt(&vehicle,
                                SD::Vec3(cube.x - kBeside * std::sin(a), 2.0f, cube.z - kBeside * std::cos(a)));
                setDownAt = seconds;
                return;
            }
            if (seconds - setDownAt < 0.5 || seconds - setDownAt > kWatched) return;
            if (qvtest::ProjectOnScreen(*camera, cube).Shown()) return;
            ++outFrames;
            lowest = std::min(lowest, qvtest::ProjectOnScreen(*camera, vehicle.GetTransform().GetPos()).y);
        };
        ASSERT_TRUE(qvtest::FlyHeld(1.0 / 20.0, 1.0 + kWatched, pilot, everyFrame));
        ASSERT_GE(setDownAt, 0.0) << "the story did not light the second gathering";
        EXPECT_GT(outFrames, 0) << "the cube was in the picture";
        EXPECT_GE(lowest, -0.5f) << "the view tilted up for the cube";
        std::printf("[ measured ] %.0f degrees aside: the vehicle at %.2f of the picture's height at the lowest\n",
                    aside, lowest);
    }
}

}  // namespace
