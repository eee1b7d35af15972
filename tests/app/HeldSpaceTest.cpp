// A person taps Space through the splash's logos and its controls screen, with a person's timing
// (each key pressed a quarter of a second after the frame that prompted it and held a quarter of
// a second at least), and is slow to let the last tap go: it is still down while the level loads
// and the menu comes up. The menu, whose Space starts the game and its intro, never takes that
// key: it waits for one pressed while it is shown, and a fresh tap then starts the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameScript.h"
#include "core/EngineCore.h"
#include "runtime/InputCodes.h"

namespace {

using Script = qvtest::GameScript;

struct Case {
    const char* what;
    double heldInTheMenu;  // game seconds Space stays down once the menu is shown
};

class HeldSpace : public ::testing::TestWithParam<Case> {};

TEST_P(HeldSpace, ThroughTheSplashAndTheLoadingNeverStartsTheGameFromTheMenu) {
    const Case c = GetParam();
    qvtest::HeadlessGame game(false);
    Script script;
    script.limit = 60 * 20;
    // Whether the menu was ever left before the fresh tap, and the state it went to.
    std::string leftFor;
    bool watching = false;
    auto holdSpace = [&script] {
        script.keys.insert(SD::key_SPACE);
        return true;
    };
    auto letGoAfter = [&script](double seconds) {
        auto wait = Script::WaitGameSeconds(seconds);
        return [&script, wait] {
            if (!wait()) return false;
            script.keys.erase(SD::key_SPACE);
            return true;
        };
    };
    script.steps = {
        {"the splash's first logo", [] { return qvtest::Exists("KVLogo"); }},
        {"a key skips the logos", script.Tap(SD::key_SPACE)},
        {"the controls screen", [] { return qvtest::Exists("XboxControlLogo") && !qvtest::Exists("KVLogo"); }},
        {"a person's reaction", Script::WaitGameSeconds(qvtest::kPersonsReactionSeconds)},
        {"Space pressed to leave it, and held", holdSpace},
        {"the menu shown with Space still down",
         [&] {
             if (qvtest::Running() != "MainMenu") return false;
             watching = true;
             return true;
         }},
        {"Space let go late", letGoAfter(c.heldInTheMenu)},
        {"a few seconds at the menu", Script::WaitGameSeconds(3.0)},
        {"the menu still there",
         [&] {
             watching = false;
             return true;
         }},
        {"a fresh tap", script.Tap(SD::key_SPACE)},
        {"the game starts", [] { return qvtest::Running() == "World"; }},
    };

    SD::RunOptions options;
    options.maxFrames = 60 * 20 * 4;
    options.afterFrame = [&](unsigned long) {
        script.Frame();
        const std::string running = qvtest::Running();
        if (watching && leftFor.empty() && running != "MainMenu")
            leftFor = running.empty() ? "(between states)" : running;
        if (script.Finished()) SD::Core::GetInstance()->Quit();
    };
    const qvtest::GameRun run = qvtest::RunWholeGame(options);
    ASSERT_TRUE(run.summary.clean) << run.summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at " << script.stuck;
    EXPECT_EQ(leftFor, "") << c.what << ": the Space held since the controls screen started the game";
}

INSTANTIATE_TEST_SUITE_P(AsAPersonLetsItGo, HeldSpace,
                         ::testing::Values(Case{"let go a quarter second after the menu shows", 0.25},
                                           Case{"held two seconds into the menu", 2.0}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.heldInTheMenu < 1.0 ? std::string("Quick") : std::string("Slow");
                         });

}  // namespace
