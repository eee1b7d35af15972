// The main menu takes a key only once it is seen: the game played from its start to the menu, with
// Space or Return tapped at a person's pace at one moment on the way: while the loading screen
// shows, a fifth of a second into the menu's fade in from black, on the first frame the menu is
// fully shown, and half a second after. A tap before the menu is seen presses nothing, though
// "Play" has the focus from the first frame; once it is seen the same tap presses "Play".
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "engine/Level.h"
#include "runtime/GameStateManager.h"
#include "runtime/InputCodes.h"
#include "tests/app/GameDriving.h"
#include "tests/app/GameScript.h"

namespace {

using Script = qvtest::GameScript;

std::string CurrentState() {
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    return states && states->GetCurrentLevel() ? states->GetCurrentLevel()->GetName() : "";
}

// The world chosen: coming, or come.
bool WorldChosen() {
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    if (!states) return false;
    const SD::Level* pending = states->GetPendingLevel();
    return (pending && pending->GetName() == "World") || CurrentState() == "World";
}

bool MenuFadingIn() {
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    return CurrentState() == "MainMenu" && states->GetPhase() == SD::GameStateManager_::kEnter;
}

enum class Moment { kLoading, kFadingIn, kFirstShownFrame, kHalfASecondShown };

struct MenuTap {
    const char* what;
    Moment moment;
    uint32_t key;
    bool plays;  // the tap presses the focused "Play"
};

const MenuTap kTaps[] = {
    {"Space while loading", Moment::kLoading, SD::key_SPACE, false},
    {"Return while loading", Moment::kLoading, SD::key_RETURN, false},
    {"Space 0.2 s into the fade in", Moment::kFadingIn, SD::key_SPACE, false},
    {"Return 0.2 s into the fade in", Moment::kFadingIn, SD::key_RETURN, false},
    {"Space on the menu's first frame", Moment::kFirstShownFrame, SD::key_SPACE, true},
    {"Return on the menu's first frame", Moment::kFirstShownFrame, SD::key_RETURN, true},
    {"Space 0.5 s into the menu", Moment::kHalfASecondShown, SD::key_SPACE, true},
    {"Return 0.5 s into the menu", Moment::kHalfASecondShown, SD::key_RETURN, true},
};

// The steps that wait for the tap's moment.
std::vector<qvtest::StepScript::Step> UpTo(Moment moment) {
    switch (moment) {
        case Moment::kLoading:
            return {{"the loading screen", [] { return CurrentState() == "LoadLevel"; }}};
        case Moment::kFadingIn:
            return {{"the menu fading in", MenuFadingIn}, {"0.2 s of its fade in", Script::WaitGameSeconds(0.2)}};
        case Moment::kFirstShownFrame:
            return {{"the menu shown", Script::In("MainMenu")}};
        case Moment::kHalfASecondShown:
            return {{"the menu shown", Script::In("MainMenu")}, {"0.5 s of it", Script::WaitGameSeconds(0.5)}};
    }
    return {};
}

// The key pressed at once, let go a quarter of a second later, as a person's tap.
std::function<bool()> TapNow(Script& script, uint32_t key) {
    auto pressedAt = std::make_shared<double>(-1.0);
    return [&script, key, pressedAt] {
        if (*pressedAt < 0.0) {
            script.keys.insert(key);
            *pressedAt = qvtest::GameSeconds();
            return false;
        }
        if (qvtest::GameSeconds() < *pressedAt + qvtest::kPersonsHoldSeconds) return false;
        script.keys.erase(key);
        return true;
    };
}

// Done once the world is chosen, or once the menu has been shown for a second.
std::function<bool()> AChoiceOrASecond() {
    auto shownSince = std::make_shared<double>(-1.0);
    return [shownSince] {
        if (WorldChosen()) return true;
        if (qvtest::Running() != "MainMenu") return false;
        if (*shownSince < 0.0) *shownSince = qvtest::GameSeconds();
        return qvtest::GameSeconds() >= *shownSince + 1.0;
    };
}

TEST(MenuKeys, AKeyCountsOnTheMainMenuOnlyOnceTheMenuIsSeen) {
    for (const MenuTap& tap : kTaps) {
        SCOPED_TRACE(tap.what);
        qvtest::HeadlessGame game(false);
        qvtest::WithoutSplashPictures(game.tree);
        Script script;
        bool chosen = false;
        script.steps = UpTo(tap.moment);
        script.steps.push_back({"the tap", TapNow(script, tap.key)});
        script.steps.push_back({"the world chosen, or a second of the menu shown after the tap", AChoiceOrASecond()});
        SD::RunOptions options;
        options.maxFrames = 2000;
        options.afterFrame = [&](unsigned long) {
            chosen = chosen || WorldChosen();
            script.Frame();
            if (script.Finished() || !script.stuck.empty()) SD::Core::GetInstance()->Quit();
        };
        const qvtest::GameRun run = qvtest::RunWholeGame(options);
        ASSERT_TRUE(run.summary.clean) << run.summary.error;
        ASSERT_TRUE(script.Finished()) << "stuck at " << script.Where();
        EXPECT_EQ(chosen, tap.plays) << (tap.plays ? "the tap did not press Play" : "the tap pressed Play");
    }
}

}  // namespace
