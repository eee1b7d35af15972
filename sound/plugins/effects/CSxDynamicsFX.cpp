/*
 * Implements the compressor and expander as one template on the kind, along with their parameter
 * objects. Parameters arrive one at a time through SetParam or as a 22-byte block, and each number
 * is passed through SxSanitizeParam with the kind's default as fallback. Init sizes the detector
 * array from the format, using one shared detector when channels are linked. Execute copies the
 * parameters once per block, refreshes the smoothing coefficients, runs the per-frame gain
 * computer over the processed channels, then applies the output gain. Apart from the recovery from
 * non-finite values in Execute, only Reset zeroes detector state; Init only allocates it.
 */
#include "sound/plugins/effects/CSxDynamicsFX.h"

#include <cmath>

#include "sound/engine/base/SxDecibels.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxMath.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
// Threshold in dB, kept within -200..96; the fallback is the kind's own default, so the compressor
// and expander fall back to different values.
float Threshold(float db, float fallback) { return SxSanitizeParam(db, -200.0f, 96.0f, fallback); }
// A ratio below 1 would turn the curve over; 0 would divide by zero.
float Ratio(float ratio) { return SxSanitizeParam(ratio, 1.0f, 1000.0f, 4.0f); }
// Attack and release times in seconds, kept within 0..60, with the kind's default as fallback.
float Time(float seconds, float fallback) { return SxSanitizeParam(seconds, 0.0f, 60.0f, fallback); }
}  // namespace

// The expander differs from the shared field initializers only in threshold, attack and release;
// every other field keeps its initializer.
SxDynamicsFXParams SxDynamicsFXParams::Defaults(SxDynamicsKind kind) {
    SxDynamicsFXParams p;
    if (kind == SxDynamicsKind::Expander) {
        p.threshold = -30.0f;
        p.attackTime = 0.1f;
        p.releaseTime = 0.01f;
    }
    return p;
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFXParams<Kind>::SetParam(int16_t paramID, const void* value, uint32_t size) {
    // Fallbacks for sanitized values come from this kind's defaults, not from the current values.
    const SxDynamicsFXParams defaults = Defaults(Kind);
    float f = 0.0f;
    uint8_t b = 0;
    // The ID decides the value type: IDs 0 to 4 carry a float and the two switches a byte. A size
    // that does not fit the type, or an unknown ID, is refused before any field changes.
    if (paramID >= Dynamics_Threshold && paramID <= Dynamics_OutputGain) {
        if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
    } else if (paramID == Dynamics_ProcessLFE || paramID == Dynamics_ChannelLink) {
        if (!SxFxReadValue(value, size, b)) return SX_InvalidParameter;
    } else {
        return SX_InvalidParameter;
    }
    switch (paramID) {
        case Dynamics_Threshold:
            threshold = Threshold(f, defaults.threshold);
            break;
        case Dynamics_Ratio:
            ratio = Ratio(f);
            break;
        case Dynamics_AttackTime:
            attackTime = Time(f, defaults.attackTime);
            break;
        case Dynamics_ReleaseTime:
            releaseTime = Time(f, defaults.releaseTime);
            break;
        case Dynamics_OutputGain:
            // Output gain arrives in dB but is stored linear, which is the form ApplyOutputGain
            // receives in Execute.
            outputGain = SxParamDbToLinear(f);
            break;
        case Dynamics_ProcessLFE:
            processLFE = b != 0;
            break;
        case Dynamics_ChannelLink:
            channelLink = b != 0;
            break;
    }
    return SX_Success;
}

template <SxDynamicsKind Kind>
ISxPluginParam* CSxDynamicsFXParams<Kind>::Clone(ISxPluginMemAlloc* allocator) {
    CSxDynamicsFXParams* copy = SxFxNew<CSxDynamicsFXParams>(allocator);
    // Only the plain parameter fields are copied; if allocation fails, the null is returned as is.
    if (copy) static_cast<SxDynamicsFXParams&>(*copy) = *this;
    return copy;
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFXParams<Kind>::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    // A zero size means no block, so the kind's defaults are loaded instead.
    if (size != 0) return SetParamsBlock(block, size);
    static_cast<SxDynamicsFXParams&>(*this) = Defaults(Kind);
    return SX_Success;
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFXParams<Kind>::Term(ISxPluginMemAlloc* allocator) {
    return SxFxDelete(this, allocator);
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFXParams<Kind>::SetParamsBlock(const void* block, uint32_t size) {
    const SxDynamicsFXParams defaults = Defaults(Kind);
    // The reader checks the block against the 22 bytes it must hold: five 4-byte floats, then two
    // 1-byte switches, read in that order below.
    SxParamsBlockReader reader(block, size, SxDynamicsFXParamsBlockSize);
    // A refused block resets every field to the defaults rather than leaving a partial mix, and
    // the reader's error is passed on.
    if (!reader.IsValid()) {
        static_cast<SxDynamicsFXParams&>(*this) = defaults;
        return reader.Result();
    }
    threshold = Threshold(reader.ReadF32(), defaults.threshold);
    ratio = Ratio(reader.ReadF32());
    attackTime = Time(reader.ReadF32(), defaults.attackTime);
    releaseTime = Time(reader.ReadF32(), defaults.releaseTime);
    outputGain = SxParamDbToLinear(reader.ReadF32());
    processLFE = reader.ReadU8() != 0;
    channelLink = reader.ReadU8() != 0;
    return SX_Success;
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFX<Kind>::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext*, ISxPluginParam* params,
                                   SxAudioFormat& format) {
    // The pointer is kept and read again by Execute each block, so later SetParam calls take
    // effect without another Init.
    params_ = static_cast<CSxDynamicsFXParams<Kind>*>(params);
    allocator_ = allocator;
    processLFE_ = params_->processLFE != 0;
    channels_ = SxChannelCount(format.channelMask);
    sampleRate_ = format.sampleRate;
    attackTime_ = params_->attackTime;
    attackCoef_ = SxTimeConstantCoef(attackTime_, sampleRate_);
    releaseTime_ = params_->releaseTime;
    releaseCoef_ = SxTimeConstantCoef(releaseTime_, sampleRate_);
    // Linking needs at least two channels. One linked detector serves them all; otherwise each
    // channel gets its own.
    linked_ = params_->channelLink && channels_ > 1;
    detectorCount_ = linked_ ? 1 : channels_;
    // Any detectors from an earlier Init are freed first, so Init can be called again with a new
    // format.
    SxFxFreeArray(allocator_, detectors_);
    if (detectorCount_ != 0) {
        detectors_ = SxFxAllocArray<Detector>(allocator_, detectorCount_);
        if (!detectors_) return SX_InsufficientMemory;
    }
    prevOutputGain_ = params_->outputGain;
    // One-pole RMS smoothing with a 0.02322 s time constant: at 48000 Hz the coefficient is
    // exp(-1/1114.56), about 0.99910. A zero sample rate gives 0, so the detector follows each
    // sample.
    rmsCoef_ = sampleRate_ ? static_cast<float>(std::exp(-1.0 / (sampleRate_ * 0.02322))) : 0.0f;
    return SX_Success;
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFX<Kind>::Term(ISxPluginMemAlloc* allocator) {
    SxFxFreeArray(allocator_, detectors_);
    return SxFxDelete(this, allocator);
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFX<Kind>::Reset() {
    for (uint32_t d = 0; d < detectorCount_; ++d) detectors_[d] = Detector{0.0f, 0.0f};
    return SX_Success;
}

template <SxDynamicsKind Kind>
SXRESULT CSxDynamicsFX<Kind>::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

template <SxDynamicsKind Kind>
void CSxDynamicsFX<Kind>::UpdateCoefficients(const SxDynamicsFXParams& params) {
    if (params.attackTime != attackTime_) {
        attackTime_ = params.attackTime;
        attackCoef_ = SxTimeConstantCoef(attackTime_, sampleRate_);
    }
    if (params.releaseTime != releaseTime_) {
        releaseTime_ = params.releaseTime;
        releaseCoef_ = SxTimeConstantCoef(releaseTime_, sampleRate_);
    }
}

template <SxDynamicsKind Kind>
float CSxDynamicsFX<Kind>::Gain(Detector& detector, float power, const SxDynamicsFXParams& params) const {
    // The stored power moves toward the new power by (1 - rmsCoef_) of the gap on each sample.
    detector.power = (detector.power - power) * rmsCoef_ + power;
    const float level = SxFastPowerToDb(detector.power);
    float target, coef, gainDb;
    if (Kind == SxDynamicsKind::Compressor) {
        // For the compressor, the target reduction is the level's overshoot above the threshold,
        // and a rising reduction uses the attack coefficient. For the expander, the target is how
        // far the level lies below the threshold; there a rising reduction uses the release
        // coefficient and a falling one the attack.
        target = level - params.threshold > 0.0f ? level - params.threshold : 0.0f;
        coef = target - detector.reduction >= 0.0f ? attackCoef_ : releaseCoef_;
    } else {
        target = params.threshold - level > 0.0f ? params.threshold - level : 0.0f;
        coef = target - detector.reduction >= 0.0f ? releaseCoef_ : attackCoef_;
    }
    detector.reduction = (detector.reduction - target) * coef + target;
    // Example: 10 dB over the threshold at ratio 4 gives 10 * (0.25 - 1) = -7.5 dB, leaving the
    // signal 2.5 dB above it. An expander 10 dB under at ratio 4 gives -10 * 3 = -30 dB.
    if (Kind == SxDynamicsKind::Compressor)
        gainDb = detector.reduction * (1.0f / params.ratio - 1.0f);
    else
        gainDb = -detector.reduction * (params.ratio - 1.0f);
    return SxMath::DbToLinear(gainDb);
}

template <SxDynamicsKind Kind>
void CSxDynamicsFX<Kind>::ProcessIndependent(SxAudioBuffer& buffer, uint32_t channels,
                                             const SxDynamicsFXParams& params) {
    // Channels beyond the detectors Init allocated are left unprocessed.
    for (uint32_t c = 0; c < channels && c < detectorCount_; ++c) {
        float* x = buffer.Channel(c);
        Detector& detector = detectors_[c];
        // The 1e-25 floor keeps the power above zero before it is turned into decibels.
        for (uint32_t k = 0; k < buffer.validFrames; ++k) x[k] *= Gain(detector, x[k] * x[k] + 1e-25f, params);
    }
}

template <SxDynamicsKind Kind>
void CSxDynamicsFX<Kind>::ProcessLinked(SxAudioBuffer& buffer, uint32_t channels, const SxDynamicsFXParams& params) {
    // Linked mode drives the single detector with the mean power across channels each frame, and
    // every channel gets the same gain.
    const float invChannels = 1.0f / static_cast<float>(channels);
    for (uint32_t k = 0; k < buffer.validFrames; ++k) {
        float sum = 0.0f;
        for (uint32_t c = 0; c < channels; ++c) {
            const float x = buffer.Channel(c)[k];
            sum += x * x;
        }
        const float gain = Gain(detectors_[0], sum * invChannels + 1e-25f, params);
        for (uint32_t c = 0; c < channels; ++c) buffer.Channel(c)[k] *= gain;
    }
}

template <SxDynamicsKind Kind>
void CSxDynamicsFX<Kind>::Execute(SxAudioBuffer* buffer) {
    // With no frames or no detectors the block is left as is, output gain included, and
    // prevOutputGain_ is not updated.
    if (buffer->validFrames == 0 || detectorCount_ == 0) return;
    // One copy of the parameters serves the whole block.
    const SxDynamicsFXParams params = *params_;
    UpdateCoefficients(params);
    uint32_t channels = buffer->Channels();
    // Leaving out the LFE only shortens the count, so the channel skipped is the last planar one.
    if ((buffer->channelMask & SxChannelBitLFE) && !processLFE_) --channels;
    if (channels != 0) {
        if (linked_)
            ProcessLinked(*buffer, channels, params);
        else
            ProcessIndependent(*buffer, channels, params);
    }
    // A detector driven to a value that is not a number starts afresh.
    for (uint32_t d = 0; d < detectorCount_; ++d)
        if (!std::isfinite(detectors_[d].reduction) || !std::isfinite(detectors_[d].power))
            detectors_[d] = Detector{0.0f, 0.0f};
    // ApplyOutputGain receives the last block's gain as its start value; storing the new gain
    // makes it the next block's start.
    ApplyOutputGain(*buffer, prevOutputGain_, params.outputGain, processLFE_);
    prevOutputGain_ = params.outputGain;
}

// The member templates are defined only in this file, so each kind the header names must be
// instantiated here.
template class CSxDynamicsFXParams<SxDynamicsKind::Compressor>;
template class CSxDynamicsFXParams<SxDynamicsKind::Expander>;
template class CSxDynamicsFX<SxDynamicsKind::Compressor>;
template class CSxDynamicsFX<SxDynamicsKind::Expander>;

// The factories allocate through the given allocator, and Term releases through the allocator it
// is handed.
ISxPlugin* CreateCompressorFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxCompressorFX>(allocator); }
ISxPluginParam* CreateCompressorFXParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxCompressorFXParams>(allocator);
}
ISxPlugin* CreateExpanderFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxExpanderFX>(allocator); }
ISxPluginParam* CreateExpanderFXParams(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxExpanderFXParams>(allocator); }

}  // namespace SX
