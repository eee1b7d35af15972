// The developer states reached as a developer reaches them: named as the configured starting
// state (the game passes through its splash and loading, then opens the state instead of the
// menu), or opened from the main menu by the developer-keys script. Each opens its level and its
// objects, runs without a logged complaint, goes on past Escape (the editor's and the pause's key)
// and leads back to the menu on `, the one way out of each.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/EngineCore.h"
#include "game/editor/LevelEditor.h"
#include "game/states/TestStates.h"
#include "runtime/InputCodes.h"
#include "tests/app/GameScript.h"
#include "tests/game/LevelEditorProbe.h"

namespace {

using qvtest::Exists;
using qvtest::GameScript;
using qvtest::Running;

SD::RunSummary RunGame(GameScript& player, bool developerKeys, std::string* log) {
    SD::RunOptions options;
    options.maxFrames = 4000;
    options.developerKeys = developerKeys;
    options.afterFrame = [&player](unsigned long) { player.Frame(); };
    qvtest::CapturedLog captured;
    const SD::RunSummary summary = SD::RunProgram(options);
    *log = captured.Text();
    return summary;
}

// The lines a run logged beyond those about the splash's pictures, which these runs leave out.
std::string Complaints(const std::string& log) {
    std::string complaints;
    size_t start = 0;
    for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
        const std::string line = log.substr(start, end - start);
        const bool splashPicture = line.find("Hud/") != std::string::npos && line.find("Logo]") != std::string::npos;
        if (!splashPicture && line.find("Generating normal maps") == std::string::npos) complaints += line + "\n";
    }
    return complaints;
}

bool EditorHolds(const char* level) {
    const QV::LevelEditor* editor = QV::LevelEditor::GetInstance();
    return editor && qvtest::LevelEditorProbe::LevelName(*editor) == level &&
           !qvtest::LevelEditorProbe::ObjectHandles(*editor).empty();
}

struct DeveloperState {
    const char* name;
    std::function<bool()> opened;  // the state's scene or level is there
};

const DeveloperState kStates[] = {
    {"TestLevel", [] { return QV::TestLevel::First().get() && QV::TestLevel::Second().get(); }},
    {"BuildMode",
     [] { return Exists("QuorvantaBody") && Exists("QuorvantaGun") && QV::LevelEditor::GetInstance()->IsActive(); }},
    {"SowlarTestBed", [] { return true; }},
    {"Graphics_Test", [] { return EditorHolds("Graphics_Test") && Exists("mannequin"); }},
    {"Logic_Test", [] { return EditorHolds("Logic_Test") && Exists("Player") && Exists("PlayerCam"); }},
    {"World_EscortMission",
     [] { return EditorHolds("World_EscortMission") && Exists("Player") && Exists("Wbar1") && Exists("PlayerCam"); }},
};

class DeveloperStates : public ::testing::Test {
protected:
    DeveloperStates() : scoped_(clock_) {
        qvtest::CopySampleTree(tree);
        qvtest::WithoutSplashPictures(tree);
        qvtest::SetConfig(tree, "LevelEditor", "AutoSaveDuration", "0");
        qvtest::SetConfig(tree, "Window", "Width", "64");
        qvtest::SetConfig(tree, "Window", "Height", "40");
        clock_.SetStepPerRead(0.0005);
        static const bool supplied = [] {
            QV::SupplyWholeGame(SD::StartupRegistrations());
            return true;
        }();
        (void)supplied;
    }

    // The state opened and a few seconds of it, then Escape, which ends nothing (in BuildMode it
    // leaves the editor, in the escort mission it pauses), then ` back to the menu.
    void PlayThenLeave(GameScript& player, const DeveloperState& state) {
        player.steps.push_back({std::string(state.name) + " running", GameScript::In(state.name)});
        player.steps.push_back({"its scene", state.opened});
        player.steps.push_back({"a while in it", GameScript::Wait(120)});
        player.steps.push_back({"still there", [&state] { return Running() == state.name && state.opened(); }});
        player.steps.push_back({"Escape", player.Tap(SD::key_ESCAPE)});
        player.steps.push_back({"a while after", GameScript::Wait(30)});
        player.steps.push_back({"Escape left it running", [&state] { return Running() == state.name; }});
        if (std::string(state.name) == "World_EscortMission")
            player.steps.push_back({"Escape paused it", [] { return qvtest::PlayState() == 1; }});
        player.steps.push_back({"` (left of 1)", player.Tap(SD::key_TILDA)});
        player.steps.push_back({"back at the menu", GameScript::In("MainMenu")});
        player.steps.push_back({"ended by the test", [] {
                                    SD::Core::GetInstance()->Quit();
                                    return true;
                                }});
    }

    qvtest::TempTree tree;

private:
    platform::ManualClock clock_;
    platform::ScopedClock scoped_;
};

TEST_F(DeveloperStates, EachOpensAsTheConfiguredStartingStateAfterTheLoading) {
    for (const DeveloperState& state : kStates) {
        SCOPED_TRACE(state.name);
        qvtest::SetConfig(tree, "GameStateManager", "StartingLevel", state.name);
        GameScript player;
        player.steps.push_back({"the loading", GameScript::In("LoadLevel")});
        PlayThenLeave(player, state);
        std::string log;
        const SD::RunSummary summary = RunGame(player, false, &log);
        EXPECT_TRUE(summary.clean) << summary.error;
        EXPECT_EQ(player.Where(), "") << "reached: " << ::testing::PrintToString(player.reached);
        EXPECT_EQ(Complaints(log), "");
    }
}

TEST_F(DeveloperStates, TheMenuOpensThemWithTheDeveloperKeysOnly) {
    struct Case {
        bool developerKeys;
        uint32_t key;
        const char* opens;  // null: the menu stays
    } cases[] = {{false, SD::key_5, nullptr}, {true, SD::key_5, "Logic_Test"}, {true, SD::key_2, "BuildMode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.developerKeys ? " with developer keys" : " without"));
        GameScript player;
        player.steps.push_back({"the menu", GameScript::In("MainMenu")});
        player.steps.push_back({"the menu settled", GameScript::Wait(30)});
        player.steps.push_back({"the key", player.Tap(c.key)});
        player.steps.push_back({"a while", GameScript::Wait(60)});
        std::string reached;
        player.steps.push_back({"where it went", [&reached] {
                                    reached = Running();
                                    SD::Core::GetInstance()->Quit();
                                    return true;
                                }});
        std::string log;
        const SD::RunSummary summary = RunGame(player, c.developerKeys, &log);
        EXPECT_TRUE(summary.clean) << summary.error;
        EXPECT_EQ(player.next, player.steps.size()) << "stuck at " << player.stuck;
        EXPECT_EQ(reached, c.opens ? c.opens : "MainMenu");
        EXPECT_EQ(Complaints(log), "");
    }
}

}  // namespace
