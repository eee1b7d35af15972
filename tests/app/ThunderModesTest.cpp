// The thunder heard through the whole game: its noise rings the modes its modal synth reads as
// media of the Effects bank; that bank unloaded while the thunder rings stops it at once (its
// noise, media of the Game bank, would otherwise go on unringing through an effect that had lost
// its modes), and the bank loaded again, a new clap rings as the first did. The game runs headless
// in this process; each frame the output plays the game time the frame took and the sound's frame
// renders it here, the audio thread held still, so that the capture keeps step with game time.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "app/GameStartup.h"
#include "game/world/AudioLogic.h"
#include "platform/os/Clock.h"
#include "runtime/GameStateManager.h"
#include "runtime/InputCodes.h"
#include "runtime/Registration.h"
#include "runtime/Startup.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/bank/SxBankCalls.h"
#include "support/TempTree.h"
#include "tests/app/CapturedSound.h"
#include "tests/app/GameDriving.h"
#include "tests/app/GameScript.h"
#include "tests/app/SoundFramesOnTheGameThread.h"
#include "tests/game/AudioLogicProbe.h"
#include "tests/game/SowlarSystemProbe.h"
#include "tests/platform/AudioDeviceControl.h"

namespace {

namespace control = platform::audio::control;
using qvtest::CapturedSound;
using qvtest::Db;

constexpr double kBufferSeconds = qvtest::kSoundBufferSeconds;
// The thunder's modes that stand out of its noise (its lowest, 41.2 Hz, is rung too weakly).
constexpr double kModesHz[] = {55.0, 73.4};

// Steps at the end of frames, each frame's sound rendered first; the captured length when each
// step was done, by its name.
struct Script : qvtest::GameScript {
    qvtest::SoundFramesOnTheGameThread sound;
    std::map<std::string, size_t> at;

    void Frame() {
        if (!Finished() && stuck.empty()) sound.Hold();
        if (sound.Held()) sound.RenderTheFrame();
        held.Reach();
        if (Finished() || !stuck.empty()) return;
        const size_t before = next;
        Advance();
        if (next != before) at[steps[before].what] = CapturedSound::FrameAt(control::CapturedBytes());
        if (Finished() || !stuck.empty()) {
            // The banks unload through the audio thread as the game ends.
            sound.Release();
            SD::GameStateManager_::GetInstance()->Quit();
        }
    }
};

// Stops what plays across the thunder's low band: the music, the flight's wind (58 Hz at rest),
// the vehicle's engine, the ground under it and the ambience.
bool Hush() {
    for (const char* event : {"Play_Spring", "Play_Epic_Strings", "Play_Spring_Ambient", "Play_Gathering", "Play_Flock",
                              "Play_Player_Wind", "Play_Vehicle_Engine", "Play_Surface"})
        SX::SoundEngine::ExecuteActionOnEvent(SX::SoundEngine::GetIDFromString(event), SX::SxActionOnEvent_Stop);
    return true;
}

// A bank command with a callback, asked once; done when its callback has come with success.
struct BankCommand {
    std::atomic<int> result{-1};
    bool asked = false;

    static void Done(SX::SxBankID, SX::SXRESULT result, SX::SxMemPoolId, void* cookie) {
        static_cast<BankCommand*>(cookie)->result = result;
    }
    std::function<bool()> Unload(const char* bank) {
        return [this, bank] {
            if (!asked) asked = SX::SoundEngine::UnloadBank(bank, Done, this) == SX::SX_Success;
            return result == SX::SX_Success;
        };
    }
    std::function<bool()> Load(const char* bank) {
        return [this, bank] {
            SX::SxBankID id = 0;
            if (!asked) asked = SX::SoundEngine::LoadBank(bank, Done, this, SX::SxInvalidPoolId, id) == SX::SX_Success;
            return result == SX::SX_Success;
        };
    }
};

TEST(ThunderModes, TheThunderRingsTheModesOfItsBankAndStopsWithIt) {
    const qvtest::ListeningGame game;

    BankCommand unload, reload;
    Script script;
    script.limit = 2000;
    const auto seconds = [](double s) { return Script::Wait(static_cast<int>(s / (2 * kBufferSeconds))); };
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"hushed", Hush},
        {"quiet", seconds(2.0)},
        {"thunder", Script::Post("Play_Thunder")},
        {"ringing", seconds(0.6)},
        {"modes' bank gone", unload.Unload("Effects.bnk")},
        {"after", seconds(2.0)},
        {"modes' bank back", reload.Load("Effects.bnk")},
        {"thunder again", Script::Post("Play_Thunder")},
        {"ringing again", seconds(2.5)},
    };
    QV::SupplyWholeGame(SD::StartupRegistrations());
    SD::RunOptions options;
    options.maxFrames = 3000;
    options.afterFrame = [&script](unsigned long) { script.Frame(); };
    const SD::RunSummary summary = SD::RunProgram(options);
    const CapturedSound sound = CapturedSound::Take();
    control::Reset();
    ASSERT_TRUE(script.stuck.empty()) << "stuck at " << script.stuck;
    ASSERT_TRUE(summary.clean) << summary.error;

    const auto from = [&](const char* step, double s) {
        return static_cast<size_t>(double(script.at.at(step)) + s * sound.rate);
    };
    const auto modes = [&](size_t begin, size_t end) {
        double sum = 0.0;
        for (const double hz : kModesHz) sum += sound.Level(hz, begin, end);
        return sum;
    };
    const double quiet = modes(from("hushed", 0.5), from("quiet", 0.0));
    const double ringing = modes(from("thunder", 0.1), from("ringing", 0.0));
    const double gone = modes(from("modes' bank gone", 0.15), from("modes' bank gone", 1.0));
    const double again = modes(from("thunder again", 0.1), from("thunder again", 0.5));
    EXPECT_GT(Db(ringing / quiet), 20.0) << "the thunder rings its modes: " << ringing << " against " << quiet;
    EXPECT_LT(Db(gone / ringing), -20.0) << "stopped with the bank of its modes: " << gone << " against " << ringing;
    EXPECT_NEAR(Db(again / ringing), 0.0, 3.0) << "rung again with the bank back: " << again << " against " << ringing;
    RecordProperty("stopped_db", ::testing::PrintToString(Db(gone / ringing)));
}

}  // namespace
