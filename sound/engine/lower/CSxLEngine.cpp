/*
 * Sets up and runs the lower engine's output. Init builds the memory pool, a sink (the device,
 * else the silent one), the master node and the output buffer, and Term releases them. On the
 * audio thread, GetNumBuffersToRefill reports how many frames the sink wants, and Perform renders
 * each one: voices into buses, buses into the master, and the master's final mix into s_output,
 * which goes to the sink, or silence in its place. A sink that fails is swapped for the silent
 * one, and a countdown then tries the device again over the next refill queries.
 */
#include "sound/engine/lower/CSxLEngine.h"

#include <xmmintrin.h>

#include <cstring>

#include "sound/engine/mixbus/BusHandle.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"
#include "sound/engine/output/CSxSinkDevice.h"
#include "sound/engine/positions/CSxPositionRepository.h"
#include "sound/engine/output/CSxSinkDummy.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

// Invalid until Init creates the pool. The sinks, bus nodes, output buffer and effect allocator
// all allocate from it, and Term destroys it and resets this.
SxMemPoolId g_LEngineDefaultPoolId = SxInvalidPoolId;

SxPlatformInitSettings CSxLEngine::s_settings;
platform::Seam<CSxLEngine::SxVoiceRenderer> CSxLEngine::s_voiceRenderer{"SX::CSxLEngine::SxVoiceRenderer"};
platform::Seam<CSxLEngine::SxVoiceFxVisitor> CSxLEngine::s_voiceFxVisitor{"SX::CSxLEngine::SxVoiceFxVisitor"};
// Init overwrites this with the half-frame time of the chosen rate. Each sink receives it when it
// is created.
uint32_t CSxLEngine::s_waitTimeMs = 10;
uint32_t CSxLEngine::s_channelMask = SxChannelMaskStereo;
uint32_t CSxLEngine::s_panningRule = 0;
CSxSink* CSxLEngine::s_sink = nullptr;
// Nonzero after a sink failed. Each refill query decrements it and tries the device once, so there
// are at most kSinkRetries attempts per failure.
uint32_t CSxLEngine::s_retryCountdown = 0;
MasterMixNode CSxLEngine::s_master;
SxAudioBuffer CSxLEngine::s_output;

void CSxLEngine::GetDefaultPlatformInitSettings(SxPlatformInitSettings& settings) {
    settings = SxPlatformInitSettings();
}

CSxSink* CSxLEngine::CreateDeviceSink() {
    return CSxSinkDevice::Create(s_settings, SxTimingSettings::sampleRate, s_waitTimeMs, g_LEngineDefaultPoolId);
}

CSxSink* CSxLEngine::CreateDummySink() {
    return SxNew<CSxSinkDummy>(g_LEngineDefaultPoolId, SxTimingSettings::sampleRate, s_waitTimeMs);
}

void CSxLEngine::DestroySink(CSxSink* sink) {
    if (!sink) return;
    sink->Term();
    SxDelete(g_LEngineDefaultPoolId, sink);
}

// False for the silent sink, and when there is no sink at all.
bool CSxLEngine::UsingDeviceSink() { return dynamic_cast<CSxSinkDevice*>(s_sink) != nullptr; }

SXRESULT CSxLEngine::Init(const SxPlatformInitSettings& settings) {
    s_panningRule = 0;
    if (!MemoryMgr::IsInitialized()) return SX_Fail;
    s_settings = settings;
    // A sampleRateMode of 1 selects 24000 Hz; any other value selects 48000.
    SxTimingSettings::SetSampleRate(settings.sampleRateMode == 1 ? 24000 : 48000);
    s_waitTimeMs = SxTimingSettings::halfFrameMs;
    s_retryCountdown = 0;
    // A pool left from an earlier Init is reused. A configured size must exceed 64 bytes,
    // otherwise the 0x1000000-byte (16 MB) default is used.
    if (g_LEngineDefaultPoolId == SxInvalidPoolId) {
        const uint32_t size = settings.lowerEnginePoolSize > 64 ? settings.lowerEnginePoolSize : 0x1000000;
        g_LEngineDefaultPoolId = MemoryMgr::CreatePool(nullptr, size, 64, SxMemPool_Heap, 16);
        if (g_LEngineDefaultPoolId == SxInvalidPoolId) return SX_InsufficientMemory;
    }
    g_LEngineFxAllocator.SetPool(g_LEngineDefaultPoolId);
    // A sink still held from an earlier Init is kept as it is; only its channel mask is read again
    // below.
    if (!s_sink) {
        s_sink = CreateDeviceSink();
        // A device that opens but gives no buffer leaves the output to the silent sink.
        if (s_sink && s_sink->Init() != SX_Success) {
            DestroySink(s_sink);
            s_sink = nullptr;
        }
        if (!s_sink) {
            s_sink = CreateDummySink();
            if (!s_sink || s_sink->Init() != SX_Success) return SX_Fail;
        }
    }
    // The listeners, the master node and the buffer size all follow the sink's layout. For
    // example, a stereo sink with 1024-frame frames gives 2 × 1024 × 4 = 8192 bytes.
    s_channelMask = s_sink->ChannelMask();
    InitListeners();
    const SXRESULT result = s_master.Init(s_channelMask, g_LEngineDefaultPoolId);
    if (result != SX_Success) return result;
    const uint32_t bytes = SxChannelCount(s_channelMask) * SxFrameLength * sizeof(float);
    s_output.data = static_cast<float*>(MemoryMgr::Malign(g_LEngineDefaultPoolId, bytes, SxMixBufferAlignment));
    if (!s_output.data) return SX_InsufficientMemory;
    std::memset(s_output.data, 0, bytes);
    s_output.channelMask = s_channelMask;
    s_output.state = SX_DataNeeded;
    s_output.maxFrames = SxFrameLength;
    s_output.validFrames = 0;
    return SX_Success;
}

// Only the bus nodes and the master's effects go. The sink, master node and buffer stay for a
// later start.
void CSxLEngine::Stop() {
    DestroyBusNodes();
    s_master.DropEffects();
}

// Nodes and master effects are destroyed before the master, and every buffer is freed before the
// pool, which goes last because everything above was allocated in it.
void CSxLEngine::Term() {
    DestroyBusNodes();
    CSxMotionDeviceMgr::Destroy();
    if (s_output.data) MemoryMgr::Free(g_LEngineDefaultPoolId, s_output.data);
    s_output.Clear();
    s_master.Term();
    FreeCachedAudioBuffers();
    DestroySink(s_sink);
    s_sink = nullptr;
    s_retryCountdown = 0;
    if (g_LEngineDefaultPoolId != SxInvalidPoolId) MemoryMgr::DestroyPool(g_LEngineDefaultPoolId);
    g_LEngineDefaultPoolId = SxInvalidPoolId;
}

void CSxLEngine::StartOutput() {
    if (s_sink) s_sink->Play();
}

// The retried device replaces the current sink only when it both initialises and plays; otherwise
// it is destroyed, and the next call tries again while the countdown lasts.
uint32_t CSxLEngine::GetNumBuffersToRefill() {
    if (s_retryCountdown != 0) {
        --s_retryCountdown;
        CSxSink* device = CreateDeviceSink();
        if (device && device->Init() == SX_Success && device->Play() == SX_Success) {
            DestroySink(s_sink);
            s_sink = device;
            s_retryCountdown = 0;
        } else {
            DestroySink(device);
        }
    }
    uint32_t buffers = 0;
    // A missing sink or a failed query brings in the silent sink, started at once, and restarts
    // the countdown. Returning 0 means nothing is rendered on this call.
    if (!s_sink || s_sink->GetRefillSize(buffers) != SX_Success) {
        DestroySink(s_sink);
        s_sink = CreateDummySink();
        if (s_sink) {
            s_sink->Init();
            s_sink->Play();
        }
        s_retryCountdown = kSinkRetries;
        return 0;
    }
    return buffers;
}

SXRESULT CSxLEngine::MixIntoMaster(const SxAudioBuffer& busBuffer, const float* previous, const float* current) {
    // A master that was idle takes the master bus's levels and makes its effects again from
    // the master bus, each made and reset once: one dropped while it idled comes back, one the
    // bus no longer names goes. Effects set on a master without a master bus are reset.
    if (busBuffer.validFrames && s_master.GetState() == MasterMixNode::kIdle && !s_master.HasData()) {
        if (const BusHandle master = MasterBusHandle()) {
            s_master.SetLevels(master.VolumeDb(), master.LfeDb());
            for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) SetMasterBusFx(slot);
        } else {
            s_master.RestartEffects();
        }
    }
    return s_master.MixBuffer(busBuffer, previous, current);
}

void CSxLEngine::SetMasterBusVolume(float db) { s_master.SetVolumeDb(db); }
void CSxLEngine::SetMasterBusLFE(float db) { s_master.SetLfeDb(db); }

void CSxLEngine::Perform() {
    if (!s_sink) return;
    if (s_sink->IsStarved()) s_sink->ResetStarved();
    // Flush denormals to zero for the mix; only that bit is restored.
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8000);
    // Cleared each frame: if nothing reaches the master, validFrames stays 0 and the sink is
    // passed a frame of silence.
    s_output.validFrames = 0;
    if (SxPositionRepository().HasEntries()) SxPositionRepository().SetFrameTimeStamp();
    if (SxVoiceRenderer* render = s_voiceRenderer.Installed()) render();
    // Voices run first because bus nodes mix what the voices put into them. Motion processing and
    // the master's final mix come after.
    ProcessBusNodes();
    if (CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active()) motion->ProcessFrame();
    if (s_master.HasData()) s_master.ProcessFinalMix(s_output);
    if (s_output.validFrames)
        s_sink->PassData(s_output);
    else
        s_sink->PassSilence(SxFrameLength);
    // The master is reset and idle nodes are removed only after the sink has taken the frame, so a
    // node that received nothing this frame is cleared away.
    s_master.ResetFrame();
    RemoveIdleBusNodes();
    _mm_setcsr((_mm_getcsr() & ~0x8000u) | (csr & 0x8000u));
}

}  // namespace SX
