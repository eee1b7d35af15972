/*
 * Holds a voice's second-order low-pass filter. SetValue records a clamped target and marks it
 * changed. Execute, once per buffer, decides whether to bypass, apply the value at once or ramp,
 * then filters the valid frames in place. The first value applies at once; later changes ramp the
 * coefficients over kRampSteps steps. Each channel keeps four floats of history in m_memory, which
 * Init allocates and Term frees.
 */
#include "sound/engine/voice/CSxSrcLpFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

SXRESULT CSxSrcLpFilter::Init(uint32_t channelMask, bool motion) {
    // Frees any earlier memory so that Init can be called again.
    Term();
    m_channelMask = channelMask;
    m_rampCounter = kRampSteps;
    m_rampFrame = 0;
    // Starts bypassed with the first value pending, so the first Execute takes the target without
    // a ramp.
    m_flags = kChanged | kFirstValue | kBypassed | (motion ? kMotion : 0);
    const uint32_t bytes = SxChannelCount(channelMask) * 16;
    // Four floats of history per channel; a mask with no channels still gets 16 bytes.
    m_memory = static_cast<float*>(MemoryMgr::Malloc(g_LEngineDefaultPoolId, bytes ? bytes : 16));
    if (!m_memory) return SX_InsufficientMemory;
    std::memset(m_memory, 0, bytes ? bytes : 16);
    m_coefficients[0] = 1.0f;
    m_coefficients[1] = m_coefficients[2] = m_coefficients[3] = 0.0f;
    return SX_Success;
}

void CSxSrcLpFilter::Term() {
    MemoryMgr::Free(g_LEngineDefaultPoolId, m_memory);
    m_memory = nullptr;
}

void CSxSrcLpFilter::SetValue(float value) {
    const float held = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 100.0f);
    // An unchanged value leaves the flag alone, so no new ramp starts.
    if (held != m_target) m_flags |= kChanged;
    m_target = held;
}

void CSxSrcLpFilter::ResetHistory() {
    if (m_memory) std::memset(m_memory, 0, SxChannelCount(m_channelMask) * 16);
}

float CSxSrcLpFilter::ValueToCutoff(float value, bool motion) {
    // Value 0 gives 20000 Hz, 30 about 7000 Hz and 100 about 16.8 Hz; in motion, 0 gives 187.5 Hz
    // and 100 gives 1 Hz.
    if (motion) return 187.5f - 1.865f * value;
    if (value < 30.0f) return (30.0f - value) * 433.33334f + 7000.0f;
    return 16.797443f * std::pow(1.09f, 100.0f - value);
}

void CSxSrcLpFilter::ComputeCoefficients(float value) {
    const float cutoff = ValueToCutoff(value, m_flags & kMotion);
    // Motion runs at 375 frames per second.
    const float rate = (m_flags & kMotion) ? 375.0f : static_cast<float>(SxTimingSettings::sampleRate);
    // The cutoff is held to 0.45 of the rate: at 44100 Hz, anything above 19845 Hz filters as
    // 19845.
    const float w = std::min(cutoff / rate, 0.45f) * 3.14159265f;
    const float c = 1.0f / std::tan(w);
    const float root2 = 1.41421356f;
    // Second-order Butterworth low-pass coefficients by the bilinear transform, with c the
    // cotangent of the warped frequency; b2 equals b0, which Filter folds into (x + x2) * b0.
    const float a = 1.0f / (c * c + root2 * c + 1.0f);
    m_coefficients[0] = a;
    m_coefficients[1] = 2.0f * a;
    m_coefficients[2] = -2.0f * a * (1.0f - c * c);
    m_coefficients[3] = -a * (1.0f - root2 * c + c * c);
}

void CSxSrcLpFilter::Filter(SxAudioBuffer& buffer, uint32_t first, uint32_t count) {
    const float b0 = m_coefficients[0], b1 = m_coefficients[1], f1 = m_coefficients[2], f2 = m_coefficients[3];
    const uint32_t channels = std::min(buffer.Channels(), SxChannelCount(m_channelMask));
    for (uint32_t ch = 0; ch < channels; ++ch) {
        // The four history floats carry each channel's state from one buffer to the next.
        float* state = m_memory + 4 * ch;
        float x1 = state[0], x2 = state[1], y1 = state[2], y2 = state[3];
        float* samples = buffer.Channel(ch) + first;
        for (uint32_t k = 0; k < count; ++k) {
            const float x = samples[k];
            const float y = (x + x2) * b0 + x1 * b1 + y1 * f1 + y2 * f2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            samples[k] = y;
        }
        state[0] = x1;
        state[1] = x2;
        state[2] = y1;
        state[3] = y2;
    }
}

bool CSxSrcLpFilter::PassesThrough() const {
    if (!m_memory) return true;
    if (!(m_flags & kChanged)) return (m_flags & kBypassed) != 0;
    // Decides as Execute would, without changing state: a changed value passes only when it, and
    // the value it would ramp from, are both at or below the bypass value.
    return m_target <= kBypassValue && ((m_flags & kFirstValue) || m_previous <= kBypassValue);
}

void CSxSrcLpFilter::Execute(SxAudioBuffer& buffer) {
    if (!m_memory) return;
    if (m_flags & kChanged) {
        m_flags &= ~kChanged;
        if (m_flags & kFirstValue) {
            m_flags &= ~kFirstValue;
            m_previous = m_target;
            m_rampCounter = kRampSteps;
            if (m_target <= kBypassValue) {
                m_flags |= kBypassed;
            } else {
                m_flags &= ~kBypassed;
                ComputeCoefficients(m_target);
            }
        } else if (m_previous <= kBypassValue && m_target <= kBypassValue) {
            m_flags |= kBypassed;
            m_rampCounter = kRampSteps;
        } else {
            // A change during a ramp starts a new ramp from where the old one stands.
            if (IsRamping()) m_previous += (m_target - m_previous) * m_rampCounter * 0.125f;
            // Coming out of bypass, history from before the bypass is cleared.
            if (m_flags & kBypassed) ResetHistory();
            m_flags &= ~kBypassed;
            m_rampCounter = 0;
            m_rampFrame = 0;
        }
    }
    if (m_flags & kBypassed) return;
    // Frames per ramp step scale with the rate: 128 at 48000 Hz, so a full ramp takes 1024 frames.
    const uint32_t stepFrames = std::max<uint32_t>(1, SxTimingSettings::sampleRate * 128 / 48000);
    uint32_t done = 0;
    while (done < buffer.validFrames && IsRamping()) {
        // Step k filters with the value k+1 eighths of the way: from 20 to 60, step 0 uses 25 and
        // step 7 reaches 60.
        if (m_rampFrame == 0) ComputeCoefficients(m_previous + (m_rampCounter + 1) * (m_target - m_previous) * 0.125f);
        const uint32_t frames = std::min<uint32_t>(stepFrames - m_rampFrame, buffer.validFrames - done);
        Filter(buffer, done, frames);
        done += frames;
        m_rampFrame = static_cast<uint16_t>(m_rampFrame + frames);
        // The buffer ended mid-step, and m_rampFrame carries the frames done into the next call.
        if (m_rampFrame < stepFrames) break;
        m_rampFrame = 0;
        if (++m_rampCounter == kRampSteps) {
            m_previous = m_target;
            if (m_target <= kBypassValue) {
                m_flags |= kBypassed;
                // A ramp that ends at or below the bypass value leaves the rest of this buffer
                // unfiltered.
                return;
            }
        }
    }
    // Frames after the ramp, or every frame when no ramp runs, use the current coefficients.
    if (done < buffer.validFrames) Filter(buffer, done, buffer.validFrames - done);
}

}  // namespace SX
