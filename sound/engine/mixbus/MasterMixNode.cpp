/*
 * Collects the frame's bus mixes into one planar stereo or 5.1 buffer, runs up to four insert
 * effects on the sum, and writes it interleaved with the master volume and LFE ramps. Each frame
 * runs ResetFrame, then MixBuffer once per bus, then ProcessFinalMix. m_result records whether any
 * bus delivered data, and ResetFrame turns it into the next frame's state, so the effects run for
 * one more frame after the last data. Each slot's bypass byte, and the all-effects byte, keep this
 * frame's flag in bit 0 and last frame's in bit 1.
 */
#include "sound/engine/mixbus/MasterMixNode.h"

#include <algorithm>
#include <cstring>
#include "sound/engine/memory/SxMemoryMgr.h"

#include "sound/engine/dsp/SxMixKernels.h"

namespace SX {

SXRESULT MasterMixNode::Init(uint32_t channelMask, SxMemPoolId pool) {
    if (channelMask != SxChannelMaskStereo && channelMask != SxChannelMask51) return SX_UnsupportedChannelConfig;
    // Term frees any earlier buffer and empties the effect slots, so a second Init starts with no
    // effects.
    Term();
    // One frame of planar samples: for 5.1, six blocks of SxFrameLength floats.
    const uint32_t bytes = SxChannelCount(channelMask) * SxFrameLength * sizeof(float);
    m_buffer.data = static_cast<float*>(MemoryMgr::Malign(pool, bytes, SxMixBufferAlignment));
    if (!m_buffer.data) return SX_InsufficientMemory;
    m_pool = pool;
    std::memset(m_buffer.data, 0, bytes);
    m_buffer.channelMask = channelMask;
    m_buffer.maxFrames = SxFrameLength;
    m_buffer.validFrames = 0;
    ResetLevels();
    m_state = kIdle;
    m_result = SX_NoMoreData;
    return SX_Success;
}

void MasterMixNode::Term() {
    if (m_buffer.data) MemoryMgr::Free(m_pool, m_buffer.data);
    m_buffer.Clear();
    DropEffects();
}

void MasterMixNode::DropEffects() {
    for (Slot& slot : m_slots) slot = Slot();
    m_bypassAll = 0;
}

void MasterMixNode::ResetFrame() {
    // If a bus mixed in frame N, frame N+1 starts active and its effects run on the zeroed buffer
    // even if no bus mixes; frame N+2 is idle unless a bus mixed in N+1.
    m_state = m_result == SX_NoMoreData ? kIdle : kActive;
    m_result = SX_NoMoreData;
    m_buffer.validFrames = 0;
    if (m_buffer.data) std::memset(m_buffer.data, 0, sizeof(float) * m_buffer.Channels() * SxFrameLength);
}

SXRESULT MasterMixNode::MixBuffer(const SxAudioBuffer& busBuffer, const float* previous, const float* current) {
    if (busBuffer.validFrames == 0) return SX_Success;
    // A bus with a speaker the output lacks is refused whole, and the node's state is left as it
    // was.
    if ((busBuffer.channelMask & ~m_buffer.channelMask) != 0) return SX_NoDataReady;
    m_result = SX_DataReady;
    m_state = kActive;
    // Effects process the valid frames: the whole buffer holds this frame's mix.
    m_buffer.validFrames = m_buffer.maxFrames;
    if (busBuffer.channelMask == m_buffer.channelMask) {
        SxMixKernels::MixNode(busBuffer.data, m_buffer.data, m_buffer.Channels(), SxFrameLength, previous, current);
        return SX_Success;
    }
    // Each speaker bit of the bus goes to the output channel of the same bit, ramped linearly from
    // previous[c] by step per sample. A stereo bus mixed into 5.1 touches only the two channels
    // carrying its bits.
    for (uint32_t bit = 0; bit < 6; ++bit) {
        if (!(busBuffer.channelMask & (1u << bit))) continue;
        const uint32_t c = SxPlanarIndex(busBuffer.channelMask, bit);
        const float step = (current[c] - previous[c]) * (1.0f / SxFrameLength);
        SxMixKernels::MixChannel(busBuffer.Channel(c), m_buffer.Channel(SxPlanarIndex(m_buffer.channelMask, bit)),
                                 SxFrameLength, previous[c], step);
    }
    return SX_Success;
}

void MasterMixNode::RestartEffects() {
    for (Slot& slot : m_slots)
        if (slot.effect) slot.effect->Reset();
}

void MasterMixNode::SetEffect(uint32_t slot, ISxMasterEffect* effect) {
    if (slot < kEffectSlots) m_slots[slot] = Slot{effect, 0};
}

void MasterMixNode::SetBypass(uint32_t slot, bool bypass) {
    // Bit 1 (last frame's flag) is kept, so ProcessFinalMix still sees the change of state.
    if (slot < kEffectSlots) m_slots[slot].bypass = static_cast<uint8_t>((m_slots[slot].bypass & 2) | bypass);
}

void MasterMixNode::SetBypassAll(bool bypass) { m_bypassAll = static_cast<uint8_t>((m_bypassAll & 2) | bypass); }

void MasterMixNode::ProcessFinalMix(SxAudioBuffer& out) {
    if (m_state == kActive) {
        for (Slot& slot : m_slots) {
            if (!slot.effect) continue;
            const bool bypassed = (slot.bypass & 1) || (m_bypassAll & 1);
            const bool wasBypassed = (slot.bypass & 2) || (m_bypassAll & 2);
            if (bypassed) {
                // Reset happens only on the frame a bypass begins, so a slot brought back starts
                // from a clean state.
                if (!wasBypassed) slot.effect->Reset();
            } else {
                slot.effect->Execute(m_buffer);
            }
            slot.bypass = static_cast<uint8_t>((slot.bypass & 1) | ((slot.bypass & 1) << 1));
        }
        m_bypassAll = static_cast<uint8_t>((m_bypassAll & 1) | ((m_bypassAll & 1) << 1));
        m_buffer.validFrames = m_buffer.maxFrames;
    }
    // Levels above unity are capped, so a volume of 1.4 plays at 1.0, while lower levels pass as
    // they are.
    const float volume = std::min(m_volume, 1.0f), previous = std::min(m_previousVolume, 1.0f);
    const float lfe = std::min(m_lfe, 1.0f), previousLfe = std::min(m_previousLfe, 1.0f);
    // Init admits only stereo and 5.1, so any other mask here is 5.1, and only that path takes the
    // LFE ramp.
    if (m_buffer.channelMask == SxChannelMaskStereo)
        SxMixKernels::InterleaveStereo(m_buffer.data, out.data, SxFrameLength, previous, volume);
    else
        SxMixKernels::InterleaveFivePointOne(m_buffer.data, out.data, SxFrameLength, previous, volume, previousLfe,
                                             lfe);
    out.validFrames = SxFrameLength;
    EndLevelRamp();
}

}  // namespace SX
