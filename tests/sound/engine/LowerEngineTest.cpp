/*
 * Drives the lower engine directly. Each test starts output for a channel mask and captures what
 * reaches the device. A test mixes a constant planar bus buffer into the master with per-channel
 * start and end gains, then calls Perform to render one frame. The captured bytes are read back as
 * interleaved 16-bit samples, one block of channels times frame length per Perform. The tests
 * check silence for empty frames, gain ramps across a frame, master volume and LFE levels, the 5.1
 * device channel order, and when a master effect is reset or run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/Clock.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "SxTestMemory.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxRenderProbes.h"

using namespace SX;
namespace control = platform::audio::control;

namespace {

// Counts calls and halves every sample, so a captured value of 16384 instead of 32767 shows the
// effect ran on that frame.
class CountingEffect : public ISxMasterEffect {
public:
    void Execute(SxAudioBuffer& buffer) override {
        ++executes;
        for (uint32_t i = 0; i < buffer.Channels() * buffer.maxFrames; ++i) buffer.data[i] *= 0.5f;
    }
    void Reset() override { ++resets; }
    int executes = 0, resets = 0;
};

class LowerEngineTest : public ::testing::Test {
protected:
    void SetUp() override { control::Reset(); }
    void TearDown() override {
        // Ends the engine before the device control is reset, so each test starts from a fresh
        // Init.
        CSxLEngine::Term();
        control::Reset();
    }
    void Start(uint32_t mask) {
        SxPlatformInitSettings settings;
        settings.channelMask = mask;
        ASSERT_EQ(CSxLEngine::Init(settings), SX_Success);
        CSxLEngine::StartOutput();
        control::StartCapture();  // after the set-up's clearing of the device buffer
    }
    // A bus output of constant value on every channel.
    void MixConstant(uint32_t mask, float value, float previousGain, float currentGain) {
        // Fills channels × SxFrameLength values with the constant. MixIntoMaster ramps each
        // channel from previousGain to currentGain over the frame.
        const uint32_t channels = SxChannelCount(mask);
        bus.assign(channels * SxFrameLength, value);
        SxAudioBuffer buffer{bus.data(), mask, SX_DataReady, SxFrameLength, SxFrameLength};
        const std::vector<float> previous(channels, previousGain), current(channels, currentGain);
        ASSERT_EQ(CSxLEngine::MixIntoMaster(buffer, previous.data(), current.data()), SX_Success);
    }
    std::vector<int16_t> Frames() {
        const auto bytes = control::Captured();
        // Reinterprets the captured bytes as native-endian int16. An odd trailing byte would be
        // dropped.
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    sxtest::TestMemory memory;
    CSxEngine engine;  // the frame stamps the position repository's entries
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::vector<float> bus;
};

TEST_F(LowerEngineTest, FramesWithoutDataAreSilenceAndMixedFramesAreRampedSamples) {
    // Mask 3 gives two channels; the first Perform has nothing mixed and must write silence.
    Start(3);
    CSxLEngine::Perform();
    MixConstant(3, 0.5f, 0.0f, 1.0f);
    CSxLEngine::Perform();
    const auto samples = Frames();
    ASSERT_EQ(samples.size(), 2u * 2048) << "a stereo frame is 2048 interleaved values";
    for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(samples[i], 0);
    for (uint32_t k : {0u, 1u, 512u, 1023u}) {
        // Worked: at k = 512 the ramp is half way, and 0.5 × 0.5 × 32767 rounds to 8192. Even
        // indices are left and odd ones are right.
        const int16_t expected = static_cast<int16_t>(std::nearbyint(0.5 * k / 1024 * 32767));
        EXPECT_EQ(samples[2048 + 2 * k], expected) << k;
        EXPECT_EQ(samples[2048 + 2 * k + 1], expected) << k;
    }
}

TEST_F(LowerEngineTest, MasterVolumeRampsOverTheNextFrame) {
    Start(3);
    MixConstant(3, 1.0f, 1.0f, 1.0f);
    CSxLEngine::Perform();
    // The new volume is set between frames, so frame 2 ramps from 1 to silence and frame 3 holds
    // at silence.
    CSxLEngine::SetMasterBusVolume(-96.3f);
    MixConstant(3, 1.0f, 1.0f, 1.0f);
    CSxLEngine::Perform();
    MixConstant(3, 1.0f, 1.0f, 1.0f);
    CSxLEngine::Perform();
    const auto s = Frames();
    ASSERT_EQ(s.size(), 3u * 2048);
    EXPECT_EQ(s[2 * 100], 32767);
    EXPECT_EQ(s[2048 + 0], 32767) << "the ramp starts at last frame's gain";
    // Half way through the ramp 32767 × 0.5 = 16383.5, which nearbyint rounds to 16384.
    EXPECT_EQ(s[2048 + 2 * 512], 16384);
    EXPECT_EQ(s[4096 + 2 * 7], 0);
}

TEST_F(LowerEngineTest, FivePointOneMasterWritesDeviceOrderWithItsLfeLevel) {
    // Mask 63 gives six channels.
    Start(63);
    ASSERT_EQ(CSxLEngine::ChannelMask(), 63u);
    CSxLEngine::SetMasterBusLFE(-96.3f);
    bus.assign(6 * SxFrameLength, 0.0f);
    for (uint32_t c = 0; c < 6; ++c)
        for (uint32_t k = 0; k < SxFrameLength; ++k) bus[c * SxFrameLength + k] = 0.125f * (c + 1);
    SxAudioBuffer buffer{bus.data(), 63, SX_DataReady, SxFrameLength, SxFrameLength};
    const float ones[6] = {1, 1, 1, 1, 1, 1};
    // The LFE level set above ramps down over the first frame, so the second frame is the one with
    // the LFE fully silenced.
    for (int frame = 0; frame < 2; ++frame) {  // the first ramps the LFE down
        ASSERT_EQ(CSxLEngine::MixIntoMaster(buffer, ones, ones), SX_Success);
        CSxLEngine::Perform();
    }
    const auto s = Frames();
    ASSERT_EQ(s.size(), 2u * 6144) << "a 5.1 frame is 6144 interleaved values";
    EXPECT_GT(s[3], 0) << "LFE at full level on the first sample of the ramp";
    const int16_t* frame = s.data() + 6144 + 6 * 10;
    // Bus channel c carries 0.125 × (c + 1). The device order puts the bus's sixth channel (0.75,
    // the LFE) in slot 3, so bus channels 3 and 4 land in slots 4 and 5.
    const float planar[6] = {0.125f, 0.25f, 0.375f, 0.0f /* LFE silenced */, 0.5f, 0.625f};
    for (int d = 0; d < 6; ++d) EXPECT_EQ(frame[d], static_cast<int16_t>(std::nearbyint(planar[d] * 32767))) << d;
}

TEST_F(LowerEngineTest, MasterEffectsResetOnBypassAndAfterAnIdleStretch) {
    Start(3);
    CountingEffect effect;
    MasterMixNode& master = qvtest::LEngineProbe::MasterNode();
    master.SetEffect(0, &effect);
    auto frameWithData = [&] {
        MixConstant(3, 1.0f, 1.0f, 1.0f);
        CSxLEngine::Perform();
    };
    frameWithData();
    // The node was idle before this frame, so the effect is reset before its first run.
    EXPECT_EQ(effect.resets, 1) << "an idle node starts its effects afresh";
    EXPECT_EQ(effect.executes, 1);
    master.SetBypass(0, true);
    frameWithData();
    frameWithData();
    // Two bypassed frames give one reset and no runs, so the reset happens on entering bypass and
    // not on every frame.
    EXPECT_EQ(effect.resets, 2) << "reset once when bypassed";
    EXPECT_EQ(effect.executes, 1);
    master.SetBypass(0, false);
    frameWithData();
    // Leaving bypass runs the effect again without another reset.
    EXPECT_EQ(effect.executes, 2);
    CSxLEngine::Perform();  // nothing mixed: the node goes idle
    EXPECT_EQ(master.GetState(), MasterMixNode::kIdle);
    frameWithData();
    // A frame after an idle one resets the effect again.
    EXPECT_EQ(effect.resets, 3);
    const auto s = Frames();
    EXPECT_EQ(s[2 * 5], 16384) << "the effect ran on the first frame";
    EXPECT_EQ(s[2048 + 2 * 5], 32767) << "and not on the bypassed one";
    // The effect is a local of the test, so the master node is cleared of it before the test
    // returns.
    master.SetEffect(0, nullptr);
}

}  // namespace
