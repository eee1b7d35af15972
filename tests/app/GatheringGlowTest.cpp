// The throttle alone carries the vehicle from the start through the first gathering. Before it
// is flown through, it alone glows orange (its light on, its cube lit orange) and the second is a
// dark cube; once its fireflies are collected it goes dark like every gathering done, and the
// second glows, in the picture beside the vehicle once the camera is back behind it. A dark cube
// shows its own cool colour, which its warm shading draws a dark grey a player can still see
// against the sky and the sea: never black and never orange. Read from the sample world's own
// blueprints at 20 frames a second of the game's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "game/components/LightLogic.h"
#include "game/components/SowlarSystem.h"
#include "graphics/components/Geometry.h"
#include "engine/Transform.h"
#include "game/player/PlayerLogic.h"
#include "graphics/components/Light.h"
#include "game/editor/LevelEditor.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"
#include "tests/game/LevelEditorProbe.h"
#include "tests/game/PlayerLogicProbe.h"

namespace {

struct Glow {
    SD::Vec4 cube, light;
};

Glow GlowOf(const char* name) {
    SD::GameObject* object = SD::Factory_::GetGameObjectByName(name);
    if (!object) return {};
    const auto* geometry = static_cast<const Aperture::Geometry*>(object->GetComponent(SD::CID_Geometry));
    const auto* light = static_cast<const Aperture::Light*>(object->GetComponent(SD::CID_Light));
    return {geometry ? geometry->GetColor() : SD::Vec4(), light ? light->GetColor() : SD::Vec4()};
}

// A gathering to fly through: its light on, its cube glowing the light's orange.
void ExpectGlowing(const Glow& glow) {
    EXPECT_GT(glow.light.x, 0.9f);
    EXPECT_GT(glow.cube.x, 0.9f);
    EXPECT_NEAR(glow.cube.y, 0.6f * QV::FadeInLightLogic::kBulbGlow, 0.05f);
    EXPECT_LT(glow.cube.z, 0.3f * QV::FadeInLightLogic::kBulbGlow);
}

// A gathering still to come or done: its light out, its cube its own colour, bluer than it is
// red, and not black.
void ExpectDark(const Glow& glow) {
    EXPECT_EQ(glow.light.x + glow.light.y + glow.light.z, 0.0f);
    EXPECT_GT(glow.cube.z, glow.cube.x);
    EXPECT_GE(glow.cube.x + glow.cube.y + glow.cube.z, 0.6f) << "a black cube";
    EXPECT_LE(glow.cube.x, 0.5f);
    EXPECT_EQ(glow.cube.w, 1.0f);
}

// The angle in degrees between two directions.
double Between(const SD::Vec3& a, const SD::Vec3& b) {
    const double c = a.GetNormalized().Dot(b.GetNormalized());
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / 3.14159265358979;
}

TEST(GatheringGlow, TheFirstGatheringGlowsUntilItIsGatheredThenGoesDarkAndTheSecondGlows) {
    constexpr double kBefore = 2.0, kAfter = 12.0;
    Glow firstBefore, secondBefore, firstAfter, secondAfter;
    int counter = -1;
    // When the camera is back behind the vehicle after its visit: the second gathering's angle
    // from the middle of the picture and from the vehicle.
    bool wasOff = false, placed = false;
    double fromMiddle = -1.0, fromVehicle = -1.0;
    const auto throttle = [](double, SD::GameObject&, std::set<uint32_t>& keys) { keys = {SD::key_SPACE}; };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
        const bool controls = logic && qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
        SD::GameObject* camera = SD::Factory_::GetGameObjectByName("PlayerCam");
        SD::GameObject* second = SD::Factory_::GetGameObjectByName("Gathering_1");
        if (seconds > 1.0 && !controls) wasOff = true;
        if (wasOff && controls && !placed && camera && second) {
            placed = true;
            const SD::Vec3 eye = camera->GetTransform().GetLocalPos();
            const SD::Vec3 toSecond = second->GetTransform().GetLocalPos() - eye;
            fromMiddle = Between(camera->GetTransform().GetDir(), toSecond);
            fromVehicle = Between(vehicle.GetTransform().GetLocalPos() - eye, toSecond);
            std::printf(
                "back behind the vehicle at %.2f s: the second gathering %.1f degrees from the middle of the "
                "picture, %.1f from the vehicle, %.0f units away\n",
                seconds, fromMiddle, fromVehicle, toSecond.Length());
        }
        if (std::fabs(seconds - kBefore) < 1e-6) {
            firstBefore = GlowOf("Gathering_0");
            secondBefore = GlowOf("Gathering_1");
        }
        if (std::fabs(seconds - kAfter) < 1e-6) {
            firstAfter = GlowOf("Gathering_0");
            secondAfter = GlowOf("Gathering_1");
            counter = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        }
    };
    ASSERT_TRUE(qvtest::FlyHeld(1.0 / 20.0, kAfter, throttle, everyFrame));
    ASSERT_EQ(counter, 1) << "the first gathering was not gathered";
    {
        SCOPED_TRACE("the first, before it is flown through");
        ExpectGlowing(firstBefore);
    }
    {
        SCOPED_TRACE("the second, before the first is gathered");
        ExpectDark(secondBefore);
    }
    {
        SCOPED_TRACE("the first, gathered");
        ExpectDark(firstAfter);
    }
    {
        SCOPED_TRACE("the second, called by the first");
        ExpectGlowing(secondAfter);
    }
    // Once the camera is back behind the vehicle the second is in the picture, beside the vehicle
    // and not hidden behind its body and wings.
    ASSERT_TRUE(placed) << "the camera never came back behind the vehicle";
    EXPECT_LE(fromMiddle, 15.0);
    EXPECT_GE(fromVehicle, 8.0);
}

// The level editor's reload (F2, Ctrl+O, F2) makes the level's objects anew while the story goes
// on where it stood: reloaded before the first gathering is flown through, the first glows and the
// throttle alone gathers it; reloaded once it is gathered, the second glows and the first is dark.
TEST(GatheringGlow, AReloadInTheEditorKeepsTheStoryAndItsGlowingGathering) {
    const struct {
        const char* when;
        double reloadAt;  // seconds of flight at the first key
        int counter;      // the story's counter at the end
    } cases[] = {{"before the first is gathered", 0.25, 1}, {"after the first is gathered", 12.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        constexpr double kLook = 2.5;  // seconds after the reload's last key
        const double end = c.reloadAt + (c.reloadAt < 1.0 ? 14.0 : 1.0 + kLook);
        Glow first, second;
        int counter = -1;
        bool reloaded = false;
        // F2, Ctrl+O and F2 again, a look apart, with a look between them that lets the keys go.
        const auto pilot = [&](double seconds, SD::GameObject&, std::set<uint32_t>& keys) {
            SD::Input_::GetInstance()->SetDevKeysEnabled(true);
            const double step = seconds - c.reloadAt;
            if (step >= -1e-6 && step < 1.0 + 1e-6) {
                const int look = static_cast<int>(std::lround(step / 0.25));
                keys.clear();
                if (look == 0 || look == 4) keys = {SD::key_F2};
                if (look == 2) keys = {SD::key_CONTROL, SD::key_O};
                return;
            }
            keys = {SD::key_SPACE};
        };
        const auto everyFrame = [&](double seconds, SD::GameObject&) {
            auto* editor = QV::LevelEditor::GetInstance();
            for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*editor))
                reloaded = reloaded || line.text == "Loaded World_v6";
            if (std::fabs(seconds - end) < 1e-6) {
                first = GlowOf("Gathering_0");
                second = GlowOf("Gathering_1");
                counter = QV::SowlarSystem_::GetInstance().GetStoryCounter();
            }
        };
        ASSERT_TRUE(qvtest::FlyHeld(1.0 / 20.0, end, pilot, everyFrame));
        ASSERT_TRUE(reloaded) << "Ctrl+O did not reload the level";
        EXPECT_EQ(counter, c.counter);
        {
            SCOPED_TRACE("the first");
            ExpectDark(first);
        }
        {
            SCOPED_TRACE("the second");
            ExpectGlowing(second);
        }
    }
}

}  // namespace
