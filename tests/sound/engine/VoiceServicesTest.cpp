/*
 * Tests the lower engine's cache of audio buffers and the low-pass source filter. The fixture
 * points the lower engine's pool at the test pool, so `memory.Used()` shows what the cache holds.
 * The buffer tests check how requests are grouped into size classes and how many free buffers are
 * kept. The filter tests run `Init`, then `SetValue`, then `Execute` on buffers filtered in place,
 * and check bypass, ramping, clamping of the value and gain at direct current.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "SxTestMemory.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/voice/CSxSrcLpFilter.h"

using namespace SX;

namespace {

// The lower engine's pool stands on the test's default pool.
class VoiceServicesTest : public ::testing::Test {
protected:
    void SetUp() override { g_LEngineDefaultPoolId = g_DefaultPoolId; }
    // Emptying the cache before the pool id is reset lets the kept buffers go back to the pool
    // they came from, and each test starts with an empty cache.
    void TearDown() override {
        CSxLEngine::FreeCachedAudioBuffers();
        g_LEngineDefaultPoolId = SxInvalidPoolId;
    }
    sxtest::TestMemory memory;
};

TEST_F(VoiceServicesTest, CachedBuffersServeTheirWholeSizeClass) {
    void* first = CSxLEngine::GetCachedAudioBuffer(1500);
    ASSERT_NE(first, nullptr);
    // Measured with `first` still out; getting it back from the cache must not raise this.
    const uint32_t used = memory.Used();
    CSxLEngine::ReleaseCachedAudioBuffer(1500, first);
    // 1500 and 2048 fall in one size class, so the buffer released at 1500 is handed out again.
    // The 2048-byte memset shows that it really is that large.
    void* again = CSxLEngine::GetCachedAudioBuffer(2048);
    EXPECT_EQ(again, first) << "a 1500-byte request took a 2048-byte buffer";
    std::memset(again, 0x5A, 2048);
    CSxLEngine::ReleaseCachedAudioBuffer(2048, again);
    EXPECT_EQ(memory.Used(), used) << "kept, not freed";
    // 10 bytes and 2049 bytes fall in other classes, so neither may reuse `first`.
    void* small = CSxLEngine::GetCachedAudioBuffer(10);
    void* other = CSxLEngine::GetCachedAudioBuffer(2049);
    EXPECT_NE(small, first) << "below 1 KB is a class of its own";
    EXPECT_NE(other, first);
    CSxLEngine::ReleaseCachedAudioBuffer(10, small);
    CSxLEngine::ReleaseCachedAudioBuffer(2049, other);
}

TEST_F(VoiceServicesTest, AThirdFreeBufferOfAClassIsFreedAndLargeOnesAreNotKept) {
    void* a = CSxLEngine::GetCachedAudioBuffer(4096);
    void* b = CSxLEngine::GetCachedAudioBuffer(4096);
    void* c = CSxLEngine::GetCachedAudioBuffer(4096);
    CSxLEngine::ReleaseCachedAudioBuffer(4096, a);
    CSxLEngine::ReleaseCachedAudioBuffer(4096, b);
    // Here `a` and `b` sit in the cache and `c` is still out; releasing `c` must lower usage,
    // because only two free buffers of a class are kept.
    const uint32_t withTwoKept = memory.Used();
    CSxLEngine::ReleaseCachedAudioBuffer(4096, c);
    EXPECT_LT(memory.Used(), withTwoKept);
    // 30000 bytes are above every kept class, so releasing this buffer frees it at once.
    void* large = CSxLEngine::GetCachedAudioBuffer(30000);
    ASSERT_NE(large, nullptr);
    const uint32_t withLarge = memory.Used();
    CSxLEngine::ReleaseCachedAudioBuffer(30000, large);
    EXPECT_LT(memory.Used(), withLarge);
    CSxLEngine::FreeCachedAudioBuffers();
    // Dropping the cache frees `a` and `b`, which puts usage below the two-kept mark.
    EXPECT_LT(memory.Used(), withTwoKept);
}

// Samples assume a 48 kHz rate, so 10000 Hz is about 4.8 samples per cycle.
std::vector<float> Sine(float frequency, uint32_t frames) {
    std::vector<float> samples(frames);
    for (uint32_t k = 0; k < frames; ++k) samples[k] = std::sin(2.0f * 3.14159265f * frequency * k / 48000.0f);
    return samples;
}

// Scans samples `[first, first + count)`.
float Peak(const float* samples, uint32_t first, uint32_t count) {
    float peak = 0.0f;
    for (uint32_t k = first; k < first + count; ++k) peak = std::max(peak, std::fabs(samples[k]));
    return peak;
}

TEST_F(VoiceServicesTest, LowPassBypassesAtLowValuesAndFiltersAtOnceOnItsFirstValue) {
    CSxSrcLpFilter filter;
    ASSERT_EQ(filter.Init(4, false), SX_Success);
    std::vector<float> tone = Sine(10000.0f, 1024);
    const std::vector<float> original = tone;
    SxAudioBuffer buffer{tone.data(), 4, SX_DataReady, 1024, 1024};
    // A value this low leaves the filter bypassed, and the tone stays bit-identical.
    filter.SetValue(0.1f);
    filter.Execute(buffer);
    EXPECT_TRUE(filter.IsBypassed());
    EXPECT_EQ(tone, original);

    CSxSrcLpFilter strong;
    ASSERT_EQ(strong.Init(4, false), SX_Success);
    strong.SetValue(80.0f);  // about 95 Hz
    strong.Execute(buffer);
    EXPECT_FALSE(strong.IsRamping()) << "a first value takes effect without a ramp";
    // Skipping the first 64 samples leaves out the filter's start-up transient.
    EXPECT_LT(Peak(tone.data(), 64, 960), 0.01f) << "10 kHz, far above the cutoff, loses more than 40 dB";
}

TEST_F(VoiceServicesTest, LowPassRampsAChangeOverEightStepsAndEndsBypassed) {
    CSxSrcLpFilter filter;
    ASSERT_EQ(filter.Init(SxChannelMaskStereo, false), SX_Success);
    std::vector<float> data(2 * 1024, 0.0f);
    SxAudioBuffer buffer{data.data(), SxChannelMaskStereo, SX_DataReady, 1024, 512};
    filter.SetValue(50.0f);
    filter.Execute(buffer);
    filter.SetValue(0.0f);
    filter.Execute(buffer);
    EXPECT_TRUE(filter.IsRamping()) << "512 frames cover four of the eight steps";
    EXPECT_FALSE(filter.IsBypassed());
    // This third block's 512 frames run the remaining four steps.
    filter.Execute(buffer);
    EXPECT_FALSE(filter.IsRamping());
    EXPECT_TRUE(filter.IsBypassed()) << "a ramp down to 0 ends bypassed";
    // NaN is taken as 0 and 250 is clamped to 100, so targets stay within [0, 100].
    filter.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(filter.Target(), 0.0f);
    filter.SetValue(250.0f);
    EXPECT_EQ(filter.Target(), 100.0f);
}

TEST_F(VoiceServicesTest, LowPassKeepsDirectCurrentAndRunsFiniteAtEveryValue) {
    // The values straddle 30 and reach the top of the range, each with and without the motion
    // flag.
    for (float value : {0.5f, 10.0f, 29.9f, 30.0f, 60.0f, 100.0f}) {
        for (bool motion : {false, true}) {
            CSxLEngine::FreeCachedAudioBuffers();
            CSxSrcLpFilter filter;
            ASSERT_EQ(filter.Init(4, motion), SX_Success);
            filter.SetValue(value);
            std::vector<float> ones(1024, 1.0f);
            SxAudioBuffer buffer{ones.data(), 4, SX_DataReady, 1024, 1024};
            // The buffer is refilled each time because `Execute` overwrites it. After 40 blocks of
            // 1024 frames the output has settled, so unity gain at direct current can be checked.
            for (int i = 0; i < 40; ++i) {
                std::fill(ones.begin(), ones.end(), 1.0f);
                filter.Execute(buffer);
            }
            // The lowest cutoffs (17 Hz at 100) lose a little to single precision.
            EXPECT_NEAR(ones[1023], 1.0f, value < 90.0f ? 0.01f : 0.05f) << value << (motion ? " motion" : "");
            EXPECT_GT(CSxSrcLpFilter::ValueToCutoff(value, motion), 0.0f);
        }
    }
}

}  // namespace
