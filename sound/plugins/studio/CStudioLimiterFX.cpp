/*
 * Wraps a LimiterProcess as an in-place effect that accepts only mono, stereo or 5.1 layouts. Init
 * builds the process in allocator memory and records a latency equal to the look-ahead frames plus
 * the averaging frames. Execute hands changed parameters to the process once, passes the buffer
 * and latency to the tail handler, then processes any valid frames.
 */
#include "sound/plugins/studio/CStudioLimiterFX.h"

#include <new>

namespace SX {

SXRESULT CStudioLimiterFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext*, ISxPluginParam* params,
                                SxAudioFormat& format) {
    const uint32_t mask = format.channelMask;
    if (mask != kLimiterMaskMono && mask != kLimiterMaskStereo && mask != kLimiterMask51)
        return SX_UnsupportedChannelConfig;
    params_ = static_cast<CStudioLimiterFXParams*>(params);
    void* memory = allocator->Malloc(sizeof(LimiterProcess));
    // If Create fails below, process_ is already set, so Term still destroys and frees it.
    if (!memory) return SX_InsufficientMemory;
    process_ = new (memory) LimiterProcess();
    process_->sampleRate = format.sampleRate;
    const SXRESULT result = process_->Create(allocator, mask);
    if (result != SX_Success) return result;
    // Both terms are derived from the sample rate, so the latency depends on the rate Init was
    // given.
    latency_ = LimiterLookAheadFrames(format.sampleRate) + LimiterAverageFrames(format.sampleRate);
    return SX_Success;
}

SXRESULT CStudioLimiterFX::Term(ISxPluginMemAlloc* allocator) {
    if (process_) {
        process_->Destroy(allocator);
        process_->~LimiterProcess();
        allocator->Free(process_);
    }
    this->~CStudioLimiterFX();
    allocator->Free(this);
    return SX_Success;
}

SXRESULT CStudioLimiterFX::Reset() {
    if (process_) process_->ClearHistory();
    return SX_Success;
}

SXRESULT CStudioLimiterFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

void CStudioLimiterFX::Execute(SxAudioBuffer* buffer) {
    // The flag is cleared before the values are copied, so the process applies each change once.
    if (params_->changed) {
        params_->changed = 0;
        const StudioLimiterFXParams& v = params_->values;
        process_->settings = {v.outputCeiling, v.threshold, v.knee, v.release, v.releaseMode};
        process_->ApplyParameters();
    }
    // This runs even when no frames are valid, before the processing check.
    tail_.HandleTail(*buffer, latency_);
    if (buffer->validFrames > 0) process_->ProcessBuffer(*buffer);
}

void CStudioLimiterFX::ReadMeters(LimiterMeters& meters) {
    if (process_) process_->ReadMeters(meters);
}

// Without a process, the size reported is 16.
uint32_t CStudioLimiterFX::MeterRecordSize() const { return process_ ? process_->MeterRecordSize() : 16; }

ISxPlugin* CreateStudioLimiterFX(ISxPluginMemAlloc* allocator) {
    void* memory = allocator->Malloc(sizeof(CStudioLimiterFX));
    return memory ? new (memory) CStudioLimiterFX() : nullptr;
}

ISxPluginParam* CreateStudioLimiterFXParams(ISxPluginMemAlloc* allocator) {
    void* memory = allocator->Malloc(sizeof(CStudioLimiterFXParams));
    return memory ? new (memory) CStudioLimiterFXParams() : nullptr;
}

}  // namespace SX
