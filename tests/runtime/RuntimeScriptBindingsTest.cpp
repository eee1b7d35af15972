// Scripts that drive the input system, the window, the game-state manager, interpolators and
// the body-tracking sensor through their script classes, and hostile calls on each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameStateTestSupport.h"
#include "InputFixture.h"
#include "InterpolatorFixture.h"
#include "core/EngineCore.h"
#include "core/MessageSystem.h"
#include "engine/LuaTestSupport.h"
#include "engine/ScriptValue.h"
#include "platform/os/Clock.h"
#include "platform/pad/Pad.h"
#include "platform/sensor/ScriptedSensor.h"
#include "runtime/GameStateManager.h"
#include "runtime/InputCodes.h"
#include "runtime/InterpolatorSystem.h"
#include "runtime/Kinect.h"
#include "runtime/RuntimeScriptBindings.h"

namespace {

// The runtime classes and the input codes join the script tables once per process, as
// start-up adds them before scripting opens.
struct RuntimeBindings {
    // The static initializer runs the additions once per process, however many fixtures build a
    // RuntimeBindings. The repeated call checks that a second addition is harmless.
    RuntimeBindings() {
        static const bool added = [] {
            SD::AddRuntimeScriptClasses();
            SD::AddRuntimeScriptClasses();  // a repeat adds nothing
            return true;
        }();
        (void)added;
    }
};

using luatest::RunCases;

class InputScripts : public qvtest::InputFixture {
protected:
    void SetUp() override {
        // The input fixture comes up first, so the input system exists before the script fetches
        // it into i.
        InputFixture::SetUp();
        lua = std::make_unique<luatest::LuaHost>();
        ASSERT_TRUE(lua->Run("i = Input_.GetInstance()"));
    }
    void TearDown() override {
        // The script host goes before the fixture tears down the input system it refers to.
        lua.reset();
        InputFixture::TearDown();
    }

    RuntimeBindings bindings;
    std::unique_ptr<luatest::LuaHost> lua;
};

TEST_F(InputScripts, KeysPadsAndNamesFromAScript) {
    platform::ConnectPad(0);
    platform::PadInput pad;
    // Full left stick and full right trigger; the script reads these back as 1 and 1, with the
    // untouched left stick y as 0.
    pad.thumbLX = 32767;
    pad.rightTrigger = 255;
    platform::SetPadInput(0, pad);
    // Scanning makes the newly connected pad count before the frame is run.
    input->ScanPads();
    Key(SD::key_A, true);
    Frame();
    RunCases(*lua,
             {
                 {"r = i:VName()", "Input", ""},
                 {"r = getmetatable(i) == Input_", "true", ""},
                 {"r = tostring(i:GetKeyState(key_A)) .. tostring(i:GetKeyStateTriggered(65.4))", "truetrue", ""},
                 {"r = i:GetKeyStateReleased(key_A)", "false", ""},
                 {"r = i:GetKeyState(key_B)", "false", ""},
                 {"r = Input_.GetKeyState(nil, key_A)", "true", ""},  // any self: the one input system
                 {"r = i:GetFirstPressedKey() .. ' ' .. i:GetFirstTriggeredKey() .. ' ' .. i:GetFirstReleasedKey()",
                  "288 288 0", ""},  // the pad's trigger outranks the keys
                 {"r = i:GetKeyName(key_A) .. '|' .. i:GetKeyName(0) .. '|' .. i:GetKeyName(xpad1_A)",
                  "key_A|No Key Pressed|xpad1_A", ""},
                 {"r = i:GetXPadAxisLX(0) .. ' ' .. i:GetXPadAxisRTrig(0) .. ' ' .. i:GetXPadAxisLY(0)", "1 1 0", ""},
                 {"i:SetDevKeysEnabled(false) r = tostring(i:GetDevKeysEnabled()) .. tostring(i:GetKeyState(key_A))",
                  "falsefalse", ""},
                 {"i:SetDevKeysEnabled(1) r = i:GetDevKeysEnabled()", "true", ""},
                 {"i:WipeKeystateBuffers() r = i:GetFirstPressedKey()", "0", ""},
             });
}

// Codes and pad indices outside the tables read as nothing.
TEST_F(InputScripts, HostileCodesAndPadIndicesReadAsNothing) {
    // Every code but 0 is held down, so any hostile code that landed on a real key would read
    // true.
    for (uint32_t code = 1; code < 256; ++code) Key(code, true);  // every key but code 0
    Frame();
    // Out-of-range and non-number codes read false, and key names for them read nil. A table reads
    // as "No Key Pressed", the same as code 0. Rumble, clear and bind calls with bad codes run
    // without error. A non-string binding name raises the argument error.
    RunCases(
        *lua,
        {
            {"r = tostring(i:GetKeyState(-1)) .. tostring(i:GetKeyState(394)) .. tostring(i:GetKeyState(1e300))",
             "falsefalsefalse", ""},
            {"r = tostring(i:GetKeyStateTriggered(-1e300)) .. tostring(i:GetKeyStateReleased(0/0))", "falsefalse", ""},
            {"r = i:GetKeyState('x')", "false", ""},
            {"r = tostring(i:GetKeyName(394)) .. tostring(i:GetKeyName(-1)) .. tostring(i:GetKeyName({}))",
             "nilnilNo Key Pressed", ""},
            {"r = i:GetXPadAxisLX(4) .. i:GetXPadAxisRY(-1) .. i:GetXPadAxisLTrig(1e12)", "000", ""},
            {"i:SetXPadRumbleFine(1, 4) i:SetXPadRumbleCoarse(1, -1) i:PauseRumble(true, 2^40) r = 1", "1", ""},
            {"i:ClearDigitalKey(-7) i:ClearAnalogKey(1e40) r = 1", "1", ""},
            {"i:BindDigital('Bad', -5) i:BindDigital('Bad', 394) i:BindAnalog('Bad', 1e10, -3) r = 1", "1", ""},
            {"i:BindDigital({}, key_A) r = 1", "1", "error: Argument 2 is not a string value."},
            {"r = i:GetDigital(nil)", "nil", "error: Argument 2 is not a string value."},
            {"r = i:GetAnalog(print)", "nil", "error: Argument 2 is not a string value."},
        });
    // A fresh frame after the binds: with every key still held, 'Bad' reads false and 0, so no
    // hostile code was bound to a real key.
    Frame();
    RunCases(*lua, {{"r = tostring(i:GetDigital('Bad')) .. i:GetAnalog('Bad')", "false0", ""}});
}

TEST_F(InputScripts, BindingsAndRumbleMadeByAScript) {
    platform::ConnectPad(0);
    input->ScanPads();
    // Jump is bound to two codes, Steer and Throttle to a pair of keys each, and Steer is given
    // the extra 0.5 argument. The rumble is set before the frame that sends it.
    ASSERT_TRUE(lua->Run(R"(
        i:BindDigital('Jump', key_SPACE)
        i:BindDigital('Jump', xpad1_A)
        i:BindDigital('Up', key_UP)
        i:BindAnalog('Steer', key_LEFT, key_RIGHT, 0.5)
        i:BindAnalog('Throttle', key_DOWN, key_UP)
        i:SetXPadRumbleFine(0.5, 0)
    )"));
    Key(SD::key_SPACE, true);
    Key(SD::key_RIGHT, true);
    Key(SD::key_UP, true);
    // SPACE, RIGHT and UP are held. Jump reads pressed through SPACE, Steer reads 0.5 and Throttle
    // reads 1.
    Frame();
    ASSERT_FALSE(platform::RecordedVibrations(0).empty());
    EXPECT_EQ(platform::RecordedVibrations(0).back(), (platform::PadVibration{0, 32767}));
    RunCases(*lua,
             {
                 {"r = tostring(i:GetDigital('Jump')) .. tostring(i:GetDigitalTriggered('Jump'))", "truetrue", ""},
                 {"r = i:GetAnalog('Steer') .. ' ' .. i:GetAnalog('Throttle')", "0.5 1", ""},
                 {"r = i:GetDigital('Never bound')", "false", ""},
                 {"i:ClearDigitalKey(key_SPACE) i:ClearAnalog('Steer') i:PauseRumble(true, 0) r = 1", "1", ""},
             });
    // After the script clears SPACE from the bindings, clears Steer and pauses the rumble,
    // releasing UP leaves Jump false, Up released, and both analogs at 0. The pause sends a zero
    // vibration.
    Key(SD::key_UP, false);
    Frame();
    EXPECT_EQ(platform::RecordedVibrations(0).back(), (platform::PadVibration{0, 0}));
    RunCases(*lua, {
                       {"r = tostring(i:GetDigital('Jump')) .. tostring(i:GetDigitalReleased('Up'))", "falsetrue", ""},
                       {"r = i:GetAnalog('Steer') .. ' ' .. i:GetAnalog('Throttle')", "0 0", ""},
                   });
}

// A game-state manager with two states, the core for the pause flag, and a script host.
class StateScripts : public ::testing::Test {
protected:
    StateScripts() {
        // Kept so the test can compare pending levels against it. It is registered as
        // "Game:World", yet the script reaches it as 'World'.
        world = new statetest::TraceLevel(journal, "World");
        manager.RegisterLevel(world, "Game:World");
        manager.RegisterLevel(new statetest::TraceLevel(journal, "Menu"), "MainMenu");
        manager.Initialize();
    }
    ~StateScripts() override {
        // The manager is shut down before the message system singleton is destroyed.
        manager.Shutdown();
        SD::Message_System::DestroyInstance();
    }

    RuntimeBindings bindings;
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    std::vector<std::string> journal;
    SD::GameStateManager_ manager;
    SD::Level* world = nullptr;
    luatest::LuaHost lua;
};

TEST_F(StateScripts, ChangeLevelPlayStateAndQuit) {
    ASSERT_TRUE(lua.Run("g = GameStateManager_.GetInstance()"));
    RunCases(lua, {
                      {"l = g:ChangeLevelTo('World') r = tostring(getmetatable(l) == Level) .. tostring(IsNil(l))",
                       "truefalse", ""},
                  });
    // The level the script got back is also the manager's pending level.
    EXPECT_EQ(manager.GetPendingLevel(), world);
    RunCases(lua, {
                      {"r = IsNil(g:ChangeLevelTo('Nowhere'))", "true", ""},
                      {"r = IsNil(g:ChangeLevelTo({}))", "true", "error: Argument 2 is not a string value."},
                  });
    // A failed change, by unknown name or by non-string argument, leaves the earlier pending level
    // in place.
    EXPECT_EQ(manager.GetPendingLevel(), world);
    RunCases(lua, {{"r = IsNil(g:ChangeLevelTo('Quit'))", "true", ""}});
    // Changing to 'Quit' clears the pending level and returns nil.
    EXPECT_EQ(manager.GetPendingLevel(), nullptr);

    manager.SetPlayState(SD::GameStateManager_::kDevPause);
    ASSERT_TRUE(core->IsPaused());
    // The script's play-state call takes the manager out of dev pause, and the core unpauses with
    // it.
    RunCases(lua, {{"g:SetPlayState(2) r = 1", "1", ""}});
    EXPECT_EQ(manager.GetPlayState(), SD::GameStateManager_::kPlay);
    EXPECT_FALSE(core->IsPaused());

    manager.ChangeLevelTo("MainMenu");
    // Quit from a script clears the MainMenu that was pending.
    RunCases(lua, {{"g:Quit() r = 1", "1", ""}});
    EXPECT_EQ(manager.GetPendingLevel(), nullptr);
}

class InterpolatorScripts : public qvtest::InterpolatorFixture {
protected:
    RuntimeBindings bindings;
    luatest::LuaHost lua;
};

TEST_F(InterpolatorScripts, StartedAndReadFromAScript) {
    SD::InterpolatorF fade;
    // The script gets a reference to this stack interpolator, so script calls act on it directly.
    SD::PushInterpolator(lua.host.L, &fade);
    lua_setglobal(lua.host.L, "fade");
    ASSERT_TRUE(lua.Run("fade:Start(0, 10, 2)"));
    Tick(1.0);
    // After 1 s of the 2 s run from 0 to 10, the value is 5 and the run is not complete.
    RunCases(lua, {{"r = fade:GetValue() .. ' ' .. tostring(fade:IsComplete())", "5 false", ""}});
    Tick(1.0);
    RunCases(lua, {{"r = fade:GetValue() .. ' ' .. tostring(fade:IsComplete())", "10 true", ""}});
    ASSERT_TRUE(lua.Run("fade:Start('x', nil, 4)"));  // non-numbers read as 0
    // Both ends read as 0, so after the 4 s run the value is 0.
    Tick(4.0);
    EXPECT_FLOAT_EQ(fade.GetValue(), 0.0f);
    // Values handed out are references: collecting them leaves the interpolator alone.
    ASSERT_TRUE(lua.Run("fade = nil collectgarbage('collect')"));
    EXPECT_TRUE(fade.IsComplete());
}

TEST(KinectScripts, TiltIsRoundedAndHeldToItsRange) {
    RuntimeBindings bindings;
    platform::sensor::ScriptedSensor sensor;
    ASSERT_TRUE(platform::sensor::AttachRuntime(&sensor));
    SD::Kinect_ kinect;
    // Opens the sensor directly, without Initialize, so the tilt has a sensor to reach.
    ASSERT_TRUE(kinect.OpenSensor());
    {
        luatest::LuaHost lua;
        ASSERT_TRUE(lua.Run("k = Kinect.GetInstance() same = getmetatable(k) == Kinect"));
        EXPECT_TRUE(lua.Boolean("same"));
        const struct {
            const char* angle;
            long expected;
        } cases[] = {{"12.6", 13}, {"40", 27}, {"-100", -27}, {"-1e300", -27}, {"'abc'", 0}, {"1/0", 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.angle);
            ASSERT_TRUE(lua.Run((std::string("k:TiltSetAngle(") + c.angle + ")").c_str()));
            // value_or(-999) makes a tilt that never reached the sensor fail the check.
            EXPECT_EQ(sensor.ElevationAngle().value_or(-999), c.expected);
        }
    }
    kinect.CloseSensor();
    platform::sensor::DetachRuntime(&sensor);
    SD::Message_System::DestroyInstance();
}

TEST(WindowScripts, FullscreenFlag) {
    RuntimeBindings bindings;
    for (bool fullScreen : {false, true}) {
        // A fresh window for each flag, which the script reaches through Window_.GetInstance.
        SD::Window_ window("Test", 320, 200, fullScreen, 1);
        luatest::LuaHost lua;
        ASSERT_TRUE(lua.Run("r = Window_.GetInstance():GetFullscreen()"));
        EXPECT_EQ(lua.Boolean("r"), fullScreen);
    }
}

// With no systems, methods called on the null values that GetInstance hands out print the
// null-object message and answer nil.
TEST(RuntimeScripts, MethodsOnNullSystemsPrintTheNullMessage) {
    RuntimeBindings bindings;
    luatest::LuaHost lua;
    // Null pointers become script values whose methods hit the null-object path.
    SD::PushInterpolator(lua.host.L, nullptr);
    lua_setglobal(lua.host.L, "fade");
    SD::PushScriptValue(lua.host.L, nullptr, "Kinect", false);
    lua_setglobal(lua.host.L, "kinect");
    // Each method on a null value prints its message and answers nil. GetKeyName with a nil self
    // still names the key and prints nothing, as does WipeKeystateBuffers.
    RunCases(
        lua,
        {
            {"r = Input_.GetInstance():VName()", "nil", "'Input_::VName' with this pointer being NULL."},
            {"r = Input_.GetInstance():GetKeyState(key_A)", "nil", "'Input_::GetKeyState' with this pointer"},
            {"r = Input_.GetInstance():GetDigital('Jump')", "nil", "'Input_::GetDigital' with this pointer"},
            {"Input_.GetInstance():BindDigital('Jump', key_A) r = 1", "1", "'Input_::BindDigital' with this pointer"},
            {"Input_.WipeKeystateBuffers() r = Input_.GetKeyName(nil, key_A)", "key_A", ""},
            {"r = Window_.GetInstance():GetFullscreen()", "nil", "'Window_::GetFullscreen' with this pointer"},
            {"r = GameStateManager_.GetInstance():ChangeLevelTo('World')", "nil",
             "'GameStateManager_::ChangeLevelTo' with this pointer being NULL."},
            {"r = GameStateManager_.GetInstance():SetPlayState()", "nil",
             "'GameStateManager_::SetPlayState' with this"},
            {"r = GameStateManager_.GetInstance():Quit()", "nil", "'GameStateManager_::Quit' with this pointer"},
            {"r = fade:GetValue()", "nil", "'Interpolatorf::GetValue' with this pointer being NULL."},
            {"r = fade:IsComplete()", "nil", "'Interpolatorf::IsComplete' with this pointer"},
            {"r = fade:Start(0, 1, 1)", "nil", "'Interpolatorf::Start' with this pointer"},
            {"r = kinect:TiltSetAngle(5)", "nil", "'Kinect::TiltSetAngle' with this pointer being NULL."},
        });
}

// Methods called on nil, a number, a table or a value of another class raise a script error.
TEST(RuntimeScripts, MethodsOnTheWrongValueRaiseAScriptError) {
    RuntimeBindings bindings;
    SD::Window_ window("Test", 320, 200, false, 1);
    luatest::LuaHost lua;
    // Each call passes a wrong self or calls a class directly, and each must fail as a script
    // error rather than run.
    const char* calls[] = {
        "Input_.VName(nil)",
        "Input_.VName(5)",
        "Input_.VName(Window_.GetInstance())",
        "Window_.GetFullscreen()",
        "Window_.GetFullscreen('Window_')",
        "GameStateManager_.ChangeLevelTo(Window_.GetInstance(), 'World')",
        "GameStateManager_.SetPlayState({})",
        "GameStateManager_.Quit(1)",
        "Interpolatorf.GetValue(Window_.GetInstance())",
        "Interpolatorf.Start(nil, 0, 1, 1)",
        "Kinect.TiltSetAngle(Window_.GetInstance(), 3)",
        "Kinect.TiltSetAngle(true, 3)",
        "Window_()",
        "Level.GetInstance()",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        // Starts as true, so only a reported failure turns it false.
        bool ran = true;
        std::string printed = lua.RunPrinted(call, &ran);
        EXPECT_FALSE(ran) << printed;
    }
    // The state is still usable afterwards.
    ASSERT_TRUE(lua.Run("r = Window_.GetInstance():GetFullscreen()"));
    EXPECT_FALSE(lua.Boolean("r"));
}

}  // namespace
