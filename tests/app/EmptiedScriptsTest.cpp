// The whole game on a copy of the sample data whose start-up script and menu button script are
// emptied: each is told at load by its path and the function it no longer defines, pressing the
// menu's Play names the script, the object and the function without calling it, and the menu
// waits in that state without sounding anything of its own.
#include <gtest/gtest.h>

#include <string>

#include "core/EngineCore.h"
#include "runtime/InputCodes.h"
#include "support/CapturedLog.h"
#include "tests/app/GameScript.h"

namespace {

using Script = qvtest::GameScript;

// The number the sound system's report gives after "sounds played ".
int SoundsPlayed(const std::string& report) {
    const std::string words = "sounds played ";
    const size_t at = report.find(words);
    return at == std::string::npos ? -1 : std::stoi(report.substr(at + words.size()));
}

// On the headless game made before: the menu looked at, Play pressed, and the menu left to wait
// that many frames; the sounds the run played.
int PlayPressedAndLeft(int waitFrames, std::string& log, bool& reachedTheMenu) {
    Script script;
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"a look at the menu", Script::Wait(40)},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"left waiting", Script::Wait(waitFrames)},
    };
    SD::RunOptions options;
    options.maxFrames = 2000;
    options.afterFrame = [&](unsigned long) {
        script.Frame();
        // Play taken as a player would: the menu is left for the world, which ends the run here.
        if (script.Finished() || qvtest::Running() == "World") SD::Core::GetInstance()->Quit();
    };
    const qvtest::GameRun run = qvtest::RunWholeGame(options);
    log = run.log;
    reachedTheMenu = script.Where() != "menu";
    EXPECT_TRUE(run.summary.clean) << run.summary.error;
    return SoundsPlayed(run.summary.sound);
}

// The two scripts emptied, Play pressed and the menu left waiting.
int PlayPressedOnEmptiedScripts(int waitFrames, std::string& log) {
    qvtest::HeadlessGame game(false);
    qvtest::WithoutSplashPictures(game.tree);
    game.tree.Write("Assets/LuaScripts/InitLuaStuff.lua", "");
    game.tree.Write("Assets/LuaScripts/ButtonLogic.lua", "");
    bool menu = false;
    const int sounds = PlayPressedAndLeft(waitFrames, log, menu);
    EXPECT_TRUE(menu);
    return sounds;
}

TEST(EmptiedScripts, AreToldByPathAndFunctionAndTheBrokenMenuWaitsWithoutSounding) {
    {
        qvtest::HeadlessGame game(false);
        qvtest::WithoutSplashPictures(game.tree);
        std::string log;
        bool menu = false;
        PlayPressedAndLeft(100, log, menu);
        ASSERT_TRUE(menu);
        EXPECT_EQ(qvtest::Occurrences(log, "LuaScripts/"), 0u) << log;
    }
    std::string log;
    const int sounds = PlayPressedOnEmptiedScripts(100, log);
    EXPECT_EQ(qvtest::Occurrences(log,
                                  "../Assets/LuaScripts/InitLuaStuff.lua defines no table ActiveLuaGameObjects "
                                  "with its \"objects\" and function \"update\""),
              1u)
        << log;
    // Told as the menu is made and not again as Play is pressed.
    EXPECT_EQ(qvtest::Occurrences(log,
                                  "../Assets/LuaScripts/ButtonLogic.lua and ../Assets/LuaScripts/CheckBoxLogic.lua: "
                                  "an object (blueprint [Hud/Button_Play]) from [../Assets/Objects/Hud/Hud.xml]: "
                                  "\"OnTrigger Function\" names function "
                                  "'MM_Play', which the script does not define; it is not called"),
              1u)
        << log;
    // The menu waiting four times as long sounds nothing more: its music and ambience go on, and
    // Play's press was heard once in each.
    std::string longer;
    EXPECT_GT(sounds, 0);
    EXPECT_EQ(PlayPressedOnEmptiedScripts(400, longer), sounds);
}

}  // namespace
