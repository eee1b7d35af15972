/*
 * Mixes voices and child nodes into one planar float buffer per node, runs its insert effects, and
 * computes the gains its output ramps between. Init takes a reference and an activity count on the
 * bus and allocates the buffer, and Term gives all of these back. In each frame, MixVoice or
 * MixNode marks the buffer as holding data. ProcessEffects then runs or resets the slots and fills
 * m_gains, with the previous gain at the channel's index and the current one at 8 plus it. Clear
 * zeroes the buffer and decides from whether data arrived if the node is active or idle.
 */
#include "sound/engine/mixbus/CSxMixBusNode.h"

#include <algorithm>
#include <cstring>

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/mixbus/SxMixLookups.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {
// Speaker of each channel bit in the order of volume records (L, R, C, SL, SR, LFE).
constexpr uint32_t kSpeakerOfBit[6] = {0, 1, 2, 5, 3, 4};
}  // namespace

// The bus is referenced and counted before anything else. If the count is refused, the reference
// is given back and nothing else changes.
SXRESULT CSxMixBusNode::Init(uint32_t channelMask, uint16_t maxFrames, BusHandle bus) {
    if (bus) {
        bus.Get()->AddRef();
        if (bus.Get()->IncrementActivityCount(ISxBusObject::kActivityMixNode) != SX_Success) {
            bus.Get()->Release();
            return SX_Fail;
        }
    }
    m_bus = bus;
    m_passThrough = false;
    ResetLevels();
    // A reused node starts with empty slots and unity gains.
    for (CSxBusFxSlot& slot : m_slots) slot.Drop();
    std::fill(std::begin(m_gains), std::end(m_gains), 1.0f);
    m_state = kIdle;
    // Example: a 5.1 mask with 512 frames gives 6 * 512 * 4 = 12288 bytes.
    m_dataBytes = SxChannelCount(channelMask) * maxFrames * sizeof(float);
    m_buffer.data = static_cast<float*>(MemoryMgr::Malign(g_LEngineDefaultPoolId, m_dataBytes, SxMixBufferAlignment));
    // On failure the bus stays referenced and counted in m_bus, for Term to give back.
    if (!m_buffer.data) return SX_InsufficientMemory;
    std::memset(m_buffer.data, 0, m_dataBytes);
    m_buffer.channelMask = channelMask;
    m_buffer.maxFrames = maxFrames;
    m_buffer.validFrames = 0;
    // SX_NoMoreData marks an empty frame, so Clear keeps the node idle until an input sets
    // SX_DataReady.
    m_buffer.state = SX_NoMoreData;
    return SX_Success;
}

void CSxMixBusNode::Term() {
    if (m_bus) {
        m_bus.Get()->DecrementActivityCount(ISxBusObject::kActivityMixNode);
        m_bus.Get()->Release();
        m_bus = BusHandle();
    }
    DropFx();
    if (m_buffer.data) MemoryMgr::Free(g_LEngineDefaultPoolId, m_buffer.data);
    m_buffer.Clear();
}

// A pass-through node keeps its levels. With an environment, its current speaker volumes become
// the previous ones, so the next ramp starts from them.
void CSxMixBusNode::ReloadVolumes() {
    if (!m_passThrough) SetLevels(m_bus.VolumeDb(), m_bus.LfeDb());
    if (m_environmentID != 0) {
        float volumes[6] = {1, 1, 1, 1, 1, 1};
        SxEnvironmentVolumes(m_environmentID, volumes);
        std::copy(volumes, volumes + 6, m_previousSpeakers);
    }
}

void CSxMixBusNode::Connect() {
    // Levels are reloaded only when the node is not already mixing, so another connection does not
    // restart an active node's ramp.
    if (m_state != kActive) ReloadVolumes();
    ++m_refCount;
}

void CSxMixBusNode::Release() {
    // Never goes below zero: an unmatched Release is ignored.
    if (m_refCount) --m_refCount;
}

// The whole buffer holds this frame's mix from the first input on: effects process all of it.
void CSxMixBusNode::HoldData() {
    m_buffer.state = SX_DataReady;
    m_buffer.validFrames = m_buffer.maxFrames;
    // Only an idle node turns active; kDestroying is kept.
    if (m_state == kIdle) m_state = kActive;
}

// Any other layout: each channel of the node takes the gain of its own speaker.
void CSxMixBusNode::MixIntoSpeakers(const float* src, uint32_t frames, const SxSpeakerGains& gains) {
    // Only the six speaker bits are mixed here, and bit 3 (LFE) maps to speaker 5. The step
    // spreads the gain change over the frames. Example: 0.5 to 1.0 over 256 frames steps by
    // 0.5/256 per frame.
    for (uint32_t bit = 0; bit < 6; ++bit) {
        if (!(m_buffer.channelMask & (1u << bit))) continue;
        const uint32_t s = kSpeakerOfBit[bit];
        const float step = (gains.current[s] - gains.previous[s]) / static_cast<float>(frames);
        SxMixKernels::MixChannel(src, m_buffer.Channel(SxPlanarIndex(m_buffer.channelMask, bit)), frames,
                                 gains.previous[s], step);
    }
}

void CSxMixBusNode::MixVoice(SxAudioBuffer& voice, const SxSpeakerGains* gains, uint32_t panningRule) {
    // A voice with no valid frames adds nothing and leaves the node's state untouched.
    if (voice.validFrames == 0) return;
    HoldData();
    // Zero-filled so the kernels can read a full buffer. Mixing covers the smaller of the two
    // maxFrames, and gains holds one entry per input channel.
    voice.ZeroFillToMaxFrames();
    const uint32_t frames = std::min<uint32_t>(voice.maxFrames, m_buffer.maxFrames);
    const uint32_t inputs = voice.Channels();
    for (uint32_t c = 0; c < inputs; ++c) {
        const float* src = voice.Channel(c);
        // Known layouts use dedicated kernels, and panningRule matters only for stereo.
        if (m_buffer.channelMask == SxChannelMask51)
            SxMixKernels::MixIntoFivePointOne(src, m_buffer.data, frames, gains[c]);
        else if (m_buffer.channelMask == SxChannelMask40)
            SxMixKernels::MixIntoFourPointZero(src, m_buffer.data, frames, gains[c]);
        else if (m_buffer.channelMask == SxChannelMaskStereo)
            SxMixKernels::MixIntoStereo(src, m_buffer.data, frames, gains[c], panningRule);
        else
            MixIntoSpeakers(src, frames, gains[c]);
    }
}

void CSxMixBusNode::MixNode(const SxAudioBuffer& child, const float* previous, const float* current) {
    if (child.validFrames == 0) return;
    HoldData();
    const uint32_t frames = std::min<uint32_t>(child.maxFrames, m_buffer.maxFrames);
    for (uint32_t bit = 0; bit < 18; ++bit) {
        // Only channels that both masks have are mixed, matched by bit; a child channel the parent
        // lacks is dropped. Example: a 5.1 child into a stereo node mixes bits 0 and 1 only.
        if (!(child.channelMask & (1u << bit)) || !(m_buffer.channelMask & (1u << bit))) continue;
        const uint32_t c = SxPlanarIndex(child.channelMask, bit);
        // previous and current are indexed by the child's planar channel.
        const float step = (current[c] - previous[c]) / static_cast<float>(frames);
        SxMixKernels::MixChannel(child.Channel(c), m_buffer.Channel(SxPlanarIndex(m_buffer.channelMask, bit)), frames,
                                 previous[c], step);
    }
}

void CSxMixBusNode::ProcessEffects() {
    if (m_state == kActive) {
        for (CSxBusFxSlot& slot : m_slots) {
            if (!slot.HasPlugin()) continue;
            // b merges the node's bypass with the slot's. Bit 0 means bypassed now and bit 1
            // bypassed last frame. Unbypassed slots run, the first bypassed frame resets the slot,
            // and later bypassed frames do nothing.
            const uint8_t b = m_flags | slot.Flags();
            if (!(b & 1))
                slot.Execute(m_buffer);
            else if (!(b & 2))
                slot.Reset();
            // Copies the current bypass bit into bit 1, so the next frame can tell whether bypass
            // has just begun.
            slot.Flags() = static_cast<uint8_t>((slot.Flags() & 1) | ((slot.Flags() & 1) << 1));
        }
        m_flags = static_cast<uint8_t>((m_flags & 1) | ((m_flags & 1) << 1));
        m_buffer.validFrames = m_buffer.maxFrames;
    }
    // Without an environment the speakers stay at 1, so the gains follow the bus levels alone.
    float speakers[6] = {1, 1, 1, 1, 1, 1};
    if (m_environmentID != 0) SxEnvironmentVolumes(m_environmentID, speakers);
    for (uint32_t bit = 0; bit < 6; ++bit) {
        if (!(m_buffer.channelMask & (1u << bit))) continue;
        const uint32_t c = SxPlanarIndex(m_buffer.channelMask, bit);
        const uint32_t s = kSpeakerOfBit[bit];
        // Bit 3 is LFE and uses the LFE levels. Every gain is capped at 1. Example: volume 2.0
        // with speaker 0.7 gives 1.4, stored as 1.0.
        if (bit == 3) {
            m_gains[8 + c] = std::min(m_lfe * speakers[s], 1.0f);
            m_gains[c] = std::min(m_previousLfe * m_previousSpeakers[s], 1.0f);
        } else {
            m_gains[8 + c] = std::min(m_volume * speakers[s], 1.0f);
            m_gains[c] = std::min(m_previousVolume * speakers[s], 1.0f);
        }
    }
    // Kept as the previous speakers for the next frame's LFE gain.
    std::copy(speakers, speakers + 6, m_previousSpeakers);
    EndLevelRamp();
}

void CSxMixBusNode::Clear() {
    if (m_buffer.data) std::memset(m_buffer.data, 0, m_dataBytes);
    // An input during the frame leaves the node active, and none returns it to idle. A destroying
    // node keeps its state.
    if (m_state != kDestroying) m_state = m_buffer.state != SX_NoMoreData ? kActive : kIdle;
    m_buffer.state = SX_NoMoreData;
    m_buffer.validFrames = 0;
}

// Takes the slot's effect from the environment when one is given, else from the bus. The slot is
// rebuilt in float format at the engine's rate with the node's channels.
SXRESULT CSxMixBusNode::SetInsertFx(uint32_t slot, SxUniqueID environmentID) {
    if (slot >= kEffectSlots) return SX_InvalidParameter;
    SxFxSlotInfo fx;
    if (environmentID != 0)
        fx = SxEnvironmentFx(environmentID, slot);
    else
        fx = m_bus.GetFx(slot);
    const SxAudioFormat format = SxFloatFormat(SxTimingSettings::sampleRate, m_buffer.channelMask);
    return m_slots[slot].Create(fx, slot, m_bus, environmentID, format);
}

SXRESULT CSxMixBusNode::SetupFx(SxUniqueID environmentID) {
    m_environmentID = environmentID;
    SXRESULT result = SX_Success;
    // Every slot is tried even after a failure, and the last failing result is returned.
    for (uint32_t slot = 0; slot < kEffectSlots; ++slot) {
        const SXRESULT r = SetInsertFx(slot, environmentID);
        if (r != SX_Success) result = r;
    }
    // Reloads the node's bypass bit from the bus, keeping bit 1 so the next frame still sees the
    // previous state.
    m_flags = static_cast<uint8_t>((m_flags & 2) | (m_bus.BypassAllFx() ? 1 : 0));
    return result;
}

// Bits of mask below kEffectSlots select slots, and bit 4 selects the whole node. bits carries the
// new bypass value at the same position. Only bit 0 is written. Example: mask 0x11 with bits 0x10
// bypasses the node and un-bypasses slot 0.
void CSxMixBusNode::BypassFx(uint32_t bits, uint32_t mask) {
    for (uint32_t i = 0; i < kEffectSlots; ++i)
        if (mask & (1u << i)) m_slots[i].Flags() = static_cast<uint8_t>((m_slots[i].Flags() & 2) | ((bits >> i) & 1));
    if (mask & 0x10) m_flags = static_cast<uint8_t>((m_flags & 2) | ((bits >> 4) & 1));
}

void CSxMixBusNode::DropFx() {
    for (CSxBusFxSlot& slot : m_slots) slot.Drop();
}

// True when any slot has a plug-in made from this effect. Slots without a plug-in never match.
bool CSxMixBusNode::HoldsFx(const ISxEffectObject* effect) const {
    for (const CSxBusFxSlot& slot : m_slots)
        if (slot.Holds(effect)) return true;
    return false;
}

}  // namespace SX
