/*
 * Generates one channel of tone or noise for a looping source. Init copies the parameter values,
 * turns the envelope mode into four segment lengths with per-sample gain steps (attack, decay,
 * sustain, release) whose sum is one loop, picks a wavetable or sets up pink noise, primes three
 * low-pass sections and ends by calling Reset. Execute fills each buffer sample by sample:
 * oscillator or noise, an optional frequency sweep set by the position in the loop, the envelope,
 * and a gain gliding toward the parameters' live gain. With a finite loop count produced_ is
 * counted against total_; StopLooping cuts total_ to the pass in progress.
 */
#include "sound/plugins/synth/CSxToneGen.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/os/Random.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {

// A power of two, so phase indices wrap by masking with kTableSize - 1.
constexpr uint32_t kTableSize = 512;
constexpr uint32_t kPinkRows = 30;
constexpr double kTwoPi = 6.283185307179586;

// One period of each tone, peak at -0.1 dB.
struct Wavetables {
    float sine[kTableSize], triangle[kTableSize], square[kTableSize], sawtooth[kTableSize];

    Wavetables() {
        for (uint32_t n = 0; n < kTableSize; ++n) sine[n] = float(0.98855 * std::sin(kTwoPi * n / kTableSize));
        // Odd harmonics up to the 15th (stride 2) as cosines over k squared give the triangle, as
        // sines over k the square; every harmonic as sines over k gives the sawtooth.
        Harmonics(triangle, 2, [](int k, double x) { return std::cos(k * x) / (k * k); });
        Harmonics(square, 2, [](int k, double x) { return std::sin(k * x) / k; });
        Harmonics(sawtooth, 1, [](int k, double x) { return std::sin(k * x) / k; });
    }
    template <typename Term>
    static void Harmonics(float* table, int stride, Term term) {
        double values[kTableSize];
        double peak = 0.0;
        for (uint32_t n = 0; n < kTableSize; ++n) {
            const double x = kTwoPi * n / kTableSize;
            double sum = 0.0;
            for (int k = 1; k <= 15; k += stride) sum += term(k, x);
            values[n] = sum;
            peak = std::fmax(peak, std::fabs(sum));
        }
        // Each table is scaled by its own peak, so all four reach the same level as the sine.
        for (uint32_t n = 0; n < kTableSize; ++n) table[n] = float(values[n] / peak * 0.98855);
    }
};

const Wavetables& Tables() {
    // Built once, on first use.
    static const Wavetables tables;
    return tables;
}

float RandomOffset(float minimum, float maximum) {
    // Equal bounds return at once without a draw.
    if (minimum == maximum) return minimum;
    // The draw is scaled by 1/32767 and spread over maximum - minimum, starting at minimum.
    return float(platform::crt_rand()) * (1.0f / 32767.0f) * (maximum - minimum) + minimum;
}

// In single precision, as the lengths were always figured: 48000 x 0.005 is 240 samples.
uint32_t Samples(uint32_t rate, float seconds) {
    const float samples = float(rate) * seconds;
    // Zero, negative and NaN lengths give 0 samples.
    if (!(samples > 0.0f)) return 0;
    return samples >= 4294967040.0f ? 0xFFFFFFFFu : uint32_t(samples);
}

}  // namespace

thread_local uint32_t CSxToneGen::s_noiseState = 22222;

float CSxToneGen::WhiteDraw() {
    // A linear congruential step on the state every generator of the thread shares; the signed
    // value gives a sample in [-1, 1).
    s_noiseState = s_noiseState * 0x0BB38435u + 0x3619636Bu;
    return float(int32_t(s_noiseState)) * 4.656612873077393e-10f;  // 2^-31
}

SXRESULT CSxToneGenParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    if (!value) return SX_InvalidParameter;
    // Negative IDs and IDs past ToneGen_Release are accepted and change nothing.
    if (paramID < ToneGen_Gain || paramID > ToneGen_Release) return SX_Success;  // not one of ours: ignored
    SxToneGenValues& v = values;
    bool ok = true;
    // The sweep flag, sweep shape, waveform and envelope mode are read in their own types; every
    // other ID is a float.
    switch (paramID) {
        case ToneGen_SweepOn:
            ok = SxFxReadValue(value, size, v.sweepOn);
            break;
        case ToneGen_SweepShape:
            ok = SxFxReadValue(value, size, v.sweepShape);
            break;
        case ToneGen_Waveform:
            ok = SxFxReadValue(value, size, v.waveform);
            break;
        case ToneGen_EnvelopeMode:
            ok = SxFxReadValue(value, size, v.envelopeMode);
            break;
        default: {
            float f;
            ok = SxFxReadValue(value, size, f);
            if (!ok) break;
            // Indexed by ID; the null slots belong to the four IDs the switch handles above, so
            // they are never written through.
            float* fields[ToneGen_Release + 1] = {&v.gainDb,
                                                  &v.startFreq,
                                                  &v.startFreqRandMin,
                                                  &v.startFreqRandMax,
                                                  nullptr,
                                                  nullptr,
                                                  &v.endFreq,
                                                  &v.endFreqRandMin,
                                                  &v.endFreqRandMax,
                                                  nullptr,
                                                  nullptr,
                                                  &v.duration,
                                                  &v.attack,
                                                  &v.decay,
                                                  &v.sustainTime,
                                                  &v.sustainLevelDb,
                                                  &v.release};
            *fields[paramID] = f;
        }
    }
    return ok ? SX_Success : SX_InvalidParameter;
}

SXRESULT CSxToneGenParams::SetParamsBlock(const void* block, uint32_t size) {
    // Bytes past the 65 of the layout are not ours and are left alone.
    SxParamsBlockReader r(block, size < kToneGenParamsSize ? size : kToneGenParamsSize, kToneGenParamsSize);
    if (!r.IsValid()) return r.Result();
    SxToneGenValues& v = values;
    // The block order differs from the ID order: five floats, the one-byte sweep flag, then 4-byte
    // fields, 65 bytes in all, so fields after the flag are unaligned.
    v.gainDb = r.ReadF32();
    v.startFreq = r.ReadF32();
    v.endFreq = r.ReadF32();
    v.startFreqRandMin = r.ReadF32();
    v.startFreqRandMax = r.ReadF32();
    v.sweepOn = r.ReadU8();
    v.sweepShape = r.ReadU32();
    v.endFreqRandMin = r.ReadF32();
    v.endFreqRandMax = r.ReadF32();
    v.waveform = r.ReadU32();
    v.envelopeMode = r.ReadU32();
    v.duration = r.ReadF32();
    v.attack = r.ReadF32();
    v.decay = r.ReadF32();
    v.sustainTime = r.ReadF32();
    v.sustainLevelDb = r.ReadF32();
    v.release = r.ReadF32();
    return SX_Success;
}

SXRESULT CSxToneGenParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    if (size != 0) return SetParamsBlock(block, size);
    values = SxToneGenValues();
    return SX_Success;
}

ISxPluginParam* CSxToneGenParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxToneGenParams* copy = SxFxNew<CSxToneGenParams>(allocator);
    if (copy) copy->values = values;
    return copy;
}

SXRESULT CSxToneGenParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

float CSxToneGen::LowPass::Process(float x) {
    // A direct-form biquad keeping the last two inputs and outputs.
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

SXRESULT CSxToneGen::Term(ISxPluginMemAlloc* allocator) {
    // pinkRows_ is a separate allocation and is freed before the object.
    SxFxFreeArray(allocator, pinkRows_);
    return SxFxDelete(this, allocator);
}

SXRESULT CSxToneGen::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Source;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

SXRESULT CSxToneGen::Init(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context, ISxPluginParam* params,
                          SxAudioFormat& format) {
    context_ = context;
    params_ = static_cast<CSxToneGenParams*>(params);
    // A copy: later parameter changes other than the gain, which Execute reads live, do not reach
    // a running generator.
    values_ = params_->values;
    if (values_.waveform > SxTone_PinkNoise || format.sampleRate == 0) return SX_InvalidParameter;
    rate_ = format.sampleRate;
    // At 48000 Hz the limit is 20000 Hz; at 22050 Hz it is 11025 Hz.
    frequencyLimit_ = std::fmin(float(rate_) * 0.5f, 20000.0f);
    loops_ = context ? context->GetNumLoops() : 1;
    // A loop count of 0 plays without end; total_ is then 0 and finite_ turns the limit checks
    // off.
    finite_ = loops_ != 0;

    const uint32_t r = rate_;
    const SxToneGenValues& v = values_;
    for (uint32_t& length : lengths_) length = 0;
    for (float& step : steps_) step = 0.0f;
    if (v.envelopeMode == 1) {
        // An attack of 0.01 s at 48000 Hz is 480 samples, with a step of 1/480.
        lengths_[0] = Samples(r, v.attack);
        lengths_[1] = Samples(r, v.decay);
        lengths_[2] = Samples(r, v.sustainTime);
        lengths_[3] = Samples(r, v.release);
        // Attack, decay and release take at least one sample each, and the loop holds them all.
        for (int k : {0, 1, 3})
            if (lengths_[k] == 0) lengths_[k] = 1;
        const float s = SxParamDbToLinear(v.sustainLevelDb);
        steps_[0] = 1.0f / float(lengths_[0]);
        // Decay falls from 1 to the sustain level s and release from s to 0; sustain keeps a step
        // of 0.
        steps_[1] = -(1.0f - s) / float(lengths_[1]);
        steps_[3] = -s / float(lengths_[3]);
        fadesIn_ = true;
    } else if (loops_ == 1) {
        // A single pass fades in and out over 5 ms around the duration; at 44100 Hz each fade is
        // 220 samples.
        const uint32_t fade = Samples(r, 0.005f) ? Samples(r, 0.005f) : 1;
        lengths_[0] = lengths_[3] = fade;
        lengths_[2] = Samples(r, v.duration);
        steps_[0] = 1.0f / float(fade);
        steps_[3] = -1.0f / float(fade);
        fadesIn_ = true;
    } else {
        // Several loops get no fades: steps stay 0 and Reset starts the envelope at 1, so loops
        // join end to end.
        lengths_[2] = Samples(r, v.duration);
        fadesIn_ = false;
    }
    uint64_t perLoop = 0;
    for (uint32_t length : lengths_) perLoop += length;
    // The loop length and the total saturate at the uint32 maximum rather than wrap.
    samplesPerLoop_ = perLoop > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(perLoop);
    const uint64_t total = uint64_t(loops_) * samplesPerLoop_;
    total_ = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total);

    startOffset_ = endOffset_ = 0.0f;
    table_ = nullptr;
    if (v.waveform <= SxTone_Sawtooth) {
        // Offsets are drawn once per Init and hold for every loop; the end offset only when
        // sweeping.
        startOffset_ = RandomOffset(v.startFreqRandMin, v.startFreqRandMax);
        if (v.sweepOn) endOffset_ = RandomOffset(v.endFreqRandMin, v.endFreqRandMax);
        const Wavetables& t = Tables();
        const float* tables[] = {t.sine, t.triangle, t.square, t.sawtooth};
        // The waveform value indexes this array in its enum order, 0 to 3.
        table_ = tables[v.waveform];
    } else if (v.waveform == SxTone_PinkNoise) {
        SxFxFreeArray(allocator, pinkRows_);
        pinkRows_ = SxFxAllocArray<float>(allocator, kPinkRows);
        if (!pinkRows_) return SX_InsufficientMemory;
        pinkCounter_ = 0;
        // The counter wraps at 2 to the 30th, so the trailing-zero count in NextPink stays below
        // 30 and within the rows.
        pinkMask_ = 0x3FFFFFFF;
        pinkSum_ = 0.0f;
        pinkScale_ = 4.0f / 31.0f;
    }

    // Butterworth low-pass at 0.375 x rate for the oscillator run at four times the rate.
    const double c = 1.0 / std::tan(3.141592653589793 * 0.375 / 4.0);
    // A second-order bilinear-transform section with c the cotangent of pi times cutoff over
    // sample rate; all three sections share these coefficients and are cascaded.
    const double k = 1.0 / (c * c + 1.4142135 * c + 1.0);
    for (LowPass& f : filters_) {
        f = LowPass();
        f.b0 = float(k);
        f.b1 = float(2.0 * k);
        f.b2 = float(k);
        f.a1 = float(2.0 * (1.0 - c * c) * k);
        f.a2 = float((1.0 - 1.4142135 * c + c * c) * k);
    }
    // Reset clears running state and filter histories but leaves the coefficients set above.
    return Reset();
}

SXRESULT CSxToneGen::Reset() {
    produced_ = position_ = 0;
    phaseIndex_ = 0;
    phaseFraction_ = 0.0f;
    segment_ = 0;
    intoSegment_ = 0;
    envelopeGain_ = fadesIn_ ? 0.0f : 1.0f;
    // A full unit of linear gain takes 0.1 s to glide: at 48000 Hz the step is 1/4800.
    glideStep_ = rate_ ? 1.0f / (float(rate_) * 0.1f) : 1.0f;
    // Current starts at target, so the first buffer does not glide.
    targetGain_ = currentGain_ = params_ ? SxParamDbToLinear(params_->values.gainDb) : 1.0f;
    glideTaken_ = glideToTake_ = 0;
    for (LowPass& f : filters_) f.x1 = f.x2 = f.y1 = f.y2 = 0.0f;
    return SX_Success;
}

float CSxToneGen::GetDuration() const { return finite_ && rate_ ? float(double(total_) * 1000.0 / rate_) : 0.0f; }

SXRESULT CSxToneGen::StopLooping() {
    loops_ = 1;
    // The place in the current pass is kept so it finishes: with a loop of 1000 and 2500 produced,
    // 500 count as done and 500 remain.
    produced_ = samplesPerLoop_ ? produced_ % samplesPerLoop_ : 0;
    total_ = samplesPerLoop_;
    finite_ = true;
    return SX_Success;
}

float CSxToneGen::Frequency(float f) const {
    // NaN and anything under 0.001 Hz give 0.001 Hz; at or above the limit, 1 Hz below it.
    if (!(f >= 0.001f)) return 0.001f;
    return f >= frequencyLimit_ ? frequencyLimit_ - 1.0f : f;
}

float CSxToneGen::NextTableValue(float increment, const float* table) {
    // nearbyint of increment - 0.5 gives the whole part under the default rounding: 4.69 gives 4
    // with fraction 0.69.
    const uint32_t whole = uint32_t(std::nearbyint(increment - 0.5f));
    const float fraction = increment - float(whole);
    const float a = table[phaseIndex_ & (kTableSize - 1)];
    const float b = table[(phaseIndex_ + 1) & (kTableSize - 1)];
    // Linear interpolation between the current entry and the next, weighted by the carried
    // fraction.
    const float w = a + (b - a) * phaseFraction_;
    phaseFraction_ += fraction;
    phaseIndex_ += whole;
    // The fractional phase carries into the index once it passes 1.
    if (phaseFraction_ > 1.0f) {
        phaseFraction_ -= 1.0f;
        phaseIndex_ += 1;
    }
    phaseIndex_ &= kTableSize - 1;
    return w;
}

float CSxToneGen::NextOversampledValue(float increment, const float* table) {
    float y = 0.0f;
    for (int k = 0; k < 4; ++k) {
        // Four sub-samples at four times the rate, each through the three sections; only the last
        // is kept, one output per four.
        y = NextTableValue(increment, table);
        for (LowPass& f : filters_) y = f.Process(y);
    }
    return y;
}

float CSxToneGen::NextPink() {
    pinkCounter_ = (pinkCounter_ + 1) & pinkMask_;
    if (pinkCounter_ != 0) {
        // Row k is redrawn when the counter has k trailing zeros, once every 2 to the (k+1)th
        // samples; the running sum saves re-adding every row.
        const int k = __builtin_ctz(pinkCounter_);
        pinkSum_ -= pinkRows_[k];
        const float r = WhiteDraw();
        pinkRows_[k] = r;
        pinkSum_ += r;
    }
    // A fresh white draw is added on top of the rows before scaling.
    return (WhiteDraw() + pinkSum_) * pinkScale_;
}

void CSxToneGen::Execute(SxAudioBuffer* buffer) {
    uint32_t n = buffer->maxFrames;
    // When finite, the request is cut to what remains; nothing left gives 0 frames.
    if (finite_) n = produced_ < total_ ? std::min(n, total_ - produced_) : 0;
    buffer->validFrames = uint16_t(n);
    if (n > 0) {
        const SxToneGenValues& v = values_;
        targetGain_ = SxParamDbToLinear(params_->values.gainDb);
        const float d = targetGain_ - currentGain_;
        // The glide is rebuilt each buffer: from 1.0 to 0.5 at 48000 Hz is 2400 steps, and a
        // shorter buffer leaves the rest to the next Execute, starting from the gain reached.
        glideToTake_ = uint32_t(std::fabs(d) / glideStep_);
        glideSignedStep_ = d > 0.0f ? glideStep_ : -glideStep_;
        glideTaken_ = 0;

        const float f0 = Frequency(startOffset_ + v.startFreq);
        const float f1 = Frequency(endOffset_ + v.endFreq);
        // Triangle, square and sawtooth are oversampled; the sine table is read at the output
        // rate.
        const bool oversampled = v.waveform >= SxTone_Triangle && v.waveform <= SxTone_Sawtooth;
        const float tableRate = oversampled ? 4.0f * float(rate_) : float(rate_);
        const float perHz = float(kTableSize) / tableRate;
        const double perLoop = samplesPerLoop_ ? double(samplesPerLoop_) : 1.0;
        // Table entries per step: 440 Hz at 48000 Hz is about 4.69, or about 1.17 per oversampled
        // sub-sample.
        float increment = f0 * perHz;
        float* out = buffer->Channel(0);
        for (uint32_t i = 0; i < n; ++i) {
            float w;
            if (v.waveform == SxTone_WhiteNoise) {
                w = WhiteDraw();
            } else if (v.waveform == SxTone_PinkNoise) {
                w = NextPink();
            } else {
                if (v.sweepOn) {
                    const double p = position_;
                    double f;
                    // From 100 to 1100 Hz over 1000 samples, at 500 the linear sweep is 600 Hz and
                    // the rising curve 350 Hz; falling from 1100 to 100, at 250 the square-root
                    // curve gives 600 Hz.
                    if (v.sweepShape != 1)
                        f = f0 + p * (f1 - f0) / perLoop;
                    else if (f0 < f1)
                        f = f0 + p * p * (f1 - f0) / (perLoop * perLoop);
                    else
                        f = f0 + std::sqrt(p) * (f1 - f0) / std::sqrt(perLoop);
                    increment = float(f) * perHz;
                }
                w = oversampled ? NextOversampledValue(increment, table_) : NextTableValue(increment, table_);
            }
            // Empty segments are passed over, so that the loop holds every sample of the release.
            while (segment_ < 3 && intoSegment_ >= lengths_[segment_]) {
                intoSegment_ = 0;
                ++segment_;
            }
            // The segment's step is added each sample, and the gain never goes below 0.
            envelopeGain_ += steps_[segment_];
            if (envelopeGain_ < 0.0f) envelopeGain_ = 0.0f;
            ++intoSegment_;
            if (glideTaken_ < glideToTake_) {
                currentGain_ += glideSignedStep_;
                ++glideTaken_;
            } else {
                currentGain_ = targetGain_;
            }
            float sample = currentGain_ * envelopeGain_ * w;
            // Pink noise sums many rows and can pass full scale, so it is clamped to [-1, 1].
            if (v.waveform == SxTone_PinkNoise) sample = std::fmax(-1.0f, std::fmin(1.0f, sample));
            out[i] = sample;
            // position_ wraps after the sum of the segment lengths, restarting the sweep and the
            // envelope for the next loop.
            if (++position_ >= samplesPerLoop_) {
                position_ = 0;
                segment_ = 0;
                intoSegment_ = 0;
                envelopeGain_ = fadesIn_ ? 0.0f : 1.0f;
            }
        }
        produced_ += n;
    }
    // Endless play always reports SX_DataReady.
    buffer->state = finite_ && produced_ >= total_ ? SX_NoMoreData : SX_DataReady;
}

ISxPlugin* CreateToneGen(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxToneGen>(allocator); }
ISxPluginParam* CreateToneGenParams(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxToneGenParams>(allocator); }

}  // namespace SX
