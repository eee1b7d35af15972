// A bank unloaded while a sound plays from its media: the sound stops at the device within the
// frame that applies the unload, rather than playing on from a bank on its way out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sound/engine/CSxEngine.h"
#include "sound/system/SoundManager.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxAudioMgrProbe.h"
#include "tests/sound/system/SoundSystemFixture.h"

using namespace soundtest;
namespace control = platform::audio::control;

namespace {

TEST_F(ManagerFrames, UnloadingABankStopsWhatPlaysFromItsMedia) {
    SD::Manager manager(Settings("Game.bnk"));
    manager.Init();
    ASSERT_TRUE(manager.Started());
    SX::SxEngine().AudioMgr().StopThread();
    control::StartCapture();
    ASSERT_NE(manager.PostEvent("Play_Tone", 0), 0u);
    RunFrames(manager, 5);
    const uint32_t channels = control::CapturedFormat().channels;
    ASSERT_GT(channels, 0u);
    const size_t unloadAt = control::CapturedBytes() / 2 / channels;

    EXPECT_TRUE(UnloadWhileFramesRun(manager, ID("Game"))) << "the bank goes once the voice gave its media back";
    RunFrames(manager, 10);
    const Heard heard = Listen(TakeCapture().left);
    control::StopCapture();
    EXPECT_NEAR(heard.peak, kToneAmplitude * std::sqrt(0.5), 0.02) << "the tone played until the unload";
    EXPECT_GT(heard.last + 1024, unloadAt);
    EXPECT_LT(heard.last, unloadAt + 2 * 1024)
        << "the tone stops at the unload, not " << kToneFrames << " frames after it started";
    RestartAudioThread();
    manager.Term();
}

}  // namespace
