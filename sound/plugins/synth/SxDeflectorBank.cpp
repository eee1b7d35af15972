/*
 * Implements the pink excitation, the deflector gain law and the resonator bank. Generate fills
 * one shared excitation buffer. Each lane of the bank runs that buffer through its own two-pole
 * resonator, which SetResonator configures. It then adds the result to planar channel buffers,
 * with per-sample gain and pan ramps that SetGain and SetPan aim and Settle snaps to their
 * targets. Init must come first, and each lane argument must be below Lanes().
 */
#include "sound/plugins/synth/SxDeflectorBank.h"

#include <cmath>
#include <cstring>

#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

void SxPinkExcitation::Reset(uint32_t seed, uint32_t sampleRate) {
    white.state = seed;
    std::memset(rows, 0, sizeof rows);
    sum = 0.0f;
    counter = 0;
    dc.Reset();
    dc.R = 1.0f - 251.32742f / float(sampleRate);  // 40 Hz
}

void SxPinkExcitation::Generate(float* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        ++counter;
        // The row is the count of trailing zero bits, so row 0 changes every second sample and row
        // 1 every fourth; counter 12 (binary 1100) renews row 2. The 16-bit counter has at most 15
        // trailing zeros, and on wrapping to 0 row 0 is used.
        const int row = counter == 0 ? 0 : __builtin_ctz(counter);
        // Removing the old draw and adding the new keeps sum equal to the total of all rows
        // without re-adding them.
        sum -= rows[row];
        rows[row] = white.Signed();
        sum += rows[row];
        out[i] = (white.Signed() + sum) * 0.14705883f;
    }
    dc.ProcessBuffer(out, count);
}

float SxResonanceGain(float frequency, float q, uint32_t sampleRate, float colour) {
    const float bandwidth = frequency / q;
    const float l = std::log2(bandwidth);
    const float r = std::fmin(std::exp(-3.1415927f * bandwidth / float(sampleRate)), 0.9992f);
    return 0.5f * (1.0f - r * r) * (std::exp(3.9543f - 0.1648f * l - 0.023f * l * l) + 0.7f) * colour;
}

SXRESULT SxResonatorBank::Init(ISxPluginMemAlloc* allocator, uint32_t lanes, uint32_t channels) {
    // Term first, so a repeated Init frees the earlier lanes; with no lanes count_ stays 0 and
    // Run, Reset and Settle do nothing.
    Term(allocator);
    channels_ = channels < kMaxChannels ? channels : kMaxChannels;
    if (lanes == 0) return SX_Success;
    lanes_ = SxFxAllocArray<Lane>(allocator, lanes);
    if (!lanes_) return SX_InsufficientMemory;
    count_ = lanes;
    return SX_Success;
}

void SxResonatorBank::Term(ISxPluginMemAlloc* allocator) {
    SxFxFreeArray(allocator, lanes_);
    count_ = 0;
}

void SxResonatorBank::Reset() {
    for (uint32_t k = 0; k < count_; ++k) lanes_[k].y1 = lanes_[k].y2 = 0.0f;
}

void SxResonatorBank::SetResonator(uint32_t lane, float centre, float q, uint32_t sampleRate) {
    const float rate = float(sampleRate);
    float fc = std::fmin(centre, rate * 0.5f);
    // The negated test also turns a NaN centre into 20 Hz.
    if (!(fc >= 20.0f)) fc = 20.0f;
    const float r = std::fmin(std::exp(-0.5f * 6.2831855f * (fc / q) / rate), 0.9992f);
    lanes_[lane].a1 = 2.0f * r * std::cos(6.2831855f * fc / rate);
    lanes_[lane].a2 = -r * r;
}

void SxResonatorBank::SetGain(uint32_t lane, float gain, uint32_t frames, bool immediate) {
    Lane& l = lanes_[lane];
    l.target = gain;
    if (immediate || frames == 0) {
        l.gain = gain;
        l.step = 0.0f;
    } else {
        // Run adds the step before each sample, so going from 0 to 1 over 4 frames uses 0.25, 0.5,
        // 0.75 and 1.
        l.step = (gain - l.gain) / float(frames);
    }
}

void SxResonatorBank::SetPan(uint32_t lane, const float* gains, uint32_t frames, bool immediate) {
    Lane& l = lanes_[lane];
    for (uint32_t c = 0; c < channels_; ++c) {
        l.panTarget[c] = gains[c];
        if (immediate || frames == 0) {
            l.pan[c] = gains[c];
            l.panStep[c] = 0.0f;
        } else {
            l.panStep[c] = (gains[c] - l.pan[c]) / float(frames);
        }
    }
}

void SxResonatorBank::Run(const float* x, float* out, uint32_t stride, uint32_t offset, uint32_t count) {
    for (uint32_t k = 0; k < count_; ++k) {
        Lane& l = lanes_[k];
        for (uint32_t i = 0; i < count; ++i) {
            l.gain += l.step;
            const float y = x[i] + l.a1 * l.y1 + l.a2 * l.y2;
            // Subtracting the value two samples back puts zeros at DC and at half the rate.
            const float z = (y - l.y2) * l.gain;
            l.y2 = l.y1;
            l.y1 = y;
            if (channels_ == 1) {
                out[offset + i] += z;
                continue;
            }
            for (uint32_t c = 0; c < channels_; ++c) {
                l.pan[c] += l.panStep[c];
                // Channel c starts c*stride floats into out, and lanes add to it, so the buffer
                // must already hold silence.
                out[c * stride + offset + i] += z * l.pan[c];
            }
        }
    }
}

void SxResonatorBank::Settle() {
    for (uint32_t k = 0; k < count_; ++k) {
        Lane& l = lanes_[k];
        l.gain = l.target;
        l.step = 0.0f;
        for (uint32_t c = 0; c < channels_; ++c) {
            l.pan[c] = l.panTarget[c];
            l.panStep[c] = 0.0f;
        }
    }
}

}  // namespace SX
