/*
 * Checks the scalar mix kernels and the decibel table through their public entry points. Each test
 * fills plain buffers, runs one kernel over a block of N frames, and compares chosen samples with
 * values worked out by hand. The kernels covered are the mixes (constant and ramped gains, one
 * voice channel into each speaker layout, node into node), planar-to-device interleaves, float to
 * 16-bit conversion, and the layout-changing 16-bit conversions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sound/engine/base/SxDecibels.h"
#include "sound/engine/dsp/SxMixKernels.h"

using namespace SX;
namespace K = SX::SxMixKernels;

namespace {

// A power of two, so 1/N and k/N are exact floats and the ramp checks can use exact equality.
constexpr uint32_t N = 1024;

TEST(MixKernels, RampFromZeroToOneGivesSampleKTheGainKOver1024) {
    std::vector<float> src(N, 1.0f), dst(N, 0.0f);
    // Start gain 0 and a per-frame step of 1/N, so frame k gets k/N; for example, frame 512 gets
    // 0.5.
    K::MixChannel(src.data(), dst.data(), N, 0.0f, 1.0f / N);
    for (uint32_t k = 0; k < N; ++k) ASSERT_EQ(dst[k], static_cast<float>(k) / N) << k;

    // Adds to what is there; constant gain path.
    K::MixChannel(src.data(), dst.data(), N, 0.5f, 0.0f);
    // Step 0 adds a constant 0.5 on top of the ramp, so frame 0 is 0 + 0.5 and frame 512 is 0.5 +
    // 0.5.
    EXPECT_EQ(dst[0], 0.5f);
    EXPECT_EQ(dst[512], 1.0f);
}

TEST(MixKernels, GainThatStaysZeroLeavesTheDestinationUntouched) {
    // A NaN source times a zero gain would give NaN, so finding 0.25 everywhere shows the source
    // is never read.
    std::vector<float> src(N, std::numeric_limits<float>::quiet_NaN()), dst(N, 0.25f);
    K::MixChannel(src.data(), dst.data(), N, 0.0f, 0.0f);
    for (float v : dst) ASSERT_EQ(v, 0.25f);
}

TEST(MixKernels, VoiceChannelReachesTheSpeakersOfEachLayout) {
    SxSpeakerGains gains;
    for (int s = 0; s < 6; ++s)
        gains.current[s] = gains.previous[s] = 0.1f * (s + 1);  // L .1 R .2 C .3 SL .4 SR .5 LFE .6
    std::vector<float> src(N, 1.0f);

    std::vector<float> six(6 * N, 0.0f);
    K::MixIntoFivePointOne(src.data(), six.data(), N, gains);
    for (int c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(six[c * N + 7], 0.1f * (c + 1)) << c;

    std::vector<float> four(4 * N, 0.0f);
    K::MixIntoFourPointZero(src.data(), four.data(), N, gains);
    // The 4.0 layout keeps L, R, SL and SR, dropping C and LFE.
    const float expected4[4] = {0.1f, 0.2f, 0.4f, 0.5f};
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(four[c * N + 7], expected4[c]) << c;

    // Rule 0 folds centre and surrounds by power: the left gain is sqrt(0.01 + (0.09 + 0.16) / 2)
    // = sqrt(0.135), about 0.367. Rule 1 keeps only the L and R gains.
    struct Case {
        uint32_t rule;
        float left, right;
    } cases[] = {
        {0, std::sqrt(0.01f + (0.09f + 0.16f) * 0.5f), std::sqrt(0.04f + (0.09f + 0.25f) * 0.5f)},
        {1, 0.1f, 0.2f},
    };
    for (const Case& c : cases) {
        std::vector<float> two(2 * N, 0.0f);
        K::MixIntoStereo(src.data(), two.data(), N, gains, c.rule);
        // The stereo output is planar, so the right channel starts at N.
        EXPECT_FLOAT_EQ(two[9], c.left) << c.rule;
        EXPECT_FLOAT_EQ(two[N + 9], c.right) << c.rule;
    }
}

TEST(MixKernels, NodeIntoNodeRampsEachChannel) {
    std::vector<float> src(2 * N, 1.0f), dst(2 * N, 0.0f);
    const float previous[2] = {0.0f, 1.0f}, current[2] = {1.0f, 1.0f};
    // Channel 0 ramps from 0 to 1, giving frame 256 the gain 256/1024 = 0.25. Channel 1 stays at
    // 1.
    K::MixNode(src.data(), dst.data(), 2, N, previous, current);
    EXPECT_EQ(dst[256], 0.25f);
    EXPECT_EQ(dst[N + 256], 1.0f);
}

TEST(MixKernels, InterleaveWritesDeviceOrderWithRamps) {
    std::vector<float> planar(2 * N);
    for (uint32_t k = 0; k < N; ++k) planar[k] = 1.0f, planar[N + k] = -1.0f;
    std::vector<float> out(2 * N);
    // The two gains are a start and an end for the whole block: going from 0 to 1 gives frame k
    // the gain k/N.
    K::InterleaveStereo(planar.data(), out.data(), N, 0.0f, 1.0f);
    for (uint32_t k = 0; k < N; ++k) {
        ASSERT_EQ(out[2 * k], static_cast<float>(k) / N);
        ASSERT_EQ(out[2 * k + 1], -static_cast<float>(k) / N);
    }

    std::vector<float> six(6 * N);
    for (uint32_t c = 0; c < 6; ++c)
        for (uint32_t k = 0; k < N; ++k) six[c * N + k] = static_cast<float>(c + 1);  // planar L R C SL SR LFE
    std::vector<float> out6(6 * N);
    // The gains are constant here, 1 for the main channels and 0.5 for LFE, so each output is its
    // channel number, with LFE giving 6 x 0.5.
    K::InterleaveFivePointOne(six.data(), out6.data(), N, 1.0f, 1.0f, 0.5f, 0.5f);
    const float device[6] = {1, 2, 3, 3.0f /* LFE 6 x 0.5 */, 4, 5};
    for (int d = 0; d < 6; ++d) EXPECT_EQ(out6[6 * 100 + d], device[d]) << d;
}

TEST(MixKernels, FloatTo16RoundsToNearestEvenAndSaturates) {
    struct Case {
        float in;
        int16_t out;
    } cases[] = {
        {0.0f, 0},         {1.0f, 32767},   {1.5f, 32767},     {-1.0f, -32767},
        {-2.0f, -32768},   {0.5f, 16384},  // 16383.5: tie goes to even
        {-0.5f, -16384},   {0.25f, 8192},  // 8191.75
        {0.75f, 24575},                    // 24575.25
        {1.0f / 32767, 1}, {100.0f, 32767}, {-100.0f, -32768}, {0.0f, 0},
        {0.0f, 0},         {0.0f, 0},       {0.0f, 0},
    };
    // Scaling is by 32767 with ties to even: 0.5 gives 16383.5, which becomes 16384. -1 gives
    // -32767, while -2 saturates to -32768.
    static_assert(sizeof(cases) / sizeof(cases[0]) == 16, "one pass of the kernel");
    float in[16];
    int16_t out[16];
    for (int i = 0; i < 16; ++i) in[i] = cases[i].in;
    K::FloatTo16(in, out, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], cases[i].out) << cases[i].in;
}

// Samples far out of range saturate instead of wrapping; not a number becomes silence.
TEST(MixKernels, FloatTo16SaturatesHugeSamplesAndSilencesNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        int16_t out;
    } cases[] = {
        {65538.0f, 32767},   {70000.0f, 32767}, {1e10f, 32767},  {inf, 32767}, {65537.0f, 32767}, {1.0001f, 32767},
        {-65538.0f, -32768}, {-1e10f, -32768},  {-inf, -32768},  {nan, 0},     {-nan, 0},         {0.5f, 16384},
        {-0.5f, -16384},     {1.0f, 32767},     {-1.0f, -32767}, {0.0f, 0},
    };
    static_assert(sizeof(cases) / sizeof(cases[0]) == 16, "one pass of the kernel");
    float in[16];
    int16_t out[16];
    for (int i = 0; i < 16; ++i) in[i] = cases[i].in;
    K::FloatTo16(in, out, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], cases[i].out) << cases[i].in;
}

TEST(MixKernels, MismatchedLayoutsClampAndTruncate) {
    const float stereo[4] = {0.5f, -2.0f, 0.99999f, 0.0f};
    int16_t six[12];
    K::StereoTo51Pcm16(stereo, six, 2);
    // These conversions clamp to ±1 and truncate toward zero. 0.5 x 32767 = 16383.5 becomes 16383,
    // and 0.99999 becomes 32766. The four added channels are zero.
    const int16_t expected6[12] = {16383, -32767, 0, 0, 0, 0, 32766, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(six[i], expected6[i]) << i;

    const float fivePointOne[6] = {0.1f, 0.2f, 0.3f, 0.9f, 0.4f, 0.5f};  // L R C LFE SL SR
    int16_t two[2];
    K::FivePointOneToStereoPcm16(fivePointOne, two, 1);
    // Left is L + 0.707 C + 0.707 SL, and LFE is dropped. The tolerance of 1 absorbs the
    // truncation.
    EXPECT_NEAR(two[0], (0.1 + 0.707 * 0.3 + 0.707 * 0.4) * 32767, 1.0);
    EXPECT_NEAR(two[1], (0.2 + 0.707 * 0.3 + 0.707 * 0.5) * 32767, 1.0);
    const float loud[6] = {1.0f, -1.0f, 1.0f, 0.0f, 1.0f, -1.0f};
    // Each folded sum exceeds full scale (1 + 0.707 + 0.707) and is clamped before scaling.
    K::FivePointOneToStereoPcm16(loud, two, 1);
    EXPECT_EQ(two[0], 32767);
    EXPECT_EQ(two[1], -32767);
}

TEST(Decibels, TablePointsInterpolationAndLimits) {
    struct Case {
        float db, linear;
    } cases[] = {
        {-96.3f, 0.0f},
        {-200.0f, 0.0f},
        {0.0f, 1.0f},
        {6.0f, 1.0f},
        {-6.0f, std::pow(10.0f, -0.3f)},
        {-6.5f, 0.5f * (std::pow(10.0f, -6.0f / 20) + std::pow(10.0f, -7.0f / 20))},
        {-96.0f, std::pow(10.0f, -96.0f / 20)},
    };
    // -96.3 dB and below gives 0, and 0 dB and above is capped at 1. Between whole-dB table points
    // the value is interpolated linearly, so -6.5 is the mean of the -6 and -7 values.
    for (const Case& c : cases) EXPECT_NEAR(SxMath::DbToLinear(c.db), c.linear, 1e-6f) << c.db;
}

}  // namespace
