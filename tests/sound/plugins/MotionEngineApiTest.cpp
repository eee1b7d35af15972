// The motion calls of the API on a running engine: a pad added for a player through the queue,
// a motion mix of the audio thread's frames reaching the pad at the player's volume, and the
// pad removed again with its motors at rest.

#include "platform/pad/Pad.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/plugins/motion/RumbleMixBus.h"
#include "sound/plugins/motion/SxMotionPluginsRegistry.h"
#include "SxFxTestSupport.h"
#include "support/WaitFor.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxMotionProbe.h"
#include "tests/sound/engine/SxNoFileStreams.h"

namespace fxtest {
namespace {

using qvtest::WaitFor;

class MotionEngineApi : public ::testing::Test {
protected:
    sxtest::NoFileStreams noFileStreams;  // the engine starts only with a stream manager
    void SetUp() override {
        platform::audio::control::Reset();
        platform::ResetPads();
        platform::ConnectPad(2);
        SxMemoryMgrSettings settings;
        settings.maxPools = 8;
        ASSERT_EQ(MemoryMgr::Init(&settings), SX_Success);
        ASSERT_EQ(SoundEngine::Init(nullptr, nullptr), SX_Success);
        ASSERT_EQ(RegisterMotionPlugins(), SX_Success);
    }
    void TearDown() override {
        SoundEngine::Term();
        MemoryMgr::Term();
        platform::audio::control::Reset();
        platform::ResetPads();
    }
    static uint32_t Devices(uint8_t player) {
        platform::Lock lock(g_csMain);
        CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active();
        return motion ? qvtest::MotionProbe::DeviceCount(*motion, player) : 0;
    }
};

TEST_F(MotionEngineApi, APadAddedThroughTheQueueRumblesWithTheFramesAndRestsWhenRemoved) {
    ASSERT_EQ(MotionEngine::AddPlayerMotionDevice(2, 0, kRumbleDeviceID, nullptr), SX_Success);
    ASSERT_EQ(MotionEngine::SetPlayerVolume(2, -12.0412f), SX_Success);
    EXPECT_EQ(Devices(2), 0u) << "not before RenderAudio";
    SoundEngine::RenderAudio();
    ASSERT_TRUE(WaitFor([] { return Devices(2) == 1; }));

    const float gain = SxMotionGain(-12.0412f);
    {
        platform::Lock lock(g_csMain);
        CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active();
        ASSERT_EQ(motion->PlayerVolumeDb(2), -12.0412f);
        Buffer voice(0x3, 8);
        std::fill(voice.Channel(0), voice.Channel(0) + 8, 0.8f);
        std::fill(voice.Channel(1), voice.Channel(1) + 8, 0.4f);
        // The voice as it is: the player's volume is the device's.
        motion->MixVoice(voice.buffer, true, qvtest::AsItIs(motion->PlayersReached(0xFF, 0xFF), 2), 1);
    }
    const platform::PadVibration expected{SxRumbleControllerPad::LeftSpeed(0.8f * gain),
                                          SxRumbleControllerPad::RightSpeed(0.4f * gain)};
    ASSERT_TRUE(WaitFor([] { return !platform::RecordedVibrations(2).empty(); }));
    EXPECT_EQ(platform::RecordedVibrations(2).front(), expected);
    // The next frames without data bring the motors to rest.
    ASSERT_TRUE(WaitFor([] { return platform::RecordedVibrations(2).back() == platform::PadVibration{}; }));

    ASSERT_EQ(MotionEngine::RemovePlayerMotionDevice(2, 0, kRumbleDeviceID), SX_Success);
    SoundEngine::RenderAudio();
    ASSERT_TRUE(WaitFor([] { return Devices(2) == 0; }));
}

}  // namespace
}  // namespace fxtest
