/*
 * Implements a room reverb: a parameter object holds ramped, structural and tuning values, and the
 * effect builds a network from them of EQ biquads, feedback units of four delay lines,
 * early-reflection taps, pre-delays, rear delays and four allpass diffusion stages. SetParam and
 * SetParamsBlock write the values and raise structChanged or rampedChanged; Execute reads those
 * flags, rebuilding the whole network for a structural change or only recomputing coefficients for
 * a ramped one, then clears them. Process works in kChunk-frame slices: it downmixes to mono,
 * feeds the early reflections and the diffused reverb input through the units, normalises and
 * DC-blocks their outputs, and mixes them into each channel. The mix gains ramp from lastRamped_,
 * the values of the last processed frame.
 */
#include "sound/plugins/effects/CSxRoomReverbFX.h"

#include <algorithm>
#include <cmath>

#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/plugins/effects/SxFxObject.h"
#include "sound/plugins/effects/SxRoomReverbPatterns.h"

namespace SX {

namespace {

constexpr float kSqrtHalf = 0.707106f;
// Process carves scratch_ into these buffers, each kChunk floats long, in the order listed.
constexpr uint32_t kWorkBuffers = 12;  // mono, reverb input, 6 unit outputs, 4 early reflections

float Clamp(float v, float low, float high, float fallback) { return SxSanitizeParam(v, low, high, fallback); }
// Besides the sanitising, 3 dB is taken off before conversion, so 0 dB gives the linear gain of -3
// dB; the dry and ER levels get no such offset.
float ReverbDb(float db) { return SxParamDbToLinear(SxSanitizeParam(db, -200.0f, 96.0f, -20.0f) - 3.0f); }
// An index past the table is pinned to the last pattern: with N patterns, index N+5 becomes N-1.
uint32_t Pattern(uint32_t index) { return index < SxRoomPatternCount ? index : SxRoomPatternCount - 1; }
// Zero is not corrected here; both callers refuse a zero count before calling this.
uint32_t Units(uint32_t count) { return count > SxRoomReverbMaxUnits ? SxRoomReverbMaxUnits : count; }

// The engine's pseudo-random sequence: values in [0, 1).
struct Sequence {
    uint32_t x;
    float Next() {
        // The state wraps modulo 2^32 through unsigned overflow, and the fixed seeds used below
        // make every Build with the same parameters produce the same delay layout.
        x = x * 196314165u + 907633515u;
        return static_cast<float>(x * (1.0 / 4294967296.0));
    }
};

// Stores one ramped value by ID: ranged values are sanitised with the default-constructed struct's
// field as fallback, levels become linear gains, and an unlisted ID leaves r unchanged.
void SetRamped(SxRoomRampedParams& r, int id, float f) {
    const SxRoomRampedParams d;
    switch (id) {
        case RoomReverb_DecayTime:
            r.decayTime = Clamp(f, 0.01f, 100.0f, d.decayTime);
            break;
        case RoomReverb_HfDamping:
            r.hfDamping = Clamp(f, 0.1f, 10.0f, d.hfDamping);
            break;
        case RoomReverb_Diffusion:
            r.diffusion = Clamp(f, 0.0f, 100.0f, d.diffusion);
            break;
        case RoomReverb_Width:
            r.width = Clamp(f, 0.0f, 180.0f, d.width);
            break;
        case RoomReverb_FilterGain:
        case RoomReverb_FilterGain + RoomReverb_FilterStride:
        case RoomReverb_FilterGain + 2 * RoomReverb_FilterStride:
            // The filter index comes from the ID's offset: FilterGain + 2 * FilterStride lands on
            // filterGain[2].
            r.filterGain[(id - RoomReverb_FilterGain) / RoomReverb_FilterStride] = Clamp(f, -96.0f, 96.0f, 0.0f);
            break;
        case RoomReverb_FilterFrequency:
        case RoomReverb_FilterFrequency + RoomReverb_FilterStride:
        case RoomReverb_FilterFrequency + 2 * RoomReverb_FilterStride:
            r.filterFrequency[(id - RoomReverb_FilterFrequency) / RoomReverb_FilterStride] =
                Clamp(f, 1.0f, 1e6f, 1000.0f);
            break;
        case RoomReverb_FilterQ:
        case RoomReverb_FilterQ + RoomReverb_FilterStride:
        case RoomReverb_FilterQ + 2 * RoomReverb_FilterStride:
            r.filterQ[(id - RoomReverb_FilterQ) / RoomReverb_FilterStride] = Clamp(f, 0.01f, 100.0f, 1.0f);
            break;
        case RoomReverb_OutputLevel:
        case RoomReverb_OutputLevel + 1:
        case RoomReverb_OutputLevel + 2:
        case RoomReverb_OutputLevel + 3:
            // The four output levels are read in Process as [0] front, [1] back, [2] centre and
            // [3] LFE.
            r.outputLevel[id - RoomReverb_OutputLevel] = SxParamDbToLinear(f);
            break;
        case RoomReverb_DryLevel:
            r.dryLevel = SxParamDbToLinear(f);
            break;
        case RoomReverb_ErLevel:
            r.erLevel = SxParamDbToLinear(f);
            break;
        case RoomReverb_ReverbLevel:
            r.reverbLevel = ReverbDb(f);
            break;
    }
}

void SetStructFloat(SxRoomStructParams& s, int id, float f) {
    const SxRoomStructParams d;
    switch (id) {
        case RoomReverb_ReverbDelay:
            s.reverbDelay = Clamp(f, 0.0f, 1000.0f, d.reverbDelay);
            break;
        case RoomReverb_RoomShape:
            // The fallback for the room shape is 0 rather than the default struct's value.
            s.roomShape = Clamp(f, -200.0f, 200.0f, 0.0f);
            break;
        case RoomReverb_RearDelay:
            s.rearDelay = Clamp(f, 0.0f, 1000.0f, d.rearDelay);
            break;
        case RoomReverb_RoomSize:
            s.roomSize = Clamp(f, 0.0f, 100.0f, d.roomSize);
            break;
        case RoomReverb_Density:
            s.density = Clamp(f, 0.0f, 100.0f, d.density);
            break;
        case RoomReverb_CentreLevel:
            // Centre and LFE levels are stored unclamped; Process caps both at 1 when it uses
            // them.
            s.centreLevel = SxParamDbToLinear(f);
            break;
        case RoomReverb_LfeLevel:
            s.lfeLevel = SxParamDbToLinear(f);
            break;
    }
}

// Tuning values shape delay lengths and the DC corner; SetParam raises no flag for them, so they
// take effect only at the next Build.
void SetTuning(SxRoomTuningParams& t, int id, float f) {
    const SxRoomTuningParams d;
    switch (id) {
        case RoomReverb_ShortestBound:
            t.shortestBound = Clamp(f, 0.1f, 500.0f, d.shortestBound);
            break;
        case RoomReverb_LongestBound:
            t.longestBound = Clamp(f, 0.1f, 500.0f, d.longestBound);
            break;
        case RoomReverb_UnitJitter:
            t.unitJitter = Clamp(f, 0.0f, 100.0f, d.unitJitter);
            break;
        case RoomReverb_LowSpread:
            t.lowSpread = Clamp(f, 0.0f, 1.0f, d.lowSpread);
            break;
        case RoomReverb_HighSpread:
            t.highSpread = Clamp(f, 0.0f, 1.0f, d.highSpread);
            break;
        case RoomReverb_DiffusionRatio:
            t.diffusionRatio = Clamp(f, 1.0f, 100.0f, d.diffusionRatio);
            break;
        case RoomReverb_FirstDiffusion:
            t.firstDiffusion = Clamp(f, 0.1f, 500.0f, d.firstDiffusion);
            break;
        case RoomReverb_DiffusionJitter:
            t.diffusionJitter = Clamp(f, 0.0f, 100.0f, d.diffusionJitter);
            break;
        case RoomReverb_DcCorner:
            t.dcCorner = Clamp(f, 0.0f, 1000.0f, d.dcCorner);
            break;
        case RoomReverb_InputDelayBase:
            t.inputDelayBase = Clamp(f, 0.0f, 1000.0f, d.inputDelayBase);
            break;
        case RoomReverb_InputDelayJitter:
            t.inputDelayJitter = Clamp(f, 0.0f, 100.0f, d.inputDelayJitter);
            break;
    }
}

// Whether id is one of a filter's, from the ID of the first filter's.
bool IsFilterParam(int id, int first) {
    // With stride s, the IDs first, first + s and first + 2s match, while first + 1 or first + 3s
    // do not.
    return id >= first && id < first + 3 * RoomReverb_FilterStride && (id - first) % RoomReverb_FilterStride == 0;
}
bool IsRamped(int id) {
    return id == RoomReverb_DecayTime || id == RoomReverb_HfDamping || id == RoomReverb_Diffusion ||
           id == RoomReverb_Width || IsFilterParam(id, RoomReverb_FilterGain) ||
           IsFilterParam(id, RoomReverb_FilterFrequency) || IsFilterParam(id, RoomReverb_FilterQ) ||
           (id >= RoomReverb_OutputLevel && id <= RoomReverb_OutputLevel + 3) ||
           (id >= RoomReverb_DryLevel && id <= RoomReverb_ReverbLevel);
}
bool IsStructFloat(int id) {
    return id == RoomReverb_ReverbDelay || id == RoomReverb_RoomShape || id == RoomReverb_RearDelay ||
           id == RoomReverb_RoomSize || id == RoomReverb_Density || id == RoomReverb_CentreLevel ||
           id == RoomReverb_LfeLevel;
}
bool IsStructWord(int id) {
    return id == RoomReverb_Pattern || id == RoomReverb_UnitCount || IsFilterParam(id, RoomReverb_FilterPosition) ||
           IsFilterParam(id, RoomReverb_FilterCurve);
}

}  // namespace

// Converts each time in ms to samples, makes it odd, then steps up by 2 until no odd divisor from
// 3 to below the bound divides it and it differs from the entry before it. For example, 10 ms at
// 48000 Hz is 480, made 481 (13 x 37), then 483 (divisible by 3), 485 (by 5), and finally 487,
// which has no such divisor.
void SxRoomPrimeLengths(const float* ms, uint32_t count, uint32_t sampleRate, uint32_t* samples) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = static_cast<uint32_t>(ms[i] * 0.001f * static_cast<float>(sampleRate));
        if ((length & 1) == 0) ++length;
        // The bound is computed once from the first odd length; only odd divisors are tried
        // because the length is odd.
        const uint32_t bound = static_cast<uint32_t>(std::sqrt(static_cast<double>(length))) + 1;
        for (bool moved = true; moved;) {
            moved = false;
            for (uint32_t d = 3; d < bound; d += 2)
                if (length % d == 0) {
                    moved = true;
                    break;
                }
            // Only the immediately preceding entry is compared, which is enough to keep neighbours
            // apart when the input is sorted, as in BuildUnits.
            if (!moved && i > 0 && length == samples[i - 1]) moved = true;
            if (moved) length += 2;
        }
        samples[i] = length;
    }
}

// A null value or one SxFxReadValue cannot read as the ID's type is refused; each recognised kind
// of ID is read as float, 32-bit word or byte and raises the matching change flag.
SXRESULT CSxRoomReverbFXParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    if (!value) return SX_InvalidParameter;
    const int id = paramID;
    // The tuning IDs are taken as a contiguous range, the same assumption SetParamsBlock makes
    // when reading them in a loop.
    if (IsRamped(id) || IsStructFloat(id) || (id >= RoomReverb_ShortestBound && id <= RoomReverb_InputDelayJitter)) {
        float f;
        if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
        if (IsRamped(id)) {
            SetRamped(ramped, id, f);
            rampedChanged = 1;
        } else if (IsStructFloat(id)) {
            SetStructFloat(structural, id, f);
            structChanged = 1;
        } else {
            // No flag is raised, so a tuning change waits for the next structural change to be
            // rebuilt into the network.
            SetTuning(tuning, id, f);
        }
        return SX_Success;
    }
    if (IsStructWord(id)) {
        uint32_t u;
        if (!SxFxReadValue(value, size, u)) return SX_InvalidParameter;
        switch (id) {
            case RoomReverb_Pattern:
                structural.pattern = Pattern(u);
                break;
            case RoomReverb_UnitCount:
                // A zero count is refused and the previous count stays.
                if (u == 0) return SX_InvalidParameter;
                structural.unitCount = Units(u);
                break;
            case RoomReverb_FilterPosition:
            case RoomReverb_FilterPosition + RoomReverb_FilterStride:
            case RoomReverb_FilterPosition + 2 * RoomReverb_FilterStride:
                structural.filterPosition[(id - RoomReverb_FilterPosition) / RoomReverb_FilterStride] = u;
                break;
            // IsStructWord admitted only the four kinds, so anything reaching here is one of the
            // three curve IDs.
            default:  // a filter's curve
                structural.filterCurve[(id - RoomReverb_FilterCurve) / RoomReverb_FilterStride] = u;
                break;
        }
        structChanged = 1;
        return SX_Success;
    }
    if (id == RoomReverb_ErEnabled || id == RoomReverb_EqEnabled) {
        uint8_t b;
        if (!SxFxReadValue(value, size, b)) return SX_InvalidParameter;
        (id == RoomReverb_ErEnabled ? structural.erEnabled : structural.eqEnabled) = b != 0;
        structChanged = 1;
    }
    return SX_Success;  // other IDs are ignored
}

// Only the data base is copied; both flags are set so the copy's holder treats every value as new.
ISxPluginParam* CSxRoomReverbFXParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxRoomReverbFXParams* copy = SxFxNew<CSxRoomReverbFXParams>(allocator);
    if (!copy) return nullptr;
    static_cast<SxRoomReverbFXParams&>(*copy) = *this;
    copy->rampedChanged = copy->structChanged = 1;
    return copy;
}

SXRESULT CSxRoomReverbFXParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    // An empty block resets to defaults; any other size goes through SetParamsBlock and its size
    // check.
    if (size != 0) return SetParamsBlock(block, size);
    static_cast<SxRoomReverbFXParams&>(*this) = SxRoomReverbFXParams();
    return SX_Success;
}

SXRESULT CSxRoomReverbFXParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxRoomReverbFXParams::SetParamsBlock(const void* block, uint32_t size) {
    // Defaults are restored first, so a refused block leaves defaults rather than the earlier
    // values.
    static_cast<SxRoomReverbFXParams&>(*this) = SxRoomReverbFXParams();
    SxParamsBlockReader r(block, size, SxRoomReverbFXParamsBlockSize);
    if (!r.IsValid()) return r.Result();
    SxRoomReverbFXParams read;
    // The ramped values in the block's order: the room, the three filters, the outputs, the levels.
    static const int kRampedOrder[] = {RoomReverb_DecayTime,
                                       RoomReverb_HfDamping,
                                       RoomReverb_Diffusion,
                                       RoomReverb_Width,
                                       RoomReverb_FilterGain,
                                       RoomReverb_FilterFrequency,
                                       RoomReverb_FilterQ,
                                       RoomReverb_FilterGain + RoomReverb_FilterStride,
                                       RoomReverb_FilterFrequency + RoomReverb_FilterStride,
                                       RoomReverb_FilterQ + RoomReverb_FilterStride,
                                       RoomReverb_FilterGain + 2 * RoomReverb_FilterStride,
                                       RoomReverb_FilterFrequency + 2 * RoomReverb_FilterStride,
                                       RoomReverb_FilterQ + 2 * RoomReverb_FilterStride,
                                       RoomReverb_OutputLevel,
                                       RoomReverb_OutputLevel + 1,
                                       RoomReverb_OutputLevel + 2,
                                       RoomReverb_OutputLevel + 3,
                                       RoomReverb_DryLevel,
                                       RoomReverb_ErLevel,
                                       RoomReverb_ReverbLevel};
    // Each block value goes through SetRamped, so block and SetParam apply the same ranges and dB
    // conversions.
    for (int id : kRampedOrder) SetRamped(read.ramped, id, r.ReadF32());
    SxRoomStructParams& s = read.structural;
    s.erEnabled = r.ReadU8() != 0;
    s.pattern = Pattern(r.ReadU32());
    for (int id :
         {RoomReverb_ReverbDelay, RoomReverb_RoomShape, RoomReverb_RearDelay, RoomReverb_RoomSize, RoomReverb_Density})
        SetStructFloat(s, id, r.ReadF32());
    const uint32_t units = r.ReadU32();
    // A zero unit count refuses the whole block; the defaults set above remain.
    if (units == 0) return SX_InvalidParameter;
    s.unitCount = Units(units);
    s.eqEnabled = r.ReadU8() != 0;
    // Positions and curves are stored raw; BuildFilters ignores positions other than 1, 2 and 3.
    for (uint32_t band = 0; band < 3; ++band) {
        s.filterPosition[band] = r.ReadU32();
        s.filterCurve[band] = r.ReadU32();
    }
    SetStructFloat(s, RoomReverb_CentreLevel, r.ReadF32());
    SetStructFloat(s, RoomReverb_LfeLevel, r.ReadF32());
    for (int id = RoomReverb_ShortestBound; id <= RoomReverb_InputDelayJitter; ++id)
        SetTuning(read.tuning, id, r.ReadF32());
    // The object is only overwritten after every field has been read.
    static_cast<SxRoomReverbFXParams&>(*this) = read;
    return SX_Success;
}

// Releases every buffer Build allocates. er_ is reset so that its tap counts start from zero, and
// filterCount_ is reset because BuildFilters appends filters from index 0.
void CSxRoomReverbFX::FreeAll() {
    for (Stage& stage : stages_) {
        SxFxFreeArray(allocator_, stage.buffer);
        stage.length = stage.position = 0;
    }
    if (units_) {
        for (uint32_t u = 0; u < unitCount_; ++u) {
            for (DelayLine& line : units_[u].lines) line.Term(allocator_);
            units_[u].input.Term(allocator_);
        }
        SxFxFreeArray(allocator_, units_);
    }
    SxFxFreeArray(allocator_, filters_);
    filterCount_ = 0;
    SxFxFreeArray(allocator_, er_.buffer);
    er_ = EarlyUnit();
    reverbDelay_.Term(allocator_);
    preEr_.Term(allocator_);
    for (DelayLine& line : rear_) line.Term(allocator_);
}

// Position 3 filters the mono input, 2 the diffused reverb input, and 1 the early reflections,
// which take a left and right copy and only exist when ER channels are on; other positions get no
// filter. The count is taken first so a single array can be allocated; copies are then placed band
// by band, keeping a band's twins adjacent for RunFilters. With bands at positions 1, 3 and 0 and
// ER on, three filters are made: two for band 0, then one for band 1.
SXRESULT CSxRoomReverbFX::BuildFilters() {
    const SxRoomStructParams& s = params_->structural;
    if (!s.eqEnabled) return SX_Success;
    uint32_t count = 0;
    for (uint32_t band = 0; band < 3; ++band) {
        const uint32_t position = s.filterPosition[band];
        if (position == 1 && erChannels_)
            count += 2;
        else if (position == 2 || position == 3)
            count += 1;
    }
    if (count == 0) return SX_Success;
    filters_ = SxFxAllocArray<Filter>(allocator_, count);
    if (!filters_) return SX_InsufficientMemory;
    for (uint32_t band = 0; band < 3; ++band) {
        const uint32_t position = s.filterPosition[band];
        const uint32_t copies = position == 1 ? (erChannels_ ? 2 : 0) : (position == 2 || position == 3 ? 1 : 0);
        for (uint32_t i = 0; i < copies; ++i) {
            Filter& filter = filters_[filterCount_++];
            filter.biquad = BiquadFilter();
            filter.position = position;
            filter.band = band;
        }
    }
    DesignFilters();
    return SX_Success;
}

// Called at build and on every ramped change, so the coefficients follow the current frequency,
// gain and Q.
void CSxRoomReverbFX::DesignFilters() {
    const SxRoomRampedParams& r = params_->ramped;
    for (uint32_t i = 0; i < filterCount_; ++i) {
        Filter& f = filters_[i];
        f.biquad.ComputeCoefs(params_->structural.filterCurve[f.band], sampleRate_, r.filterFrequency[f.band],
                              r.filterGain[f.band], r.filterQ[f.band]);
    }
}

// Spreads 4n delay times, where n is the unit count. The longest time interpolates between the
// tuning bounds by roomSize percent, and the shortest is a fraction of it between lowSpread and
// highSpread, chosen by density percent. For example, bounds of 10 and 110 ms at size 50 give 60
// ms; spreads of 0.2 and 0.6 at density 50 then give 24 ms. The times are spaced evenly from the
// shortest up to twice the distance to the longest, raised by up to unitJitter percent, then
// sorted and turned into prime lengths.
SXRESULT CSxRoomReverbFX::BuildUnits() {
    const SxRoomStructParams& s = params_->structural;
    const SxRoomTuningParams& t = params_->tuning;
    unitCount_ = s.unitCount;
    const uint32_t n = unitCount_;
    units_ = SxFxAllocArray<Unit>(allocator_, n);
    if (!units_) {
        unitCount_ = 0;
        return SX_InsufficientMemory;
    }
    const float longest = t.shortestBound + (t.longestBound - t.shortestBound) * s.roomSize / 100.0f;
    const float shortest = longest * (t.lowSpread + (t.highSpread - t.lowSpread) * s.density / 100.0f);
    // Sized for the maximum unit count; Units() keeps n within it.
    float times[4 * SxRoomReverbMaxUnits];
    uint32_t lengths[4 * SxRoomReverbMaxUnits];
    Sequence random{7032007u};
    for (uint32_t k = 0; k < 4 * n; ++k) {
        const float base =
            shortest + static_cast<float>(k) * 2.0f * (longest - shortest) / static_cast<float>(4 * n - 1);
        // The 0.01 ms floor keeps every time positive whatever the jitter.
        times[k] = std::max(0.01f, base + random.Next() * t.unitJitter / 100.0f * base);
    }
    std::sort(times, times + 4 * n);
    SxRoomPrimeLengths(times, 4 * n, sampleRate_, lengths);
    Sequence inputRandom{29101977u};
    for (uint32_t u = 0; u < n; ++u) {
        Unit& unit = units_[u];
        for (uint32_t k = 0; k < 4; ++k)
            if (unit.lines[k].Init(allocator_, lengths[k * n + u]) != SX_Success) return SX_InsufficientMemory;
        const float ms =
            t.inputDelayBase / static_cast<float>(n) * (1.0f + inputRandom.Next() * t.inputDelayJitter / 100.0f);
        if (unit.input.Init(allocator_, static_cast<uint32_t>(ms * 0.001f * sampleRate_)) != SX_Success)
            return SX_InsufficientMemory;
    }
    // With 4 units this is 0.5; Process multiplies it by sqrt 2.
    unitNorm_ = n > 1 ? 1.0f / std::sqrt(static_cast<float>(n)) : 1.0f;
    ComputeUnitCoefficients();
    return SX_Success;
}

// Per line, g = 10^(-3 * length / (decay * rate)) is the loop gain that falls 60 dB in decayTime
// seconds; for example, 4800 samples at 48000 Hz with a 1 s decay gives g of about 0.501. c
// usually equals hfDamping, since |1 - q| is hf squared, and it sets how far the one-pole b tilts
// the highs.
void CSxRoomReverbFX::ComputeUnitCoefficients() {
    const double rate = sampleRate_, decay = params_->ramped.decayTime, hf = params_->ramped.hfDamping;
    for (uint32_t u = 0; u < unitCount_; ++u) {
        Unit& unit = units_[u];
        const double longest = unit.lines[3].length;
        const double L = std::log(std::pow(10.0, -3.0 * longest / (decay * rate))) / 4.0;
        const double q = 1.0 - hf * hf;
        const double c = q * L > 1.0 ? std::sqrt(1.0 - 1.0 / L) : std::sqrt(std::fabs(1.0 - q));
        for (uint32_t k = 0; k < 4; ++k) {
            const double g = std::pow(10.0, -3.0 * unit.lines[k].length / (decay * rate));
            // Setting b0 = g(1 - b) keeps the one-pole's gain at DC, b0 / (1 - b), equal to g, so
            // lows always decay at the decay time; the clamped branch below keeps the same ratio
            // with b at 0.999.
            double b = std::log(g) * (1.0 - c * c) / 4.0;
            // Highs that decay slower than lows lift the line's top; beyond this the unit
            // would gain at half the rate.
            const double lowest = 0.999 * (g - 1.0) / (g + 1.0);
            if (b < lowest) b = lowest;
            if (b > 0.999) {
                unit.b0[k] = static_cast<float>(g * 0.001);
                unit.b[k] = 0.999f;
            } else {
                unit.b0[k] = static_cast<float>(g * (1.0 - b));
                unit.b[k] = static_cast<float>(b);
            }
        }
    }
    // The tail length in samples is the reverb delay plus the decay time: 20 ms and 1.5 s at 48000
    // Hz give 72960.
    tailLength_ = static_cast<uint32_t>((params_->structural.reverbDelay * 0.001f + params_->ramped.decayTime) *
                                        static_cast<float>(sampleRate_));
}

// Tap times are scaled by 2^(roomShape/100), so 100 doubles them and -100 halves them. The buffer
// spans from the earliest to the latest tap, taking each side's first and last entries as those.
// Each tap's read index starts (length - offset) % length ahead of a write index at 0, so reads
// trail the write by the tap's offset.
SXRESULT CSxRoomReverbFX::BuildEarly() {
    const SxRoomStructParams& s = params_->structural;
    const SxRoomPattern& pattern = SxGetRoomPattern(s.pattern);
    const uint32_t counts[2] = {pattern.leftCount, pattern.rightCount};
    const SxRoomTap* taps[2] = {pattern.left, pattern.right};
    for (uint32_t side = 0; side < 2; ++side)
        if (counts[side] == 0 || counts[side] > SxRoomPatternMaxTaps) return SX_Fail;
    const float scale = std::pow(2.0f, s.roomShape / 100.0f);
    const float first = std::min(taps[0][0].time, taps[1][0].time) * scale;
    const float last = std::max(taps[0][counts[0] - 1].time, taps[1][counts[1] - 1].time) * scale;
    const float rate = static_cast<float>(sampleRate_);
    const float span = rate * (last - first) * 0.001f;
    // Read indices are 16-bit, so a span over 65535 samples is refused.
    if (span > 65535.0f) return SX_Fail;
    uint32_t length = static_cast<uint32_t>(span);
    if (length < 4) length = 4;
    // The length is at least 4 and rounded down to a multiple of 4, as are the offsets.
    length &= ~3u;
    if (erChannels_) {
        er_.buffer = SxFxAllocArray<float>(allocator_, length);
        if (!er_.buffer) return SX_InsufficientMemory;
        er_.length = length;
        for (uint32_t side = 0; side < 2; ++side) {
            int64_t previous = -1;
            for (uint32_t i = 0; i < counts[side]; ++i) {
                uint32_t offset = static_cast<uint32_t>((taps[side][i].time * scale - first) * rate * 0.001f) & ~3u;
                if (offset > length - 4) offset = length - 4;
                // Only a repeat of the same side's previous offset is dropped; the -1 start never
                // matches.
                if (offset == previous) continue;
                previous = offset;
                const uint32_t n = er_.count[side]++;
                er_.read[side][n] = static_cast<uint16_t>((length - offset) % length);
                er_.gain[side][n] = taps[side][i].gain;
            }
        }
    }
    // The pre-delay covering the first tap is built even when ER is off; Process only runs it with
    // ER channels.
    const uint32_t pre = static_cast<uint32_t>(first * rate * 0.001f);
    if (pre != 0 && preEr_.Init(allocator_, pre) != SX_Success) return SX_InsufficientMemory;
    return SX_Success;
}

// Four diffusion delays: the first is firstDiffusion ms and each next one is diffusionRatio
// percent of the one before, each raised by up to diffusionJitter percent. For example, 5 ms at 70
// gives 5, 3.5, 2.45 and 1.715 ms before jitter.
SXRESULT CSxRoomReverbFX::BuildStages() {
    const SxRoomTuningParams& t = params_->tuning;
    float ms[4];
    Sequence random{3072007u};
    float delay = t.firstDiffusion;
    for (uint32_t i = 0; i < 4; ++i) {
        ms[i] = delay * (1.0f + random.Next() * t.diffusionJitter / 100.0f);
        delay = delay * t.diffusionRatio / 100.0f;
    }
    uint32_t lengths[4];
    SxRoomPrimeLengths(ms, 4, sampleRate_, lengths);
    for (uint32_t i = 0; i < 4; ++i) {
        // Two floats per sample slot hold the past input and output that RunStages reads.
        stages_[i].buffer = SxFxAllocArray<float>(allocator_, size_t(lengths[i]) * 2);
        if (!stages_[i].buffer) return SX_InsufficientMemory;
        stages_[i].length = lengths[i];
        stages_[i].position = 0;
    }
    ComputeStageCoefficients();
    return SX_Success;
}

void CSxRoomReverbFX::ComputeStageCoefficients() {
    const float diffusion = params_->ramped.diffusion;
    for (uint32_t i = 0; i < 4; ++i) {
        // Stages switch on one after another as diffusion rises: at 50, stage 3 and stage 2 reach
        // the 0.61803 cap while stages 1 and 0 stay at 0; at 100, all four are capped.
        const float g = diffusion * 0.0247212f - static_cast<float>(3 - i) * 0.61803f;
        stages_[i].g = g < 0.0f ? 0.0f : (g > 0.61803f ? 0.61803f : g);
    }
}

SXRESULT CSxRoomReverbFX::Build() {
    FreeAll();
    ready_ = false;
    // Early reflections need a channel other than LFE alone; BuildFilters reads erChannels_, so it
    // is set before the build steps.
    erChannels_ = params_->structural.erEnabled && channelMask_ != SxChannelBitLFE ? 2 : 0;
    const SxRoomStructParams& s = params_->structural;
    const float rate = static_cast<float>(sampleRate_);
    // Steps stop at the first failure; ready_ then stays false and Execute skips processing until
    // a later Build succeeds.
    SXRESULT result = BuildFilters();
    if (result == SX_Success) result = BuildUnits();
    if (result == SX_Success) {
        const uint32_t samples = static_cast<uint32_t>(s.reverbDelay * 0.001f * rate);
        // A zero-sample delay is not built.
        if (samples != 0) result = reverbDelay_.Init(allocator_, samples);
    }
    if (result == SX_Success) result = BuildEarly();
    if (result == SX_Success && erChannels_) {
        const uint32_t samples = static_cast<uint32_t>(s.rearDelay * 0.001f * rate);
        for (DelayLine& line : rear_)
            if (result == SX_Success && samples != 0) result = line.Init(allocator_, samples);
    }
    if (result == SX_Success) result = BuildStages();
    ready_ = result == SX_Success;
    return result;
}

SXRESULT CSxRoomReverbFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                               SxAudioFormat& format) {
    // A zero sample rate in the format falls back to 48000.
    sampleRate_ = format.sampleRate ? format.sampleRate : 48000;
    params_ = static_cast<CSxRoomReverbFXParams*>(params);
    allocator_ = allocator;
    sendMode_ = context && context->IsSendModeEffect();
    // A send-mode effect outputs reverb only; Execute forces this again every frame.
    if (sendMode_) params_->ramped.dryLevel = 0.0f;
    // Seeding lastRamped_ makes the first frame's ramp flat.
    lastRamped_ = params_->ramped;
    channelMask_ = format.channelMask;
    // One-pole DC blockers with R = 1 - 2 pi fc / rate: 10 Hz at 48000 Hz gives about 0.99869.
    // dcCorner is read only here.
    const float r = 1.0f - 6.2831855f * params_->tuning.dcCorner / static_cast<float>(sampleRate_);
    for (DCFilter& dc : dc_) dc.R = r;
    scratch_ = SxFxAllocArray<float>(allocator_, size_t(kChunk) * kWorkBuffers);
    if (!scratch_) return SX_InsufficientMemory;
    const SXRESULT result = Build();
    // Build derives coefficients from the current ramped values, and a failed Build is retried
    // with them, so this flag need not stay set.
    params_->rampedChanged = 0;
    if (result == SX_Success) params_->structChanged = 0;  // else the next frame tries again
    return result;
}

SXRESULT CSxRoomReverbFX::Term(ISxPluginMemAlloc* allocator) {
    // The network and scratch are released through the stored allocator before this object itself
    // is deleted.
    FreeAll();
    SxFxFreeArray(allocator_, scratch_);
    return SxFxDelete(this, allocator);
}

// Clears audio history in place; the structure, lengths and coefficients are kept.
SXRESULT CSxRoomReverbFX::Reset() {
    for (uint32_t u = 0; u < unitCount_ && units_; ++u) {
        for (DelayLine& line : units_[u].lines) line.Reset();
        units_[u].input.Reset();
        for (float& state : units_[u].state) state = 0.0f;
    }
    if (er_.buffer) std::memset(er_.buffer, 0, er_.length * sizeof(float));
    for (uint32_t i = 0; i < filterCount_; ++i) filters_[i].biquad.Reset();
    for (Stage& stage : stages_)
        if (stage.buffer) std::memset(stage.buffer, 0, size_t(stage.length) * 2 * sizeof(float));
    for (DCFilter& dc : dc_) dc.Reset();
    reverbDelay_.Reset();
    preEr_.Reset();
    for (DelayLine& line : rear_) line.Reset();
    return SX_Success;
}

SXRESULT CSxRoomReverbFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

// Runs each filter built for the position in array order. For position 1, a band's adjacent twins
// alternate: the first filters left, the second right. Callers pass one buffer twice for the other
// positions.
void CSxRoomReverbFX::RunFilters(uint32_t position, float* left, float* right, uint32_t n) {
    bool second = false;
    for (uint32_t i = 0; i < filterCount_; ++i) {
        Filter& f = filters_[i];
        if (f.position != position) continue;
        if (position == 1) {
            f.biquad.ProcessBuffer(second ? right : left, n);  // a band's twin runs on the right
            second = !second;
        } else {
            f.biquad.ProcessBuffer(left, n);
        }
    }
}

void CSxRoomReverbFX::RunEarly(const float* input, float* left, float* right, uint32_t n) {
    EarlyUnit& er = er_;
    for (uint32_t k = 0; k < n; ++k) {
        // Writing before reading lets a tap at offset 0 hear the current sample; the write and
        // read indices advance together, so each tap keeps its lag.
        er.buffer[er.write] = input[k];
        float sums[2] = {0.0f, 0.0f};
        for (uint32_t side = 0; side < 2; ++side)
            for (uint32_t t = 0; t < er.count[side]; ++t) {
                uint16_t& read = er.read[side][t];
                sums[side] += er.gain[side][t] * er.buffer[read];
                if (++read == er.length) read = 0;
            }
        left[k] = sums[0];
        right[k] = sums[1];
        if (++er.write == er.length) er.write = 0;
    }
}

// Each stage is an allpass: out = -g * in + in[L ago] + g * out[L ago], taken from the slot pair
// before it is overwritten. A stage with g = 0 is a plain L-sample delay, and the stages run in
// series, stage 0 first.
void CSxRoomReverbFX::RunStages(float* x, uint32_t n) {
    for (Stage& stage : stages_) {
        const float g = stage.g;
        uint32_t p = stage.position;
        for (uint32_t k = 0; k < n; ++k) {
            float* pair = stage.buffer + 2 * size_t(p);
            const float in = x[k];
            const float out = -g * in + pair[0] + g * pair[1];
            pair[0] = in;
            pair[1] = out;
            x[k] = out;
            if (++p == stage.length) p = 0;
        }
        stage.position = p;
    }
}

namespace {

// out = out x g1 + a x g2 + b x g3, the gains ramping from their starts when any moved.
void MixStep(float* out, const float* a, const float* b, uint32_t n, const float start[3], const float end[3]) {
    // Equal gains skip the ramp.
    if (start[0] == end[0] && start[1] == end[1] && start[2] == end[2]) {
        for (uint32_t k = 0; k < n; ++k) out[k] = out[k] * end[0] + a[k] * end[1] + b[k] * end[2];
        return;
    }
    const float inv = 1.0f / static_cast<float>(n);
    float g[3] = {start[0], start[1], start[2]};
    const float step[3] = {(end[0] - start[0]) * inv, (end[1] - start[1]) * inv, (end[2] - start[2]) * inv};
    for (uint32_t k = 0; k < n; ++k) {
        // The step is added before each sample, so the last sample lands exactly on end: 0 to 1
        // over 4 samples gives 0.25, 0.5, 0.75 and 1.
        for (int i = 0; i < 3; ++i) g[i] += step[i];
        out[k] = out[k] * g[0] + a[k] * g[1] + b[k] * g[2];
    }
}

struct Width {
    float w, s;
    explicit Width(float degrees) {
        // w runs from 0.707 at 0 degrees to 1.0 at 180, and s keeps w^2 + s^2 = 1. At 0 degrees
        // both sources get 0.707 (mono); at 180, each side hears only its own.
        w = kSqrtHalf + 0.292894f * degrees / 180.0f;
        const float rest = 1.0f - w * w;
        s = rest > 0.0f ? std::sqrt(rest) : 0.0f;
    }
};

}  // namespace

void CSxRoomReverbFX::Process(SxAudioBuffer& buffer, uint32_t outputs) {
    const uint32_t mask = buffer.channelMask;
    const SxRoomRampedParams now = params_->ramped;
    const SxRoomStructParams& s = params_->structural;
    // Bits 4 and 5 are the back left and back right roles.
    const bool hasBack = (mask & 0x30) != 0;
    const bool useRear = hasBack && outputs >= 2 && erChannels_;
    float* mono = scratch_;
    float* reverbIn = scratch_ + kChunk;
    float* unitOut[6];
    for (uint32_t i = 0; i < 6; ++i) unitOut[i] = scratch_ + (2 + i) * kChunk;
    float* er[4];
    for (uint32_t i = 0; i < 4; ++i) er[i] = scratch_ + (8 + i) * kChunk;

    // Planar channels by role: 0 FL, 1 FR, 2 C, 3 LFE, 4 BL, 5 BR; -1 when absent.
    int planar[6];
    for (uint32_t bit = 0; bit < 6; ++bit) planar[bit] = (mask >> bit) & 1 ? int(SxPlanarIndex(mask, bit)) : -1;
    uint32_t fullRange = 0;
    for (uint32_t bit : {0u, 1u, 4u, 5u}) fullRange += planar[bit] >= 0;
    const float cl = std::min(s.centreLevel, 1.0f), ll = std::min(s.lfeLevel, 1.0f);
    const float denominator = float(fullRange) + (planar[2] >= 0 ? cl * cl : 0.0f) + (planar[3] >= 0 ? ll * ll : 0.0f);
    // Normalises downmix power over the present channels: 5.1 with centre 1 and LFE 0.5 gives 4 +
    // 1 + 0.25 = 5.25 and k of about 0.436, and stereo gives 0.707.
    const float k = denominator > 0.0f ? std::sqrt(1.0f / denominator) : 0.0f;

    for (uint32_t done = 0; done < buffer.validFrames; done += kChunk) {
        const uint32_t n = std::min<uint32_t>(kChunk, buffer.validFrames - done);
        // 1. Mono downmix and its filters.
        std::memset(mono, 0, n * sizeof(float));
        for (uint32_t bit = 0; bit < 6; ++bit) {
            if (planar[bit] < 0) continue;
            const float weight = bit == 2 ? k * cl : (bit == 3 ? k * ll : k);
            const float* x = buffer.Channel(planar[bit]) + done;
            for (uint32_t i = 0; i < n; ++i) mono[i] += weight * x[i];
        }
        RunFilters(3, mono, mono, n);
        // 2. The reverb's input, delayed.
        reverbDelay_.ProcessBuffer(mono, reverbIn, n);
        // 3. Early reflections.
        if (erChannels_) {
            preEr_.ProcessBuffer(mono, n);
            RunEarly(mono, er[0], er[1], n);
            RunFilters(1, er[0], er[1], n);
            if (useRear) {
                // Rear outputs receive the reflections again after the rear delay.
                rear_[0].ProcessBuffer(er[0], er[2], n);
                rear_[1].ProcessBuffer(er[1], er[3], n);
            }
        }
        // 4. Diffusion and the reverb input's filters.
        RunStages(reverbIn, n);
        RunFilters(2, reverbIn, reverbIn, n);
        // 5. The units, each hearing the input delayed by its own and the earlier units' delays.
        for (uint32_t i = 0; i < 2 * outputs; ++i) std::memset(unitOut[i], 0, n * sizeof(float));
        // The three sign patterns are mutually orthogonal and each sums to zero, so each output
        // pair gets a different mix of the four lines.
        static const float kSigns[3][4] = {{1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}};
        for (uint32_t u = 0; u < unitCount_; ++u) {
            Unit& unit = units_[u];
            // In place on the shared buffer, so each unit's delay adds to those of the units
            // before it.
            unit.input.ProcessBuffer(reverbIn, n);
            // Even units feed the even buffer of each pair and odd units the odd one: [0,1] front,
            // [2,3] second pair and [4,5] third.
            float* outs[3] = {unitOut[u & 1], unitOut[2 + (u & 1)], unitOut[4 + (u & 1)]};
            for (uint32_t i = 0; i < n; ++i) {
                float f[4];
                for (uint32_t l = 0; l < 4; ++l) {
                    const DelayLine& line = unit.lines[l];
                    // The slot at position is the oldest sample, a full line length old, filtered
                    // by the line's one-pole.
                    f[l] = unit.b0[l] * line.buffer[line.position] + unit.b[l] * unit.state[l];
                    unit.state[l] = f[l];
                }
                // Subtracting half the sum, then feeding line l from line l+1, is a Householder
                // reflection followed by a rotation; it is orthogonal, so only g and b set the
                // decay.
                const float h = -0.5f * (f[0] + f[1] + f[2] + f[3]);
                for (uint32_t l = 0; l < 4; ++l) {
                    DelayLine& line = unit.lines[l];
                    line.buffer[line.position] = f[(l + 1) & 3] + h + reverbIn[i];
                    if (++line.position == line.length) line.position = 0;
                }
                for (uint32_t o = 0; o < outputs; ++o)
                    outs[o][i] += kSigns[o][0] * f[0] + kSigns[o][1] * f[1] + kSigns[o][2] * f[2] + kSigns[o][3] * f[3];
            }
            // Non-finite filter states are zeroed once per chunk so a bad value does not
            // circulate.
            for (float& state : unit.state)
                if (!std::isfinite(state)) state = 0.0f;
        }
        // 6. Normalised and DC-blocked.
        for (uint32_t i = 0; i < 2 * outputs; ++i) {
            // With 2 units, 0.707 x 1.414 gives unity.
            ApplyGain(unitOut[i], n, unitNorm_ * 1.4142135f);
            dc_[i].ProcessBuffer(unitOut[i], n);
        }
        // 7. The mix, ramping over the first chunk from the last frame's values.
        const SxRoomRampedParams& from = done == 0 ? lastRamped_ : now;
        const Width w0(from.width), w1(now.width);
        auto mixPair = [&](int channel, const float* even, const float* odd, const float* erA, const float* erB,
                           float level0, float level1, bool right, bool withEr) {
            if (channel < 0) return;
            float* out = buffer.Channel(channel) + done;
            // The right channel swaps w and s, taking odd x w + even x s where the left takes even
            // x w + odd x s.
            const float ws0 = right ? w0.s : w0.w, ss0 = right ? w0.w : w0.s;
            const float ws1 = right ? w1.s : w1.w, ss1 = right ? w1.w : w1.s;
            const float start[3] = {from.dryLevel, from.reverbLevel * level0 * ws0, from.reverbLevel * level0 * ss0};
            const float end[3] = {now.dryLevel, now.reverbLevel * level1 * ws1, now.reverbLevel * level1 * ss1};
            MixStep(out, even, odd, n, start, end);
            // ER is added on top of the dry-plus-reverb result with a gain of 1 on what is already
            // there.
            if (withEr && erChannels_) {
                const float es[3] = {1.0f, from.erLevel * level0 * ws0, from.erLevel * level0 * ss0};
                const float ee[3] = {1.0f, now.erLevel * level1 * ws1, now.erLevel * level1 * ss1};
                MixStep(out, erA, erB, n, es, ee);
            }
        };
        // The centre and LFE take both buffers equally at 0.707, with the extra factor carrying
        // the LFE's output level.
        auto mixCentre = [&](int channel, const float* even, const float* odd, float level0, float level1, float extra0,
                             float extra1, bool withEr) {
            if (channel < 0) return;
            float* out = buffer.Channel(channel) + done;
            const float start[3] = {from.dryLevel, kSqrtHalf * from.reverbLevel * level0 * extra0,
                                    kSqrtHalf * from.reverbLevel * level0 * extra0};
            const float end[3] = {now.dryLevel, kSqrtHalf * now.reverbLevel * level1 * extra1,
                                  kSqrtHalf * now.reverbLevel * level1 * extra1};
            MixStep(out, even, odd, n, start, end);
            if (withEr && erChannels_) {
                const float es[3] = {1.0f, kSqrtHalf * from.erLevel * level0, kSqrtHalf * from.erLevel * level0};
                const float ee[3] = {1.0f, kSqrtHalf * now.erLevel * level1, kSqrtHalf * now.erLevel * level1};
                MixStep(out, er[0], er[1], n, es, ee);
            }
        };
        // One pair: every channel, the centre and LFE included, draws on the front pair, and the
        // LFE gets no early reflections.
        if (outputs == 1) {
            mixPair(planar[0], unitOut[0], unitOut[1], er[0], er[1], 1.0f, 1.0f, false, true);
            mixPair(planar[1], unitOut[0], unitOut[1], er[0], er[1], 1.0f, 1.0f, true, true);
            mixCentre(planar[2], unitOut[0], unitOut[1], 1.0f, 1.0f, 1.0f, 1.0f, true);
            mixCentre(planar[3], unitOut[0], unitOut[1], 1.0f, 1.0f, from.outputLevel[3], now.outputLevel[3], false);
        } else {
            // With two outputs the back shares the second pair with the centre and LFE; with three
            // it gets its own.
            const float* backEven = outputs == 3 ? unitOut[4] : unitOut[2];
            const float* backOdd = outputs == 3 ? unitOut[5] : unitOut[3];
            const float* rearL = useRear ? er[2] : er[0];
            const float* rearR = useRear ? er[3] : er[1];
            mixPair(planar[0], unitOut[0], unitOut[1], er[0], er[1], from.outputLevel[0], now.outputLevel[0], false,
                    true);
            mixPair(planar[1], unitOut[0], unitOut[1], er[0], er[1], from.outputLevel[0], now.outputLevel[0], true,
                    true);
            mixCentre(planar[2], unitOut[2], unitOut[3], from.outputLevel[2], now.outputLevel[2], 1.0f, 1.0f, false);
            mixPair(planar[4], backEven, backOdd, rearL, rearR, from.outputLevel[1], now.outputLevel[1], false, true);
            mixPair(planar[5], backEven, backOdd, rearL, rearR, from.outputLevel[1], now.outputLevel[1], true, true);
            mixCentre(planar[3], unitOut[2], unitOut[3], 1.0f, 1.0f, from.outputLevel[3], now.outputLevel[3], false);
        }
    }
}

// A failed rebuild returns with the flag still set, leaving the buffer untouched, and is retried
// next frame.
void CSxRoomReverbFX::Execute(SxAudioBuffer* buffer) {
    CSxRoomReverbFXParams& params = *params_;
    if (params.structChanged) {
        // The whole network is rebuilt (and cleared) from the new structure.
        if (Build() != SX_Success) return;
        params.structChanged = 0;
    }
    if (sendMode_) params.ramped.dryLevel = 0.0f;
    if (params.rampedChanged) {
        ComputeUnitCoefficients();
        ComputeStageCoefficients();
        DesignFilters();
        params.rampedChanged = 0;
    }
    // The tail handler runs before the early returns, so it also sees frames with no valid
    // samples.
    tail_.HandleTail(*buffer, tailLength_);
    if (buffer->validFrames == 0 || !ready_ || !scratch_) return;
    uint32_t outputs = 0;
    switch (buffer->channelMask) {
        // Masks by the role bits in Process: 3 is FL and FR, 4 is C, 8 is LFE, 11 is FL, FR and
        // LFE, and 12 is C and LFE, each using one output pair.
        case 3:
        case 4:
        case 8:
        case 11:
        case 12:
            outputs = 1;
            break;
        case 7:
        case 15:
        // 51 is FL, FR, BL and BR; 55, 59 and 63 add the centre, the LFE, or both.
        case 51:
            outputs = 2;
            break;
        case 55:
        case 59:
        case 63:
            outputs = 3;
            break;
        default:
            return;  // other layouts pass unprocessed
    }
    Process(*buffer, outputs);
    // Updated only after processing, so a frame that returns early leaves the next ramp starting
    // from the last processed values.
    lastRamped_ = params.ramped;
}

// Objects come from the given allocator through SxFxNew, and each Term releases its own with
// SxFxDelete.
ISxPlugin* CreateRoomReverbFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxRoomReverbFX>(allocator); }
ISxPluginParam* CreateRoomReverbFXParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxRoomReverbFXParams>(allocator);
}

}  // namespace SX
