// The numbers scripts hand the engine's script classes and functions, judged as numbers read from
// a file are: one that is no number, infinite, or outside what its field can mean is held to its
// range or refused, and told once for its script line and method.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "PlayTestSupport.h"
#include "engine/LuaTestSupport.h"
#include "engine/ObjectBindings.h"
#include "engine/ScriptBindings.h"
#include "game/GameRegistration.h"
#include "graphics/components/LightScript.h"
#include "physics/PhysicsRegistration.h"
#include "runtime/Registration.h"
#include "runtime/RuntimeScriptBindings.h"
#include "support/CapturedLog.h"

namespace {

using namespace playtest;

class ScriptNumbersTest : public PlayFixture {
protected:
    ScriptNumbersTest() {
        // The script classes of the layers under the game join the tables once per process, as
        // start-up adds them.
        static const bool added = [] {
            SD::AddScriptClass(Aperture::LightScriptClass());
            return true;
        }();
        (void)added;
        SD::AddRuntimeScriptClasses();
        Gedankenexperiment::SupplyPhysicsClasses(registrations);
        QV::SupplyGameClasses(registrations);
        lua = std::make_unique<luatest::LuaHost>();
        Blueprints(VehicleBlueprint("Vehicle") + Blueprint("Lamp", TransformXml({}) + "<Light/>"));
    }
    void Global(const char* name, SD::Component* component) {
        SD::PushComponent(lua->host.L, component);
        lua_setglobal(lua->host.L, name);
    }
    SD::Registrations registrations;
    std::unique_ptr<luatest::LuaHost> lua;
};

TEST_F(ScriptNumbersTest, NumbersHandedToTheEnginesScriptClassesAreCheckedAndTold) {
    SD::GameObject* vehicle = Spawn("Vehicle", "Player");
    SD::GameObject* lamp = Spawn("Lamp", "Lamp");
    Global("body", BodyOf(vehicle));
    Global("light", lamp->GetComponent(SD::CID_Light));
    SD::InterpolatorF fade;
    SD::PushInterpolator(lua->host.L, &fade);
    lua_setglobal(lua->host.L, "fade");
    ASSERT_TRUE(lua->Run("audio = AudioLogic_.GetInstance() i = Input_.GetInstance()"));
    struct Case {
        const char* code;
        const char* expected;
        const char* said;
    };
    const Case cases[] = {
        {"r = random(0/0, 0)", "0", ": random numbers: \"random(first)\" nan is not a number; 0 is used"},
        {"local x = frandom(1, 1/0) r = x >= 0 and x <= 1", "true",
         ": random numbers: \"frandom(second)\" inf is infinite; 0 is used"},
        {"local x = drandom(0/0, 1) r = x >= 0 and x <= 1", "true",
         ": random numbers: \"drandom(first)\" nan is not a number; 0 is used"},
        {"audio:SetGlobalVolume(0.25) audio:SetGlobalVolume(0/0) r = audio:GetGlobalVolume()", "0.25",
         ": the audio logic: \"SetGlobalVolume\" nan is not a number; 0.25 is used"},
        {"i:SetXPadRumbleFine(2, 0) r = 1", "1",
         ": the input system: \"SetXPadRumbleFine(strength)\" 2 is above 1; 1 is used"},
        {"i:BindAnalog('Steer', key_A, key_D, -1/0) r = 1", "1",
         ": the input system: \"BindAnalog(scale)\" -inf is infinite; 1 is used"},
        {"r = i:GetKeyState(0/0)", "false", ": the input system: \"GetKeyState\" nan is not a number; -1 is used"},
        {"fade:Start(0, 1, 2) fade:Start(0, 1, -3) r = fade:GetValue()", "0",
         ": an interpolator: \"Start(duration)\" -3 is below 0; 2 is used"},
        {"body:SetMass(-5) r = 1", "1",
         ": object [Player] (blueprint [Vehicle]): \"SetMass\" -5 is below 0; 0 is used"},
        {"local v = Vec3() v:SetX(-2e6) body:SetPos(v) r = 1", "1",
         ": object [Player] (blueprint [Vehicle]): \"SetPos[0]\" -2000000 is below -1000000; -1000000 is used"},
        {"light:SetLightColorR(1e30) r = light:GetLightColorR()", "255",
         ": object [Lamp] (blueprint [Lamp]): \"SetLightColorR\" 1e+30 is above 255; 255 is used"},
        {"light:SetType(7) r = light:GetType()", "0",
         ": object [Lamp] (blueprint [Lamp]): \"SetType\" 7 is above 3; 0 is used"},
        {"r = tostring(light:Base():GetComponent(1/0))", "nil",
         ": object [Lamp] (blueprint [Lamp]): \"GetComponent\" inf is infinite; -1 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qvtest::CapturedLog log;
        // Twice from one place: told the first time only.
        ASSERT_TRUE(lua->Run(std::string("r = nil for n = 1, 2 do ") + c.code + " end r = tostring(r)"));
        EXPECT_EQ(lua->Text("r"), c.expected);
        EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "[string \""), 1u) << "the script line is named\n" << log.Text();
    }
    // What the refused numbers left: a scale of 1, the duration before, and the mass held to 0.
    keys = {SD::key_D};
    Play(1, 0.1f);
    EXPECT_EQ(input.GetAnalog("Steer"), 1.0f);
    EXPECT_EQ(fade.GetDuration(), 2.0);
    EXPECT_EQ(BodyOf(vehicle)->GetMass(), 0.0f);
}

}  // namespace
