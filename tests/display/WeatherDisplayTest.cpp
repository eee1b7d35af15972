// The sky's weather in a real window (run by tools/window-check.sh under a virtual X server with
// the software OpenGL renderer): the real game is played from the menu into the world, and one
// still scene is drawn twice, once with the sun's shadow cascades or the storm's rain and once
// without, and the frames read back are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameStartup.h"
#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Level.h"
#include "graphics/GameObjectNames.h"
#include "graphics/Graphics.h"
#include "graphics/ParticleCulling.h"
#include "graphics/photon/RainSystem.h"
#include "platform/os/Clock.h"
#include "platform/os/Random.h"
#include "platform/sdl/SdlSession.h"
#include "runtime/GameStateManager.h"
#include "runtime/Registration.h"
#include "support/TempTree.h"
#include "display/GameInWindow.h"
#include "display/SpriteBox.h"
#include "display/StillRedraw.h"
#include "tests/app/GameDriving.h"
#include "tests/app/Newcomer.h"
#include "support/PlaceObject.h"
#include "graphics/components/Camera.h"
#include "display/RenderArea.h"
#include "tests/display/SdlSessionProbe.h"
#include "tests/graphics/GraphicsProbes.h"
#include "core/Season.h"
#include "game/components/SowlarSystem.h"
#include "graphics/components/Light.h"
#include "game/hud/HudCollector.h"
#include "support/StepScript.h"

namespace {

using qvdisplay::Frame;

using displaytest::PressKey;
using displaytest::RedrawStill;
using displaytest::Showing;
using displaytest::SpriteOf;

// Pixels that differ between two frames of the same size by at least `by` in the sum of their
// channels, counted by whether the second frame is the darker or the brighter there.
// Rows [top, bottom) only; `added` sums what each channel gained where the frame brightened.
struct Change {
    size_t darker = 0, brighter = 0;
    double added[3] = {0.0, 0.0, 0.0};
    // How far each channel was below full brightness there before.
    double headroom[3] = {0.0, 0.0, 0.0};
};
Change Compare(const Frame& before, const Frame& after, int by, int top, int bottom) {
    Change change;
    if (before.width != after.width || before.height != after.height || before.rgba.size() != after.rgba.size())
        return change;
    for (int y = std::max(top, 0); y < std::min(bottom, before.height); ++y)
        for (int x = 0; x < before.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * before.width + x) * 4;
            const int a = before.rgba[i] + before.rgba[i + 1] + before.rgba[i + 2];
            const int b = after.rgba[i] + after.rgba[i + 1] + after.rgba[i + 2];
            if (b <= a - by) ++change.darker;
            if (b < a + by) continue;
            ++change.brighter;
            for (int c = 0; c < 3; ++c) {
                change.added[c] += after.rgba[i + c] - before.rgba[i + c];
                change.headroom[c] += 255 - before.rgba[i + c];
            }
        }
    return change;
}

class WeatherDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QV::SupplyWholeGame(SD::StartupRegistrations()); }
    void SetUp() override {
        // Start-up seeds the game's generator from the run-time one, which earlier runs in this
        // process have moved on; each check starts it afresh, as a new process would.
        platform::crt_srand(1);
        qvtest::CopySampleTree(tree_);
        // Ten frames a second of game time take the world's intro in few frames; the window is
        // large enough for thin streaks and soft shadows to cover many pixels.
        qvtest::SetConfig(tree_, "Window", "Width", "480");
        qvtest::SetConfig(tree_, "Window", "Height", "300");
        qvtest::SetConfig(tree_, "FrameRateController", "fps", "10");
        std::string error;
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        session_ = platform::sdl::SdlSession::Open(&error);
        ASSERT_TRUE(session_) << error;
        SdlSessionProbe::KeepFrames(*session_, true);
        clock_.SetStepPerRead(0.0002);
        ASSERT_TRUE(platform::SetClock(&clock_));
    }
    void TearDown() override {
        platform::RemoveClock(&clock_);
        session_.reset();
    }

    // Plays from the splash through the menu into the world and calls `inWorld` with the count
    // of the world's frames after each one until it returns true.
    SD::RunSummary PlayIntoTheWorld(const std::function<bool(unsigned long)>& inWorld) {
        unsigned long splashFrames = 0, menuFrames = 0, worldFrames = 0;
        SD::RunOptions options;
        options.maxFrames = 6000;
        options.afterFrame = [&](unsigned long) {
            bool entered = false;
            const std::string showing = Showing(&entered);
            if (showing == "SplashLevel" && ++splashFrames % 20 == 5) PressKey(SDL_SCANCODE_SPACE, true);
            if (showing == "SplashLevel" && splashFrames % 20 == 10) PressKey(SDL_SCANCODE_SPACE, false);
            if (showing == "MainMenu" && entered) {
                if (++menuFrames == 120) PressKey(SDL_SCANCODE_RETURN, true);
                if (menuFrames == 123) PressKey(SDL_SCANCODE_RETURN, false);
            }
            if (showing == "World" && entered && inWorld(++worldFrames)) SD::Core::GetInstance()->Quit();
        };
        return SD::RunProgram(options);
    }

    qvtest::TempTree tree_;
    platform::ManualClock clock_;
    std::unique_ptr<platform::sdl::SdlSession> session_;
};

// The share of the box's pixels that are darker in the second frame by at least `by` in the
// sum of their channels.
double ShareDarker(const Frame& before, const Frame& after, const qvdisplay::Box& box, int by) {
    int darker = 0, all = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, before.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, before.width); ++x, ++all) {
            const size_t i = (static_cast<size_t>(y) * before.width + x) * 4;
            if (after.rgba[i] + after.rgba[i + 1] + after.rgba[i + 2] <=
                before.rgba[i] + before.rgba[i + 1] + before.rgba[i + 2] - by)
                ++darker;
        }
    return all ? double(darker) / all : 0.0;
}

// The sample level moves its scenery along the way; what stands near the start changes with it.
// So the check sets its own caster: a tower 16 units wide and 24 tall on the floor, between the
// sun and a point of the floor 12 units ahead of the camera, so that its shadow falls there
// whatever the sun's side. The frames are drawn with and without the shadow maps. The point is
// nearer than the first gathering, which hangs straight on from the start: under it the
// gathering's orange lamp and its fireflies' lights fill the floor's light to its full, where the
// sun has nothing left to add and its shadow takes nothing away (the shadow darkens the floor 12
// units ahead by 36 to 38 over the three channels, as with every lamp off; 30 units ahead, under
// the gathering, by nothing).
TEST_F(WeatherDisplay, TheSunsShadowsDarkenTheWorldWhereTheyFall) {
    Frame lit, shadowed;
    qvdisplay::Box area, spot;
    bool sunFound = false, spotShown = false;
    SD::GameObject* box = nullptr;
    const SD::RunSummary summary = PlayIntoTheWorld([&](unsigned long frame) {
        if (frame < 30) return false;
        Aperture::Graphics_* graphics = Aperture::Graphics_::GetInstance();
        const Aperture::Camera* camera = graphics->GetActiveCamera();
        SD::GameObject* sunRig = Aperture::ShadowCasterObject();
        sunFound = SD::Factory_::GetGameObjectByName("Sun") != nullptr && sunRig != nullptr;
        if (!camera || !sunFound) return true;
        // The shadow maps' rig stands on the sun and looks along its light.
        const SD::Vec3 light = sunRig->GetTransform().GetOrient().GetColumn(2).GetNormalized();
        if (light.y >= -0.05f) return true;
        SD::Vec3 ahead(gfxtest::CameraProbe::GetViewDir(*camera).x, 0.0f, gfxtest::CameraProbe::GetViewDir(*camera).z);
        ahead.NormalizeThis();
        SD::Vec3 ground = camera->GetEye() + ahead * 12.0f;
        ground.y = 0.0f;
        // Made in one frame, the box is drawn from the next on; it is held in its place until then.
        if (!box) {
            box = SD::Factory_::GetInstance()->CreateObject("ObjectTemplates/Box", nullptr);
            if (!box) return true;
            box->Initialize(false);
        }
        box->GetTransform().SetScale(SD::Vec3(16.0f, 24.0f, 16.0f));
        // The light reaching the floor there passes through the tower at two thirds of its
        // height: under a low sun the shadow maps' depth bias leaves the floor lit where the light
        // passed through a caster's lowest few units, near its foot.
        SD::Vec3 place = ground - light * (16.0f / -light.y);
        place.y = 12.0f;
        qvtest::PlaceAt(box, place);
        if (frame < 33) return false;
        graphics->SetRenderShadows(false);
        lit = RedrawStill(*session_);
        graphics->SetRenderShadows(true);
        shadowed = RedrawStill(*session_);
        area = displaytest::RenderArea(lit);
        const qvtest::OnScreen at = qvtest::ProjectOnScreen(*camera, ground);
        spotShown = at.Shown();
        const int x = area.left + int((at.x + 1.0f) * 0.5f * area.Width());
        const int y = area.top + int((1.0f - at.y) * 0.5f * area.Height());
        spot = {x - 3, y - 3, x + 4, y + 4};
        return true;
    });
    qvdisplay::KeepFrames({{"sun-lit", &lit}, {"sun-shadowed", &shadowed}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(sunFound) << "the world has no sun";
    ASSERT_FALSE(lit.rgba.empty()) << "the world was never reached";
    ASSERT_TRUE(spotShown) << "the floor 12 units ahead is out of the picture";
    // Where the sun says the tower's shadow falls, the floor is darker.
    EXPECT_GE(ShareDarker(lit, shadowed, spot, 24), 0.8) << "no shadow where the sun throws it";
    // The camera looks over the floor towards the horizon at mid-height: the sky above it has
    // nothing nearer to the sun to shade it; below it, the tower's shadow (a strip 16 units wide
    // and, under the low sun, over a hundred long) covers more than half of the floor below the
    // horizon (57% measured at 480 x 300), and shadows never brighten.
    const int h = area.bottom;
    const Change sky = Compare(lit, shadowed, 24, area.top, area.top + area.Height() * 2 / 5);
    const Change floor = Compare(lit, shadowed, 24, area.top + area.Height() * 3 / 5, h);
    const size_t floorPixels = static_cast<size_t>(lit.width) * (h - (area.top + area.Height() * 3 / 5));
    EXPECT_GE(floor.darker, floorPixels / 3) << "the shadows darken too little of the floor";
    EXPECT_LE(floor.brighter, floor.darker / 50) << "shadows brighten the floor";
    EXPECT_LE(sky.darker + sky.brighter, floorPixels / 100) << "shadows change the sky";
}

TEST_F(WeatherDisplay, TheStormsRainStreaksTheFrame) {
    Frame dry, wet, dryAgain;
    bool stormFound = false;
    const SD::RunSummary summary = PlayIntoTheWorld([&](unsigned long frame) {
        SD::GameObject* storm = SD::Factory_::GetGameObjectByName("RainStorm");
        auto* rain =
            storm ? static_cast<Aperture::Photon::RainSystem*>(storm->GetComponent(SD::CID_RainSystem)) : nullptr;
        stormFound = rain != nullptr;
        if (!rain) return true;
        // The storm's logic switches its rain on once the sky has darkened; here at once.
        if (frame == 20) rain->SetActive(true);
        if (frame < 40) return false;
        dry = RedrawStill(*session_);
        wet = RedrawStill(*session_, rain);
        dryAgain = RedrawStill(*session_);
        return true;
    });
    qvdisplay::KeepFrames({{"rain-dry", &dry}, {"rain-wet", &wet}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(stormFound) << "the player carries no rain storm";
    const Change change = Compare(dry, wet, 30, 0, dry.height);
    const Change still = Compare(dry, dryAgain, 30, 0, dry.height);
    const size_t pixels = dry.rgba.size() / 4;
    // Drawn again without the rain, the still scene is the same frame: what changes is the rain.
    EXPECT_LE(still.brighter + still.darker, pixels / 1000) << "the scene does not stand still";
    // Thin streaks here and there over the sky and the floor, seen from the vehicle at its start:
    // light added, nothing darkened.
    EXPECT_GE(change.brighter, pixels / 400) << "too few streaks";
    EXPECT_LE(change.darker, change.brighter / 20) << "rain darkens the frame";
    // The streaks are white to blue-grey, not a colour of their own: where they fall, every
    // channel fills at least a third as much of the room it had below full brightness as the
    // channel that fills most (over the red of the sky the red has little room left); a channel
    // with less than one level of room a pixel is not judged.
    double filled[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < 3; ++c) filled[c] = change.headroom[c] > 0.0 ? change.added[c] / change.headroom[c] : 0.0;
    const double most = std::max({filled[0], filled[1], filled[2]});
    for (int c = 0; c < 3; ++c) {
        if (change.headroom[c] >= change.brighter) {
            EXPECT_GE(filled[c], most / 3) << "channel " << c << " of the streaks";
        }
    }
}

// A season's light as the season cycle sets it: the world's season and its transitions, and the
// storm's darkness, with the storm's rain falling or not.
struct SeasonLight {
    const char* name;
    SD::Season season;
    float transitions[SD::kSeasonTransitionCount];
    float storm;
};
constexpr SeasonLight kSeasonLights[] = {
    {"spring", SD::Season::kSpring, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"summer", SD::Season::kSummer, {1.0f, 0.0f, 0.0f}, 0.0f},
    {"the storm", SD::Season::kSummer, {1.0f, 0.0f, 0.0f}, 1.0f},
    {"fall", SD::Season::kFall, {1.0f, 1.0f, 0.0f}, 0.0f},
    {"winter", SD::Season::kWinter, {1.0f, 1.0f, 1.0f}, 0.0f},
};

void SetWorldSeason(const SeasonLight& light) {
    SD::WorldSeason& world = SD::WorldSeason::Get();
    world.Set(SD::Season::kWinter, light.transitions[2]);
    world.Set(SD::Season::kFall, light.transitions[1]);
    world.Set(SD::Season::kSummer, light.transitions[0]);
    world.Enter(light.season);
}

// The pixels about a point of the world as the frame shows it, 4 either side; empty when the point
// is out of the picture.
qvdisplay::Box AboutPoint(const Frame& frame, const Aperture::Camera& camera, const SD::Vec3& point) {
    const qvtest::OnScreen at = qvtest::ProjectOnScreen(camera, point);
    if (!at.Shown()) return {};
    const qvdisplay::Box area = displaytest::RenderArea(frame);
    const int x = area.left + int((at.x + 1.0f) * 0.5f * area.Width());
    const int y = area.top + int((1.0f - at.y) * 0.5f * area.Height());
    return {x - 4, y - 4, x + 5, y + 5};
}

// The gathering still to fly through, seen from as far as the next one is after a visit, beside a
// dark one (to come or gathered), from each side (its faces the sun lights and those it leaves to
// the sky's light alone) in each season's light: the lit cube stays orange and far from the dark
// cube's colour, and the storm's rain drawn over it leaves it as it was.
TEST_F(WeatherDisplay, TheLitGatheringStandsApartFromTheDarkOnesInEverySeasonsLightAndTheRainLeavesItSeen) {
    constexpr float kAway = 160.0f, kApart = 14.0f;
    constexpr unsigned long kSettle = 40;
    // The eye's bearings round the gathering, as directions it looks in.
    const SD::Vec3 kLooks[] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}};
    constexpr size_t kSides = std::size(kLooks), kLights = std::size(kSeasonLights);
    struct Seen {
        qvdisplay::Colour lit, dark;
        bool shown = false;
    } seen[kSides][kLights];
    Frame frames[kLights], dryStorm;
    double rainCover = 0.0, rainOver = 0.0;
    bool stormFound = false, litFound = false;
    unsigned long rainFrom = 0;
    const SD::RunSummary summary = PlayIntoTheWorld([&](unsigned long frame) {
        SD::GameObject* lit = SD::Factory_::GetGameObjectByName("Gathering_0");
        SD::GameObject* dark = SD::Factory_::GetGameObjectByName("Gathering_1");
        SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
        SD::GameObject* eyeObject = SD::Factory_::GetGameObjectByName("PlayerCam");
        SD::GameObject* storm = SD::Factory_::GetGameObjectByName("RainStorm");
        auto* rain =
            storm ? static_cast<Aperture::Photon::RainSystem*>(storm->GetComponent(SD::CID_RainSystem)) : nullptr;
        stormFound = rain != nullptr;
        if (!lit || !dark || !vehicle || !eyeObject || !rain) return true;
        // The first gathering lights up as the intro hands the controls over.
        const auto* light = static_cast<const Aperture::Light*>(lit->GetComponent(SD::CID_Light));
        litFound = light && light->GetColor().x > 0.9f;
        if (!litFound) return frame > 600;
        // The storm's rain falls about the vehicle, its drops fading in.
        const SD::Vec3 middle = lit->GetTransform().GetPos();
        if (rainFrom == 0) {
            rainFrom = frame;
            rain->SetActive(true);
        }
        if (frame < rainFrom + 20) return false;
        Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        if (!camera) return true;
        // Each season's light for kSettle frames, its colours followed by the season cycle and the
        // lit gathering's glow, then the frames from every side.
        const unsigned long step = frame - rainFrom - 20;
        const size_t i = step / kSettle;
        if (i >= kLights) return true;
        SetWorldSeason(kSeasonLights[i]);
        QV::SowlarSystem_::GetInstance().SetStormDarkness(kSeasonLights[i].storm);
        for (size_t side = 0; side < kSides; ++side) {
            // The dark cube beside the lit one; the eye kAway back, the vehicle out of the picture
            // behind it, its rain ahead of it.
            const SD::Vec3 look = kLooks[side], right(look.z, 0.0f, -look.x);
            dark->GetTransform().SetPos(middle + right * kApart);
            const SD::Vec3 eye = middle + right * (kApart / 2.0f) - look * kAway + SD::Vec3(0.0f, 6.0f, 0.0f);
            qvtest::PlaceAt(vehicle, eye - look * 30.0f);
            vehicle->GetTransform().SetOrient(SD::Mtx33::LookAt(look, SD::Vec3(0.0f, 1.0f, 0.0f)));
            if (step % kSettle != kSettle - 1) return false;
            eyeObject->GetTransform().SetPos(eye);
            eyeObject->GetTransform().SetOrient(
                SD::Mtx33::LookAt(middle + right * (kApart / 2.0f) - eye, SD::Vec3(0.0f, 1.0f, 0.0f)));
            const bool stormy = kSeasonLights[i].storm > 0.0f;
            const Frame shown = RedrawStill(*session_, stormy ? rain : nullptr);
            if (side == 0) frames[i] = shown;
            const qvdisplay::Box litBox = AboutPoint(shown, *camera, middle);
            const qvdisplay::Box darkBox = AboutPoint(shown, *camera, dark->GetTransform().GetPos());
            seen[side][i].shown = litBox.Width() > 0 && darkBox.Width() > 0;
            if (!seen[side][i].shown) continue;
            seen[side][i].lit = qvdisplay::MeanColour(shown, litBox);
            seen[side][i].dark = qvdisplay::MeanColour(shown, darkBox);
            if (!stormy) continue;
            const Frame dry = RedrawStill(*session_);
            if (side == 0) dryStorm = dry;
            rainCover = std::max(rainCover, ShareDarker(shown, dry, litBox, 30) + ShareDarker(dry, shown, litBox, 30));
            const Change change = Compare(dry, shown, 30, 0, dry.height);
            rainOver = std::max(rainOver, double(change.brighter + change.darker) / (dry.rgba.size() / 4));
        }
        return false;
    });
    qvdisplay::KeepFrames({{"season-spring", &frames[0]},
                           {"season-summer", &frames[1]},
                           {"season-storm", &frames[2]},
                           {"season-storm-dry", &dryStorm},
                           {"season-fall", &frames[3]},
                           {"season-winter", &frames[4]}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(stormFound) << "the player carries no rain storm";
    ASSERT_TRUE(litFound) << "the first gathering never lit up";
    for (size_t side = 0; side < kSides; ++side)
        for (size_t i = 0; i < kLights; ++i) {
            SCOPED_TRACE(std::string(kSeasonLights[i].name) + ", looking along side " + std::to_string(side));
            ASSERT_TRUE(seen[side][i].shown) << "the gatherings are out of the picture";
            const qvdisplay::Colour& a = seen[side][i].lit;
            const qvdisplay::Colour& b = seen[side][i].dark;
            std::printf("[ measured ] %s, side %zu: the lit cube %s, the dark one %s\n", kSeasonLights[i].name, side,
                        qvdisplay::Describe(a).c_str(), qvdisplay::Describe(b).c_str());
            // Orange: well more red than blue, and far from the dark cube.
            EXPECT_GE(a.r - a.b, 100.0);
            EXPECT_GE(qvdisplay::ChannelDistance(a, b), 100.0);
        }
    // The rain's streaks change few of the lit cube's pixels and few of the picture's.
    std::printf("[ measured ] the rain changes %.3f of the lit cube's pixels and %.3f of the picture's at most\n",
                rainCover, rainOver);
    EXPECT_LE(rainCover, 0.1) << "the rain covers the lit gathering";
    EXPECT_LE(rainOver, 0.03) << "the rain's drops cover the picture";
}

// The pixels outside `allowed` that differ between two frames of the same size.
size_t ChangedOutside(const Frame& before, const Frame& after, const qvdisplay::Box& allowed) {
    size_t changed = 0;
    if (before.rgba.size() != after.rgba.size()) return before.rgba.size() / 4;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            if (x >= allowed.left && x < allowed.right && y >= allowed.top && y < allowed.bottom) continue;
            const size_t i = (static_cast<size_t>(y) * before.width + x) * 4;
            if (before.rgba[i] != after.rgba[i] || before.rgba[i + 1] != after.rgba[i + 1] ||
                before.rgba[i + 2] != after.rgba[i + 2])
                ++changed;
        }
    return changed;
}

// The world paused in each season's light, the storm's with its rain falling, stands still behind
// the pause menu: two frames three seconds apart in the pause differ only where the focused
// button's frame pulses.
TEST_F(WeatherDisplay, ThePausedWorldStandsStillInEverySeasonButForTheFocusedButton) {
    constexpr size_t kLights = std::size(kSeasonLights);
    // Frames of a tenth of a second of game time.
    constexpr int kSettle = 10, kIntoThePause = 10, kApart = 30;
    struct Seen {
        Frame first, later;
        qvdisplay::Box focus;
    } seen[kLights];
    Aperture::Photon::RainSystem* rain = nullptr;
    const auto playState = [] { return SD::GameStateManager_::GetInstance()->GetPlayState(); };
    qvtest::StepScript script;
    script.limit = 200;
    script.steps.push_back(
        {"the storm's rain found", [&] {
             SD::GameObject* storm = SD::Factory_::GetGameObjectByName("RainStorm");
             rain =
                 storm ? static_cast<Aperture::Photon::RainSystem*>(storm->GetComponent(SD::CID_RainSystem)) : nullptr;
             return rain != nullptr;
         }});
    for (size_t i = 0; i < kLights; ++i) {
        const SeasonLight& light = kSeasonLights[i];
        const bool stormy = light.storm > 0.0f;
        const std::string name = light.name;
        script.steps.push_back({name + " set", [&, stormy, i] {
                                    SetWorldSeason(kSeasonLights[i]);
                                    QV::SowlarSystem_::GetInstance().SetStormDarkness(kSeasonLights[i].storm);
                                    if (rain->IsRaining() != stormy) rain->SetActive(stormy);
                                    return true;
                                }});
        script.steps.push_back({name + " settled", qvtest::StepScript::Wait(kSettle)});
        script.steps.push_back({name + ": pause pressed", displaytest::Tap(SDL_SCANCODE_ESCAPE)});
        script.steps.push_back({name + ": paused", [&] {
                                    return playState() == SD::GameStateManager_::kPause &&
                                           SpriteOf(QV::HudCollector::kFocusFrame) != nullptr;
                                }});
        script.steps.push_back({name + ": into the pause", qvtest::StepScript::Wait(kIntoThePause)});
        script.steps.push_back({name + ": seen", [&, i] {
                                    seen[i].first = displaytest::Shown(*session_);
                                    const Aperture::UISprite* frame = SpriteOf(QV::HudCollector::kFocusFrame);
                                    const SD::Vec3& at = frame->GetOwner()->GetTransform().GetLocalPos();
                                    seen[i].focus = displaytest::SpriteBox(displaytest::RenderArea(seen[i].first), at.x,
                                                                           at.y, *frame);
                                    return true;
                                }});
        script.steps.push_back({name + ": three seconds on", qvtest::StepScript::Wait(kApart)});
        script.steps.push_back({name + ": seen again", [&, i] {
                                    seen[i].later = displaytest::Shown(*session_);
                                    return true;
                                }});
        script.steps.push_back({name + ": resume pressed", displaytest::Tap(SDL_SCANCODE_ESCAPE)});
        script.steps.push_back({name + ": playing again", [&] { return playState() == SD::GameStateManager_::kPlay; }});
    }
    const SD::RunSummary summary = PlayIntoTheWorld([&](unsigned long) {
        script.Advance();
        return script.Finished() || !script.stuck.empty();
    });
    qvdisplay::KeepFrames({{"paused-storm", &seen[2].first},
                           {"paused-storm-later", &seen[2].later},
                           {"paused-fall", &seen[3].first},
                           {"paused-fall-later", &seen[3].later}});
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    for (size_t i = 0; i < kLights; ++i) {
        SCOPED_TRACE(kSeasonLights[i].name);
        // The frame's pulse may spread a pixel past its sprite through the filtering.
        const qvdisplay::Box focus = {seen[i].focus.left - 2, seen[i].focus.top - 2, seen[i].focus.right + 2,
                                      seen[i].focus.bottom + 2};
        const size_t outside = ChangedOutside(seen[i].first, seen[i].later, focus);
        std::printf("[ measured ] %s: %zu pixels changed outside the focused button in three seconds of the pause\n",
                    kSeasonLights[i].name, outside);
        EXPECT_EQ(outside, 0u) << "the world moved behind the pause menu";
    }
}

}  // namespace
