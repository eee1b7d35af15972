/*
 * Generates a sine tone into the first channel of each buffer and zeroes every other channel.
 * SetParam and SetParamsBlock store values in CSxFxSrcSineParams and set bits in its changes mask.
 * Execute reads that mask to recompute the phase increment and the pass length, then clears it; a
 * gain change is found by comparing with the gain last applied. CountFrames is the one frame
 * counter, shared by Execute and TimeSkip, so skipped frames come off what is left to play.
 */
#include "sound/plugins/synth/CSxFXSrcSine.h"

#include <cmath>
#include <cstring>

#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415925f;

// An odd polynomial close to sin(p) over [-pi, pi).
inline float SinePolynomial(float p) {
    const float p2 = p * p;
    return p * (1.0f + p2 * (-0.16652186f + p2 * (0.008199913f + p2 * -0.00016147594f)));
}

// Phases stay in [-pi, pi); the frequency is held to [0, rate / 2], so the loop ends at once.
inline float Wrap(float p) {
    while (p >= kPi) p -= kTwoPi;
    return p;
}

}  // namespace

SXRESULT CSxFxSrcSineParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    bool ok = false;
    switch (paramID) {
        case Sine_Frequency:
            ok = SxFxReadValue(value, size, values.frequency);
            break;
        case Sine_Gain: {
            float db;
            ok = SxFxReadValue(value, size, db);
            if (ok) values.gain = SxParamDbToLinear(db);
            break;
        }
        case Sine_Duration:
            ok = SxFxReadValue(value, size, values.duration);
            break;
        case Sine_ChannelMask:
            ok = SxFxReadValue(value, size, values.channelMask);
            break;
        default:
            return SX_InvalidParameter;
    }
    if (!ok) return SX_InvalidParameter;
    // The bit is 1 << paramID, so IDs 0 to 3 land on kFrequency, kGain, kDuration and kChannelMask
    // in that order.
    changes |= uint8_t(1u << paramID);
    return SX_Success;
}

SXRESULT CSxFxSrcSineParams::SetParamsBlock(const void* block, uint32_t size) {
    SxParamsBlockReader r(block, size, kSineParamsSize);
    if (!r.IsValid()) return r.Result();
    values.frequency = r.ReadF32();
    // The block carries the gain in dB, as SetParam does; values always holds it linear.
    values.gain = SxParamDbToLinear(r.ReadF32());
    values.duration = r.ReadF32();
    values.channelMask = r.ReadU32();
    changes = kAll;
    return SX_Success;
}

SXRESULT CSxFxSrcSineParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    // A size of 0 means no block: the defaults are used and every field is marked changed.
    if (size != 0) return SetParamsBlock(block, size);
    values = SxSineFXParams();
    changes = kAll;
    return SX_Success;
}

ISxPluginParam* CSxFxSrcSineParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxFxSrcSineParams* copy = SxFxNew<CSxFxSrcSineParams>(allocator);
    if (copy) {
        copy->values = values;
        // Everything is marked changed so the instance given the copy recomputes all derived
        // values.
        copy->changes = kAll;
    }
    return copy;
}

SXRESULT CSxFxSrcSineParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxFXSrcSine::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxFXSrcSine::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Source;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

void CSxFXSrcSine::ComputeTotal() {
    const float frames = float(rate_) * params_->values.duration;
    // Non-positive or NaN frame counts give 0, and huge ones are capped at 0xFFFFFFF0 so that
    // adding 3 below cannot wrap.
    const uint32_t whole = frames > 0.0f ? (frames < 4294967040.0f ? uint32_t(frames) : 0xFFFFFFF0u) : 0u;
    // Rounded up to a multiple of four frames: 22050 Hz for 0.001 s is 22.05, truncated to 22,
    // stored as 24.
    total_ = (whole + 3) & ~3u;
}

SXRESULT CSxFXSrcSine::Init(ISxPluginMemAlloc*, ISxSourcePluginContext* context, ISxPluginParam* params,
                            SxAudioFormat& format) {
    params_ = static_cast<CSxFxSrcSineParams*>(params);
    if (!params_ || format.sampleRate == 0) return SX_InvalidParameter;
    const uint32_t mask = params_->values.channelMask & 0x3FFFF;
    format.channelMask = SxIsPlayableChannelMask(mask) ? mask : 0x4;
    previousGain_ = params_->values.gain;
    // Without a context the tone plays one pass; a loop count of 0 plays without end.
    loops_ = context ? context->GetNumLoops() : 1;
    rate_ = format.sampleRate;
    rateF_ = float(rate_);
    ComputeTotal();
    played_ = 0;
    phase_ = 0.0f;
    increment_ = Increment();
    // Every derived value was just computed, so nothing is left pending for Execute.
    params_->changes = 0;
    return SX_Success;
}

SXRESULT CSxFXSrcSine::Reset() {
    played_ = 0;
    return SX_Success;
}

float CSxFXSrcSine::GetDuration() const {
    if (rate_ == 0) return 0.0f;
    // In milliseconds; a loop count of 0, which never ends, reports 0.
    return float(loops_) * float(total_) / float(rate_) * 1000.0f;
}

SXRESULT CSxFXSrcSine::StopLooping() {
    loops_ = 1;
    return SX_Success;
}

SXRESULT CSxFXSrcSine::CountFrames(uint32_t& frames) {
    // Endless play: the request is granted in full and played_ only counts.
    if (loops_ == 0) {
        played_ += frames;
        return SX_DataReady;
    }
    // With total 24 and 2 loops the limit is 48; after 40 played, a request of 16 is cut to 8 and
    // returns SX_NoMoreData.
    const uint64_t limit = uint64_t(loops_) * total_;
    if (played_ >= limit) {
        frames = 0;
        return SX_NoMoreData;
    }
    const uint64_t left = limit - played_;
    if (left <= frames) {
        frames = uint32_t(left);
        played_ += frames;
        return SX_NoMoreData;
    }
    played_ += frames;
    return SX_DataReady;
}

SXRESULT CSxFXSrcSine::TimeSkip(uint32_t& frames) {
    if (params_->changes & CSxFxSrcSineParams::kDuration) {
        ComputeTotal();
        // Only the duration bit is cleared, so a pending frequency change still reaches Execute.
        params_->changes &= uint8_t(~CSxFxSrcSineParams::kDuration);
    }
    // Taking the current gain as the last one means the next Execute applies it flat, with no ramp
    // across the skipped time.
    previousGain_ = params_->values.gain;
    return CountFrames(frames);
}

float CSxFXSrcSine::Increment() const {
    // A frequency that is not a number plays the default; none may pass half the rate.
    const float frequency = SxSanitizeParam(params_->values.frequency, 0.0f, 0.5f * rateF_, 440.0f);
    // Radians per frame: 440 Hz at 48000 Hz is about 0.0576.
    return frequency / rateF_ * kTwoPi;
}

void CSxFXSrcSine::Generate(float* out, uint32_t count) {
    float lanes[4];
    // Four lanes one frame apart are computed together and each advanced by four increments per
    // block.
    for (int k = 0; k < 4; ++k) lanes[k] = Wrap(phase_ + float(k) * increment_);
    float step = 4.0f * increment_;
    // One turn is taken off the step; Wrap keeps each lane below pi afterwards.
    if (step >= kTwoPi) step -= kTwoPi;
    for (uint32_t i = 0; i < count; i += 4) {
        for (uint32_t k = 0; k < 4 && i + k < count; ++k) out[i + k] = SinePolynomial(lanes[k]);
        for (float& p : lanes) p = Wrap(p + step);
    }
    // The next call starts from the first lane's phase.
    phase_ = lanes[0];
}

void CSxFXSrcSine::Execute(SxAudioBuffer* buffer) {
    if (params_->changes & CSxFxSrcSineParams::kFrequency) increment_ = Increment();
    if (params_->changes & CSxFxSrcSineParams::kDuration) ComputeTotal();
    // kGain is cleared here too without being read; a gain change is detected by comparing with
    // previousGain_.
    params_->changes = 0;
    uint32_t count = buffer->maxFrames;
    // CountFrames may shorten count on the last pass and then returns SX_NoMoreData.
    buffer->state = CountFrames(count);
    buffer->validFrames = uint16_t(count);
    if (count == 0) return;
    float* tone = buffer->Channel(0);
    Generate(tone, count);
    const float gain = params_->values.gain;
    // A changed gain is ramped from the last one across this buffer so the level does not jump.
    if (gain == previousGain_)
        ApplyGain(tone, count, gain);
    else
        ApplyGainRamp(tone, count, previousGain_, gain);
    previousGain_ = gain;
    for (uint32_t c = 1; c < buffer->Channels(); ++c) std::memset(buffer->Channel(c), 0, count * sizeof(float));
}

ISxPlugin* CreateSineSource(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxFXSrcSine>(allocator); }
ISxPluginParam* CreateSineSourceParams(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxFxSrcSineParams>(allocator); }

}  // namespace SX
