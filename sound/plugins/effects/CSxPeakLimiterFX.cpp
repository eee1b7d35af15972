/*
 * Implements a look-ahead peak limiter and its parameter object. The parameters bound each value
 * and sort each change into settingsChanged, for values Execute only copies, or layoutChanged, for
 * values that size the delay line and detectors; Execute consumes both flags at the start of a
 * buffer, and a layout change rebuilds the layout and clears all state. Samples are delayed by
 * lookAhead_ frames while a detector per processed channel, or one shared when linked, holds each
 * peak across that span and smooths the gain reduction toward it. The first buffer after a Reset
 * primes the detectors from its opening span, and the output gain is applied last.
 */
#include "sound/plugins/effects/CSxPeakLimiterFX.h"

#include <cmath>

#include "sound/engine/base/SxDecibels.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/plugins/effects/SxFxMath.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
// Threshold is bounded to -200..96 dB, ratio to 1..1000 and release to 0..60 s, each with its own
// default value passed in.
float Threshold(float db) { return SxSanitizeParam(db, -200.0f, 96.0f, -12.0f); }
float Ratio(float ratio) { return SxSanitizeParam(ratio, 1.0f, 1000.0f, 10.0f); }
float Release(float seconds) { return SxSanitizeParam(seconds, 0.0f, 60.0f, 0.2f); }
// Bounded so that the look-ahead line stays a small allocation.
float LookAhead(float seconds) { return SxSanitizeParam(seconds, 0.0f, 1.0f, 0.01f); }
}  // namespace

SXRESULT CSxPeakLimiterFXParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    float f = 0.0f;
    uint8_t b = 0;
    // IDs from threshold to output gain are floats and the two switches single bytes; a
    // wrong-sized value or any other ID is refused before anything is stored.
    if (paramID >= PeakLimiter_Threshold && paramID <= PeakLimiter_OutputGain) {
        if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
    } else if (paramID == PeakLimiter_ProcessLFE || paramID == PeakLimiter_ChannelLink) {
        if (!SxFxReadValue(value, size, b)) return SX_InvalidParameter;
    } else {
        return SX_InvalidParameter;
    }
    switch (paramID) {
        case PeakLimiter_Threshold:
            threshold = Threshold(f);
            settingsChanged = 1;
            break;
        case PeakLimiter_Ratio:
            ratio = Ratio(f);
            settingsChanged = 1;
            break;
        case PeakLimiter_LookAheadTime:
            lookAheadTime = LookAhead(f);
            // Look-ahead, LFE exclusion and linking decide the line's size and layout and the
            // detector count, so they raise layoutChanged, which makes Execute reallocate and
            // clear state; the other values only raise settingsChanged.
            layoutChanged = 1;
            break;
        case PeakLimiter_ReleaseTime:
            releaseTime = Release(f);
            settingsChanged = 1;
            break;
        case PeakLimiter_OutputGain:
            outputGain = SxParamDbToLinear(f);
            settingsChanged = 1;
            break;
        case PeakLimiter_ProcessLFE:
            processLFE = b != 0;
            layoutChanged = 1;
            break;
        case PeakLimiter_ChannelLink:
            channelLink = b != 0;
            layoutChanged = 1;
            break;
    }
    return SX_Success;
}

ISxPluginParam* CSxPeakLimiterFXParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxPeakLimiterFXParams* copy = SxFxNew<CSxPeakLimiterFXParams>(allocator);
    if (!copy) return nullptr;
    static_cast<SxPeakLimiterFXParams&>(*copy) = *this;
    // Both flags are set so an effect given the clone recomputes settings and layout from it.
    copy->settingsChanged = copy->layoutChanged = 1;
    return copy;
}

SXRESULT CSxPeakLimiterFXParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    if (size != 0) return SetParamsBlock(block, size);
    static_cast<SxPeakLimiterFXParams&>(*this) = SxPeakLimiterFXParams();
    settingsChanged = layoutChanged = 1;
    return SX_Success;
}

SXRESULT CSxPeakLimiterFXParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxPeakLimiterFXParams::SetParamsBlock(const void* block, uint32_t size) {
    SxParamsBlockReader reader(block, size, SxPeakLimiterFXParamsBlockSize);
    // Defaults and both flags come first, so a refused block leaves a full default state. The
    // block is read as five f32 (threshold, ratio, look-ahead, release, output gain in dB) and
    // then two bytes.
    static_cast<SxPeakLimiterFXParams&>(*this) = SxPeakLimiterFXParams();
    settingsChanged = layoutChanged = 1;
    if (!reader.IsValid()) return reader.Result();
    threshold = Threshold(reader.ReadF32());
    ratio = Ratio(reader.ReadF32());
    lookAheadTime = LookAhead(reader.ReadF32());
    releaseTime = Release(reader.ReadF32());
    outputGain = SxParamDbToLinear(reader.ReadF32());
    processLFE = reader.ReadU8() != 0;
    channelLink = reader.ReadU8() != 0;
    return SX_Success;
}

void CSxPeakLimiterFX::FreeLayout() {
    SxFxFreeArray(allocator_, line_);
    SxFxFreeArray(allocator_, detectors_);
}

SXRESULT CSxPeakLimiterFX::SetUpLayout() {
    FreeLayout();
    const uint32_t channels = SxChannelCount(channelMask_);
    const bool lfeApart = (channelMask_ & SxChannelBitLFE) && !params_->processLFE;
    // The LFE left apart drops out of the processed count but not out of the line, which holds
    // every format channel, so it is delayed with the rest.
    processed_ = lfeApart ? channels - 1 : channels;
    const uint32_t detectors = params_->channelLink ? 1 : processed_;
    // While it is 0, Execute passes buffers unchanged; if an allocation fails, layoutChanged also
    // stays set, so the next buffer tries the layout again.
    detectorCount_ = 0;  // until the states exist
    // At 48000 Hz and 0.01 s this gives 480 frames, and the attack coefficient is exp(-2.2 / 240)
    // ≈ 0.9909. With no look-ahead the coefficient is 0, so a rising reduction jumps straight to
    // its target.
    lookAhead_ = static_cast<uint32_t>(static_cast<float>(sampleRate_) * params_->lookAheadTime);
    attackCoef_ = lookAhead_ ? static_cast<float>(std::exp(-2.2 / (lookAhead_ * 0.5))) : 0.0f;
    if (lookAhead_ != 0 && channels != 0) {
        line_ = SxFxAllocArray<float>(allocator_, size_t(lookAhead_) * channels);
        if (!line_) return SX_InsufficientMemory;
    }
    position_ = 0;
    // Linking is off for a channel mask of 0x4 even when channelLink is set; the single detector
    // then serves only channel 0 in ProcessIndependent.
    linked_ = params_->channelLink && channelMask_ != 0x4;
    if (detectors != 0) {
        detectors_ = SxFxAllocArray<Detector>(allocator_, detectors);
        if (!detectors_) return SX_InsufficientMemory;
    }
    detectorCount_ = detectors;
    params_->layoutChanged = 0;
    return SX_Success;
}

SXRESULT CSxPeakLimiterFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext*, ISxPluginParam* params,
                                SxAudioFormat& format) {
    allocator_ = allocator;
    params_ = static_cast<CSxPeakLimiterFXParams*>(params);
    sampleRate_ = format.sampleRate;
    channelMask_ = format.channelMask;
    // prevOutputGain_ starts at the current gain so the first buffer has no gain step. Reset runs
    // even when SetUpLayout fails, and the layout result is what Init returns.
    prevOutputGain_ = params_->outputGain;
    const SXRESULT result = SetUpLayout();
    Reset();
    return result;
}

SXRESULT CSxPeakLimiterFX::Term(ISxPluginMemAlloc* allocator) {
    FreeLayout();
    return SxFxDelete(this, allocator);
}

SXRESULT CSxPeakLimiterFX::Reset() {
    // Clears the line and each detector and arms FirstScan for the next buffer.
    if (line_) std::memset(line_, 0, size_t(lookAhead_) * SxChannelCount(channelMask_) * sizeof(float));
    for (uint32_t d = 0; d < detectorCount_; ++d) detectors_[d] = Detector{0.0f, 0.0f, 0};
    firstBuffer_ = true;
    return SX_Success;
}

SXRESULT CSxPeakLimiterFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

float CSxPeakLimiterFX::Gain(Detector& detector, float peak) const {
    // A held peak stays while its hold lasts and no louder sample comes; a louder sample, or the
    // end of the hold, takes over and restarts the hold at lookAhead_ frames.
    if (detector.holdLeft != 0 && peak <= detector.heldPeak) {
        --detector.holdLeft;
    } else {
        detector.heldPeak = peak;
        detector.holdLeft = lookAhead_;
    }
    // A held peak of 0 gives minus infinity dB, so over is 0 and the reduction releases toward
    // none.
    const float levelDb = 20.0f * std::log10(detector.heldPeak);
    const float over = levelDb - threshold_ > 0.0f ? levelDb - threshold_ : 0.0f;
    // A rising target uses the attack coefficient and a falling one the release coefficient, in a
    // one-pole step toward over.
    const float coef = over - detector.reduction >= 0.0f ? attackCoef_ : releaseCoef_;
    detector.reduction = (detector.reduction - over) * coef + over;
    // Example: threshold -12 and peak 1.0 give over 12; with ratio 10, a settled reduction of 12
    // gives 12 × (0.1 − 1) = -10.8 dB, so the peak leaves 1.2 dB above threshold. Ratio 1 gives 0
    // dB.
    return SxMath::DbToLinear(detector.reduction * (1.0f / ratio_ - 1.0f));
}

void CSxPeakLimiterFX::FirstScan(const SxAudioBuffer& buffer, uint32_t channels) {
    // Only the first lookAhead_ frames are searched, or fewer in a short buffer. The peak is held
    // for span − index frames: span 480 and a peak at frame 100 give 380.
    const uint32_t span = lookAhead_ < buffer.validFrames ? lookAhead_ : buffer.validFrames;
    if (linked_) {
        // A tie keeps the sample found first.
        float best = 0.0f;
        uint32_t index = 0;
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t k = 0; k < span; ++k)
                if (std::fabs(buffer.Channel(c)[k]) > best) {
                    best = std::fabs(buffer.Channel(c)[k]);
                    index = k;
                }
        detectors_[0].heldPeak = best;
        detectors_[0].holdLeft = span - index;
        return;
    }
    // Also bounded by detectorCount_, because only channel 0 has a detector when the mask turned
    // linking off.
    for (uint32_t c = 0; c < channels && c < detectorCount_; ++c) {
        // A later sample wins a tie.
        float best = 0.0f;
        uint32_t index = 0;
        for (uint32_t k = 0; k < span; ++k)
            if (std::fabs(buffer.Channel(c)[k]) >= best) {
                best = std::fabs(buffer.Channel(c)[k]);
                index = k;
            }
        detectors_[c].heldPeak = best;
        detectors_[c].holdLeft = span - index;
    }
}

void CSxPeakLimiterFX::ProcessIndependent(SxAudioBuffer& buffer) {
    const uint32_t n = buffer.validFrames;
    const uint32_t channels = buffer.Channels();
    uint32_t endPosition = position_;
    // Each channel has its own ring at c × lookAhead_, and all start from position_; each advances
    // n places, so they end together and the position is stored once after the loop.
    for (uint32_t c = 0; c < channels; ++c) {
        float* x = buffer.Channel(c);
        const bool limited = c < processed_ && c < detectorCount_;
        if (lookAhead_ == 0) {
            // No look-ahead: a detector without delay.
            if (limited)
                for (uint32_t k = 0; k < n; ++k) x[k] *= Gain(detectors_[c], std::fabs(x[k]));
            continue;
        }
        float* line = line_ + size_t(c) * lookAhead_;
        uint32_t position = position_;
        for (uint32_t k = 0; k < n; ++k) {
            const float d = line[position];
            line[position] = x[k];
            // The gain comes from the sample entering the line and is applied to the one leaving
            // it, lookAhead_ frames older. Channels without a detector are delayed too, so they
            // stay aligned.
            x[k] = limited ? Gain(detectors_[c], std::fabs(x[k])) * d : d;
            if (++position == lookAhead_) position = 0;
        }
        endPosition = position;
    }
    position_ = endPosition;
}

void CSxPeakLimiterFX::ProcessLinked(SxAudioBuffer& buffer) {
    const uint32_t n = buffer.validFrames;
    const uint32_t channels = buffer.Channels();
    const uint32_t processed = processed_ < channels ? processed_ : channels;
    for (uint32_t k = 0; k < n; ++k) {
        float peak = 0.0f;
        // One peak over the processed channels drives the single detector, so every processed
        // channel gets the same gain.
        for (uint32_t c = 0; c < processed; ++c) peak = std::max(peak, std::fabs(buffer.Channel(c)[k]));
        const float gain = Gain(detectors_[0], peak);
        if (lookAhead_ == 0) {
            for (uint32_t c = 0; c < processed; ++c) buffer.Channel(c)[k] *= gain;
            continue;
        }
        // Whole frames side by side; the LFE apart rides along without gain.
        float* frame = line_ + size_t(position_) * channels;
        for (uint32_t c = 0; c < channels; ++c) {
            const float d = frame[c];
            frame[c] = buffer.Channel(c)[k];
            buffer.Channel(c)[k] = c < processed ? gain * d : d;
        }
        if (++position_ == lookAhead_) position_ = 0;
    }
}

void CSxPeakLimiterFX::Execute(SxAudioBuffer* buffer) {
    CSxPeakLimiterFXParams& params = *params_;
    // Settings are copied once per buffer, so a change made during a buffer takes effect at the
    // next one.
    if (params.settingsChanged) {
        releaseCoef_ = SxTimeConstantCoef(params.releaseTime, sampleRate_);
        threshold_ = params.threshold;
        ratio_ = params.ratio;
        params.settingsChanged = 0;
    }
    if (params.layoutChanged) {
        // When the layout fails the buffer passes unprocessed; otherwise Reset also re-arms
        // FirstScan.
        if (SetUpLayout() != SX_Success) return;
        Reset();
    }
    // The look-ahead line is laid out for the format's channels: another layout passes.
    if (buffer->channelMask != channelMask_ || detectorCount_ == 0) return;
    tail_.HandleTail(*buffer, lookAhead_);
    if (buffer->validFrames == 0) return;
    if (firstBuffer_) {
        // FirstScan gets processed_, so an LFE left apart is not searched.
        FirstScan(*buffer, processed_);
        firstBuffer_ = false;
    }
    if (linked_)
        ProcessLinked(*buffer);
    else
        ProcessIndependent(*buffer);
    // An infinite input makes reduction NaN, which the smoothing step would carry on forever, so
    // such a detector is cleared.
    for (uint32_t d = 0; d < detectorCount_; ++d)
        if (!std::isfinite(detectors_[d].reduction)) detectors_[d] = Detector{0.0f, 0.0f, 0};
    // The processLFE flag that keeps the LFE out of limiting is passed to ApplyOutputGain as well.
    ApplyOutputGain(*buffer, prevOutputGain_, params.outputGain, params.processLFE != 0);
    prevOutputGain_ = params.outputGain;
}

ISxPlugin* CreatePeakLimiterFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxPeakLimiterFX>(allocator); }
ISxPluginParam* CreatePeakLimiterFXParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxPeakLimiterFXParams>(allocator);
}

}  // namespace SX
