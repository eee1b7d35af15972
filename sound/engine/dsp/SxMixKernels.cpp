/*
 * Turns each pair of previous and current gains into a start gain and a per-sample step, then
 * hands the work to the path that SxSelectedKernelPath returns. Voice channels are spread over
 * planar nodes of six, four or two channels, each frames samples long, by picking a speaker gain
 * for each destination channel. Channels go to the path two at a time so that two ramps can share
 * one pass. Interleaving, conversion, scaling and the finiteness check are forwarded as they are.
 */
#include "sound/engine/dsp/SxMixKernels.h"

#include <cmath>

#include "sound/engine/dsp/SxMixKernelPaths.h"

namespace SX::SxMixKernels {

namespace {

// Per-sample increment of a linear ramp. For example, 0.5 to 1.0 over 256 frames gives 0.5/256 ≈
// 0.00195, so sample k gets 0.5 + k x 0.00195 and the last sample stops one step short of 1.0.
float Step(float previous, float current, uint32_t frames) {
    return (current - previous) * (1.0f / static_cast<float>(frames));
}

}  // namespace

void MixChannel(const float* src, float* dst, uint32_t frames, float gain, float step) {
    // A ramp is taken even when it starts at 0; only a gain that is 0 and stays 0 leaves dst
    // untouched.
    if (step != 0.0f)
        SxSelectedKernelPath().mixRamp(src, dst, frames, gain, step);
    else if (gain != 0.0f)
        SxSelectedKernelPath().mixConstant(src, dst, frames, gain);
}

namespace {

// Two channels; when both ramp, through the kernel that runs their ramps side by side.
void MixChannels(const SxRampedChannel& a, const SxRampedChannel& b, uint32_t frames) {
    if (a.step != 0.0f && b.step != 0.0f) {
        SxSelectedKernelPath().mixRampPair(a, b, frames);
        return;
    }
    // Each channel picks ramp, constant or nothing on its own, so a silent channel costs no pass.
    MixChannel(a.src, a.dst, frames, a.gain, a.step);
    MixChannel(b.src, b.dst, frames, b.gain, b.step);
}

// Destination channel c of the voice's channel, ramped with speaker s of its gains.
SxRampedChannel Speaker(const float* src, float* dst, uint32_t c, uint32_t s, uint32_t frames,
                        const SxSpeakerGains& gains) {
    // c picks the planar channel of dst and s picks the gain; the two differ only in the 4.0
    // layout.
    return {src, dst + c * frames, gains.previous[s], Step(gains.previous[s], gains.current[s], frames)};
}

}  // namespace

void MixIntoFivePointOne(const float* src, float* dst, uint32_t frames, const SxSpeakerGains& gains) {
    for (uint32_t c = 0; c < 6; c += 2)
        MixChannels(Speaker(src, dst, c, c, frames, gains), Speaker(src, dst, c + 1, c + 1, frames, gains), frames);
}

void MixIntoFourPointZero(const float* src, float* dst, uint32_t frames, const SxSpeakerGains& gains) {
    // Destination channels 0 to 3 take the L, R, SL and SR gains, so the centre (2) and LFE (5)
    // gains go unused in 4.0.
    static constexpr uint32_t kSpeakers[4] = {0, 1, 3, 4};
    for (uint32_t c = 0; c < 4; c += 2)
        MixChannels(Speaker(src, dst, c, kSpeakers[c], frames, gains),
                    Speaker(src, dst, c + 1, kSpeakers[c + 1], frames, gains), frames);
}

void FoldDownToStereo(const float* v, uint32_t panningRule, float& left, float& right) {
    if (panningRule != 0) {
        left = v[0];
        right = v[1];
        return;
    }
    // Rule 0 sums power: the centre and each surround count half on their side, and the LFE is
    // left out. A centre of 1 alone gives sqrt(0.5) ≈ 0.707 on both sides; a left of 1 alone gives
    // left 1 and right 0.
    left = std::sqrt(v[0] * v[0] + (v[2] * v[2] + v[3] * v[3]) * 0.5f);
    right = std::sqrt(v[1] * v[1] + (v[2] * v[2] + v[4] * v[4]) * 0.5f);
}

void MixIntoStereo(const float* src, float* dst, uint32_t frames, const SxSpeakerGains& gains, uint32_t panningRule) {
    float prev[2], cur[2];
    // Each gain set is folded on its own, and the ramp runs between the two folded values.
    FoldDownToStereo(gains.previous, panningRule, prev[0], prev[1]);
    FoldDownToStereo(gains.current, panningRule, cur[0], cur[1]);
    MixChannels({src, dst, prev[0], Step(prev[0], cur[0], frames)},
                {src, dst + frames, prev[1], Step(prev[1], cur[1], frames)}, frames);
}

void MixNode(const float* src, float* dst, uint32_t channels, uint32_t frames, const float* previous,
             const float* current) {
    uint32_t c = 0;
    // Channels go two by two; with 3 channels, the pair (0, 1) is followed by channel 2 alone.
    for (; c + 2 <= channels; c += 2)
        MixChannels({src + c * frames, dst + c * frames, previous[c], Step(previous[c], current[c], frames)},
                    {src + (c + 1) * frames, dst + (c + 1) * frames, previous[c + 1],
                     Step(previous[c + 1], current[c + 1], frames)},
                    frames);
    if (c < channels)
        MixChannel(src + c * frames, dst + c * frames, frames, previous[c], Step(previous[c], current[c], frames));
}

void InterleaveStereo(const float* planar, float* out, uint32_t frames, float previous, float current) {
    SxSelectedKernelPath().interleaveStereo(planar, planar + frames, out, frames, previous,
                                            Step(previous, current, frames));
}

void InterleaveFivePointOne(const float* planar, float* out, uint32_t frames, float previous, float current,
                            float previousLfe, float currentLfe) {
    SxSelectedKernelPath().interleaveFivePointOne(planar, out, frames, previous, Step(previous, current, frames),
                                                  previousLfe, Step(previousLfe, currentLfe, frames));
}

void FloatTo16(const float* in, int16_t* out, uint32_t count) { SxSelectedKernelPath().floatTo16(in, out, count); }
void Scale(float* samples, uint32_t count, float gain) { SxSelectedKernelPath().scale(samples, count, gain); }
bool AllFinite(const float* samples, uint32_t count) { return SxSelectedKernelPath().allFinite(samples, count); }
void Pcm16ToFloat(const int16_t* in, float* out, uint32_t count) {
    SxSelectedKernelPath().pcm16ToFloat(in, out, count);
}

void StereoTo51Pcm16(const float* in, int16_t* out, uint32_t frames) {
    SxSelectedKernelPath().stereoTo51Pcm16(in, out, frames);
}

void FivePointOneToStereoPcm16(const float* in, int16_t* out, uint32_t frames) {
    SxSelectedKernelPath().fivePointOneToStereoPcm16(in, out, frames);
}

}  // namespace SX::SxMixKernels
