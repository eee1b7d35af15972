// The view at the start of the world in a real window (run by tools/window-check.sh under a
// virtual X server with the software OpenGL renderer), read back as a player sees it once the
// intro hands him the vehicle. The frame is drawn again on a held clock three ways: as shown but
// without the fireflies' light, with no particle effects at all, and the pixels compared. Nothing
// white stands on the sea or hangs in the sky there but what the level places (no effect adds a
// white patch), and the fireflies' bodies far off read as warm points of light, not white ones; the
// ground in front of the camera is the meadow, with no flat grey band across the picture's foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "display/GameInWindow.h"
#include "display/RenderArea.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/photon/ParticleSystem.h"
#include "tests/app/Newcomer.h"
#include "tests/display/FireflyLight.h"
#include "tests/display/SdlSessionProbe.h"
#include "tests/display/StillRedraw.h"
#include "tests/game/PlayerLogicProbe.h"

namespace {

using qvdisplay::Box;
using qvdisplay::Frame;

constexpr double kFrame = 1.0 / 12.0;
// How long after the vehicle is the player's the view is read.
constexpr int kSettleFrames = 24;
// The share of the picture effects may turn white: the glints of dust over the islands.
constexpr double kMostAddedWhite = 0.001;
// A firefly at least this far from the eye is a point far off.
constexpr float kFar = 30.0f;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb At(const Frame& frame, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * frame.width + x) * 4;
    return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
}

// White: every channel bright and none far from the others.
bool White(const Rgb& c) {
    const int least = std::min({c.r, c.g, c.b}), most = std::max({c.r, c.g, c.b});
    return least >= 215 && most - least <= 45;
}

// Warm: red well over blue.
bool Warm(const Rgb& c) { return c.r - c.b >= 60; }

// The still frame drawn as it stands (every effect the scene lists hold), twice so that its bloom
// is its own.
Frame DrawHeld(const platform::sdl::SdlSession& session) {
    Aperture::Graphics_* graphics = Aperture::Graphics_::GetInstance();
    Aperture::Camera* camera = graphics->GetActiveCamera();
    const float fov = camera ? camera->GetFov() : 0.0f;
    for (int drawing = 0; drawing < 2; ++drawing) {
        if (camera) camera->SetFov(fov);
        SD::Core::GetInstance()->HoldClock(true);
        graphics->Update(0.0f);
        SD::Core::GetInstance()->HoldClock(false);
    }
    if (camera) camera->SetFov(fov);
    return {SdlSessionProbe::LastFrameWidth(session), SdlSessionProbe::LastFrameHeight(session),
            SdlSessionProbe::LastFrame(session)};
}

// Where a point of the world falls in the frame's render area; false off screen.
bool PixelOf(const Aperture::Camera& camera, const SD::Vec3& p, const Box& area, int* x, int* y) {
    const qvtest::OnScreen at = qvtest::ProjectOnScreen(camera, p);
    if (!at.Shown()) return false;
    *x = area.left + int((at.x + 1.0f) / 2.0f * area.Width());
    *y = area.top + int((1.0f - at.y) / 2.0f * area.Height());
    return true;
}

// Plays through the menu into the world and hands the view over once the vehicle has been the
// player's for kSettleFrames frames; the run ends after atStart.
class StartView : public displaytest::GameInWindow {
protected:
    SD::RunSummary RunToStart(const std::function<void()>& atStart) {
        qvtest::SetConfig(tree_, "FrameRateController", "limit_frame_rate", "false");
        clock_.SetStepPerRead(0.0);
        int flying = 0;
        SD::RunOptions options;
        options.maxFrames = 6000;
        options.afterFrame = [&](unsigned long) {
            bool entered = false;
            const std::string showing = displaytest::Showing(&entered);
            SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
            auto* logic = vehicle ? static_cast<QV::PlayerLogic*>(vehicle->GetComponent(SD::CID_Player)) : nullptr;
            if (showing == "MainMenu" && entered) SD::GameStateManager_::ChangeLevel("World");
            if (showing == "World" && entered && logic && qvtest::PlayerLogicProbe::ControlsEnabled(*logic)) ++flying;
            if (flying == kSettleFrames) {
                atStart();
                clock_.SetStepPerRead(0.0005);
                SD::Core::GetInstance()->Quit();
            }
            clock_.Advance(kFrame);
        };
        return SD::RunProgram(options);
    }
};

TEST_F(StartView, NothingWhiteStandsOnTheSeaOrInTheSkyAndFarFirefliesGlowWarm) {
    Frame effects, bare;
    long addedWhite = -1, areaPixels = 0;
    int farMeasured = 0;
    std::vector<std::string> whiteFireflies;
    const SD::RunSummary summary = RunToStart([&] {
        // The effects but the fireflies' own light, then none at all.
        const std::vector<Aperture::Photon::ParticleSystem*> off = displaytest::SwitchOffFireflyLight();
        effects = DrawHeld(*session_);
        displaytest::SwitchOnFireflyLight(off);
        bare = displaytest::RedrawStill(*session_);
        const Box area = displaytest::RenderArea(bare);
        addedWhite = 0;
        areaPixels = long(area.Width()) * area.Height();
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                addedWhite += White(At(effects, x, y)) && !White(At(bare, x, y)) ? 1 : 0;
        // Each firefly far off shows as the brightest pixel about it, brighter in red than the
        // sky, the sea or the grass, and that pixel is warm (a body saturated to white would be
        // the brightest there). Only that pixel: the swarm of the first gathering flies before
        // its glowing orange cube, whose edge blurred into the pale sky is as bright in red
        // round a firefly and no warmer than the sky. Measured there: the body (247, 229, 144),
        // red 103 over blue; drawn twice as bright, (253, 238, 198).
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        for (Aperture::CulledParticles* culled : Aperture::Graphics_::GetInstance()->GetSceneLists().PointParticles()) {
            auto* glow = dynamic_cast<Aperture::Photon::ParticleSystem*>(culled);
            SD::GameObject* object = glow && glow->VGetID() == SD::CID_FireflyBlink ? glow->GetOwner() : nullptr;
            if (!object || !object->GetComponent(SD::CID_Firefly) || !camera) continue;
            const SD::Vec3 at = object->GetTransform().GetPos();
            int px = 0, py = 0;
            if ((at - camera->GetEye()).Length() < kFar || !PixelOf(*camera, at, area, &px, &py)) continue;
            Rgb body;
            for (int y = std::max(py - 2, area.top); y <= std::min(py + 2, area.bottom - 1); ++y)
                for (int x = std::max(px - 2, area.left); x <= std::min(px + 2, area.right - 1); ++x) {
                    const Rgb c = At(bare, x, y);
                    if (c.r + c.g + c.b > body.r + body.g + body.b) body = c;
                }
            const bool lit = body.r >= 200;
            farMeasured += lit ? 1 : 0;
            if (lit && !Warm(body)) whiteFireflies.push_back(std::to_string(px) + "," + std::to_string(py));
        }
    });
    qvdisplay::KeepFrames({{"start-view-effects", &effects}, {"start-view-bare", &bare}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_GE(addedWhite, 0) << "the world was not reached";
    const double whiteShare = double(addedWhite) / double(std::max(1L, areaPixels));
    std::printf("[ measured ] start view: %.3f %% of the picture turned white by effects, %d far fireflies seen\n",
                whiteShare * 100.0, farMeasured);
    EXPECT_LE(whiteShare, kMostAddedWhite) << "an effect draws white patches over the sea or the sky at the start";
    EXPECT_GE(farMeasured, 1) << "no firefly far off was seen from the start";
    std::string where;
    for (const std::string& at : whiteFireflies) where += " (" + at + ")";
    EXPECT_TRUE(whiteFireflies.empty()) << "far fireflies drawn white rather than warm at" << where;
}

// The ground just in front of the camera at the start is the meadow the vehicle stands on, with
// the post-processing on or off and the scene drawn at full or half size: no flat grey band lies
// across the bottom of the picture (the start pad once drew in grey concrete), and no one colour
// fills it (the scene filtered up with the chain off once read one texel of the sky).
struct GraphicsSettings {
    const char* noPostProcess;
    const char* sceneScale;
};

class StartGround : public StartView, public ::testing::WithParamInterface<GraphicsSettings> {};

TEST_P(StartGround, TheGroundAtTheBottomOfTheStartViewIsGrassNotAGreyBand) {
    qvtest::SetConfig(tree_, "Graphics", "no_post_process", GetParam().noPostProcess);
    qvtest::SetConfig(tree_, "Graphics", "scene_scale", GetParam().sceneScale);
    Frame frame;
    Box area;
    const SD::RunSummary summary = RunToStart([&] {
        frame = displaytest::RedrawStill(*session_);
        area = displaytest::RenderArea(frame);
    });
    const std::string name =
        std::string("start-view-ground-post-off-") + GetParam().noPostProcess + "-scale-" + GetParam().sceneScale;
    qvdisplay::KeepFrames({{name.c_str(), &frame}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_FALSE(frame.rgba.empty()) << "the world was not reached";
    // The bottom tenth of the picture: grass is green well over red and blue, a grey band is not.
    long grey = 0, green = 0, pixels = 0;
    for (int y = area.bottom - area.Height() / 10; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x, ++pixels) {
            const Rgb c = At(frame, x, y);
            const int least = std::min({c.r, c.g, c.b}), most = std::max({c.r, c.g, c.b});
            grey += most - least <= 20 && least >= 60 ? 1 : 0;
            green += c.g > c.r + 30 && c.g > c.b + 30 ? 1 : 0;
        }
    const double greyShare = double(grey) / double(std::max(1L, pixels));
    const double greenShare = double(green) / double(std::max(1L, pixels));
    std::printf("[ measured ] start view: %.1f %% of the bottom tenth is grey, %.1f %% green\n", greyShare * 100.0,
                greenShare * 100.0);
    EXPECT_LE(greyShare, 0.05) << "a flat grey band lies across the bottom of the start view";
    EXPECT_GE(greenShare, 0.5) << "the meadow in front of the camera is not drawn";
}

INSTANTIATE_TEST_SUITE_P(Settings, StartGround,
                         ::testing::Values(GraphicsSettings{"false", "auto"}, GraphicsSettings{"true", "0.5"}));

}  // namespace
