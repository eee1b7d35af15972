/*
 * Synthesizes wind from a parameter set and a source. The parameter set holds deflectors, value
 * curves and a maximum distance. At Init the source draws random offsets for each deflector and
 * fixes each deflector's pan. It also fills a ring of gusting wind speeds spanning the maximum
 * distance. Each Execute evaluates the curves once, writes a new gust sample into the ring, and
 * recomputes delay distances when direction or deflectors may have changed. Each deflector then
 * takes the ring speed delayed by its upwind distance, which sets its resonator pitch and gain
 * before noise runs through the bank.
 */
#include "sound/plugins/synth/CSxWindSynth.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/Random.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {

constexpr uint32_t kDeflectorBytes = sizeof(SxWindDeflector);
constexpr float kPi = 3.1415927f;
// Only the first four slots (speed, direction, gustiness, gust rate) get a per-source random
// offset at Init.
constexpr int kValueIDs[CSxWindSynthParams::kValueCount] = {
    WindSynth_Speed, WindSynth_Direction, WindSynth_Gustiness, WindSynth_GustRate,
    WindSynth_Pitch, WindSynth_Q,         WindSynth_Gain};

}  // namespace

void CSxWindSynthParams::SetDefaults() {
    duration = 10.0f;
    durationRange = 0.0f;
    channelMask = 0x3;
    referenceDistance = 5.0f;
    rolloff = 0.5f;
    maxDistance = 30.0f;
    speedExponent = 0.5f;
    timeScale = 1.0f;
    for (SxSynthValue& v : values) v = SxSynthValue();
    // Speed is in cents above 8, so the default base of 8 gives about 8.04.
    values[kSpeed].base = 8.0f;
    values[kGustiness].base = 0.15f;
    values[kGustRate].base = 0.03f;
    changeMask = kChangeAll;
}

SXRESULT CSxWindSynthParams::SetDeflectorsAndCurves(const uint8_t* list, uint32_t size) {
    SxBlockCursor c{list, size};
    uint16_t count = 0;
    float maxDist = 0.0f;
    // The list opens with a uint16 count and a float maximum distance; a distance that is zero,
    // negative or NaN is refused.
    if (!c.Read(count) || !c.Read(maxDist) || count > kMaxSynthDeflectors || !(maxDist > 0.0f))
        return SX_InvalidParameter;
    const uint8_t* deflectorBytes = list + c.offset;
    if (!c.Skip(count * kDeflectorBytes)) return SX_InvalidParameter;
    std::vector<SxSynthCurveRef> curveRefs;
    // The curve list is read only when bytes remain after the deflectors; otherwise an empty list
    // of refs is applied.
    if (c.offset < size && !SxReadSynthCurveList(c, kValueIDs, kValueCount, curveRefs)) return SX_InvalidParameter;
    // The array is reallocated only when the count changes.
    if (count != deflectorCount || !deflectors) {
        SxFxFreeArray(allocator, deflectors);
        deflectorCount = 0;
        deflectors = SxFxAllocArray<SxWindDeflector>(allocator, count);
        if (count && !deflectors) return SX_InsufficientMemory;
    }
    deflectorCount = count;
    maxDistance = maxDist;
    SxReadDeflectors(deflectors, deflectorBytes, count);
    const SXRESULT result = SxSetSynthCurves(curves, kValueCount, curveRefs);
    changeMask |= kChangeDeflectors;
    return result;
}

SXRESULT CSxWindSynthParams::SetParamsBlock(const void* block, uint32_t size) {
    if (!block || size < kFixedSize + 6) return SX_InvalidParameter;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    // The lists first: a block refused there leaves every value as it was.
    const SXRESULT lists = SetDeflectorsAndCurves(bytes + kFixedSize, size - kFixedSize);
    if (lists == SX_InvalidParameter) return lists;
    SxBlockCursor c{bytes, kFixedSize};
    ReadShape(c);
    SxReadSynthValues(c, values, kValueCount, kGain);
    changeMask = kChangeAll | kChangeDeflectors;
    return lists;
}

SXRESULT CSxWindSynthParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    if (paramID == Synth_None) return SX_Success;
    // The variable part is considered only once the ID is out of range or the value is null.
    if (!value || paramID < Synth_None || paramID > WindSynth_TimeScale) {
        if (paramID == kPluginParamVariablePart && value)
            return SetDeflectorsAndCurves(static_cast<const uint8_t*>(value), size);
        return SX_InvalidParameter;
    }
    if (paramID == Synth_Configuration) {
        uint16_t configuration;
        if (!SxFxReadValue(value, size, configuration)) return SX_InvalidParameter;
        channelMask = MaskOfConfiguration(configuration);
        return SX_Success;
    }
    float v;
    if (!SxFxReadValue(value, size, v)) return SX_InvalidParameter;
    const int k = SxSetSynthValue(values, kValueIDs, kValueCount, kGain, paramID, v);
    if (k >= 0) {
        // Flags a direction change so Execute recomputes delay distances.
        if (k == kDirection) changeMask |= kChangeDirection;
        return SX_Success;
    }
    if (SetShapeValue(paramID, v)) return SX_Success;
    switch (paramID) {
        case WindSynth_SpeedExponent:
            speedExponent = v;
            break;
        case WindSynth_TimeScale:
            timeScale = v;
            break;
        default:
            return SX_InvalidParameter;
    }
    return SX_Success;
}

SXRESULT CSxWindSynthParams::Init(ISxPluginMemAlloc* alloc, const void* block, uint32_t size) {
    allocator = alloc;
    if (size != 0) return SetParamsBlock(block, size);
    SetDefaults();
    ClearShared();
    return SX_Success;
}

ISxPluginParam* CSxWindSynthParams::Clone(ISxPluginMemAlloc* alloc) {
    auto* copy = SxFxNew<CSxWindSynthParams>(alloc, alloc);
    if (!copy) return nullptr;
    copy->maxDistance = maxDistance;
    if (!CopySharedInto(*copy)) {
        copy->Term(alloc);
        return nullptr;
    }
    copy->changeMask = kChangeAll;
    return copy;
}

SXRESULT CSxWindSynthParams::Term(ISxPluginMemAlloc* alloc) { return SxFxDelete(this, alloc); }

// --- the source ---

float CSxWindSynth::Gust::Sample(float speed, float gustiness, float gustRate, float bufferTime) {
    // Gust rate 0 gives e = 13.5 and rate 1 gives 4.5; a rate change rescales the current step by
    // 2^(old e - new e), so a faster rate shortens the ramp already under way.
    const float e = 13.5f - 9.0f * gustRate;
    step *= std::exp2(exponent - e);
    const bool reached = step > 0.0f ? value + step >= target : value + step <= target;
    // A new ramp starts when there is none or when the next step would pass the target.
    if (step == 0.0f || reached) {
        exponent = e;
        const float u = (random.Draw01() + random.Draw01()) * 0.5f;
        // Ramp length in ms is 2^(u + e - 0.5): rate 1 with u = 0.5 gives 2^4.5 ≈ 22.6 ms, which
        // is two 21.3 ms buffers.
        const float ms = std::exp2(u + e - 0.5f);
        float buffers = std::ceil(ms * 0.001f / bufferTime);
        // Also catches zero, negative and NaN counts.
        if (!(buffers >= 1.0f)) buffers = 1.0f;
        target = random.Draw01() + random.Draw01() - 1.0f;
        step = (target - value) / buffers;
    }
    value += step;
    // With gustiness 1, a value of 0.5 multiplies speed by about 1.41.
    return speed * std::exp2(value * gustiness);
}

void CSxWindSynth::FreeState() {
    SxFxFreeArray(allocator_, deflectors_);
    SxFxFreeArray(allocator_, states_);
    SxFxFreeArray(allocator_, excitation_);
    SxFxFreeArray(allocator_, ring_);
    bank_.Term(allocator_);
    deflectorCount_ = 0;
    ringSize_ = 0;
}

SXRESULT CSxWindSynth::Term(ISxPluginMemAlloc* allocator) {
    FreeState();
    return SxFxDelete(this, allocator);
}

SXRESULT CSxWindSynth::Reset() {
    cycles_ = 0;
    time_ = 0.0f;
    for (uint32_t& cursor : cursors_) cursor = 0;
    firstBuffer_ = true;
    return SX_Success;
}

// Only the curve cursors and the duration restart; gusts and the ring carry on.
SXRESULT CSxWindSynth::NextCycle() {
    for (uint32_t& cursor : cursors_) cursor = 0;
    DrawCycleDuration(random_);
    return SX_DataReady;
}

SXRESULT CSxWindSynth::Init(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context, ISxPluginParam* params,
                            SxAudioFormat& format) {
    FreeState();
    params_ = static_cast<CSxWindSynthParams*>(params);
    const CSxWindSynthParams& p = *params_;
    if (const SXRESULT started = StartSource(allocator, context, params_, format); started != SX_Success)
        return started;
    random_.state = uint32_t(platform::crt_rand());
    gust_ = Gust();
    gust_.random.state = uint32_t(platform::crt_rand());
    noise_.Reset(uint32_t(platform::crt_rand()), rate_);
    for (int k = 0; k < 4; ++k) offsets_[k] = p.values[k].range * random_.Draw();
    // Without a context, a 1024-frame buffer is assumed for the ring size and ramp lengths.
    const float bufferTime = float(context ? context->GetMaxBufferLength() : 1024) / float(rate_);

    excitation_ = SxFxAllocArray<float>(allocator, SxFrameLength);
    if (!excitation_) return SX_InsufficientMemory;
    const uint32_t n = p.deflectorCount;
    if (n) {
        states_ = SxFxAllocArray<DeflectorState>(allocator, n);
        if (!SxFxCopyArray(allocator, p.deflectors, n, deflectors_, deflectorCount_) || !states_ ||
            bank_.Init(allocator, n, channels_) != SX_Success)
            return SX_InsufficientMemory;
        for (uint32_t k = 0; k < n; ++k) {
            const SxWindDeflector& d = deflectors_[k];
            // Pan depends only on each deflector's fixed distance and angle, so it is set once
            // here; mono sets none.
            if (channels_ == 2 || channels_ == 4) {
                float pan[4] = {};
                SxPlanePan(std::fmin(std::fabs(d.distance) / p.maxDistance, 1e6f), (90.0f - d.angle) * (kPi / 180.0f),
                           channels_, pan);
                bank_.SetPan(k, pan, 0, true);
            }
            DeflectorState& s = states_[k];
            const SxDeflectorDraw draw =
                SxDrawDeflector(p.values[CSxWindSynthParams::kPitch], p.values[CSxWindSynthParams::kQ],
                                p.values[CSxWindSynthParams::kGain], random_);
            s.pitchRandom = draw.pitch;
            s.qRandom = draw.q;
            s.gainFactor = draw.gain;
        }
    }
    DrawCycleDuration(random_);
    auto atStart = [&](int v) { return p.values[v].curveOn ? p.curves[v].Convert(0.0f) : 0.0f; };
    // Starting values come from each curve at x = 0, computed as Execute does, and speed never
    // falls below 2.
    const float speed = std::fmax(8.0f * std::exp2((p.values[0].base + offsets_[0] + atStart(0)) / 1200.0f), 2.0f);
    const float gustiness = std::fmin(std::fmax(p.values[2].base + offsets_[2] + atStart(2), 0.0f), 1.0f);
    const float gustRate = std::fmin(std::fmax(p.values[3].base + offsets_[3] + atStart(3), 0.0f), 1.0f);
    // The ring spans the maximum distance in buffers (at least one entry).
    const float span = std::ceil(p.maxDistance / bufferTime);
    ringSize_ = span >= 1.0f && span < 65536.0f ? uint32_t(span) : span >= 65536.0f ? 65536u : 1u;
    ring_ = SxFxAllocArray<float>(allocator, ringSize_);
    if (!ring_) return SX_InsufficientMemory;
    // Pre-filled with gusts at the starting values, so early delayed reads find history.
    for (uint32_t i = 0; i < ringSize_; ++i)
        ring_[i] = std::fmax(gust_.Sample(speed, gustiness, gustRate, bufferTime), 2.0f);
    ringWrite_ = 0;
    return Reset();
}

void CSxWindSynth::Execute(SxAudioBuffer* buffer) {
    const uint32_t frames = buffer->maxFrames;
    ClearBuffer(buffer);
    CSxWindSynthParams& p = *params_;
    const uint32_t n = deflectorCount_;
    if (n && (channels_ == 1 || channels_ == 2 || channels_ == 4)) {
        float curve[CSxWindSynthParams::kValueCount] = {};
        // The curves are evaluated once per buffer, at cycle time mapped onto duration.
        const float x = time_ * (p.duration / cycleDuration_);
        for (int v = 0; v < CSxWindSynthParams::kValueCount; ++v)
            if (p.values[v].curveOn) curve[v] = p.curves[v].ConvertWithCursor(x, cursors_[v]);
        auto value = [&](int v) { return p.values[v].base + (v < 4 ? offsets_[v] : 0.0f) + curve[v]; };
        const float speed = std::fmax(8.0f * std::exp2(value(0) / 1200.0f), 2.0f);
        const float direction = value(1) * (kPi / 180.0f);
        const float gustiness = std::fmin(std::fmax(value(2), 0.0f), 1.0f);
        const float gustRate = std::fmin(std::fmax(value(3), 0.0f), 1.0f);
        const float pitch = p.values[CSxWindSynthParams::kPitch].base + curve[CSxWindSynthParams::kPitch];
        const float qOffset = p.values[CSxWindSynthParams::kQ].base + curve[CSxWindSynthParams::kQ];
        const float gainCurve = std::pow(10.0f, curve[CSxWindSynthParams::kGain] * 0.05f);
        const float gain = p.values[CSxWindSynthParams::kGain].base;
        const float bufferTime = float(frames) / float(rate_);

        // One gust per buffer is written, after which ringWrite_ points at the oldest entry.
        ring_[ringWrite_] = std::fmax(gust_.Sample(speed, gustiness, gustRate, bufferTime), 2.0f);
        ringWrite_ = (ringWrite_ + 1) % ringSize_;
        float newest = 0.0f;
        // v, the travel speed used for delays, averages the newest three entries, or fewer in a
        // smaller ring.
        const uint32_t averaged = ringSize_ < 3 ? ringSize_ : 3;
        for (uint32_t k = 1; k <= averaged; ++k) newest += ring_[(ringWrite_ + ringSize_ - k) % ringSize_];
        const float v = newest / float(averaged);

        // Delays are recomputed on the first buffer, while a direction curve is on, or when the
        // change mask holds any of these bits.
        if (firstBuffer_ || p.values[CSxWindSynthParams::kDirection].curveOn || (p.changeMask & 0x10012)) {
            float nearest = 0.0f;
            for (uint32_t k = 0; k < n; ++k) {
                const SxWindDeflector& d = deflectors_[k];
                // With maxDistance 30, a deflector at distance 10 lying in the wind direction gets
                // 20 and one opposite gets 40; subtracting the nearest leaves 0 and 20.
                const float dk = p.maxDistance - std::cos(direction - d.angle * (kPi / 180.0f)) * d.distance;
                states_[k].delayDistance = dk;
                if (k == 0 || dk < nearest) nearest = dk;
            }
            for (uint32_t k = 0; k < n; ++k) states_[k].delayDistance -= nearest;
        }
        const float exponent = (p.speedExponent + 1.0f) * 48.0f * 0.0415241f;
        for (uint32_t k = 0; k < n; ++k) {
            const SxWindDeflector& d = deflectors_[k];
            DeflectorState& s = states_[k];
            s.frequency = std::exp2(s.pitchRandom + pitch) * d.frequency;
            s.q = std::fmin(std::fmax(std::exp2(s.qRandom + qOffset) * d.q, 0.1f), 50.0f);
            s.targetGain = std::fmin(std::fmax(s.gainFactor * gainCurve * gain, 0.0f), 16.0f) * d.gain;
            // The speed that left the most upwind deflector delayDistance / v ago; a delay
            // beyond the ring is held to its oldest entry.
            const float buffersAgo = s.delayDistance / (v * bufferTime);
            const uint32_t delay =
                buffersAgo >= 0.0f && buffersAgo < float(ringSize_) ? uint32_t(buffersAgo) : ringSize_ - 1;
            // A delay of 0 reads ringWrite_ - 1, the entry just written.
            s.windSpeed = ring_[(ringSize_ - delay + ringWrite_ - 1) % ringSize_];
            const float distanceGain =
                d.distance <= p.referenceDistance
                    ? 1.0f
                    : std::pow(10.0f, -0.3f * p.rolloff * std::log2(d.distance / p.referenceDistance));
            // Wind speed 48 gives a speed gain of 1, and resonator pitch scales with windSpeed /
            // 8.
            const float speedGain = std::pow(s.windSpeed / 48.0f, exponent);
            const float resonance = SxResonanceGain(s.frequency, s.q, rate_, std::sqrt(std::fmax(s.frequency, 0.0f)));
            float g = speedGain * distanceGain * resonance * s.targetGain;
            if (!std::isfinite(g)) g = 0.0f;
            bank_.SetGain(k, g, frames, firstBuffer_);
            bank_.SetResonator(k, s.windSpeed * s.frequency * 0.125f, s.q, rate_);
        }
        // Noise is made per slice because excitation_ holds SxFrameLength samples.
        for (uint32_t offset = 0; offset < frames; offset += SxFrameLength) {
            const uint32_t slice = frames - offset < SxFrameLength ? frames - offset : SxFrameLength;
            noise_.Generate(excitation_, slice);
            bank_.Run(excitation_, buffer->data, frames, offset, slice);
        }
        bank_.Settle();
        firstBuffer_ = false;
    }
    FinishBuffer(buffer);
    // Change flags are cleared only after this buffer has tested them.
    p.changeMask = 0;
}

ISxPlugin* CreateWindSynth(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxWindSynth>(allocator); }

ISxPluginParam* CreateWindSynthParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxWindSynthParams>(allocator, allocator);
}

}  // namespace SX
