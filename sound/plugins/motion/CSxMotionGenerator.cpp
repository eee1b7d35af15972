/*
 * Generates a two-channel motion control signal: each output channel samples one of the stored
 * curves at a running time and scales it by an envelope gain. The parameters object fills the
 * curves and timings from a parameter block, single IDs or a variable curve list. Init stores the
 * parameters and calls Reset, which turns the envelope times into four sample-indexed segments
 * that Execute then steps through. Execute also counts produced samples against the pass length to
 * restart the curve time for each loop and to report the end of data. Reset reads the parameters,
 * so the segments reflect them as of the last Reset.
 */
#include "sound/plugins/motion/CSxMotionGenerator.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {

// Samples of a duration at a rate, truncated; 0 for a duration that is not positive, the
// largest count for one that does not fit.
uint32_t SamplesOf(double rate, double seconds) {
    // A negative, zero or not-a-number product all fail the test below; for example, 48000 x 0.5
    // gives 24000.
    const double samples = rate * seconds;
    if (!(samples > 0.0)) return 0;
    return samples >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(samples);
}

// Points into the caller's list; nothing is copied until the whole list has been checked.
struct ParsedCurve {
    const uint8_t* points = nullptr;
    uint16_t count = 0;
};

}  // namespace

// Any unknown mode gives 0, which makes TotalSamples 0 for the source.
float CSxMotionGeneratorParams::PassDuration() const {
    switch (durationMode) {
        case kOnePeriod:
            return timeScale * period;
        case kFixedDuration:
            return duration;
        case kEnvelope:
            return attack + decay + sustainTime + release;
        default:
            return 0.0f;
    }
}

// The layout is a u16 curve count, then for each curve a u16 point count and its points. The first
// loop checks every curve before the second changes any, so a malformed list leaves all curves as
// they were. For example, one curve of 3 points needs 2 + 2 + 3 x sizeof(SxCurvePoint) bytes.
// Curves past kMotionCurveCount are neither read nor checked.
SXRESULT CSxMotionGeneratorParams::SetCurves(const uint8_t* list, uint32_t size) {
    if (!list || size < 2) return SX_InvalidParameter;
    uint16_t count;
    std::memcpy(&count, list, 2);
    uint32_t offset = 2;
    ParsedCurve parsed[kMotionCurveCount];
    const uint16_t used = count < kMotionCurveCount ? count : kMotionCurveCount;
    for (uint16_t c = 0; c < used; ++c) {
        if (size - offset < 2) return SX_InvalidParameter;
        std::memcpy(&parsed[c].count, list + offset, 2);
        offset += 2;
        if (parsed[c].count > kMaxMotionCurvePoints) return SX_InvalidParameter;
        const uint32_t bytes = parsed[c].count * uint32_t(sizeof(SxCurvePoint));
        if (size - offset < bytes) return SX_InvalidParameter;
        parsed[c].points = list + offset;
        offset += bytes;
    }
    for (uint16_t c = 0; c < used; ++c) {
        if (parsed[c].count == 0) continue;  // an empty curve leaves the one in place
        // The points may sit at any byte offset in the list, so they are copied into properly
        // aligned storage before Set reads them.
        std::vector<SxCurvePoint> points(parsed[c].count);
        std::memcpy(points.data(), parsed[c].points, points.size() * sizeof(SxCurvePoint));
        curves[c].Set(points.data(), parsed[c].count, SxCurveScaling_None);
    }
    return SX_Success;
}

SXRESULT CSxMotionGeneratorParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    if (!value) return SX_InvalidParameter;
    // The duration mode is read as a u16; every other ID is read as a float first, so a value of
    // the wrong size is refused even for an unknown ID.
    if (paramID == kPluginParamVariablePart) return SetCurves(static_cast<const uint8_t*>(value), size);
    if (paramID == MotionGenerator_DurationMode) {
        uint16_t mode;
        if (!SxFxReadValue(value, size, mode)) return SX_InvalidParameter;
        durationMode = mode;
        return SX_Success;
    }
    float v;
    if (!SxFxReadValue(value, size, v)) return SX_InvalidParameter;
    switch (paramID) {
        case MotionGenerator_Period:
            period = v;
            break;
        case MotionGenerator_TimeScale:
            timeScale = v;
            break;
        case MotionGenerator_Duration:
            duration = v;
            break;
        case MotionGenerator_Attack:
            attack = v;
            break;
        case MotionGenerator_Decay:
            decay = v;
            break;
        case MotionGenerator_SustainTime:
            sustainTime = v;
            break;
        case MotionGenerator_SustainLevel:
            sustainLevel = SxParamDbToLinear(v);
            break;
        case MotionGenerator_Release:
            release = v;
            break;
        default:
            return SX_InvalidParameter;
    }
    return SX_Success;
}

// The curves are applied first, so if they fail, the fixed part is left unchanged. The fixed part
// holds eight floats in bytes 0 to 31, with the mode as a u16 at byte 32.
SXRESULT CSxMotionGeneratorParams::SetParamsBlock(const void* block, uint32_t size) {
    if (!block || size < kMotionParamsFixedSize) return SX_InvalidParameter;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    if (size > kMotionParamsFixedSize) {
        const SXRESULT curvesResult = SetCurves(bytes + kMotionParamsFixedSize, size - kMotionParamsFixedSize);
        if (curvesResult != SX_Success) return curvesResult;
    }
    SxParamsBlockReader reader(block, kMotionParamsFixedSize, kMotionParamsFixedSize);
    period = reader.ReadF32();
    timeScale = reader.ReadF32();
    duration = reader.ReadF32();
    attack = reader.ReadF32();
    decay = reader.ReadF32();
    sustainTime = reader.ReadF32();
    release = reader.ReadF32();
    sustainLevel = SxParamDbToLinear(reader.ReadF32());
    uint16_t mode;
    std::memcpy(&mode, bytes + 32, 2);
    durationMode = mode;
    return SX_Success;
}

// A size of 0 keeps the constructed defaults.
SXRESULT CSxMotionGeneratorParams::Init(ISxPluginMemAlloc* alloc, const void* block, uint32_t size) {
    allocator = alloc;
    return size == 0 ? SX_Success : SetParamsBlock(block, size);
}

// Curves are copied only when non-empty, so an empty one keeps the copy's constructed curve.
ISxPluginParam* CSxMotionGeneratorParams::Clone(ISxPluginMemAlloc* alloc) {
    void* memory = alloc ? alloc->Malloc(sizeof(CSxMotionGeneratorParams)) : nullptr;
    if (!memory) return nullptr;
    auto* copy = new (memory) CSxMotionGeneratorParams(alloc);
    copy->period = period;
    copy->timeScale = timeScale;
    copy->duration = duration;
    copy->attack = attack;
    copy->decay = decay;
    copy->sustainTime = sustainTime;
    copy->release = release;
    copy->sustainLevel = sustainLevel;
    copy->durationMode = durationMode;
    for (uint16_t c = 0; c < kMotionCurveCount; ++c)
        if (curves[c].Count()) copy->curves[c].Set(curves[c].Points(), curves[c].Count(), curves[c].Scaling());
    return copy;
}

SXRESULT CSxMotionGeneratorParams::Term(ISxPluginMemAlloc* alloc) { return SxFxDelete(this, alloc); }

SXRESULT CSxMotionGenerator::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxMotionGenerator::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_MotionSource;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

SXRESULT CSxMotionGenerator::Init(ISxPluginMemAlloc*, ISxSourcePluginContext* context, ISxPluginParam* params,
                                  SxAudioFormat& format) {
    context_ = context;
    params_ = static_cast<CSxMotionGeneratorParams*>(params);
    rate_ = format.sampleRate;
    // Two output channels, matching the two cursors.
    format.channelMask = 0x3;
    return Reset();
}

uint32_t CSxMotionGenerator::TotalSamples() const { return SamplesOf(rate_, params_->PassDuration()); }

// A loop count of 0 from the context means endless looping; without a context, one pass is played.
// Outside envelope mode there is one absent segment holding the gain at 1.
SXRESULT CSxMotionGenerator::Reset() {
    time_ = 0.0f;
    cursors_[0] = cursors_[1] = 0;
    produced_ = 0;
    const uint16_t loops = context_ ? context_->GetNumLoops() : 1;
    loopsLeft_ = loops == 0 ? kEndless : loops;
    segment_ = 0;
    if (!params_ || params_->durationMode != CSxMotionGeneratorParams::kEnvelope) {
        segments_[0] = Segment{kAbsent, 0.0f, 1.0f};
        envelopeGain_ = 1.0f;
        return SX_Success;
    }
    const CSxMotionGeneratorParams& p = *params_;
    const double r = rate_;
    const float s = p.sustainLevel;
    Segment& attack = segments_[0];
    Segment& decay = segments_[1];
    Segment& sustain = segments_[2];
    Segment& release = segments_[3];
    // Each present segment ends where the present ones before it end, plus its own length.
    uint32_t reached = 0;
    auto endAfter = [&](float seconds) { return reached += SamplesOf(r, seconds); };
    // With a rate of 48000, an attack of 0.01 s ends at 480 and rises from 0 by 1/480 per sample.
    // A decay of 0.1 s then ends at 5280 and falls from 1 toward the sustain level over its 4800
    // samples.
    attack =
        p.attack > 0.0f ? Segment{endAfter(p.attack), float(1.0 / (r * p.attack)), 0.0f} : Segment{kAbsent, 0.0f, 0.0f};
    decay = p.decay > 0.0f ? Segment{endAfter(p.decay), float(-(1.0 - s) / (r * p.decay)), 1.0f}
                           : Segment{kAbsent, 0.0f, 1.0f};
    sustain = p.sustainTime > 0.0f ? Segment{endAfter(p.sustainTime), 0.0f, s} : Segment{kAbsent, 0.0f, 1.0f};
    // Release always ends on the pass's last sample and starts from the sustain level; with no
    // release time, the gain drops straight to 0 there.
    const uint32_t last = TotalSamples() - 1;
    release = p.release > 0.0f ? Segment{last, float(-s / (r * p.release)), s} : Segment{last, 0.0f, 0.0f};
    envelopeGain_ = 0.0f;
    return SX_Success;
}

float CSxMotionGenerator::GetDuration() const { return params_ ? params_->PassDuration() * 1000.0f : 0.0f; }

SXRESULT CSxMotionGenerator::StopLooping() {
    loopsLeft_ = 1;
    return SX_Success;
}

void CSxMotionGenerator::Execute(SxAudioBuffer* buffer) {
    buffer->state = SX_DataReady;
    const CSxMotionGeneratorParams& p = *params_;
    // Time advances 1/(rate x timeScale) per frame, so one period lasts timeScale x period
    // seconds. For example, at 48000 Hz with timeScale 2 and period 1, time reaches 1 after 96000
    // frames, the kOnePeriod pass length.
    const double perSecond = double(rate_) * p.timeScale;
    const float step = perSecond > 0.0 ? float(1.0 / perSecond) : 0.0f;
    total_ = TotalSamples();
    // Samples produced past the pass end are carried into the new pass, and time restarts at that
    // offset, not at 0.
    if (produced_ >= total_) {  // a new pass; the envelope goes on where it was
        produced_ -= total_;
        time_ = float(produced_) * step;
        if (loopsLeft_ != kEndless) --loopsLeft_;
        cursors_[0] = cursors_[1] = 0;
    }
    // Segments change only at buffer starts. The loop wraps modulo 4, skips absent segments, and
    // sets the gain to the new segment's start value.
    if (p.durationMode == CSxMotionGeneratorParams::kEnvelope &&
        int32_t(produced_) >= int32_t(segments_[segment_].end)) {
        for (int k = 0; k < 4; ++k) {
            segment_ = uint8_t((segment_ + 1) & 3);
            if (segments_[segment_].end != kAbsent) break;
        }
        envelopeGain_ = segments_[segment_].startGain;
    }
    const uint32_t channels = buffer->Channels() < kMotionCurveCount ? buffer->Channels() : kMotionCurveCount;
    const float segmentStep = segments_[segment_].step;
    for (uint32_t i = 0; i < buffer->maxFrames; ++i) {
        for (uint32_t c = 0; c < channels; ++c)
            buffer->Channel(c)[i] = p.curves[c].ConvertWithCursor(time_, cursors_[c]) * envelopeGain_;
        // The gain is clamped to 0..1, so a step overshooting within a buffer holds at the limit.
        envelopeGain_ += segmentStep;
        if (envelopeGain_ < 0.0f) envelopeGain_ = 0.0f;
        if (envelopeGain_ > 1.0f) envelopeGain_ = 1.0f;
        time_ += step;
        // Time wraps by the period, and the cursors restart along with it.
        if (time_ >= p.period) {
            time_ -= p.period;
            cursors_[0] = cursors_[1] = 0;
        }
    }
    produced_ += buffer->maxFrames;
    buffer->validFrames = buffer->maxFrames;
    // The end is reported only once the pass is complete and no further loop remains.
    if (produced_ >= total_ && loopsLeft_ <= 1) buffer->state = SX_NoMoreData;
}

ISxPlugin* CreateMotionGenerator(ISxPluginMemAlloc* allocator) {
    CSxMotionGenerator* generator = SxFxNew<CSxMotionGenerator>(allocator);
    return generator;
}

// A null allocator or a failed allocation gives null.
ISxPluginParam* CreateMotionGeneratorParams(ISxPluginMemAlloc* allocator) {
    void* memory = allocator ? allocator->Malloc(sizeof(CSxMotionGeneratorParams)) : nullptr;
    return memory ? new (memory) CSxMotionGeneratorParams(allocator) : nullptr;
}

}  // namespace SX
