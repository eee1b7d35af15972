/*
 * Runs one buffer through the DeviceSim chain: Execute takes one copy of the parameters, has
 * SetUpStages give memory to stages switched on since Init and redesign changed or flagged stages,
 * then per channel applies the input gain, saves a dry copy, runs the enabled stages in a fixed
 * order and blends wet and dry. The last input gain, output gain and mix are kept so the next
 * buffer ramps from them. Init allocates the stages that are on at that time. Reset zeroes stage
 * memory and flags every stage for a fresh set-up.
 */
#include "sound/plugins/studio/CStudioDeviceSimFX.h"

#include <cstring>
#include <new>

#include "sound/engine/plugin/SxPluginDsp.h"

namespace SX {

namespace {

// Maps a stage index to its parameter group's on flag; an index past the last stage counts as off.
bool StageOn(const StudioDeviceSimFXParams& p, uint32_t stage) {
    switch (stage) {
        case DeviceSimStage_Filter:
            return p.filter.on;
        case DeviceSimStage_Distortion:
            return p.distortion.on;
        case DeviceSimStage_EQ:
            return p.eq.on;
        case DeviceSimStage_Noise:
            return p.noise.on;
        case DeviceSimStage_Model:
            return p.model.on;
        case DeviceSimStage_Gate:
            return p.gate.on;
        case DeviceSimStage_LoFi:
            return p.lofi.on;
        default:
            return false;
    }
}

// Same mapping for the changed flags, which Execute clears only after SetUpStages has read them.
bool StageChanged(const StudioDeviceSimFXParams& p, uint32_t stage) {
    switch (stage) {
        case DeviceSimStage_Filter:
            return p.filter.changed;
        case DeviceSimStage_Distortion:
            return p.distortion.changed;
        case DeviceSimStage_EQ:
            return p.eq.changed;
        case DeviceSimStage_Noise:
            return p.noise.changed;
        case DeviceSimStage_Model:
            return p.model.changed;
        case DeviceSimStage_Gate:
            return p.gate.changed;
        case DeviceSimStage_LoFi:
            return p.lofi.changed;
        default:
            return false;
    }
}

}  // namespace

void DeviceSimMix(float* samples, const float* dry, float w0, float w1, float d0, float d1, uint32_t frames) {
    // Gains that did not move take the cheaper constant path.
    if (w1 == w0 && d1 == d0) {
        for (uint32_t k = 0; k < frames; ++k) samples[k] = samples[k] * w1 + dry[k] * d1;
        return;
    }
    // The step is worked out in double and then narrowed; the ramp stops one step short of the
    // target. For example, w0 0, w1 1 and 4 frames give wet weights 0, 0.25, 0.5 and 0.75.
    const float wetStep = float(double(w1 - w0) / frames);
    const float dryStep = float(double(d1 - d0) / frames);
    for (uint32_t k = 0; k < frames; ++k)
        samples[k] = samples[k] * (w0 + float(k) * wetStep) + dry[k] * (d0 + float(k) * dryStep);
}

template <typename Stage>
SXRESULT CStudioDeviceSimFX::AllocateStageOf(uint32_t stage) {
    using Record = typename Stage::Record;
    // The arena is sized from the stage's record type and the channel count fixed at Init; the
    // header is laid out only when the allocation succeeded.
    SXRESULT result = arenas_[stage].Allocate(allocator_, DSPStageHeader::SizeFor<Record>(channels_));
    if (result == SX_Success) result = headers_[stage].Init<Record>(arenas_[stage], channels_, sampleRate_);
    // Only a stage whose memory is ready is flagged for set-up.
    needsSetUp_[stage] = result == SX_Success;
    return result;
}

// Picks the record type for a stage index; an unknown index gives SX_InvalidParameter and
// allocates nothing.
SXRESULT CStudioDeviceSimFX::AllocateStage(uint32_t stage) {
    switch (stage) {
        case DeviceSimStage_Filter:
            return AllocateStageOf<DeviceSimFilterStage>(stage);
        case DeviceSimStage_Distortion:
            return AllocateStageOf<DeviceSimDistortionStage>(stage);
        case DeviceSimStage_EQ:
            return AllocateStageOf<DeviceSimEQStage>(stage);
        case DeviceSimStage_Noise:
            return AllocateStageOf<DeviceSimNoiseStage>(stage);
        case DeviceSimStage_Model:
            return AllocateStageOf<DeviceSimModelStage>(stage);
        case DeviceSimStage_Gate:
            return AllocateStageOf<DeviceSimGateStage>(stage);
        case DeviceSimStage_LoFi:
            return AllocateStageOf<DeviceSimLoFiStage>(stage);
        default:
            return SX_InvalidParameter;
    }
}

SXRESULT CStudioDeviceSimFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext*, ISxPluginParam* params,
                                  SxAudioFormat& format) {
    allocator_ = allocator;
    params_ = static_cast<CStudioDeviceSimFXParams*>(params);
    sampleRate_ = format.sampleRate;
    channels_ = SxChannelCount(format.channelMask);
    // The first failing stage ends Init with its error, leaving the previous gains at their
    // defaults.
    const StudioDeviceSimFXParams snapshot = params_->values;
    for (uint32_t stage = 0; stage < DeviceSimStage_Count; ++stage) {
        if (!StageOn(snapshot, stage)) continue;
        const SXRESULT result = AllocateStage(stage);
        if (result != SX_Success) return result;
    }
    // Seeding the previous values from the parameters means the first buffer does not ramp from
    // the defaults.
    previousInputGain_ = snapshot.inputGain;
    previousOutputGain_ = snapshot.outputGain;
    previousMix_ = snapshot.mix;
    return SX_Success;
}

SXRESULT CStudioDeviceSimFX::Term(ISxPluginMemAlloc* allocator) {
    // Every arena is freed, then the object destroys and frees itself, so it must not be touched
    // after this call.
    for (DSPMemoryArena& arena : arenas_) arena.Free(allocator);
    this->~CStudioDeviceSimFX();
    allocator->Free(this);
    return SX_Success;
}

SXRESULT CStudioDeviceSimFX::Reset() {
    for (uint32_t stage = 0; stage < DeviceSimStage_Count; ++stage) {
        uint32_t size = 0;
        // A stage that never got memory has no base and is skipped.
        void* base = arenas_[stage].GetBase(&size);
        if (!base) continue;
        std::memset(base, 0, size);
        // Zeroed records hold no coefficients, so the stage is kept out of processing until
        // SetUpStages designs it again.
        needsSetUp_[stage] = true;
    }
    return SX_Success;
}

SXRESULT CStudioDeviceSimFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

void CStudioDeviceSimFX::SetUpStages(const StudioDeviceSimFXParams& p) {
    // Both contexts are fetched for the current rate before the loop, since every DeviceSimSetUp
    // built below refers to them.
    design_.Get(int32_t(sampleRate_));
    time_.Get(int32_t(sampleRate_));
    for (uint32_t stage = 0; stage < DeviceSimStage_Count; ++stage) {
        if (!StageOn(p, stage)) continue;
        // A stage switched on after Init gets its memory now; without it the stage stays out.
        if (!headers_[stage].HasRecords() && AllocateStage(stage) != SX_Success) continue;
        // Stages that are neither changed nor flagged keep their existing coefficients.
        if (!StageChanged(p, stage) && !needsSetUp_[stage]) continue;
        const DeviceSimSetUp setUp{headers_[stage], design_, time_};
        switch (stage) {
            case DeviceSimStage_Filter:
                DeviceSimFilterStage::SetUp(setUp, p.filter);
                break;
            case DeviceSimStage_Distortion:
                DeviceSimDistortionStage::SetUp(setUp, p.distortion);
                break;
            case DeviceSimStage_EQ:
                DeviceSimEQStage::SetUp(setUp, p.eq);
                break;
            case DeviceSimStage_Noise:
                DeviceSimNoiseStage::SetUp(setUp, p.noise);
                break;
            case DeviceSimStage_Model:
                DeviceSimModelStage::SetUp(setUp, p.model);
                break;
            case DeviceSimStage_Gate:
                DeviceSimGateStage::SetUp(setUp, p.gate);
                break;
            case DeviceSimStage_LoFi:
                DeviceSimLoFiStage::SetUp(setUp, p.lofi);
                break;
            default:
                break;
        }
        // Clearing the flag is what lets ProcessChannel run the stage.
        needsSetUp_[stage] = false;
    }
}

void CStudioDeviceSimFX::ProcessChannel(const StudioDeviceSimFXParams& p, uint32_t c, float* samples, float* noise,
                                        uint32_t frames) {
    // A stage runs on the channels it has records for.
    auto runs = [&](uint32_t stage) {
        // The channel check keeps a buffer with more channels than at Init from reading past a
        // stage's records.
        return StageOn(p, stage) && !needsSetUp_[stage] && headers_[stage].HasRecords() && c < headers_[stage].channels;
    };
    if (runs(DeviceSimStage_Filter))
        DeviceSimFilterStage::Process(ChannelRecord<DeviceSimFilterStage>(DeviceSimStage_Filter, c), samples, frames);
    if (runs(DeviceSimStage_Distortion))
        DeviceSimDistortionStage::Process(ChannelRecord<DeviceSimDistortionStage>(DeviceSimStage_Distortion, c),
                                          samples, frames);
    if (runs(DeviceSimStage_EQ))
        DeviceSimEQStage::Process(ChannelRecord<DeviceSimEQStage>(DeviceSimStage_EQ, c), samples, frames);
    // The noise stage also needs the scratch buffer, which Execute allocates only while noise is
    // on. Fresh noise is generated for each channel before it is mixed in.
    if (runs(DeviceSimStage_Noise) && noise) {
        noise_.Generate(noise, frames);
        DeviceSimNoiseStage::Process(ChannelRecord<DeviceSimNoiseStage>(DeviceSimStage_Noise, c), samples, noise,
                                     frames);
    }
    if (runs(DeviceSimStage_Model))
        DeviceSimModelStage::Process(ChannelRecord<DeviceSimModelStage>(DeviceSimStage_Model, c), samples, frames);
    if (runs(DeviceSimStage_Gate))
        DeviceSimGateStage::Process(ChannelRecord<DeviceSimGateStage>(DeviceSimStage_Gate, c), samples, frames);
    if (runs(DeviceSimStage_LoFi))
        DeviceSimLoFiStage::Process(ChannelRecord<DeviceSimLoFiStage>(DeviceSimStage_LoFi, c), samples, frames);
}

void CStudioDeviceSimFX::Execute(SxAudioBuffer* buffer) {
    if (buffer->validFrames == 0) return;
    // One copy of the values per buffer keeps every channel and stage on the same settings.
    StudioDeviceSimFXParams p = params_->values;
    // A mix outside 0 .. 100 % (or not a number) would turn the dry path into a second wet one.
    p.mix = SxSanitizeParam(p.mix, 0.0f, 100.0f, 100.0f);
    SetUpStages(p);
    // The changed flags are cleared only after set-up has used them, so each change causes one
    // redesign.
    params_->ClearAllChanged();

    const uint32_t channels = buffer->Channels();
    const uint32_t frames = buffer->validFrames;
    const uint32_t maxFrames = buffer->maxFrames;
    // Scratch buffers are allocated per call with maxFrames room; if either allocation fails, the
    // buffer passes through untouched.
    float* dry = static_cast<float*>(allocator_->Malloc(sizeof(float) * maxFrames));
    if (!dry) return;
    float* noise = nullptr;
    if (p.noise.on) {
        noise = static_cast<float*>(allocator_->Malloc(sizeof(float) * maxFrames));
        if (!noise) {
            allocator_->Free(dry);
            return;
        }
    }

    // The mix is a percentage and the output gain scales only the wet path. For example, mix 25
    // and output gain 2 give m1 0.25, d1 0.75 and w1 0.5.
    const float m0 = previousMix_ * 0.01f, m1 = p.mix * 0.01f;
    const float d0 = 1.0f - m0, d1 = 1.0f - m1;
    const float w1 = p.outputGain * m1, w0 = previousOutputGain_ * m0;
    for (uint32_t c = 0; c < channels; ++c) {
        float* samples = buffer->Channel(c);
        // An input gain that changed is ramped across the buffer instead of jumping.
        if (p.inputGain == previousInputGain_)
            ApplyGain(samples, frames, p.inputGain);
        else
            ApplyGainRamp(samples, frames, previousInputGain_, p.inputGain);
        // The dry copy is taken after the input gain, so both paths carry it.
        std::memcpy(dry, samples, sizeof(float) * maxFrames);
        ProcessChannel(p, c, samples, noise, frames);
        DeviceSimMix(samples, dry, w0, w1, d0, d1, frames);
    }

    // Stored after every channel is done, so the next buffer ramps from these values.
    previousInputGain_ = p.inputGain;
    previousOutputGain_ = p.outputGain;
    previousMix_ = p.mix;
    if (noise) allocator_->Free(noise);
    allocator_->Free(dry);
}

// The object is built in allocator memory; null is returned when the allocation fails.
ISxPlugin* CreateStudioDeviceSimFX(ISxPluginMemAlloc* allocator) {
    void* memory = allocator->Malloc(sizeof(CStudioDeviceSimFX));
    return memory ? new (memory) CStudioDeviceSimFX() : nullptr;
}

ISxPluginParam* CreateStudioDeviceSimFXParams(ISxPluginMemAlloc* allocator) {
    void* memory = allocator->Malloc(sizeof(CStudioDeviceSimFXParams));
    return memory ? new (memory) CStudioDeviceSimFXParams() : nullptr;
}

}  // namespace SX
