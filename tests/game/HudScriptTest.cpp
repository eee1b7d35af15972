// Scripts reach the HUD system through its "HudSystem" script class, and start-up gets the HUD
// classes and the front-end states from the game layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FrontEndStatesProbe.h"
#include "HudTestSupport.h"
#include "game/GameRegistration.h"
#include "game/states/LoadLevel.h"
#include "runtime/GameStateManager.h"
#include "runtime/Registration.h"
#include "tests/engine/LuaProbes.h"

namespace {

// Fixture whose constructor supplies the game classes and makes a Lua host with its script folder
// set; SetUp then writes a "Prompt" HUD file with root S/Prompt and one S/Answer entry at 0 0 0.
class HudScript : public hudtest::HudFixture {
protected:
    HudScript() {
        SD::Registrations registrations;
        QV::SupplyGameClasses(registrations);
        scripts = std::make_unique<luatest::LuaHost>();
        qvtest::LuaStateProbe::SetFolder(scripts->host, "../Assets/LuaScripts/");
    }
    void SetUp() override {
        // The first line of a HUD file names the root blueprint, and each later line names an
        // entry with its position, so CreateHud('Prompt') returns a root named S/Prompt.
        Start(hudtest::Blueprint("S/Prompt") + hudtest::Blueprint("S/Answer"));
        tree.Write("Assets/HudFiles/Prompt.hud", "S/Prompt\nS/Answer 0 0 0\n");
    }
    std::unique_ptr<luatest::LuaHost> scripts;
};

TEST_F(HudScript, ScriptsOpenHudsAndAreToldOfAMissingOne) {
    ASSERT_TRUE(
        scripts->Run("h = HudSystem.GetInstance()\n"
                     "m = h:CreateHud('Prompt')\n"
                     "made = not IsNil(m) and m:GetBlueprintName()\n"
                     "missing = IsNil(h:CreateHud('NoSuchHud'))\n"));
    EXPECT_EQ(scripts->Text("made"), "S/Prompt");
    EXPECT_TRUE(scripts->Boolean("missing"));
    bool ran = false;
    // A nil GameObject makes the script call fail, so ran stays false and the printed error should
    // name GameObject.
    const std::string printed = scripts->RunPrinted("HudSystem.GetInstance():ChangeRes(nil)", &ran);
    EXPECT_FALSE(ran) << "a GameObject is required";
    EXPECT_NE(printed.find("GameObject"), std::string::npos) << printed;
}

TEST(GameRegistration, SuppliesTheHudAndTheFrontEndStatesAndSendsLoadingOnToTheConfiguredState) {
    SD::Registrations registrations;
    QV::SupplyGameClasses(registrations);
    const auto levels = registrations.SuppliedLevels();
    for (const char* state : {"SplashLevel", "LoadLevel", "MainMenu", "Credits"})
        EXPECT_NE(std::find(levels.begin(), levels.end(), state), levels.end()) << state;
    const auto kinds = registrations.SuppliedComponents();
    for (const char* widget : {"Button", "HudCollector", "CheckBox", "Slider"})
        EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [&](const auto& kind) { return kind.name == widget; }))
            << widget;
    // The configure pass leaves the configured starting state pending; the splash replaces it
    // and the loading goes on to it, or to the menu when it names none to go on to.
    struct Case {
        // A null value means no starting state is configured, so ChangeLevelTo is skipped for that
        // case.
        const char* configured;  // null: none configured
        const char* next;
    } cases[] = {{nullptr, "MainMenu"},        {"MainMenu", "MainMenu"},    {"BuildMode", "BuildMode"},
                 {"Logic_Test", "Logic_Test"}, {"SplashLevel", "MainMenu"}, {"LoadLevel", "MainMenu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured ? c.configured : "none");
        // Each case gets a fresh manager, so no pending level carries over from the previous case.
        SD::GameStateManager_ states;
        registrations.RegisterLevels(states);
        if (c.configured) states.ChangeLevelTo(c.configured);
        // The configured start must be pending before this call, which leaves SplashLevel pending,
        // as the last check confirms.
        registrations.ChooseFirstState(states);
        // dynamic_cast returns null if the level registered as "LoadLevel" is not a QV::LoadLevel,
        // and the assert then stops the case.
        auto* loading = dynamic_cast<QV::LoadLevel*>(states.FindLevel("LoadLevel"));
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(qvtest::LoadLevelProbe::NextLevel(*loading), c.next);
        EXPECT_EQ(states.GetPendingLevel(), states.FindLevel("SplashLevel"));
    }
}

}  // namespace
