/*
 * Synthesizes a whoosh from a parameter set and a source. The parameter set is parsed from a fixed
 * block plus variable lists: deflectors, value curves, and a path of positioned points. At Init
 * the source snapshots those lists and draws random offsets for each deflector. StartCycle jitters
 * a copy of the speed curve and integrates it for each cycle. Execute splits every buffer into
 * control-point blocks and advances the object along the path by the integrated speed. It then
 * sets each deflector's attenuation, pan, gain and resonator frequency, and runs coloured noise
 * through the resonator bank. The source keeps a pointer to the params and reads them on every
 * buffer.
 */
#include "sound/plugins/synth/CSxWhooshSynth.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/Random.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {

// Maps the Value slots (speed, pitch, Q, gain) to the parameter IDs that SxSetSynthValue and the
// curve-list reader match against, so its order must follow the Value enum.
constexpr int kValueIDs[CSxWhooshSynthParams::kValueCount] = {WhooshSynth_Speed, WhooshSynth_Pitch, WhooshSynth_Q,
                                                              WhooshSynth_Gain};

// The integral of 2^e over [ta, tb], e running linearly from a x 0.02 + 2 to b x 0.02 + 2.
float SpeedIntegral(float ta, float a, float tb, float b) {
    // Speeds use the units of values[kSpeed]: e = s x 0.02 + 2, so s = 0 gives 2^2 = 4 and s = 100
    // gives 16.
    const float ea = a * 0.02f + 2.0f, eb = b * 0.02f + 2.0f;
    // Constant speed gives a plain rectangle and also keeps the closed form below from dividing by
    // zero; a = b = 0 over one second gives 4.
    if (ea == eb) return (tb - ta) * std::exp2(ea);
    // Closed form for an exponent linear in time, divided by ln 2: a = 0, b = 50 (e from 2 to 3)
    // over one second gives (8 - 4) / 0.693 ≈ 5.77.
    return (tb - ta) / (eb - ea) / 0.6931472f * (std::exp2(eb) - std::exp2(ea));
}

// Configures the filter that Excite runs white noise through for noise colour 3; every source Init
// calls it.
void SetShapedNoiseFilter(BiquadFilter& f) {
    f.Reset();
    f.b0 = 0.6374146f;
    f.b1 = -1.1480863f;
    f.b2 = 0.5115746f;
    f.a1 = 1.2719209f;
    f.a2 = -0.29918557f;
}

}  // namespace

// --- parameters ---

void CSxWhooshSynthParams::SetDefaults() {
    duration = 10.0f;
    durationRange = 0.0f;
    channelMask = 0x3;
    referenceDistance = 10.0f;
    rolloff = 0.5f;
    speedExponent = 1.0f;
    timeScale = 1.0f;
    centreIndex = -1;
    noiseColour = 0;
    pathJitter = speedJitter = 0.0f;
    controlPoints = 1;
    for (SxSynthValue& v : values) v = SxSynthValue();
    // Speed is the only value whose curve is on by default, so Execute derives the path fraction
    // from the speed curve rather than from elapsed time.
    values[kSpeed].curveOn = 1;
    attenuationOn = 1;
    changeMask = kChangeAll;
}

CSxWhooshSynthParams::~CSxWhooshSynthParams() { SxFxFreeArray(allocator, path); }

SXRESULT CSxWhooshSynthParams::SetLists(const uint8_t* list, uint32_t size) {
    // The whole list is walked with the cursor before anything is freed, so a malformed list
    // returns SX_InvalidParameter with the old deflectors, path and curves intact. Layout: uint16
    // deflector count, deflectors, curve list, uint16 path point count, float length, path points.
    SxBlockCursor c{list, size};
    uint16_t count = 0;
    if (!c.Read(count) || count > kMaxSynthDeflectors) return SX_InvalidParameter;
    const uint8_t* deflectorBytes = list + c.offset;
    if (!c.Skip(count * uint32_t(sizeof(SxWhooshDeflector)))) return SX_InvalidParameter;
    std::vector<SxSynthCurveRef> curveRefs;
    if (!SxReadSynthCurveList(c, kValueIDs, kValueCount, curveRefs)) return SX_InvalidParameter;
    uint16_t points = 0;
    float length = 0.0f;
    // A path longer than kMaxWhooshPathPoints (4096) is refused, not truncated.
    if (!c.Read(points) || !c.Read(length) || points > kMaxWhooshPathPoints) return SX_InvalidParameter;
    const uint8_t* pathBytes = list + c.offset;
    if (!c.Skip(points * uint32_t(sizeof(SxWhooshPathPoint)))) return SX_InvalidParameter;

    // Counts are zeroed before allocating, so a failed allocation below returns
    // SX_InsufficientMemory with both counts at zero.
    SxFxFreeArray(allocator, deflectors);
    SxFxFreeArray(allocator, path);
    deflectorCount = pathCount = 0;
    deflectors = SxFxAllocArray<SxWhooshDeflector>(allocator, count);
    path = SxFxAllocArray<SxWhooshPathPoint>(allocator, points);
    if ((count && !deflectors) || (points && !path)) return SX_InsufficientMemory;
    deflectorCount = count;
    pathCount = points;
    pathLength = length;
    SxReadDeflectors(deflectors, deflectorBytes, count);
    // Path points are copied byte for byte; Locate's forward search relies on positions rising
    // along the array.
    if (points) std::memcpy(path, pathBytes, points * sizeof(SxWhooshPathPoint));
    const SXRESULT result = SxSetSynthCurves(curves, kValueCount, curveRefs);
    // These change bits are set whenever the lists are replaced, whatever SxSetSynthCurves
    // returned.
    changeMask |= 0x16;
    return result;
}

SXRESULT CSxWhooshSynthParams::SetParamsBlock(const void* block, uint32_t size) {
    if (!block || size < kFixedSize) return SX_InvalidParameter;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    // Only SX_InvalidParameter stops before the fixed part; an allocation or curve failure in the
    // lists still lets the fixed values be read, and that result is returned.
    const SXRESULT lists = SetLists(bytes + kFixedSize, size - kFixedSize);
    if (lists == SX_InvalidParameter) return lists;
    // The fixed part is read in order: shape, noise colour, the two jitters, the attenuation
    // switch, control points, the four values, then the centre index, with size already checked
    // against kFixedSize.
    SxBlockCursor c{bytes, kFixedSize};
    int16_t centre = -1;
    ReadShape(c);
    c.Read(noiseColour);
    c.Read(pathJitter);
    c.Read(speedJitter);
    c.Read(attenuationOn);
    c.Read(controlPoints);
    SxReadSynthValues(c, values, kValueCount, kGain);
    // The centre is 16 bits in the block; -1 means no centre.
    c.Read(centre);
    centreIndex = centre;
    changeMask = kChangeAll | 0x16;
    return lists;
}

SXRESULT CSxWhooshSynthParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    if (paramID == Synth_None) return SX_Success;
    if (paramID == kPluginParamVariablePart && value) return SetLists(static_cast<const uint8_t*>(value), size);
    if (!value || paramID < Synth_None || paramID > WhooshSynth_SpeedExponent) return SX_InvalidParameter;
    // These three IDs take a 16-bit integer, the attenuation switch takes its own single-byte
    // size, and every other ID takes a float.
    if (paramID == Synth_Configuration || paramID == WhooshSynth_NoiseColour || paramID == WhooshSynth_ControlPoints) {
        uint16_t v;
        if (!SxFxReadValue(value, size, v)) return SX_InvalidParameter;
        if (paramID == Synth_Configuration)
            channelMask = MaskOfConfiguration(v);
        else if (paramID == WhooshSynth_NoiseColour)
            noiseColour = v;
        else
            controlPoints = v;
        return SX_Success;
    }
    if (paramID == WhooshSynth_AttenuationOn)
        return SxFxReadValue(value, size, attenuationOn) ? SX_Success : SX_InvalidParameter;
    float v;
    if (!SxFxReadValue(value, size, v)) return SX_InvalidParameter;
    // A non-negative result means the ID belongs to one of the four driven values; otherwise shape
    // settings and then the whoosh's own floats are tried in turn.
    if (SxSetSynthValue(values, kValueIDs, kValueCount, kGain, paramID, v) >= 0) return SX_Success;
    if (SetShapeValue(paramID, v)) return SX_Success;
    switch (paramID) {
        case WhooshSynth_PathJitter:
            pathJitter = v;
            break;
        case WhooshSynth_SpeedJitter:
            speedJitter = v;
            break;
        case WhooshSynth_TimeScale:
            timeScale = v;
            break;
        case WhooshSynth_SpeedExponent:
            speedExponent = v;
            break;
        default:
            return SX_InvalidParameter;
    }
    return SX_Success;
}

SXRESULT CSxWhooshSynthParams::Init(ISxPluginMemAlloc* alloc, const void* block, uint32_t size) {
    allocator = alloc;
    // A non-empty block replaces everything through SetParamsBlock; an empty one restores defaults
    // and drops the shared lists and the path.
    if (size != 0) return SetParamsBlock(block, size);
    SetDefaults();
    ClearShared();
    SxFxFreeArray(allocator, path);
    pathCount = 0;
    pathLength = 0.0f;
    return SX_Success;
}

ISxPluginParam* CSxWhooshSynthParams::Clone(ISxPluginMemAlloc* alloc) {
    auto* copy = SxFxNew<CSxWhooshSynthParams>(alloc, alloc);
    if (!copy) return nullptr;
    copy->centreIndex = centreIndex;
    copy->noiseColour = noiseColour;
    copy->pathJitter = pathJitter;
    copy->speedJitter = speedJitter;
    copy->controlPoints = controlPoints;
    copy->attenuationOn = attenuationOn;
    copy->pathLength = pathLength;
    // Shared lists and the path are copied into the clone; if either copy fails, the half-built
    // clone is released with Term and null is returned.
    if (!CopySharedInto(*copy) || !SxFxCopyArray(alloc, path, pathCount, copy->path, copy->pathCount)) {
        copy->Term(alloc);
        return nullptr;
    }
    // A clone reports every setting as changed.
    copy->changeMask = kChangeAll;
    return copy;
}

SXRESULT CSxWhooshSynthParams::Term(ISxPluginMemAlloc* alloc) { return SxFxDelete(this, alloc); }

// --- the source ---

void CSxWhooshSynth::FreeState() {
    // Init calls this first, so a second Init on the same object starts without the earlier
    // arrays.
    for (float** array : {&curveValues_, &randoms_, &speeds_, &excitation_}) SxFxFreeArray(allocator_, *array);
    SxFxFreeArray(allocator_, deflectors_);
    SxFxFreeArray(allocator_, path_);
    SxFxFreeArray(allocator_, speedCurve_);
    SxFxFreeArray(allocator_, jittered_);
    bank_.Term(allocator_);
    deflectorCount_ = pathCount_ = speedPoints_ = 0;
}

SXRESULT CSxWhooshSynth::Term(ISxPluginMemAlloc* allocator) {
    FreeState();
    return SxFxDelete(this, allocator);
}

SXRESULT CSxWhooshSynth::Reset() {
    // Rewinds playback only; the cycle duration and jittered curve are redrawn by StartCycle.
    cycles_ = 0;
    time_ = 0.0f;
    for (uint32_t& cursor : cursors_) cursor = 0;
    firstStep_ = true;
    lastTime_ = lastSpeed_ = 0.0f;
    pathFraction_ = 0.0f;
    segment_ = 0;
    return SX_Success;
}

// A new cycle's duration, jittered speed curve and path total; SX_Fail when the jitter
// cannot be applied.
SXRESULT CSxWhooshSynth::StartCycle() {
    const CSxWhooshSynthParams& p = *params_;
    // The cycle duration is drawn first, since Execute divides by it.
    DrawCycleDuration(random_);
    const uint32_t n = speedPoints_;
    // jittered_ restarts from the Init snapshot every cycle, so jitter never accumulates.
    if (n) std::memcpy(jittered_, speedCurve_, n * sizeof(SxCurvePoint));
    const float j = p.pathJitter, k = p.speedJitter;
    if (n && (j != 0.0f || k != 0.0f)) {
        // Path jitter needs at least three points; with fewer, or with speed jitter alone, only
        // the speeds are jittered.
        if (j != 0.0f && n >= 3) {
            for (uint32_t i = 1; i < n; ++i) {
                const float gap = speedCurve_[i].x - speedCurve_[i - 1].x;
                // Each gap between neighbours is scaled by 1 + 0.99 x j x a draw, keeping the
                // original gaps as the base.
                jittered_[i].x = jittered_[i - 1].x + gap * (1.0f + 0.99f * j * random_.Draw());
                jittered_[i].y += k * random_.Draw();
            }
            jittered_[0].y += k * random_.Draw();
            const float span = jittered_[n - 1].x - jittered_[0].x;
            if (span != 0.0f && std::isfinite(span)) {
                // Points after the first are scaled by duration / span: a span of 12.5 against a
                // duration of 10 scales each x by 0.8. A zero or non-finite span leaves them
                // unscaled.
                const float scale = p.duration / span;
                for (uint32_t i = 1; i < n; ++i) jittered_[i].x *= scale;
            }
        } else {
            for (uint32_t i = 0; i < n; ++i) jittered_[i].y += k * random_.Draw();
        }
    }
    // pathTotal_ is the speed integral over the whole jittered curve, and Execute divides each
    // block's integral by it. It stays 0, and elapsed time drives the path, unless the speed curve
    // is on and has a segment.
    pathTotal_ = 0.0f;
    if (p.values[CSxWhooshSynthParams::kSpeed].curveOn && n >= 2)
        for (uint32_t i = 0; i + 1 < n; ++i)
            pathTotal_ += SpeedIntegral(jittered_[i].x, jittered_[i].y, jittered_[i + 1].x, jittered_[i + 1].y);
    for (uint32_t& cursor : cursors_) cursor = 0;
    firstStep_ = true;
    pathFraction_ = 0.0f;
    segment_ = 0;
    return SX_Success;
}

SXRESULT CSxWhooshSynth::Init(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context, ISxPluginParam* params,
                              SxAudioFormat& format) {
    FreeState();
    params_ = static_cast<CSxWhooshSynthParams*>(params);
    const CSxWhooshSynthParams& p = *params_;
    if (const SXRESULT started = StartSource(allocator, context, params_, format); started != SX_Success)
        return started;
    // Three generators are seeded from the C runtime: draws, white noise and pink noise.
    random_.state = uint32_t(platform::crt_rand());
    white_.state = uint32_t(platform::crt_rand());
    pink_.Reset(uint32_t(platform::crt_rand()), rate_);
    red_ = 0.0f;
    SetShapedNoiseFilter(shaped_);
    // One speed offset (speed range x a draw) holds for the source's life.
    speedOffset_ = p.values[CSxWhooshSynthParams::kSpeed].range * random_.Draw();
    // controlPoints 0 becomes 1 and 300 becomes 256.
    controlPoints_ = p.controlPoints < 1                         ? 1
                     : p.controlPoints > kMaxWhooshControlPoints ? kMaxWhooshControlPoints
                                                                 : p.controlPoints;

    const uint32_t n = p.deflectorCount;
    excitation_ = SxFxAllocArray<float>(allocator, SxFrameLength);
    curveValues_ = SxFxAllocArray<float>(allocator, controlPoints_ * 4);
    if (!excitation_ || !curveValues_) return SX_InsufficientMemory;
    if (n) {
        // Three draws per deflector (pitch, Q, gain factor) are stored interleaved.
        randoms_ = SxFxAllocArray<float>(allocator, n * 3);
        speeds_ = SxFxAllocArray<float>(allocator, n);
        // Deflectors and path are copied, so lists replaced later reach only sources initialised
        // afterwards.
        if (!SxFxCopyArray(allocator, p.deflectors, n, deflectors_, deflectorCount_) || !randoms_ || !speeds_ ||
            bank_.Init(allocator, n, channels_) != SX_Success)
            return SX_InsufficientMemory;
        for (uint32_t k = 0; k < n; ++k) {
            const SxDeflectorDraw draw =
                SxDrawDeflector(p.values[CSxWhooshSynthParams::kPitch], p.values[CSxWhooshSynthParams::kQ],
                                p.values[CSxWhooshSynthParams::kGain], random_);
            randoms_[3 * k] = draw.pitch;
            randoms_[3 * k + 1] = draw.q;
            randoms_[3 * k + 2] = draw.gain;
        }
    }
    if (!SxFxCopyArray(allocator, p.path, p.pathCount, path_, pathCount_)) return SX_InsufficientMemory;
    pathLength_ = p.pathLength;
    const CSxConversionTable& speed = p.curves[CSxWhooshSynthParams::kSpeed];
    if (speed.Count()) {
        speedCurve_ = SxFxAllocArray<SxCurvePoint>(allocator, speed.Count());
        jittered_ = SxFxAllocArray<SxCurvePoint>(allocator, speed.Count());
        if (!speedCurve_ || !jittered_) return SX_Fail;
        // Snapshot of the speed curve, which StartCycle copies and jitters each cycle.
        std::memcpy(speedCurve_, speed.Points(), speed.Count() * sizeof(SxCurvePoint));
        speedPoints_ = speed.Count();
    }
    Reset();
    return StartCycle();
}

// Maps StartCycle's success to SX_DataReady and any other result to SX_Fail.
SXRESULT CSxWhooshSynth::NextCycle() { return StartCycle() == SX_Success ? SX_DataReady : SX_Fail; }

void CSxWhooshSynth::Excite(float* out, uint32_t count) {
    // Noise colour 1 is pink, 2 is red, 3 is filtered white and anything else is plain white;
    // Execute offsets each colour through the colour factor it passes to SxResonanceGain.
    switch (params_->noiseColour) {
        case 1:
            pink_.Generate(out, count);
            break;
        case 2:
            // Red noise is a one-pole lowpass on white, keeping 0.995 of the last sample plus 0.05
            // of new noise; red_ carries across calls.
            for (uint32_t i = 0; i < count; ++i) out[i] = red_ = 0.05f * white_.Signed() + 0.995f * red_;
            break;
        case 3:
            for (uint32_t i = 0; i < count; ++i) out[i] = white_.Signed();
            shaped_.ProcessBuffer(out, count);
            break;
        default:
            for (uint32_t i = 0; i < count; ++i) out[i] = white_.Signed();
    }
}

// The object's place on the path at a position along it, searching on from the last segment.
void CSxWhooshSynth::Locate(float position) {
    // With no path the object sits at (0, 0), so its distance is 0 and it is never attenuated.
    if (pathCount_ == 0) {
        x_ = y_ = 0.0f;
        return;
    }
    // A single point, or a position at or past the length (including NaN), pins the object to that
    // point or to the last one.
    if (pathCount_ < 2 || !(position < pathLength_)) {
        const SxWhooshPathPoint& q = pathCount_ < 2 ? path_[0] : path_[pathCount_ - 1];
        x_ = q.x;
        y_ = q.y;
        return;
    }
    // segment_ caches where the search starts: a stale index or a position behind it restarts from
    // 0, otherwise the scan only moves forward. With positions 0, 10, 20 and position 15, segment_
    // becomes 1 and t = 0.5.
    if (segment_ >= pathCount_ - 1 || position < path_[segment_].position) segment_ = 0;
    while (segment_ + 2 < pathCount_ && position >= path_[segment_ + 1].position) ++segment_;
    const SxWhooshPathPoint& a = path_[segment_];
    const SxWhooshPathPoint& b = path_[segment_ + 1];
    const float span = b.position - a.position;
    // Coincident points give t = 0, and the clamp holds positions before a segment to its first
    // point.
    float t = span > 0.0f ? (position - a.position) / span : 0.0f;
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    x_ = a.x + t * (b.x - a.x);
    y_ = a.y + t * (b.y - a.y);
}

void CSxWhooshSynth::Execute(SxAudioBuffer* buffer) {
    const uint32_t frames = buffer->maxFrames;
    // Clearing first means no deflectors or an unsupported channel count still yields a silent
    // buffer.
    ClearBuffer(buffer);
    CSxWhooshSynthParams& p = *params_;
    p.changeMask = 0;
    const uint32_t n = deflectorCount_;
    if (n && (channels_ == 1 || channels_ == 2 || channels_ == 4)) {
        const uint32_t points = controlPoints_;
        // Seconds between control points, scaled by timeScale: 1024 frames at 48000 Hz over 4
        // points gives about 5.3 ms.
        const float step = float(frames) / float(rate_) * p.timeScale / float(points);
        const float toCurve = p.duration / cycleDuration_;
        for (uint32_t j = 0; j < points; ++j) {
            const float x = (time_ + float(j) * step) * toCurve;
            for (int v = 0; v < CSxWhooshSynthParams::kValueCount; ++v) {
                float value = 0.0f;
                if (p.values[v].curveOn)
                    value = v == CSxWhooshSynthParams::kSpeed
                                ? SxEvaluateCurveWithCursor(jittered_, speedPoints_, x, cursors_[v])
                                : p.curves[v].ConvertWithCursor(x, cursors_[v]);
                curveValues_[4 * j + v] = value;
            }
        }
        // Frames per control point, rounded up to a multiple of 4: 1024 frames over 3 points gives
        // 342 then 344, so blocks start at 0, 344 and 688, and the last holds 336.
        const uint32_t block = ((frames + points - 1) / points + 3) & ~3u;
        const float exponent = (p.speedExponent + 1.0f) * 48.0f * 0.0415241f;
        // A centre is used only when it names one of at least two deflectors.
        const int32_t centre = p.centreIndex >= 0 && uint32_t(p.centreIndex) < n && n > 1 ? p.centreIndex : -1;
        const float reference = p.referenceDistance * 0.01f;
        for (uint32_t j = 0, offset = 0; j < points && offset < frames; ++j, offset += block) {
            const uint32_t count = frames - offset < block ? frames - offset : block;
            const float* curve = curveValues_ + 4 * j;
            const float s = p.values[0].base + speedOffset_ + curve[CSxWhooshSynthParams::kSpeed];
            // s = 100 gives 16, where speedGain is 1 and each resonator sits at its deflector's
            // frequency.
            const float base = std::exp2(s * 0.02f + 2.0f);
            // Where the object is along its path.
            const float t = time_ + float(j) * step;
            if (!p.values[CSxWhooshSynthParams::kSpeed].curveOn) {
                pathFraction_ = t / cycleDuration_;
            } else {
                // A cycle's first block only records time and speed; later blocks add the
                // normalised integral since the previous block.
                if (!firstStep_ && pathTotal_ > 0.0f)
                    pathFraction_ += SpeedIntegral(lastTime_, lastSpeed_, t, curve[0]) / pathTotal_;
                lastTime_ = t;
                lastSpeed_ = curve[0];
            }
            Locate(pathLength_ * pathFraction_);
            const float d = std::sqrt(x_ * x_ + y_ * y_);
            float attenuation = 1.0f;
            if (p.attenuationOn && d > reference && reference > 0.0f)
                attenuation = std::pow(10.0f, -0.3f * p.rolloff * std::log2(d / reference));
            float pan[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (channels_ > 1) SxPlanePan(d, std::atan2(y_, x_), channels_, pan);
            // The gain curve is in decibels: 6 gives about 2.
            const float gainCurve = std::pow(10.0f, curve[CSxWhooshSynthParams::kGain] * 0.05f);
            for (uint32_t k = 0; k < n; ++k) {
                const SxWhooshDeflector& def = deflectors_[k];
                const float frequency = std::exp2(randoms_[3 * k] + p.values[1].base + curve[1]) * def.frequency;
                const float q = std::fmin(
                    std::fmax(std::exp2(randoms_[3 * k + 1] + p.values[2].base + curve[2]) * def.q, 0.1f), 50.0f);
                const float target =
                    std::fmin(std::fmax(randoms_[3 * k + 2] * gainCurve * p.values[3].base, 0.0f), 16.0f) * def.gain;
                // With a centre, speed grows linearly with index distance from it: 5 deflectors
                // with centre 2 give 1, 0.5, 0, 0.5 and 1 times base.
                speeds_[k] = centre < 0 ? base
                                        : base * float(std::abs(int32_t(k) - centre)) /
                                              float(std::max(centre, int32_t(n) - 1 - centre));
                float colour = 1.0f;
                switch (p.noiseColour) {
                    case 1:
                        colour = std::sqrt(std::fmax(0.025f * frequency, 0.0f));
                        break;
                    case 2:
                        colour = 0.01f * frequency;
                        break;
                    case 3:
                        colour = 650.0f / frequency;
                        break;
                    default:
                        break;
                }
                const float speedGain = std::pow(speeds_[k] * 0.0625f, exponent);
                float g = speedGain * SxResonanceGain(frequency, q, rate_, colour) * target * attenuation;
                // A non-finite gain, such as frequency 0 under colour 3, is silenced.
                if (!std::isfinite(g)) g = 0.0f;
                bank_.SetGain(k, g, count, firstStep_);
                bank_.SetPan(k, pan, count, firstStep_);
                bank_.SetResonator(k, speeds_[k] * frequency * 0.0625f, q, rate_);
            }
            firstStep_ = false;
            Excite(excitation_, count);
            // Each block renders count frames at offset into the whole buffer.
            bank_.Run(excitation_, buffer->data, frames, offset, count);
            bank_.Settle();
        }
    }
    FinishBuffer(buffer);
}

ISxPlugin* CreateWhooshSynth(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxWhooshSynth>(allocator); }

ISxPluginParam* CreateWhooshSynthParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxWhooshSynthParams>(allocator, allocator);
}

}  // namespace SX
