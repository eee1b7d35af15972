// The end of a visit as the player sees it: the vehicle flies on through each gathering at the
// throttle's cruise, the camera circles and glides back, and the controls come back. Frame by
// frame, from the glide's end until a while after the controls' return, the vehicle's size in the
// picture changes smoothly: where the glide handed over to the follow, the view snapped from the
// visit's rest view to the wide one the speed sets and the camera jumped some 10 units nearer,
// so the vehicle shrank and grew by a third or more within a frame or two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/editor/LevelEditor.h"
#include "game/components/SowlarSystem.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "physics/Body.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "support/PlaceObject.h"
#include "tests/app/HeldFlight.h"
#include "tests/app/Newcomer.h"
#include "tests/game/LevelEditorProbe.h"
#include "tests/game/PlayerLogicProbe.h"

namespace {

// The speed the vehicle flies on through a gathering, about the throttle's cruise.
constexpr float kThroughSpeed = 60.0f;
// Seconds watched after the controls come back.
constexpr double kAfterReturn = 1.5;

// The vehicle's width in the picture: what one unit across the view at the vehicle spans.
double VehicleSize(const Aperture::Camera& camera, SD::GameObject& cameraObject, const SD::Vec3& vehicle) {
    const SD::Vec3 across = cameraObject.GetTransform().GetRight().GetNormalized();
    const qvtest::OnScreen at = qvtest::ProjectOnScreen(camera, vehicle);
    const qvtest::OnScreen beside = qvtest::ProjectOnScreen(camera, vehicle + across);
    return at.inFront && beside.inFront ? std::fabs(beside.x - at.x) : 0.0;
}

struct SizeSteps {
    int returns = 0;           // visits whose controls came back
    int frames = 0;            // frames watched
    double largestStep = 1.0;  // the largest ratio of one frame's vehicle size to the last's
    std::string where;
};

SizeSteps FlyThroughEachGathering(double frame) {
    SizeSteps steps;
    int visiting = -1;
    double backAt = -1.0, lastSize = 0.0;
    const auto pilot = [](double, SD::GameObject&, std::set<uint32_t>& keys) { keys = {SD::key_SPACE}; };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        if (!follow || !camera) return;
        const unsigned state = follow->GetState();
        const bool gliding = state == QV::VernholmCameraLogic::kGlide;
        const bool following = state == QV::VernholmCameraLogic::kFollow;
        if (visiting >= 0 && following && backAt < 0.0) {
            backAt = seconds;
            ++steps.returns;
        }
        // From the glide's last frame until kAfterReturn after the controls' return.
        const bool watched = visiting >= 0 && following && seconds - backAt <= kAfterReturn;
        const double size =
            watched || gliding ? VehicleSize(*camera, *follow->GetOwner(), vehicle.GetTransform().GetPos()) : 0.0;
        if (watched && lastSize > 0.0 && size > 0.0) {
            ++steps.frames;
            const double step = std::max(size / lastSize, lastSize / size);
            if (step > steps.largestStep) {
                steps.largestStep = step;
                steps.where = "gathering " + std::to_string(visiting) + " at " + std::to_string(seconds) + " s";
            }
        }
        lastSize = size;
        if (!following || (visiting >= 0 && seconds - backAt <= kAfterReturn)) return;
        // Following on: the gathering the story lit, once its fireflies are out, is flown through.
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        SD::GameObject* gathering =
            stage <= 8 ? SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str()) : nullptr;
        if (!gathering || !qvtest::FirefliesOut(*gathering) || steps.returns == 8) return;
        const SD::Vec3 heading = vehicle.GetTransform().GetDir().GetNormalized();
        qvtest::PlaceAt(&vehicle, gathering->GetTransform().GetPos());
        if (auto* body = static_cast<Gedankenexperiment::Body*>(vehicle.GetComponent(SD::CID_Body)))
            body->SetVelocity(heading * kThroughSpeed);
        visiting = stage;
        backAt = -1.0;
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 8 * 8.0, pilot, everyFrame)) << frame;
    return steps;
}

TEST(VisitEndView, TheVehicleKeepsItsSizeInThePictureFromFrameToFrameAsTheControlsComeBack) {
    for (double frame : qvtest::kFlightFrames) {
        const SizeSteps steps = FlyThroughEachGathering(frame);
        const std::string at = std::to_string(frame) + " s frames";
        EXPECT_EQ(steps.returns, 8) << at;
        EXPECT_GT(steps.frames, 8 * kAfterReturn / frame) << at;
        // Following, the vehicle's size changes by a few per cent a frame as the speed changes and
        // the camera closes in from where the glide left it.
        EXPECT_LE(steps.largestStep, 1.1 + frame) << at << ", at " << steps.where;
        std::printf("[ measured ] %s: the vehicle's size changed by at most %.1f %% a frame in %d frames (%s)\n",
                    at.c_str(), 100.0 * (steps.largestStep - 1.0), steps.frames, steps.where.c_str());
    }
}

// The level editor's reload (F2, Ctrl+O, F2, a look between each) while the camera circles the
// first gathering makes the gathering anew: the visit ends with its object, the controls come back
// and the throttle flies the vehicle on. The camera went on waiting for the old gathering, the
// controls off for good.
TEST(VisitEndView, AReloadInTheEditorDuringAVisitEndsItAndTheThrottleFliesOn) {
    constexpr double kFlown = 12.0;
    double visitAt = -1.0;
    bool reloaded = false, controls = false;
    unsigned state = QV::VernholmCameraLogic::kReturn;
    SD::Vec3 before, after;
    const auto pilot = [&](double seconds, SD::GameObject&, std::set<uint32_t>& keys) {
        SD::Input_::GetInstance()->SetDevKeysEnabled(true);
        keys = {SD::key_SPACE};
        const double step = seconds - visitAt;
        if (visitAt < 0.0 || step > 1.0 + 1e-6) return;
        const int look = static_cast<int>(std::lround(step / qvtest::kPilotLook));
        keys.clear();
        if (look == 0 || look == 4) keys = {SD::key_F2};
        if (look == 2) keys = {SD::key_CONTROL, SD::key_O};
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
        if (!follow || !logic) return;
        for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*QV::LevelEditor::GetInstance()))
            reloaded = reloaded || line.text == "Loaded World_v6";
        // The first look in the circle starts the reload.
        if (visitAt < 0.0 && follow->GetState() == QV::VernholmCameraLogic::kOrbit)
            visitAt = std::ceil(seconds / qvtest::kPilotLook) * qvtest::kPilotLook;
        if (std::fabs(seconds - (kFlown - 2.0)) < 1e-6) before = vehicle.GetTransform().GetPos();
        if (std::fabs(seconds - kFlown) >= 1e-6) return;
        after = vehicle.GetTransform().GetPos();
        controls = qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
        state = follow->GetState();
    };
    ASSERT_TRUE(qvtest::FlyHeld(1.0 / 20.0, kFlown, pilot, everyFrame));
    ASSERT_GE(visitAt, 0.0) << "the first gathering was not visited";
    ASSERT_TRUE(reloaded) << "Ctrl+O did not reload the level";
    EXPECT_TRUE(controls);
    EXPECT_EQ(state, QV::VernholmCameraLogic::kFollow);
    // The throttle's cruise is some 13 units a second.
    EXPECT_GT((after - before).Length(), 10.0f) << "the vehicle did not fly on";
}

}  // namespace
