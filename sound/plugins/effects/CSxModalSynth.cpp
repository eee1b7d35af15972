/*
 * Runs a mono input through a bank of two-pole resonators (modes), adds them to the dry signal,
 * and applies an output gain. The mode list comes from the parameter block or, when that has none,
 * from the plug-in's media. Each instance copies the list, and Randomise shifts and spreads that
 * copy once. Init turns the first modesUsed percent of the modes into coefficients stored in
 * groups of four. Execute sums the resonators into scratch, mixes with ramped gains, and on the
 * input's last buffer keeps the voice alive while the ring-out stays loud enough.
 */
#include "sound/plugins/effects/CSxModalSynth.h"

#include <cmath>

#include "platform/os/Random.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
// The initial scratch length in frames; Execute grows the scratch for longer buffers.
constexpr uint32_t kScratchFrames = 1024;
// Shifts and ranges in hundredths of an octave: ten octaves either way at most.
float Shift(float value) { return SxSanitizeParam(value, -1000.0f, 1000.0f, 0.0f); }
// Holds the level spread to ±96 dB, and the share of modes used to 0..100 % with 100 as the
// fallback.
float Spread(float db) { return SxSanitizeParam(db, -96.0f, 96.0f, 0.0f); }
float Percent(float value) { return SxSanitizeParam(value, 0.0f, 100.0f, 100.0f); }
float ModeValue(float value, float low, float high, float fallback) {
    return SxSanitizeParam(value, low, high, fallback);
}
// Maps the draw linearly, so 0 gives -1 and 32767 gives +1.
float Draw() { return 2.0f * static_cast<float>(platform::crt_rand()) / 32767.0f - 1.0f; }
}  // namespace

// Frees the mode array through the allocator stored at Init.
CSxModalSynthParams::~CSxModalSynthParams() { FreeModes(); }

void CSxModalSynthParams::FreeModes() {
    SxFxFreeArray(allocator, modes);
    modeCount = 0;
}

void CSxModalSynthParams::SetDefaults() {
    // Drops any mode list as well as restoring the scalar defaults; the gains are linear 1, which
    // is 0 dB.
    FreeModes();
    dryGain = outputGain = 1.0f;
    freqShift = freqRange = bandwidthShift = bandwidthRange = levelSpread = 0.0f;
    modesUsed = 100.0f;
    randomFrequency = randomBandwidth = randomLevel = 1;
    listLevel = 0.0f;
}

SXRESULT SxReadModalModeList(ISxPluginMemAlloc* allocator, const uint8_t* data, uint32_t size, SxModalModeList& list) {
    // The list starts empty, so every failure below leaves nothing allocated in it.
    list = SxModalModeList();
    // Layout: a 4-byte float list level, a 2-byte mode count, then count records of
    // SxModalModeBlockSize bytes each; the first three floats of each record are read.
    if (!data || size < 6) return SX_InvalidParameter;
    float level;
    uint16_t count;
    std::memcpy(&level, data, 4);
    std::memcpy(&count, data + 4, 2);
    if (size < 6 + uint32_t(count) * SxModalModeBlockSize) return SX_InvalidParameter;
    const float listLevel = SxSanitizeParam(level, -96.0f, 96.0f, 0.0f);
    // An empty list sets only the level and allocates nothing.
    if (count == 0) {
        list.level = listLevel;
        return SX_Success;
    }
    SxModalMode* modes = SxFxAllocArray<SxModalMode>(allocator, count);
    if (!modes) return SX_InsufficientMemory;
    const uint8_t* p = data + 6;
    for (uint32_t i = 0; i < count; ++i, p += SxModalModeBlockSize) {
        float v[3];
        std::memcpy(v, p, sizeof v);
        modes[i].frequency = ModeValue(v[0], 0.0f, 1e6f, 0.0f);
        // The middle value is kept as given, while frequency and bandwidth are held to 0..1e6 with
        // 0 as the fallback.
        modes[i].secondValue = v[1];
        modes[i].bandwidth = ModeValue(v[2], 0.0f, 1e6f, 0.0f);
        // Offsets start at 0; Randomise may set them later, per instance.
        modes[i].levelOffset = 0.0f;
    }
    list.modes = modes;
    list.count = count;
    list.level = listLevel;
    return SX_Success;
}

SXRESULT CSxModalSynthParams::ReadModeList(const uint8_t* data, uint32_t size) {
    // The old list is freed first, so a failed read leaves no modes.
    FreeModes();
    SxModalModeList list;
    const SXRESULT result = SxReadModalModeList(allocator, data, size, list);
    if (result != SX_Success) return result;
    modes = list.modes;
    modeCount = list.count;
    listLevel = list.level;
    return SX_Success;
}

SXRESULT CSxModalSynthParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    // The variable part carries the mode list; a null value is passed with size 0, which the
    // reader refuses.
    if (paramID == kPluginParamVariablePart) return ReadModeList(static_cast<const uint8_t*>(value), value ? size : 0);
    float f;
    if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
    switch (paramID) {
        case ModalSynth_DryGain:
            // Gains arrive in dB and are stored as linear values.
            dryGain = SxParamDbToLinear(f);
            break;
        case ModalSynth_OutputGain:
            outputGain = SxParamDbToLinear(f);
            break;
        case ModalSynth_FreqShift:
            freqShift = Shift(f);
            break;
        case ModalSynth_FreqRange:
            freqRange = Shift(f);
            break;
        case ModalSynth_BandwidthShift:
            bandwidthShift = Shift(f);
            break;
        case ModalSynth_BandwidthRange:
            bandwidthRange = Shift(f);
            break;
        case ModalSynth_LevelSpread:
            levelSpread = Spread(f);
            break;
        case ModalSynth_ModesUsed:
            modesUsed = Percent(f);
            break;
        case ModalSynth_RandomFrequency:
            // Any nonzero value turns a random switch on.
            randomFrequency = f != 0.0f;
            break;
        case ModalSynth_RandomBandwidth:
            randomBandwidth = f != 0.0f;
            break;
        case ModalSynth_RandomLevel:
            randomLevel = f != 0.0f;
            break;
        default:
            return SX_InvalidParameter;
    }
    return SX_Success;
}

ISxPluginParam* CSxModalSynthParams::Clone(ISxPluginMemAlloc* cloneAllocator) {
    CSxModalSynthParams* copy = SxFxNew<CSxModalSynthParams>(cloneAllocator);
    if (!copy) return nullptr;
    // The copy frees its modes with the allocator that created it.
    copy->allocator = cloneAllocator;
    copy->dryGain = dryGain;
    copy->outputGain = outputGain;
    copy->freqShift = freqShift;
    copy->freqRange = freqRange;
    copy->bandwidthShift = bandwidthShift;
    copy->bandwidthRange = bandwidthRange;
    copy->levelSpread = levelSpread;
    copy->modesUsed = modesUsed;
    copy->randomFrequency = randomFrequency;
    copy->randomBandwidth = randomBandwidth;
    copy->randomLevel = randomLevel;
    copy->listLevel = listLevel;
    if (modeCount != 0) {
        // Without memory for the modes the copy has none.
        copy->modes = SxFxAllocArray<SxModalMode>(cloneAllocator, modeCount);
        if (copy->modes) {
            std::memcpy(copy->modes, modes, modeCount * sizeof(SxModalMode));
            copy->modeCount = modeCount;
        }
    }
    return copy;
}

SXRESULT CSxModalSynthParams::Init(ISxPluginMemAlloc* initAllocator, const void* block, uint32_t size) {
    // Stored before SetDefaults or SetParamsBlock, because both free modes through it.
    allocator = initAllocator;
    if (size != 0) return SetParamsBlock(block, size);
    SetDefaults();
    return SX_Success;
}

SXRESULT CSxModalSynthParams::Term(ISxPluginMemAlloc* termAllocator) { return SxFxDelete(this, termAllocator); }

SXRESULT CSxModalSynthParams::SetParamsBlock(const void* block, uint32_t size) {
    // The defaults go in first, so every refusal below leaves the defaults and no modes.
    SetDefaults();
    if (!block || size < SxModalSynthParamsHeaderSize) return SX_InvalidParameter;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    uint16_t count;
    // The mode count at byte 39 decides the size the block must have: the header plus count
    // records.
    std::memcpy(&count, bytes + 39, 2);
    SxParamsBlockReader reader(block, size, SxModalSynthParamsHeaderSize + uint32_t(count) * SxModalModeBlockSize);
    if (!reader.IsValid()) return reader.Result();
    // Eight floats (32 bytes) and three flag bytes occupy bytes 0 to 34.
    dryGain = SxParamDbToLinear(reader.ReadF32());
    outputGain = SxParamDbToLinear(reader.ReadF32());
    freqShift = Shift(reader.ReadF32());
    freqRange = Shift(reader.ReadF32());
    bandwidthShift = Shift(reader.ReadF32());
    bandwidthRange = Shift(reader.ReadF32());
    levelSpread = Spread(reader.ReadF32());
    modesUsed = Percent(reader.ReadF32());
    randomFrequency = reader.ReadU8() != 0;
    randomBandwidth = reader.ReadU8() != 0;
    randomLevel = reader.ReadU8() != 0;
    // The mode list starts at byte 35, with its level at 35, its count at 39 and the records after
    // that.
    const SXRESULT result = ReadModeList(bytes + 35, size - 35);
    // A failed list read returns the whole block to the defaults.
    if (result != SX_Success) SetDefaults();
    return result;
}

void CSxModalSynth::FreeAll() {
    SxFxFreeArray(allocator_, states_);
    SxFxFreeArray(allocator_, coefs_);
    SxFxFreeArray(allocator_, scratch_);
    SxFxFreeArray(allocator_, modes_);
    // The counts go to 0 along with the arrays, so Reset and Execute see no modes.
    modeCount_ = used_ = 0;
    scratchFrames_ = 0;
}

// Changes only this instance's copy of the modes, so that a parameter object shared by
// several instances is not randomised again by each.
void CSxModalSynth::Randomise() {
    const CSxModalSynthParams& p = *params_;
    // Shifted modes must stay below half the sample rate.
    const float nyquist = static_cast<float>(sampleRate_) / 2.0f;
    if (p.randomFrequency && (p.freqShift != 0.0f || p.freqRange != 0.0f)) {
        // One draw serves all modes, and the factor is 2^((shift + range*draw)/100). E.g. shift
        // 100 with range 0 gives 2, one octave up.
        const float k = std::pow(2.0f, (p.freqShift + p.freqRange * Draw()) * 0.01f);
        for (uint32_t i = 0; i < modeCount_;) {
            const float shifted = modes_[i].frequency * k;
            // A mode pushed to or past half the rate is removed by moving the last mode into its
            // place; a mode that is kept is raised to at least 20 Hz.
            if (shifted >= nyquist) {
                modes_[i] = modes_[--modeCount_];  // the mode moved in is looked at in turn
                continue;
            }
            modes_[i].frequency = shifted > 20.0f ? shifted : 20.0f;
            ++i;
        }
    }
    if (p.randomBandwidth && (p.bandwidthShift != 0.0f || p.bandwidthRange != 0.0f)) {
        // Bandwidth uses the same form of factor, with its own draw.
        const float k = std::pow(2.0f, (p.bandwidthShift + p.bandwidthRange * Draw()) * 0.01f);
        for (uint32_t i = 0; i < modeCount_; ++i) modes_[i].bandwidth *= k;
    }
    if (p.randomLevel && p.levelSpread != 0.0f) {
        const uint32_t pairs = modeCount_ >> 1;
        // Fewer than two modes have no pair to spread (and no count to wrap below zero).
        const uint32_t spread = pairs == 0 ? 0 : ((pairs - 1) >> 1) + 1;
        for (uint32_t i = 0; i < spread; ++i) {
            const float d = Draw() * p.levelSpread;
            modes_[2 * i].levelOffset = -d;
            modes_[2 * i + 1].levelOffset = d;
        }
    }
}

SXRESULT CSxModalSynth::TakeModes(ISxEffectPluginContext* context) {
    // The parameter object's list, when it has one, is copied so that this instance can randomise
    // its own.
    const uint32_t count = params_->modeCount;
    if (count != 0) {
        modes_ = SxFxAllocArray<SxModalMode>(allocator_, count);
        if (!modes_) return SX_InsufficientMemory;
        std::memcpy(modes_, params_->modes, count * sizeof(SxModalMode));
        modeCount_ = count;
        listLevel_ = params_->listLevel;
        return SX_Success;
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // Otherwise the list is read from the plug-in's media, if there is a context.
    if (context) context->GetPluginMedia(SxModalModesMediaIndex, data, size);
    if (!data) return SX_Success;  // no modes: the input passes as it came
    SxModalModeList list;
    const SXRESULT result = SxReadModalModeList(allocator_, data, size, list);
    // A malformed media list is reported as an invalid file instead of an invalid parameter.
    if (result != SX_Success) return result == SX_InvalidParameter ? SX_InvalidFile : result;
    modes_ = list.modes;
    modeCount_ = list.count;
    listLevel_ = list.level;
    return SX_Success;
}

SXRESULT CSxModalSynth::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                             SxAudioFormat& format) {
    allocator_ = allocator;
    params_ = static_cast<CSxModalSynthParams*>(params);
    // Only channel mask 0x4, a single channel, is accepted.
    if (format.channelMask != 0x4) return SX_UnsupportedChannelConfig;
    channels_ = 1;
    sampleRate_ = format.sampleRate ? format.sampleRate : 48000;
    // Frees whatever an earlier Init left before taking new modes.
    FreeAll();
    const SXRESULT taken = TakeModes(context);
    if (taken != SX_Success) return taken;
    Randomise();
    // Computes used_ = round(count * percent / 100); e.g. 10 modes at 55 % give 5.5 + 0.5,
    // truncated to 6.
    used_ = static_cast<uint32_t>(static_cast<float>(modeCount_) * params_->modesUsed * 0.01f + 0.5f);
    if (used_ > modeCount_) used_ = modeCount_;
    if (used_ > 0) {
        // Rounded up to whole groups of four, so 6 becomes 8; the states hold two values per mode
        // and the coefficients three.
        const uint32_t rounded = (used_ + 3) & ~3u;
        states_ = SxFxAllocArray<float>(allocator_, size_t(channels_) * rounded * 2);
        coefs_ = SxFxAllocArray<float>(allocator_, size_t(rounded) * 3);
        scratch_ = SxFxAllocArray<float>(allocator_, size_t(channels_) * kScratchFrames);
        scratchFrames_ = scratch_ ? kScratchFrames : 0;
        if (!states_ || !coefs_ || !scratch_) return SX_InsufficientMemory;
        const double a = std::acos(0.96);
        const double pi = 3.14159265358979323846;
        // A positive list level lowers every mode's gain by 10^(-level/20).
        const double listGain = std::pow(10.0, -listLevel_ * 0.05);
        for (uint32_t i = 0; i < used_; ++i) {
            const SxModalMode& mode = modes_[i];
            // A mode above half the rate (given, not shifted there) resonates at half the rate,
            // where the pole radius stays within the unit circle.
            const double w = std::fmin(2.0 * pi * mode.frequency / sampleRate_, pi);
            // Radius from bandwidth is r = exp(-pi*bw/fs), so a bandwidth of 0 gives 1 and wider
            // bands decay faster.
            double r = std::exp(-pi * mode.bandwidth / sampleRate_);
            if (r > 1.0) r = 1.0;
            // The radius floor falls linearly from 1 at w = 0 to 0.75 at w = a, stays at 0.75 up
            // to pi - a, then rises back to 1 at pi; the larger of the floor and r is used.
            const double floorR = w < a ? 1.0 - 0.25 * w / a : (w <= pi - a ? 0.75 : 0.75 + 0.25 * (w - (pi - a)) / a);
            const double rr = r > floorR ? r : floorR;
            // Each group of four modes takes 12 floats: four gains, then four a1, then four a2,
            // with mode i in lane i % 4.
            float* group = coefs_ + (i / 4) * 12;
            // The gain is 0.5, scaled by the mode's dB offset and by the list gain.
            group[i % 4] = static_cast<float>(0.5 * std::pow(10.0, mode.levelOffset * 0.05) * listGain);
            // Poles at radius rr and angle w give a1 = 2*rr*cos w and a2 = -rr^2.
            group[4 + i % 4] = static_cast<float>(2.0 * rr * std::cos(w));
            group[8 + i % 4] = static_cast<float>(-rr * rr);
        }
    }
    dryGain_ = params_->dryGain;
    outputGain_ = params_->outputGain;
    // The pole of the ring-out DC blocker; at 48000 Hz it is about 0.99738.
    dcR_ = static_cast<float>(1.0 - 125.66370614359172 / sampleRate_);
    return SX_Success;
}

SXRESULT CSxModalSynth::Term(ISxPluginMemAlloc* allocator) {
    FreeAll();
    return SxFxDelete(this, allocator);
}

SXRESULT CSxModalSynth::Reset() {
    // Clears the same rounded size that Init allocated.
    if (states_) std::memset(states_, 0, size_t(channels_) * ((used_ + 3) & ~3u) * 2 * sizeof(float));
    dcX1_ = dcY1_ = 0.0f;
    return SX_Success;
}

SXRESULT CSxModalSynth::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

void CSxModalSynth::Execute(SxAudioBuffer* buffer) {
    // Without modes, or with another channel layout, the buffer passes unchanged.
    if (channels_ == 0 || used_ == 0 || buffer->channelMask != 0x4) return;
    if (buffer->maxFrames > scratchFrames_) {
        // A longer buffer than any before: the scratch grows to it, or, without the memory, the
        // buffer passes as it came.
        float* grown = SxFxAllocArray<float>(allocator_, size_t(channels_) * buffer->maxFrames);
        if (!grown) return;
        SxFxFreeArray(allocator_, scratch_);
        scratch_ = grown;
        scratchFrames_ = buffer->maxFrames;
    }
    buffer->ZeroFillToMaxFrames();
    const uint32_t n = buffer->validFrames;
    float* x = buffer->Channel(0);
    // The scratch collects the summed resonator outputs over the valid frames.
    std::memset(scratch_, 0, n * sizeof(float));
    for (uint32_t i = 0; i < used_; ++i) {
        const float* group = coefs_ + (i / 4) * 12;
        const float c = group[i % 4], a1 = group[4 + i % 4], a2 = group[8 + i % 4];
        float y1 = states_[2 * i], y2 = states_[2 * i + 1];
        for (uint32_t k = 0; k < n; ++k) {
            // A two-pole recursion on the input. The output takes y minus y from two samples back,
            // which cancels at DC and at half the rate.
            const float y = x[k] + a1 * y1 + a2 * y2;
            scratch_[k] += c * (y - y2);
            y2 = y1;
            y1 = y;
        }
        // A state that is no longer finite is cleared, so the mode starts silent on the next
        // buffer.
        if (!std::isfinite(y1) || !std::isfinite(y2)) y1 = y2 = 0.0f;
        states_[2 * i] = y1;
        states_[2 * i + 1] = y2;
    }
    const float dryTarget = params_->dryGain, outTarget = params_->outputGain;
    // A changed gain is ramped linearly across this buffer and reaches its target on the last
    // frame; e.g. dry 1 to 0 over 4 frames gives 0.75, 0.5, 0.25, 0.
    if (dryTarget != dryGain_ || outTarget != outputGain_) {
        const float dryStep = (dryTarget - dryGain_) / static_cast<float>(n);
        const float outStep = (outTarget - outputGain_) / static_cast<float>(n);
        float dry = dryGain_, out = outputGain_;
        for (uint32_t k = 0; k < n; ++k) {
            dry += dryStep;
            out += outStep;
            x[k] = (dry * x[k] + scratch_[k]) * out;
        }
        dryGain_ = dryTarget;
        outputGain_ = outTarget;
    } else {
        // With steady gains the output is (dry*x + modes) * output gain.
        for (uint32_t k = 0; k < n; ++k) x[k] = (dryGain_ * x[k] + scratch_[k]) * outputGain_;
    }
    if (buffer->state == SX_NoMoreData) {
        // The ring-out, measured without its DC, keeps the voice alive down to -72 dB.
        double sum = 0.0;
        for (uint32_t k = 0; k < n; ++k) {
            // A one-pole DC blocker, y = x - x1 + R*y1, so a constant offset in the ring-out does
            // not count toward its energy.
            dcY1_ = x[k] - dcX1_ + dcR_ * dcY1_;
            dcX1_ = x[k];
            sum += double(dcY1_) * dcY1_;
        }
        // A blocker state that is no longer finite is cleared.
        if (!std::isfinite(dcY1_)) dcX1_ = dcY1_ = 0.0f;
        // Mean square over the buffer; at or above the threshold the voice is reported as still
        // producing data.
        if (sum / n >= 6.309573e-08) buffer->state = SX_DataReady;
    }
}

ISxPlugin* CreateModalSynth(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxModalSynth>(allocator); }
ISxPluginParam* CreateModalSynthParams(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxModalSynthParams>(allocator); }

}  // namespace SX
