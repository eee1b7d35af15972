/*
 * Gain, ramp, parameter-cleaning and effect-tail helpers that plug-ins call from their processing.
 * Gains go through the mix kernels' Scale, or through a ramp written here that is unrolled by
 * four. Decibel parameters are checked by SxSanitizeParam before they are converted.
 * SxFXTailHandler keeps a countdown between calls, restarting it whenever input flows again.
 */
#include "sound/engine/plugin/SxPluginDsp.h"

#include <cmath>

#include "sound/engine/dsp/SxMixKernels.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"

namespace SX {

// The allocator that plug-ins and their parameters are handed at Term, including by the teardown
// helpers.
SxFXMemAlloc g_LEngineFxAllocator;

void ApplyGain(float* samples, uint32_t count, float gain) {
    if (gain != 1.0f) SxMixKernels::Scale(samples, count, gain);
}

void ApplyGainRamp(float* samples, uint32_t count, float g0, float g1) {
    if (count == 0) return;
    // The step is taken over count samples, so g1 itself is never applied. For example, with count
    // 8, g0 0 and g1 1 the step is 0.125, and the last sample gets 0.875.
    const float step = (g1 - g0) / static_cast<float>(count);
    float gain = g0;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        samples[i] *= gain;
        samples[i + 1] *= gain + step;
        samples[i + 2] *= gain + 2 * step;
        samples[i + 3] *= gain + 3 * step;
        gain += 4 * step;
    }
    // The remaining one to three samples, when count is not a multiple of four.
    for (; i < count; ++i, gain += step) samples[i] *= gain;
}

void ApplyOutputGain(SxAudioBuffer& buffer, float previousGain, float newGain, bool processLfe) {
    uint32_t channels = buffer.Channels();
    // The LFE channel is taken to be the last, so only the count shrinks.
    if ((buffer.channelMask & SxChannelBitLFE) && !processLfe) --channels;
    for (uint32_t c = 0; c < channels; ++c) {
        if (previousGain != newGain)
            ApplyGainRamp(buffer.Channel(c), buffer.validFrames, previousGain, newGain);
        else
            ApplyGain(buffer.Channel(c), buffer.validFrames, newGain);
    }
}

float SxSanitizeParam(float value, float low, float high, float fallback) {
    if (std::isnan(value)) return fallback;
    return value < low ? low : (value > high ? high : value);
}

float SxParamDbToLinear(float db) {
    // NaN becomes 0 dB, which gives unity. -200 dB gives 1e-10.
    const float held = SxSanitizeParam(db, -200.0f, 96.0f, 0.0f);
    return static_cast<float>(std::pow(10.0, static_cast<double>(held) * static_cast<double>(0.05f)));
}

// Each channel checked whole, without stopping at the first bad sample, on the widest vectors:
// a bad sample is rare and the frame is short.
bool SxBufferIsFinite(const SxAudioBuffer& buffer) {
    const uint32_t channels = buffer.Channels();
    for (uint32_t c = 0; c < channels; ++c)
        if (!SxMixKernels::AllFinite(buffer.Channel(c), buffer.validFrames)) return false;
    return true;
}

// Example: with a 1000-frame tail and 256 frames of room on each call, the count runs 744, 488,
// 232, 0, and the last call leaves the state at SX_NoMoreData.
void SxFXTailHandler::HandleTail(SxAudioBuffer& buffer, uint32_t tailFrames) {
    if (buffer.state != SX_NoMoreData) {
        // Input is flowing, so the next end of input starts a fresh tail.
        m_remaining = kNoTail;
        return;
    }
    // The tail is spent: the buffer passes on with its end-of-data state.
    if (m_remaining == 0) return;
    if (m_remaining == kNoTail) {
        m_remaining = tailFrames;
        m_lastTail = tailFrames;
    } else if (tailFrames > m_lastTail) {
        m_remaining += tailFrames - m_lastTail;
        m_lastTail = tailFrames;
    }
    const uint32_t room = static_cast<uint32_t>(buffer.maxFrames - buffer.validFrames);
    m_remaining -= m_remaining < room ? m_remaining : room;
    // The unused part of the buffer becomes silence for the effect to run on.
    buffer.ZeroFillToMaxFrames();
    if (m_remaining != 0) buffer.state = SX_DataReady;
}

}  // namespace SX
