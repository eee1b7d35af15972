#pragma once
// The whole game's sound rendered on the game's own thread, frame by frame, for the tests that
// listen to it: once the sound system runs, its audio thread is stopped, and at the end of each
// frame the output plays the game time that frame took and the sound's frame renders all of it,
// after everything the game did in the frame, drawing from the sound frames' one random sequence,
// the one the audio thread drew from before it was stopped: which of the two threads took the
// first frame's events (the menu's ambience and music) changes no draw. So the capture keeps
// step with game time however loaded the machine is.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/os/Clock.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/stream/SxStreamMgr.h"
#include "support/TempTree.h"
#include "tests/app/GameDriving.h"
#include "tests/game/AudioLogicProbe.h"
#include "tests/game/SowlarSystemProbe.h"
#include "tests/platform/AudioDeviceControl.h"

namespace qvtest {

// One buffer of the output device: 1024 frames at 48 kHz.
constexpr double kSoundBufferSeconds = 1024.0 / 48000.0;

class SoundFramesOnTheGameThread {
public:
    // Takes the frames over from the audio thread once the sound system runs; true while held.
    bool Hold() {
        if (!held_) {
            SX::SxEngine().AudioMgr().StopThread();
            held_ = true;
            heldAt_ = GameSeconds();
        }
        return held_;
    }
    bool Held() const { return held_; }

    // The output plays the game time since the last frame and the sound renders it here.
    void RenderTheFrame() {
        const auto due = static_cast<uint64_t>(std::llround((GameSeconds() - heldAt_) / kSoundBufferSeconds * 1024.0));
        platform::audio::control::PlayPaced(due - framesPlayed_);
        framesPlayed_ = due;
        // The bank and stream threads run on: what the game asked of the banks and what the
        // sounds read ahead are waited for (in real time, ten seconds at most, against a hang),
        // so that nothing starts late or starves on a loaded machine.
        for (int ms = 0; ms < 10000 && !(SX::SxEngine().BankMgr().Idle() && SX::StreamMgr::AllDevicesSettled()); ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SX::SxEngine().AudioMgr().PerformWithOwnRandom();
    }

    // Gives the frames back to the audio thread, for the banks to unload through it as the game
    // ends: the output follows the clock again, which every thread moves, so the audio thread's
    // reads let it render what shutting down waits for.
    void Release() {
        if (!held_) return;
        platform::audio::control::SetPaced(false);
        if (auto* clock = dynamic_cast<platform::ManualClock*>(&platform::CurrentClock())) clock->StepOnEveryThread();
        // With the stack the sound system gives it: the music's step needs more than the default.
        SX::SxThreadProperties thread;
        thread.stackSize = 256 * 1024;
        SX::SxEngine().AudioMgr().Start(thread);
        held_ = false;
    }

private:
    bool held_ = false;
    // Seconds of game time from the hold to the end of the last frame rendered, and the
    // output's frames played for them.
    double heldAt_ = 0.0;
    uint64_t framesPlayed_ = 0;
};

// The whole game set up to be listened to: the sample data in a tree of its own with a small
// window and a frame for every two output buffers, time that moves with the game's thread alone
// (the output plays only what the frames give it), the game's audio logic and season system
// started afresh as in a new process (left as an earlier run ended, they changed what a later run
// heard), and the paced output capturing.
struct ListeningGame {
    TempTree tree;
    platform::ManualClock clock;
    platform::ScopedClock scoped{Moving(clock)};

    ListeningGame() {
        CopySampleTree(tree);
        WithoutSplashPictures(tree);  // the sound is heard from the menu on
        SetConfig(tree, "LevelEditor", "AutoSaveDuration", "0");
        SetConfig(tree, "FrameRateController", "fps", std::to_string(0.5 / kSoundBufferSeconds));
        SetConfig(tree, "Window", "Width", "64");
        SetConfig(tree, "Window", "Height", "40");
        AudioLogicProbe::Reset();
        SowlarSystemProbe::Reset();
        platform::audio::control::Reset();
        platform::audio::control::SetPaced(true);
        platform::audio::control::StartCapture();
    }

private:
    static platform::ManualClock& Moving(platform::ManualClock& clock) {
        clock.SetStepPerRead(0.0005);
        clock.StepOnlyOn(std::this_thread::get_id());
        return clock;
    }
};

}  // namespace qvtest
