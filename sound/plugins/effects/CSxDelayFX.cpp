/*
 * A feedback delay effect. The params object sanitizes values from single updates or a packed
 * block and raises change flags. On each Execute the effect rebuilds and clears its per-channel
 * circular lines when delayChanged is set and recomputes the tail when feedbackChanged is set. It
 * then runs each channel through its line, ramping feedback, wet mix and output level linearly
 * from the previous frame's values to the current ones.
 */
#include "sound/plugins/effects/CSxDelayFX.h"

#include <cmath>

#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
// Longest delay a parameter may ask for; keeps the line allocation bounded.
constexpr float kMaxDelayTime = 10.0f;

float DelayTime(float seconds) { return SxSanitizeParam(seconds, 0.0f, kMaxDelayTime, 0.5f); }
// Maps a 0..100 percentage to 0..1, so 50 becomes 0.5.
float Percent(float percent, float fallback) { return SxSanitizeParam(percent, 0.0f, 100.0f, fallback) * 0.01f; }
}  // namespace

SXRESULT CSxDelayFXParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    float f = 0.0f;
    uint8_t b = 0;
    switch (paramID) {
        case DelayFX_DelayTime:
            if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
            delayTime = DelayTime(f);
            // Makes the next Execute rebuild and clear the lines at the new length.
            delayChanged = 1;
            return SX_Success;
        case DelayFX_Feedback:
            if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
            feedback = Percent(f, 0.0f);
            feedbackChanged = 1;
            return SX_Success;
        case DelayFX_WetDryMix:
            if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
            wetDryMix = Percent(f, 50.0f);
            return SX_Success;
        case DelayFX_OutputLevel:
            if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
            outputLevel = SxParamDbToLinear(f);
            return SX_Success;
        case DelayFX_FeedbackEnabled:
            if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
            feedbackEnabled = f != 0.0f;
            feedbackChanged = 1;
            return SX_Success;
        case DelayFX_ProcessLFE:
            if (!SxFxReadValue(value, size, b)) return SX_InvalidParameter;
            processLFE = b != 0;
            // The LFE choice changes how many lines are allocated, so it also forces a rebuild.
            delayChanged = 1;
            return SX_Success;
        default:
            return SX_InvalidParameter;
    }
}

ISxPluginParam* CSxDelayFXParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxDelayFXParams* copy = SxFxNew<CSxDelayFXParams>(allocator);
    if (!copy) return nullptr;
    static_cast<SxDelayFXParams&>(*copy) = *this;
    // The copy's flags are raised so an effect given the copy rebuilds its lines and tail from it.
    copy->feedbackChanged = copy->delayChanged = 1;
    return copy;
}

SXRESULT CSxDelayFXParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    if (size != 0) return SetParamsBlock(block, size);
    static_cast<SxDelayFXParams&>(*this) = SxDelayFXParams();
    feedbackChanged = delayChanged = 1;
    return SX_Success;
}

SXRESULT CSxDelayFXParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxDelayFXParams::SetParamsBlock(const void* block, uint32_t size) {
    SxParamsBlockReader reader(block, size, SxDelayFXParamsBlockSize);
    const SxDelayFXParams defaults;
    // The flags are raised before the validity check, so even a rejected block, which falls back
    // to defaults, is applied in full.
    feedbackChanged = delayChanged = 1;
    if (!reader.IsValid()) {
        static_cast<SxDelayFXParams&>(*this) = defaults;
        return reader.Result();
    }
    delayTime = DelayTime(reader.ReadF32());
    feedback = Percent(reader.ReadF32(), 0.0f);
    wetDryMix = Percent(reader.ReadF32(), 50.0f);
    outputLevel = SxParamDbToLinear(reader.ReadF32());
    feedbackEnabled = reader.ReadU8() != 0;
    processLFE = reader.ReadU8() != 0;
    return SX_Success;
}

void CSxDelayFX::FreeLines() {
    for (float*& line : lines_) SxFxFreeArray(allocator_, line);
    lineCount_ = 0;
}

SXRESULT CSxDelayFX::AllocateLines(uint32_t channelMask) {
    FreeLines();
    processLFE_ = params_->processLFE != 0;
    uint32_t channels = SxChannelCount(channelMask);
    // An LFE channel that is not processed gets no line: 5.1 without LFE processing gives 5 lines,
    // capped at kMaxLines.
    if ((channelMask & SxChannelBitLFE) && !processLFE_) --channels;
    if (channels > kMaxLines) channels = kMaxLines;
    channels_ = channels;
    const uint32_t length = static_cast<uint32_t>(static_cast<float>(sampleRate_) * params_->delayTime);
    // Rounded up to a multiple of 4: 0.5 s at 48000 Hz gives 24000 as it is, while 24001 would
    // become 24004.
    lineLength_ = (length + 3) & ~3u;
    position_ = 0;
    lineCount_ = 0;
    if (length == 0 || channels == 0) return SX_Success;
    for (uint32_t c = 0; c < channels; ++c) {
        lines_[c] = SxFxAllocArray<float>(allocator_, lineLength_);
        if (!lines_[c]) {
            // A partial allocation is undone, so lineCount_ never counts a null line.
            FreeLines();
            return SX_InsufficientMemory;
        }
    }
    lineCount_ = channels;
    return SX_Success;
}

void CSxDelayFX::ComputeTailLength() {
    const float f = params_->feedback;
    if (params_->feedbackEnabled && f != 0.0f) {
        const double fdB = 20.0 * std::log10(static_cast<double>(f));
        // The tail lasts until the echo has dropped 60 dB: feedback 0.5 is about -6.02 dB, giving
        // about 10 line lengths. Feedback above -0.6 dB is capped at 100 repeats.
        const double repeats = fdB < -0.6 ? -60.0 / fdB : 100.0;
        tailLength_ = static_cast<uint32_t>(static_cast<double>(lineLength_) * repeats);
    } else {
        tailLength_ = lineLength_;
    }
}

SXRESULT CSxDelayFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                          SxAudioFormat& format) {
    params_ = static_cast<CSxDelayFXParams*>(params);
    allocator_ = allocator;
    sendMode_ = context && context->IsSendModeEffect();
    // The ramps start from the current values, so the first frame does not glide.
    prevFeedback_ = params_->feedbackEnabled ? params_->feedback : 0.0f;
    prevWet_ = sendMode_ ? 1.0f : params_->wetDryMix;
    prevLevel_ = params_->outputLevel;
    sampleRate_ = format.sampleRate;
    const SXRESULT result = AllocateLines(format.channelMask);
    ComputeTailLength();
    // Init has already applied any pending change, so the first Execute does not rebuild again.
    params_->feedbackChanged = params_->delayChanged = 0;
    return result;
}

SXRESULT CSxDelayFX::Term(ISxPluginMemAlloc* allocator) {
    FreeLines();
    return SxFxDelete(this, allocator);
}

SXRESULT CSxDelayFX::Reset() {
    for (uint32_t c = 0; c < lineCount_; ++c) std::memset(lines_[c], 0, lineLength_ * sizeof(float));
    position_ = 0;
    return SX_Success;
}

SXRESULT CSxDelayFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

void CSxDelayFX::Execute(SxAudioBuffer* buffer) {
    CSxDelayFXParams& params = *params_;
    if (params.delayChanged) {
        // If allocation fails, the frame passes through unprocessed and the flag stays set, so the
        // next frame retries.
        if (AllocateLines(buffer->channelMask) != SX_Success) return;
        Reset();
        params.delayChanged = 0;
    }
    if (params.feedbackChanged) {
        ComputeTailLength();
        params.feedbackChanged = 0;
    }
    tail_.HandleTail(*buffer, tailLength_);
    const uint32_t n = buffer->validFrames;
    // Disabled feedback is written into the params as 0, so both the ramp target and the next
    // frame's start are 0.
    if (!params.feedbackEnabled) params.feedback = 0.0f;
    if (sendMode_) params.wetDryMix = 1.0f;

    if (lineCount_ != 0 && n != 0) {
        const float invN = 1.0f / static_cast<float>(n);
        // Per-sample steps: going from wet 0.2 to 0.6 over 512 frames adds about 0.00078 each
        // sample and reaches the target at the frame end.
        const float fbStep = (params.feedback - prevFeedback_) * invN;
        const float wetStep = (params.wetDryMix - prevWet_) * invN;
        const float levelStep = (params.outputLevel - prevLevel_) * invN;
        // Only channels that have both a buffer and a line are delayed; any extra buffer channels
        // pass unchanged.
        const uint32_t channels = lineCount_ < buffer->Channels() ? lineCount_ : buffer->Channels();
        uint32_t endPosition = position_;
        for (uint32_t c = 0; c < channels; ++c) {
            float* samples = buffer->Channel(c);
            float* line = lines_[c];
            // Every channel starts at the shared position and advances n samples, so all of them
            // end at the same place, which is stored once after the loop.
            uint32_t position = position_;
            float fb = prevFeedback_, wet = prevWet_, level = prevLevel_;
            uint32_t k = 0;
            while (k < n) {
                // One chunk up to where the line wraps.
                uint32_t chunk = lineLength_ - position;
                if (chunk > n - k) chunk = n - k;
                for (uint32_t i = 0; i < chunk; ++i, ++k) {
                    // The line is read before it is written: the sample leaving it is the input
                    // from lineLength_ samples ago, and its slot then takes the new input plus
                    // that sample times feedback.
                    const float d = line[position + i];
                    const float x = samples[k];
                    samples[k] = ((1.0f - wet) * x + wet * d) * level;
                    line[position + i] = x + fb * d;
                    fb += fbStep;
                    wet += wetStep;
                    level += levelStep;
                }
                position += chunk;
                if (position == lineLength_) position = 0;
            }
            endPosition = position;
        }
        position_ = endPosition;
    } else if (n != 0) {
        // No line (a delay shorter than one frame): the buffer passes with its output level.
        ApplyOutputGain(*buffer, prevLevel_, params.outputLevel, processLFE_);
    }

    // In send mode an unprocessed LFE channel, taken as the buffer's last, is zeroed rather than
    // passed dry.
    if ((buffer->channelMask & SxChannelBitLFE) && sendMode_ && !processLFE_)
        std::memset(buffer->Channel(buffer->Channels() - 1), 0, n * sizeof(float));

    // The targets just reached become the starting points of the next frame's ramps.
    prevFeedback_ = params.feedback;
    prevWet_ = params.wetDryMix;
    prevLevel_ = params.outputLevel;
}

ISxPlugin* CreateDelayFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxDelayFX>(allocator); }
ISxPluginParam* CreateDelayFXParams(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxDelayFXParams>(allocator); }

}  // namespace SX
