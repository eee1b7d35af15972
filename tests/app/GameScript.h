#pragma once
// Playing the whole game in this process as a player would: a script of steps run at the end of
// frames, keys held through the input system's injector, the run watched through the
// game-state manager and the factory by name, on a copy of the sample data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GameStartup.h"
#include "engine/Factory.h"
#include "engine/Level.h"
#include "game/world/AudioLogic.h"
#include "platform/os/Clock.h"
#include "runtime/GameStateManager.h"
#include "runtime/Registration.h"
#include "support/CapturedLog.h"
#include "support/HeldKeys.h"
#include "support/StepScript.h"
#include "support/TempTree.h"
#include "tests/app/GameDriving.h"

namespace qvtest {

inline int PlayState() {
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    return states ? states->GetPlayState() : -1;
}

inline bool Exists(const char* name) { return SD::Factory_::GetGameObjectByName(name) != nullptr; }

// A player's script whose keys reach the input system through an injector.
struct GameScript : StepScript {
    std::set<uint32_t> keys;
    KeysInTheGame held{&keys};

    void Frame() {
        held.Reach();
        Advance();
    }

    // A step tapping a key as a person does (see PersonsTap): pressed a quarter second of game
    // time after what prompted it, held a quarter second, and a quarter second more before the
    // next step.
    std::function<bool()> Tap(uint32_t code) {
        return PersonsTap([this, code] { keys.insert(code); }, [this, code] { keys.erase(code); });
    }
    static std::function<bool()> In(const char* state) {
        return [state] { return Running() == state; };
    }
    // A step posting a sound event on the game's own sound object, as the game's parts post
    // theirs.
    static std::function<bool()> Post(const char* event) {
        return [event] {
            QV::AudioLogic_::PostEvent(event, nullptr);
            return true;
        };
    }
    // A step done once game time has gone on for this many seconds from its first call: a key
    // is held as long as a player would hold it, whatever the frames last.
    static std::function<bool()> WaitGameSeconds(double seconds) {
        auto until = std::make_shared<double>(-1.0);
        return [seconds, until] {
            if (*until < 0.0) *until = GameSeconds() + seconds;
            return GameSeconds() >= *until;
        };
    }
};

// A copy of the sample data set for headless play (a small window keeps the device's clears
// cheap, twenty frames a second, no auto-save), run on a clock that the frame limiter's waits
// move on: game time keeps pace with the frames whatever the machine does.
struct HeadlessGame {
    TempTree tree;
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};

    explicit HeadlessGame(bool devKeys) {
        CopySampleTree(tree);
        SetConfig(tree, "Dev", "DevKeys", devKeys ? "true" : "false");
        SetConfig(tree, "LevelEditor", "AutoSaveDuration", "0");
        SetConfig(tree, "FrameRateController", "fps", "20");
        SetConfig(tree, "Window", "Width", "64");
        SetConfig(tree, "Window", "Height", "40");
        clock.SetStepPerRead(0.0005);
    }
};

// The game run with every layer's classes as start-up supplies them, its log kept.
struct GameRun {
    SD::RunSummary summary;
    std::string log;
};
inline GameRun RunWholeGame(const SD::RunOptions& options) {
    QV::SupplyWholeGame(SD::StartupRegistrations());
    qvtest::CapturedLog captured;
    GameRun run;
    run.summary = SD::RunProgram(options);
    run.log = captured.Text();
    return run;
}

}  // namespace qvtest
