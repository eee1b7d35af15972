// The game played in a real window as a person plays it (run by tools/window-check.sh under a
// virtual X server with the software OpenGL renderer): keys through the window system from the
// splash through the menu and the intro into the world, then half a minute of flight at the real
// clock, steering for the gatherings the frame shows with a person's timing: each choice of keys
// held a quarter of a second at least and made a quarter of a second after the frame it read. The
// camera shows the horizon throughout (never only ground, only sea or only sky for more than a
// second), the fireflies' light never covers a tenth of the picture, and the first gathering
// comes on screen.
// A second check takes the story through its seasons to the ending, for the screenshots a
// reviewer looks at; QV_FRAMES=<folder> keeps them, named by what they show.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <optional>
#include <iomanip>
#include <sstream>
#include <string>

#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "display/GameInWindow.h"
#include "display/RenderArea.h"
#include "engine/Factory.h"
#include "game/components/SowlarSystem.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "platform/os/Clock.h"
#include "support/PlaceObject.h"
#include "support/StepScript.h"
#include "tests/app/Newcomer.h"
#include "tests/display/FireflyLight.h"
#include "tests/display/PlayInWindow.h"
#include "tests/display/SdlSessionProbe.h"
#include "tests/game/SowlarSystemProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using displaytest::FinalPoemShown;
using displaytest::Flying;
using displaytest::IntoTheWorld;
using qvdisplay::Frame;

// Seconds of the wall clock, which the game's clock follows in the flight.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A person's timing: a choice of keys is held this long at least, and made this long after the
// frame it was read from.
constexpr double kPersonHolds = qvtest::kPersonsHoldSeconds;
constexpr double kPersonReacts = qvtest::kPersonsReactionSeconds;
// The fireflies' light is measured this often in flight, and may light this much of the picture.
constexpr double kLightEvery = 1.0;
constexpr double kMostLight = 0.10;

// What the camera's picture holds of the world's ground plane: its horizon on screen, or only
// ground (the horizon above the picture, or the eye under the ground), or only sky (the horizon
// below it). The horizon is where the eye's own height meets the picture far ahead.
enum class View { kHorizon, kOnlyGround, kOnlySky };
View CameraView(const Aperture::Camera& camera) {
    const SD::Vec3 eye = camera.GetEye();
    if (eye.y < 0.0f) return View::kOnlyGround;
    SD::Vec3 flat(gfxtest::CameraProbe::GetViewDir(camera).x, 0.0f, gfxtest::CameraProbe::GetViewDir(camera).z);
    if (flat.LengthSq() < 1e-6f)
        return gfxtest::CameraProbe::GetViewDir(camera).y < 0.0f ? View::kOnlyGround : View::kOnlySky;
    const qvtest::OnScreen horizon = qvtest::ProjectOnScreen(camera, eye + flat.GetNormalized() * 10000.0f);
    if (horizon.y > 1.0f) return View::kOnlyGround;
    if (horizon.y < -1.0f) return View::kOnlySky;
    return View::kHorizon;
}

class PlayingDisplay : public displaytest::GameInWindow {
protected:
    Frame Shown() const {
        return {SdlSessionProbe::LastFrameWidth(*session_), SdlSessionProbe::LastFrameHeight(*session_),
                SdlSessionProbe::LastFrame(*session_)};
    }
    void Keep(const std::string& name) const {
        const Frame shown = Shown();
        qvdisplay::KeepFrames({{name.c_str(), &shown}});
    }
};

TEST_F(PlayingDisplay, HalfAMinuteOfFlightAtTheRealClockKeepsTheHorizonInViewAndFindsTheFirstGathering) {
    // The game's clock follows the wall clock, frames taking as long as the software renderer
    // needs; it is held for the frames drawn again without the fireflies' light.
    qvtest::SetConfig(tree_, "FrameRateController", "limit_frame_rate", "false");
    clock_.SetStepPerRead(0.0);
    qvtest::StepScript script;
    script.limit = 20000;
    script.steps = IntoTheWorld();
    qvtest::Newcomer person;
    displaytest::WindowKeys keys;
    // The choices read and not yet acted on, with the game time they are due.
    std::deque<std::pair<double, qvtest::HeldControls>> due;
    double flightStart = -1.0, lastRead = 0.0, lastActed = -1.0, oneSidedSince = -1.0, longestOneSided = 0.0;
    double lastLight = 0.0, mostLight = 0.0;
    std::vector<Aperture::Photon::ParticleSystem*> lightOff;
    displaytest::HeldLens lens;
    Frame withLight, mostLit;
    std::string longestWhat;
    bool gatheringSeen = false;
    int kept = 0;
    script.steps.push_back(
        {"half a minute of flight", [&] {
             const double now = clock_.Now();
             if (flightStart < 0.0) {
                 flightStart = lastRead = now;
                 Keep("start-view");
             }
             if (!lightOff.empty()) {
                 // This frame was drawn on the held clock without the light.
                 const double share = displaytest::LitShare(withLight, Shown(), displaytest::RenderArea(withLight));
                 if (share > mostLight) {
                     mostLight = share;
                     mostLit = withLight;
                 }
                 displaytest::SwitchOnFireflyLight(lightOff);
                 lightOff.clear();
                 lens.Release();
                 return false;
             }
             if (now - lastRead >= kPersonHolds) {
                 due.emplace_back(now + kPersonReacts, person.Look(static_cast<float>(now - lastRead)));
                 lastRead = now;
             }
             if (!due.empty() && now >= due.front().first && (lastActed < 0.0 || now - lastActed >= kPersonHolds)) {
                 keys.Hold(due.front().second);
                 due.pop_front();
                 lastActed = now;
             }
             const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
             SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
             if (!camera || !vehicle) return false;
             const View view = CameraView(*camera);
             if (view == View::kHorizon) {
                 oneSidedSince = -1.0;
             } else {
                 if (oneSidedSince < 0.0) oneSidedSince = now;
                 if (now - oneSidedSince > longestOneSided) {
                     longestOneSided = now - oneSidedSince;
                     longestWhat = view == View::kOnlySky ? "only sky" : "only ground or sea";
                 }
             }
             gatheringSeen =
                 gatheringSeen || qvtest::NearestGatheringInSight(*camera, vehicle->GetTransform().GetPos()) ==
                                      std::optional<std::string>("Gathering_0");
             if (now - flightStart >= 5.0 * (kept + 1)) {
                 std::ostringstream name;
                 name << "flight-" << std::setw(2) << std::setfill('0') << 5 * ++kept << "s";
                 Keep(name.str());
             }
             if (now - lastLight >= kLightEvery) {
                 lastLight = now;
                 withLight = Shown();
                 lightOff = displaytest::SwitchOffFireflyLight();
                 if (!lightOff.empty()) lens.Hold();
             }
             return now - flightStart >= 30.0;
         }});
    SD::RunOptions options;
    double wall = WallSeconds();
    options.afterFrame = [&](unsigned long) {
        script.Advance();
        const double now = WallSeconds();
        if (lightOff.empty()) clock_.Advance(now - wall);
        wall = now;
        if (script.Finished() || !script.stuck.empty()) {
            // The sound engine's threads wait on the clock to unload their banks as the program
            // ends: from now on every reading moves it.
            clock_.SetStepPerRead(0.0005);
            SD::Core::GetInstance()->Quit();
        }
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    keys.Hold(qvtest::HeldControls());
    qvdisplay::KeepFrames({{"flight-most-firefly-light", &mostLit}});
    std::printf("[ measured ] flight: one-sided view at most %.2f s, the fireflies' light at most %.2f %%\n",
                longestOneSided, mostLight * 100.0);
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    EXPECT_LE(longestOneSided, 1.0) << "the camera showed " << longestWhat << " for " << longestOneSided << " s";
    EXPECT_LE(mostLight, kMostLight) << "the fireflies' light covered that much of the picture";
    EXPECT_TRUE(gatheringSeen) << "the first gathering never came on screen";
}

// The story flown through quickly: the vehicle is set down in each gathering as soon as its
// fireflies are out, and each season's first look at the way on is kept, then the ending.
TEST_F(PlayingDisplay, EachSeasonAndTheEndingReachTheScreen) {
    qvtest::StepScript script;
    script.limit = 4000;
    script.steps = IntoTheWorld();
    const auto stage = [] {
        return QV::StageNumber(qvtest::SowlarSystemProbe::Stage(QV::SowlarSystem_::GetInstance()));
    };
    // The season each stage opens, kept once its look has come in.
    const std::pair<QV::StoryStage, const char*> seasons[] = {{QV::StoryStage::kSpring, "season-spring"},
                                                              {QV::StoryStage::kSummer, "season-summer"},
                                                              {QV::StoryStage::kFall, "season-fall"},
                                                              {QV::StoryStage::kWinter, "season-winter"}};
    for (const auto& [first, name] : seasons) {
        const int at = QV::StageNumber(first);
        const std::string kept = name;
        script.steps.push_back({"the story at stage " + std::to_string(at), [stage, at] { return stage() >= at; }});
        script.steps.push_back({"its look settled", qvtest::StepScript::Wait(240)});
        script.steps.push_back({kept, [this, kept] {
                                    Keep(kept);
                                    return true;
                                }});
    }
    script.steps.push_back({"the final poem", [] { return FinalPoemShown(); }});
    script.steps.push_back({"the ending", [this] {
                                Keep("ending");
                                return true;
                            }});
    SD::RunOptions options;
    options.afterFrame = [&](unsigned long) {
        // Each gathering whose fireflies are out is reached at once.
        if (Flying())
            for (int i = 0; i <= 8; ++i) {
                SD::GameObject* gathering =
                    SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(i)).c_str());
                SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
                if (gathering && vehicle && i == stage() && qvtest::FirefliesOut(*gathering))
                    qvtest::PlaceAt(vehicle, gathering->GetTransform().GetPos());
            }
        script.Advance();
        if (script.Finished() || !script.stuck.empty()) SD::Core::GetInstance()->Quit();
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    ASSERT_TRUE(summary.clean) << summary.error;
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Where() << ", stage " << stage();
}

}  // namespace
