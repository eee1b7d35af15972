// The fireflies' light in a real window (run by tools/window-check.sh under a virtual X server with
// the software OpenGL renderer): the vehicle flown into the first gathering and on with its
// fireflies around it. What their glows, trails, motes and the collection's sparkles cover is
// measured in the frames read back: every few frames the game's clock is held for one frame that
// is drawn again without those effects, and the pixels that differ are the ones they lit. Together
// they cover little of the picture, and never the vehicle: of the vehicle's own pixels (its orange
// about its middle, as wide as it shows, however near or far the camera) under half are drowned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "display/GameInWindow.h"
#include "display/RenderArea.h"
#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/components/Spawner.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/photon/LightSprites.h"
#include "physics/Body.h"
#include "support/PlaceObject.h"
#include "tests/app/Newcomer.h"
#include "tests/display/FireflyLight.h"
#include "tests/display/SdlSessionProbe.h"
#include "tests/game/PlayerLogicProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using qvdisplay::Box;
using qvdisplay::Frame;

constexpr double kFrame = 1.0 / 12.0;
// How far before the gathering the vehicle is set down, and how fast it flies in.
constexpr float kRunUp = 60.0f;
constexpr float kSpeed = 30.0f;

class FireflyLight : public displaytest::GameInWindow {
protected:
    Frame Shown() const {
        return {SdlSessionProbe::LastFrameWidth(*session_), SdlSessionProbe::LastFrameHeight(*session_),
                SdlSessionProbe::LastFrame(*session_)};
    }
};

// The vehicle's body is about this wide each way from its middle.
constexpr float kVehicleRadius = 1.0f;

// Of the vehicle's own pixels in the box (its orange, in the frame drawn without the light), the
// share the light drowns; none drowned when the vehicle shows no pixel there. `own` counts them.
double DrownedVehicle(const Frame& with, const Frame& without, const Box& box, long* ownPixels) {
    long& own = *ownPixels;
    long drowned = 0;
    own = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, without.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, without.width); ++x) {
            const size_t i = (static_cast<size_t>(y) * without.width + x) * 4;
            const int r = without.rgba[i], g = without.rgba[i + 1], b = without.rgba[i + 2];
            if (r < 150 || r - b < 80 || r - g < 30) continue;
            ++own;
            drowned += displaytest::AddedLight(with, without, x, y) > displaytest::kDrowned ? 1 : 0;
        }
    return own > 0 ? double(drowned) / double(own) : 0.0;
}

// The vehicle's orange: bright red well above green and far above blue.
bool VehicleOrange(const Frame& frame, size_t i) {
    const int r = frame.rgba[i], g = frame.rgba[i + 1], b = frame.rgba[i + 2];
    return r >= 150 && r - b >= 80 && r - g >= 30;
}

// Of the vehicle's own pixels in the box (its orange in the frame drawn without the firefly), the
// share no longer the vehicle's orange with it: a flat yellow disc over the vehicle adds little
// light but hides it all the same, while the firefly's light on the vehicle leaves it orange.
double HiddenVehicle(const Frame& with, const Frame& without, const Box& box, long* ownPixels) {
    long& own = *ownPixels;
    long hidden = 0;
    own = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, without.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, without.width); ++x) {
            const size_t i = (static_cast<size_t>(y) * without.width + x) * 4;
            if (!VehicleOrange(without, i)) continue;
            ++own;
            hidden += VehicleOrange(with, i) ? 0 : 1;
        }
    return own > 0 ? double(hidden) / double(own) : 0.0;
}

struct Sample {
    double share = 0.0;        // of the picture lit
    double overVehicle = 0.0;  // of the vehicle's own pixels drowned in light
    bool vehicleSeen = false;  // some of the vehicle's pixels were on screen
    bool collected = false;    // after the gathering's fireflies joined the vehicle
};

TEST_F(FireflyLight, NearTheFirstGatheringTheFirefliesLightLittleOfThePictureAndNeverHideTheVehicle) {
    qvtest::SetConfig(tree_, "FrameRateController", "limit_frame_rate", "false");
    // Game time moves by whole frames only, so a held frame takes none.
    clock_.SetStepPerRead(0.0);
    std::vector<Sample> samples;
    Frame worst, worstWithout;
    double worstShare = -1.0;
    enum { kIntro, kWaiting, kFlying, kHeld } phase = kIntro;
    int flownFrames = 0;
    Frame with;
    std::vector<Aperture::Photon::ParticleSystem*> switchedOff;
    displaytest::HeldLens lens;
    SD::RunOptions options;
    options.maxFrames = 8000;
    options.afterFrame = [&](unsigned long) {
        bool entered = false;
        const std::string showing = displaytest::Showing(&entered);
        SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
        SD::GameObject* gathering = SD::Factory_::GetGameObjectByName("Gathering_0");
        auto* logic = vehicle ? static_cast<QV::PlayerLogic*>(vehicle->GetComponent(SD::CID_Player)) : nullptr;
        if (showing == "MainMenu" && entered) SD::GameStateManager_::ChangeLevel("World");
        if (phase == kIntro && showing == "World" && entered && logic &&
            qvtest::PlayerLogicProbe::ControlsEnabled(*logic))
            phase = kWaiting;
        if (phase == kWaiting && gathering && vehicle && qvtest::FirefliesOut(*gathering)) {
            // Set down before the gathering, facing it and flying in with the throttle held.
            const SD::Vec3 facing = vehicle->GetTransform().GetDir().GetNormalized();
            qvtest::PlaceAt(vehicle, gathering->GetTransform().GetPos() - facing * kRunUp);
            if (auto* body = static_cast<Gedankenexperiment::Body*>(vehicle->GetComponent(SD::CID_Body)))
                body->SetVelocity(facing * kSpeed);
            displaytest::PressKey(SDL_SCANCODE_SPACE, true);
            phase = kFlying;
        }
        if (phase == kHeld) {
            // The frame drawn again on the held clock, without the fireflies' light.
            const Frame without = Shown();
            displaytest::SwitchOnFireflyLight(switchedOff);
            lens.Release();
            Sample sample;
            const Box area = displaytest::RenderArea(with);
            sample.share = displaytest::LitShare(with, without, area);
            const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
            const SD::Vec3 at = vehicle->GetTransform().GetPos();
            const qvtest::OnScreen middle = qvtest::ProjectOnScreen(*camera, at);
            // A point beside it across the view, for its width on screen.
            const SD::Vec3 across =
                gfxtest::CameraProbe::GetViewDir(*camera).Cross(SD::Vec3(0.0f, 1.0f, 0.0f)).GetNormalized();
            const qvtest::OnScreen side = qvtest::ProjectOnScreen(*camera, at + across * kVehicleRadius);
            if (middle.Shown() && side.inFront) {
                const int x = area.left + int((middle.x + 1.0f) / 2.0f * area.Width());
                const int y = area.top + int((1.0f - middle.y) / 2.0f * area.Height());
                const int r = std::max(2, int(std::fabs(side.x - middle.x) / 2.0f * area.Width()));
                long own = 0;
                sample.overVehicle = DrownedVehicle(with, without, {x - r, y - r, x + r + 1, y + r + 1}, &own);
                sample.vehicleSeen = own > 0;
            }
            sample.collected = !qvtest::FirefliesOut(*gathering);
            samples.push_back(sample);
            if (sample.share > worstShare) {
                worstShare = sample.share;
                worst = with;
                worstWithout = without;
            }
            phase = kFlying;
        } else if (phase == kFlying && ++flownFrames % 3 == 0) {
            // This frame as shown; the next is drawn on a held clock without the fireflies' light.
            with = Shown();
            switchedOff = displaytest::SwitchOffFireflyLight();
            lens.Hold();
            phase = kHeld;
        }
        if (flownFrames >= 150) {
            // The sound engine's threads wait on the clock to unload their banks as the program
            // ends: from now on every reading moves it.
            clock_.SetStepPerRead(0.0005);
            SD::Core::GetInstance()->Quit();
        }
        if (phase != kHeld) clock_.Advance(kFrame);
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    displaytest::PressKey(SDL_SCANCODE_SPACE, false);
    qvdisplay::KeepFrames({{"firefly-light-most", &worst}, {"firefly-light-most-without", &worstWithout}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_GE(samples.size(), 40u) << "the flight into the gathering was not reached";
    int afterCollection = 0, vehicleSeen = 0;
    double most = 0.0, mostOverVehicle = 0.0;
    for (const Sample& sample : samples) {
        afterCollection += sample.collected ? 1 : 0;
        vehicleSeen += sample.vehicleSeen ? 1 : 0;
        most = std::max(most, sample.share);
        mostOverVehicle = std::max(mostOverVehicle, sample.overVehicle);
    }
    std::printf("[ measured ] firefly light: at most %.2f %% of the picture, %.0f %% of the vehicle\n", most * 100.0,
                mostOverVehicle * 100.0);
    EXPECT_GT(afterCollection, 10) << "the fireflies never joined the vehicle";
    EXPECT_GT(vehicleSeen, int(samples.size()) / 2) << "the vehicle's own pixels were not found in the picture";
    EXPECT_LE(most, 0.05) << "the fireflies' light covered that much of the picture";
    EXPECT_LT(mostOverVehicle, 0.5) << "the fireflies' light hid the vehicle";
}

// A firefly flying between the camera and the vehicle, at 2 to 7 units from the camera (the
// vehicle flies about ten ahead of it), never lies over the vehicle as a disc: its body, glow,
// trail and motes together leave over two thirds of the vehicle's own pixels its orange. Each frame
// with the firefly on the line of sight is drawn again on the held clock with the firefly moved
// behind the camera, and the two are compared over the vehicle.
TEST_F(FireflyLight, AFireflyBetweenTheCameraAndTheVehicleNeverHidesIt) {
    qvtest::SetConfig(tree_, "FrameRateController", "limit_frame_rate", "false");
    clock_.SetStepPerRead(0.0);
    const float distances[] = {2.0f, 3.0f, 5.0f, 7.0f};
    struct Measured {
        float distance = 0.0f;
        double overVehicle = 0.0;
        long own = 0;
    };
    std::vector<Measured> measured;
    enum { kIntro, kWaiting, kPlace, kWith, kWithout, kDone } phase = kIntro;
    size_t next = 0;
    int settle = 0;
    Frame with, worst, worstWithout;
    double worstShare = -1.0;
    displaytest::HeldLens lens;
    SD::GameObjectHandle firefly;
    SD::Vec3 eye, vehicleAt;
    SD::RunOptions options;
    options.maxFrames = 8000;
    options.afterFrame = [&](unsigned long) {
        bool entered = false;
        const std::string showing = displaytest::Showing(&entered);
        SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
        SD::GameObject* gathering = SD::Factory_::GetGameObjectByName("Gathering_0");
        auto* logic = vehicle ? static_cast<QV::PlayerLogic*>(vehicle->GetComponent(SD::CID_Player)) : nullptr;
        if (showing == "MainMenu" && entered) SD::GameStateManager_::ChangeLevel("World");
        if (phase == kIntro && showing == "World" && entered && logic &&
            qvtest::PlayerLogicProbe::ControlsEnabled(*logic))
            phase = kWaiting;
        if (phase == kWaiting && gathering && qvtest::FirefliesOut(*gathering) && ++settle > 12) {
            auto* spawner = static_cast<QV::Spawner*>(gathering->GetComponent(SD::CID_Spawner));
            firefly = spawner->GetSpawnedObjects().front();
            phase = kPlace;
        }
        SD::GameObject* held = firefly.get();
        if (phase >= kPlace && phase < kDone && (!held || !vehicle)) phase = kDone;
        if (phase == kPlace) {
            // On the line from the eye to the vehicle, the clock and the lens held from now on.
            Aperture::Photon::EyePosition(&eye);
            vehicleAt = vehicle->GetTransform().GetPos();
            qvtest::PlaceAt(held, eye + (vehicleAt - eye).GetNormalized() * distances[next]);
            lens.Hold();
            phase = kWith;
        } else if (phase == kWith) {
            with = Shown();
            qvtest::PlaceAt(held, eye - (vehicleAt - eye).GetNormalized() * 5.0f);
            phase = kWithout;
        } else if (phase == kWithout) {
            const Frame without = Shown();
            lens.Release();
            const Box area = displaytest::RenderArea(with);
            const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
            const qvtest::OnScreen middle = qvtest::ProjectOnScreen(*camera, vehicleAt);
            const SD::Vec3 across =
                gfxtest::CameraProbe::GetViewDir(*camera).Cross(SD::Vec3(0.0f, 1.0f, 0.0f)).GetNormalized();
            const qvtest::OnScreen side = qvtest::ProjectOnScreen(*camera, vehicleAt + across * kVehicleRadius);
            Measured m;
            m.distance = distances[next];
            if (middle.Shown() && side.inFront) {
                const int x = area.left + int((middle.x + 1.0f) / 2.0f * area.Width());
                const int y = area.top + int((1.0f - middle.y) / 2.0f * area.Height());
                const int r = std::max(2, int(std::fabs(side.x - middle.x) / 2.0f * area.Width()));
                m.overVehicle = HiddenVehicle(with, without, {x - r, y - r, x + r + 1, y + r + 1}, &m.own);
            }
            measured.push_back(m);
            if (m.overVehicle > worstShare) {
                worstShare = m.overVehicle;
                worst = with;
                worstWithout = without;
            }
            phase = ++next < std::size(distances) ? kPlace : kDone;
        }
        if (phase == kDone) {
            clock_.SetStepPerRead(0.0005);
            SD::Core::GetInstance()->Quit();
        }
        if (phase < kPlace) clock_.Advance(kFrame);
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    qvdisplay::KeepFrames({{"firefly-before-vehicle", &worst}, {"firefly-before-vehicle-without", &worstWithout}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_EQ(measured.size(), std::size(distances)) << "the gathering's fireflies were not reached";
    for (const Measured& m : measured) {
        std::printf("[ measured ] a firefly %.0f units before the camera hides %.0f %% of the vehicle (%ld pixels)\n",
                    m.distance, m.overVehicle * 100.0, m.own);
        EXPECT_GT(m.own, 0) << "the vehicle was not found, firefly at " << m.distance;
        EXPECT_LT(m.overVehicle, 1.0 / 3.0) << "a firefly " << m.distance << " units before the camera hid the vehicle";
    }
}

}  // namespace
