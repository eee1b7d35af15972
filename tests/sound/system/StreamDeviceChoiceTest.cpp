// The Manager reads its banks through the stream device its settings choose, blocking or
// deferred lined-up, and the tone of the bank reaches the device alike; refused bank read
// settings are reported once and leave the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/system/SoundManager.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/system/SoundSystemFixture.h"

using namespace soundtest;
namespace control = platform::audio::control;

namespace {

// Each case starts a fresh Manager on the same Game bank; the last two, a priority of 101 and a
// negative throughput, must be refused with exactly one failure and leave the bank manager at its
// default throughput.
TEST_F(ManagerFrames, EitherStreamDeviceLoadsTheBanksAndTheToneIsHeard) {
    struct Case {
        const char* device;
        bool deferred;
        float throughput;
        int priority;
        bool settingsRefused;
    } cases[] = {
        {"blocking", false, SX::CSxBankMgr::kDefaultBankThroughput, SX::CSxBankMgr::kDefaultBankPriority, false},
        {"deferred", true, 4096.0f, 80, false},
        {"deferred, priority out of range", true, 4096.0f, 101, true},
        {"blocking, throughput below 0", false, -1.0f, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SD::Manager::Settings settings = Settings("Game.bnk");
        settings.deferredStreams = c.deferred;
        settings.bankReadThroughput = c.throughput;
        settings.bankReadPriority = c.priority;
        SD::Manager manager(settings);
        manager.Init();
        ASSERT_TRUE(manager.Started());
        EXPECT_EQ(manager.Failures().size(), c.settingsRefused ? 1u : 0u);
        EXPECT_EQ(SX::SxEngine().BankMgr().BankThroughput(),
                  c.settingsRefused ? SX::CSxBankMgr::kDefaultBankThroughput : c.throughput);
        // The audio thread is stopped so that RunFrames mixes on this thread under the manual
        // clock, and capture starts only afterwards.
        SX::SxEngine().AudioMgr().StopThread();
        control::StartCapture();
        EXPECT_NE(manager.PostEvent("Play_Tone", 0), 0u);
        // 40 frames of 0.0214 s is about 0.86 s, longer than the tone's 24000 frames (0.5 s at 48
        // kHz), so the whole tone lands in the capture.
        RunFrames(manager, 40);
        const Heard heard = Listen(TakeCapture().left);
        control::StopCapture();
        // The expected peak is the 0.5 amplitude times √0.5, about 0.354, within 0.02; the
        // frequency may be off by 10 Hz because Listen counts whole zero crossings.
        EXPECT_NEAR(heard.peak, kToneAmplitude * std::sqrt(0.5), 0.02);
        EXPECT_NEAR(heard.frequency, kToneHz, 10.0);
        RestartAudioThread();
        manager.Term();
    }
}

}  // namespace
