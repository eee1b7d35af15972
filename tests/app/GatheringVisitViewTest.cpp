// The follow camera's visits to the gatherings in the real game: the vehicle is set down in each
// gathering in turn as its fireflies come out, flying on through it, and from the collection until
// the camera follows again (its glide away, its circle and its glide back) every frame shows the
// vehicle and the horizon, and the gathering's cube spans more than a third of the picture's height
// for a moment at most, as the camera draws back from the vehicle that flew through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <set>
#include <string>

#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "physics/Body.h"
#include "runtime/InputCodes.h"
#include "support/PlaceObject.h"
#include "tests/app/HeldFlight.h"
#include "tests/app/Newcomer.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

// The speed the vehicle flies on through a gathering, about the throttle's cruise.
constexpr float kThroughSpeed = 60.0f;
// The gathering's cube: the unit cube at the gatherings' scale of 3.
constexpr float kCubeHalf = 1.5f;

QV::VernholmCameraLogic* FollowCamera() {
    SD::GameObject* camera = SD::Factory_::GetGameObjectByName("PlayerCam");
    return camera ? static_cast<QV::VernholmCameraLogic*>(camera->GetComponent(SD::CID_VernholmCameraLogic)) : nullptr;
}

// Whether the picture holds the horizon: the eye above the sea, and the point far ahead at the
// eye's height within the picture's top and bottom.
bool HorizonShown(const Aperture::Camera& camera) {
    const SD::Vec3 eye = camera.GetEye();
    const SD::Vec3 flat(gfxtest::CameraProbe::GetViewDir(camera).x, 0.0f, gfxtest::CameraProbe::GetViewDir(camera).z);
    if (eye.y < 0.0f || flat.LengthSq() < 1e-6f) return false;
    const qvtest::OnScreen horizon = qvtest::ProjectOnScreen(camera, eye + flat.GetNormalized() * 10000.0f);
    return horizon.inFront && std::fabs(horizon.y) <= 1.0f;
}

// The part of the picture's height the cube about `centre` spans: none when it lies wholly
// behind the eye, all of it when it reaches across the eye's plane.
float HeightShare(const Aperture::Camera& camera, const SD::Vec3& centre) {
    float low = 1.0f, high = -1.0f;
    int behind = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const SD::Vec3 at = centre + SD::Vec3(corner & 1 ? kCubeHalf : -kCubeHalf, corner & 2 ? kCubeHalf : -kCubeHalf,
                                              corner & 4 ? kCubeHalf : -kCubeHalf);
        const qvtest::OnScreen shown = qvtest::ProjectOnScreen(camera, at);
        if (!shown.inFront) {
            ++behind;
            continue;
        }
        low = std::min(low, std::clamp(shown.y, -1.0f, 1.0f));
        high = std::max(high, std::clamp(shown.y, -1.0f, 1.0f));
    }
    if (behind == 8) return 0.0f;
    if (behind > 0) return 1.0f;
    return high > low ? (high - low) / 2.0f : 0.0f;
}

struct Visits {
    int collected = 0;              // gatherings the vehicle was set down in
    int visitFrames = 0;            // frames from a collection until the camera follows again
    int vehicleHidden = 0;          // of those, frames without the vehicle in the picture
    int noHorizon = 0;              // frames without the horizon
    double longestLargeCube = 0.0;  // seconds the cube spanned over a third of the height at a stretch
    float largestCubeAfterASecond = 0.0f;
    std::string firstFault;
};

Visits FlyThroughTheGatherings(double frame) {
    Visits visits;
    int visiting = -1;  // the gathering whose visit the camera is on; -1 while following
    bool visitStarted = false;
    double visitFrom = 0.0, largeCubeFrom = -1.0;
    const auto pilot = [](double, SD::GameObject&, std::set<uint32_t>& keys) { keys = {SD::key_SPACE}; };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        QV::VernholmCameraLogic* follow = FollowCamera();
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        if (!follow || !camera) return;
        // The story counts the gatherings collected: the next one is the one it names.
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        const bool following = follow->GetState() == QV::VernholmCameraLogic::kFollow;
        // The collection comes in the frame after the vehicle is set down; the visit ends when
        // the camera follows again.
        if (visiting >= 0 && following && visitStarted) visiting = -1;
        if (visiting >= 0 && !following && !visitStarted) {
            visitStarted = true;
            visitFrom = seconds;
            largeCubeFrom = -1.0;
        }
        if (visiting >= 0 && visitStarted) {
            SD::GameObject* gathering =
                SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(visiting)).c_str());
            const std::string when =
                "gathering " + std::to_string(visiting) + " at " + std::to_string(seconds) + " s: ";
            ++visits.visitFrames;
            if (!qvtest::ProjectOnScreen(*camera, vehicle.GetTransform().GetPos()).Shown()) {
                ++visits.vehicleHidden;
                if (visits.firstFault.empty()) visits.firstFault = when + "no vehicle";
            }
            if (!HorizonShown(*camera)) {
                ++visits.noHorizon;
                if (visits.firstFault.empty()) visits.firstFault = when + "no horizon";
            }
            const float cube = gathering ? HeightShare(*camera, gathering->GetTransform().GetPos()) : 0.0f;
            if (cube > 1.0f / 3.0f) {
                if (largeCubeFrom < 0.0) largeCubeFrom = seconds - frame;
                visits.longestLargeCube = std::max(visits.longestLargeCube, seconds - largeCubeFrom);
            } else {
                largeCubeFrom = -1.0;
            }
            if (seconds - visitFrom > 1.0)
                visits.largestCubeAfterASecond = std::max(visits.largestCubeAfterASecond, cube);
            return;
        }
        if (visiting >= 0) return;
        // Following: the gathering the story names next, once its fireflies are out, is flown
        // through at once.
        // One story: after the ninth the ending leads to the menu and a new one.
        if (stage > 8 || visits.collected == 9) return;
        SD::GameObject* gathering = SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str());
        if (!gathering || !qvtest::FirefliesOut(*gathering)) return;
        const SD::Vec3 on = vehicle.GetTransform().GetDir().GetNormalized() * kThroughSpeed;
        qvtest::PlaceAt(&vehicle, gathering->GetTransform().GetPos());
        if (auto* body = static_cast<Gedankenexperiment::Body*>(vehicle.GetComponent(SD::CID_Body)))
            body->SetVelocity(on);
        visiting = stage;
        visitStarted = false;
        ++visits.collected;
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 60.0, pilot, everyFrame)) << frame;
    return visits;
}

TEST(GatheringVisitView, EveryVisitKeepsTheVehicleAndTheHorizonInThePictureAndTheCubeSmall) {
    for (double frame : {1.0 / 20.0, 1.0 / 8.0}) {
        const Visits visits = FlyThroughTheGatherings(frame);
        const std::string at = std::to_string(frame) + " s frames";
        EXPECT_EQ(visits.collected, 9) << at;
        EXPECT_GT(visits.visitFrames, visits.collected * 3.0 / frame) << at << ": each visit lasts seconds";
        EXPECT_EQ(visits.vehicleHidden, 0) << at << ", first fault " << visits.firstFault;
        EXPECT_EQ(visits.noHorizon, 0) << at << ", first fault " << visits.firstFault;
        EXPECT_LE(visits.longestLargeCube, 1.0) << at << ": the cube filled the picture";
        std::printf(
            "[ measured ] %s: %d visits, %d frames, the cube over a third of the height for %.2f s at most, "
            "at most %.2f of it after a visit's first second\n",
            at.c_str(), visits.collected, visits.visitFrames, visits.longestLargeCube, visits.largestCubeAfterASecond);
    }
}

}  // namespace
