// The view at the start of the world in a real window (run by tools/window-check.sh under a
// virtual X server with the software OpenGL renderer), read back as a player sees it once the
// intro hands him the vehicle. The frame is drawn again on a held clock three ways: as shown but
// without the fireflies' light and the winds' streaks, with no particle effects at all, and with
// none of them and the far fireflies taken away; the pixels are compared. Nothing white stands on
// the sea or hangs in the sky there but what the level places (no effect adds a white patch), and
// the fireflies' bodies far off, each found where it stands in the picture, read as warm points of
// light, not white ones;
// the ground in front of the camera is the meadow, with no flat grey band across the picture's
// foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "display/GameInWindow.h"
#include "display/RenderArea.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Level.h"
#include "engine/Transform.h"
#include "game/fireflies/FireflyManager.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/photon/ParticleSystem.h"
#include "runtime/GameStateManager.h"
#include "support/PlaceObject.h"
#include "tests/app/Newcomer.h"
#include "tests/display/FireflyLight.h"
#include "tests/display/SdlSessionProbe.h"
#include "tests/display/StillRedraw.h"
#include "tests/game/PlayerLogicProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using displaytest::PixelOf;
using qvdisplay::Box;
using qvdisplay::Frame;

constexpr double kFrame = 1.0 / 12.0;
// How long after the vehicle is the player's the view is read.
constexpr int kSettleFrames = 24;
// The share of the picture effects may turn white: the glints of dust over the islands.
constexpr double kMostAddedWhite = 0.001;
// A firefly at least this far from the eye is a point far off.
constexpr float kFar = 30.0f;
// The firefly set against the sky stands this far from the eye, and is of the yellow kind.
constexpr float kSkyFirefly = 1.1f * kFar;
constexpr int kYellowKind = 4;
// A firefly's body is drawn where the frame differs from the frame drawn without it by more than
// this in some channel.
constexpr int kBodyDrawn = 12;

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

// The spring's sky and the sea: blue well over red.
bool Blue(const Rgb& c) { return c.b - c.r >= 40; }

// A body drawn over the pale blue sky or the sea, sharp or blurred into it by the depth of field,
// draws the ground's pixel towards its own colour. One saturated to white brightens every channel;
// a coloured one darkens some channel, and a warm one draws it towards red and away from blue.
bool Whiter(const Rgb& drawn, const Rgb& ground) {
    return drawn.r >= ground.r && drawn.g >= ground.g && drawn.b >= ground.b;
}
bool WarmerThan(const Rgb& drawn, const Rgb& ground) {
    const int red = drawn.r - ground.r, blue = drawn.b - ground.b;
    return blue < 0 && red - blue >= 30;
}

std::string Describe(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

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

// The fireflies of the world at least kFar from the eye, with where each stands.
std::vector<std::pair<SD::GameObject*, SD::Vec3>> FarFireflies(const Aperture::Camera& camera) {
    std::vector<std::pair<SD::GameObject*, SD::Vec3>> far;
    for (const SD::GameObjectHandle& handle : SD::GameStateManager_::GetInstance()->GetCurrentLevel()->GetObjects()) {
        SD::GameObject* object = handle.get();
        if (!object || !object->GetComponent(SD::CID_Firefly)) continue;
        const SD::Vec3 at = object->GetTransform().GetPos();
        if ((at - camera.GetEye()).Length() >= kFar) far.emplace_back(object, at);
    }
    return far;
}

// How far a pixel differs between two frames: its largest difference of one channel.
int Differs(const Frame& a, const Frame& b, int x, int y) {
    const Rgb p = At(a, x, y), q = At(b, x, y);
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
}

// Plays through the menu into the world and hands the view over once the vehicle has been the
// player's for kSettleFrames frames, calling halfway (when given) half that many frames before;
// the run ends after atStart.
class StartView : public displaytest::GameInWindow {
protected:
    SD::RunSummary RunToStart(const std::function<void()>& atStart, std::function<void()> halfway = {}) {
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
            if (flying == kSettleFrames / 2 && halfway) {
                halfway();
                halfway = nullptr;
            }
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
    Frame effects, bare, withoutFar;
    long addedWhite = -1, areaPixels = 0;
    int farMeasured = 0;
    std::vector<std::string> whiteFireflies;
    // Far fireflies of the sample stand where the start view draws them a pixel across at most,
    // blurred by the depth of field into what lies behind them: one of the yellow kind, whose
    // body saturated to white once, is set far off against the sky, still, half the settling
    // before the view is read, so the game's own logic gives it its look meanwhile.
    SD::GameObject* skyFirefly = nullptr;
    Rgb behindSkyFirefly;
    bool skyFireflyFound = false, skyFireflyWarm = false;
    std::string skyFireflySeen;
    const auto setAgainstTheSky = [&] {
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        if (!camera) return;
        // Up and to the side of where the camera looks, brought in until it stands in the upper
        // part of the picture, beside the first gathering's cube.
        const SD::Vec3 view = gfxtest::CameraProbe::GetViewDir(*camera);
        const SD::Vec3 side = SD::Vec3(view.z, 0.0f, -view.x).GetNormalized();
        SD::Vec3 at;
        for (float off = 0.3f; off > 0.01f; off *= 0.8f) {
            at = camera->GetEye() + (view + SD::Vec3(0.0f, off, 0.0f) + side * off).GetNormalized() * kSkyFirefly;
            const qvtest::OnScreen seen = qvtest::ProjectOnScreen(*camera, at);
            if (seen.Shown() && seen.y > 0.3f && std::fabs(seen.x) > 0.2f) break;
        }
        skyFirefly = QV::Firefly_Manager::GetInstance().SpawnFirefly(at, at, kYellowKind, SD::SharedString("Still"));
    };
    const SD::RunSummary summary = RunToStart(
        [&] {
            // The effects but the fireflies' own light and the winds' streaks, then none at all.
            // The streaks are white by design: they show the winds the level places beside the
            // way, some thousand units ahead (SightsDisplayTest.cpp looks at them there).
            const std::vector<Aperture::Photon::ParticleSystem*> off = displaytest::SwitchOffFireflyLight();
            const std::vector<Aperture::Photon::ParticleSystem*> winds =
                displaytest::SwitchOffEffects([](SD::ComponentID id) { return id == SD::kWindStreamerID; });
            effects = DrawHeld(*session_);
            displaytest::SwitchOnFireflyLight(off);
            displaytest::SwitchOnFireflyLight(winds);
            bare = displaytest::RedrawStill(*session_);
            const Box area = displaytest::RenderArea(bare);
            addedWhite = 0;
            areaPixels = long(area.Width()) * area.Height();
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    addedWhite += White(At(effects, x, y)) && !White(At(bare, x, y)) ? 1 : 0;
            // Each firefly far off is found where it stands in the picture: at its own projected
            // place the frame differs from the same frame drawn with the far fireflies taken away,
            // so what is measured is its body, drawn in front of whatever lies behind it (one
            // hidden behind the vehicle, or too far to cover a pixel, changes nothing and is not
            // counted). The pixel it changes most is its body, sharp or blurred into what lies
            // behind by the depth of field, and over the blue sky or sea it is warmer than what it
            // covers: a body saturated to white would draw it whiter. Measured: the firefly set
            // against the sky at (154, 193, 206) over the sky's (140, 186, 233).
            const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
            if (!camera) return;
            const std::vector<std::pair<SD::GameObject*, SD::Vec3>> far = FarFireflies(*camera);
            for (const auto& [firefly, at] : far)
                qvtest::PlaceAt(firefly, camera->GetEye() - SD::Vec3(0.0f, 100000.0f, 0.0f));
            withoutFar = displaytest::RedrawStill(*session_);
            for (const auto& [firefly, at] : far) qvtest::PlaceAt(firefly, at);
            for (const auto& [firefly, at] : far) {
                int px = 0, py = 0;
                if (!PixelOf(*camera, at, area, &px, &py)) continue;
                int most = 0;
                Rgb body, behind;
                for (int y = std::max(py - 2, area.top); y <= std::min(py + 2, area.bottom - 1); ++y)
                    for (int x = std::max(px - 2, area.left); x <= std::min(px + 2, area.right - 1); ++x)
                        if (const int d = Differs(bare, withoutFar, x, y); d > most) {
                            most = d;
                            body = At(bare, x, y);
                            behind = At(withoutFar, x, y);
                        }
                if (firefly == skyFirefly) behindSkyFirefly = At(withoutFar, px, py);
                if (most <= kBodyDrawn) continue;
                ++farMeasured;
                if (firefly == skyFirefly) {
                    skyFireflyFound = true;
                    skyFireflyWarm = WarmerThan(body, behind);
                    skyFireflySeen = Describe(body) + " over " + Describe(behind);
                }
                if (Blue(behind) && Whiter(body, behind))
                    whiteFireflies.push_back(std::to_string(px) + "," + std::to_string(py) + ": " + Describe(body) +
                                             " over " + Describe(behind));
            }
        },
        setAgainstTheSky);
    qvdisplay::KeepFrames({{"start-view-effects", &effects},
                           {"start-view-bare", &bare},
                           {"start-view-without-far-fireflies", &withoutFar}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_GE(addedWhite, 0) << "the world was not reached";
    const double whiteShare = double(addedWhite) / double(std::max(1L, areaPixels));
    std::printf("[ measured ] start view: %.3f %% of the picture turned white by effects, %d far fireflies seen\n",
                whiteShare * 100.0, farMeasured);
    EXPECT_LE(whiteShare, kMostAddedWhite) << "an effect draws white patches over the sea or the sky at the start";
    ASSERT_TRUE(skyFirefly) << "no firefly was made";
    EXPECT_TRUE(skyFireflyFound) << "the firefly set far off against the sky was not seen where it stands";
    EXPECT_TRUE(Blue(behindSkyFirefly)) << "behind the firefly set against the sky lies " << Describe(behindSkyFirefly)
                                        << ", no sky";
    EXPECT_TRUE(skyFireflyWarm) << "the yellow firefly against the sky is drawn " << skyFireflySeen << ", not warm";
    std::string where;
    for (const std::string& at : whiteFireflies) where += " [" + at + "]";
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
