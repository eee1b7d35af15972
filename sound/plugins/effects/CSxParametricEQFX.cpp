/*
 * Implements the three-band equaliser's parameter object and its in-place effect. Parameters
 * arrive one at a time through SetParam or whole as a 56-byte block, and each touched band is
 * marked in bandChanged. Execute reads the same parameter object through its pointer, redesigns
 * only the marked bands at the start of a buffer and clears their marks. The bands then run in
 * series over each processed channel, each with its own memories. Last, ApplyOutputGain gets the
 * previous buffer's level and this one's.
 */
#include "sound/plugins/effects/CSxParametricEQFX.h"

#include <cmath>

#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
float Level(float db) { return SxSanitizeParam(db, -96.0f, 96.0f, 0.0f); }
// Truncates toward zero, so 6.9 selects 6 (SxEQ_Peaking); 7 to 999 stay as types above
// SxEQ_Peaking, for which SxDesignEQBand returns value-initialised coefficients.
uint32_t TypeFromFloat(float value) {
    // Not a number or out of range: a type without a formula (a pass-through band).
    if (!(value >= 0.0f && value < 1000.0f)) return 1000;
    return static_cast<uint32_t>(value);
}
float LevelToLinear(float db) { return static_cast<float>(std::pow(10.0, double(db) * 0.05)); }
}  // namespace

SXRESULT CSxParameterEQFXParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    // Valid IDs run 0 to 16: 0 to 14 are five per band, 15 the output level and 16 the LFE switch,
    // which is read as one byte while all others are floats.
    if (paramID < 0 || paramID > ParametricEQ_ProcessLFE) return SX_InvalidParameter;
    // The effect copies processLFE only in its Init, so changing it here later does not change
    // which channels it processes.
    if (paramID == ParametricEQ_ProcessLFE) {
        uint8_t b;
        if (!SxFxReadValue(value, size, b)) return SX_InvalidParameter;
        processLFE = b != 0;
        return SX_Success;
    }
    float f;
    if (!SxFxReadValue(value, size, f)) return SX_InvalidParameter;
    if (paramID == ParametricEQ_OutputLevel) {
        outputLevel = Level(f);
        return SX_Success;
    }
    // Band and field come from dividing by the stride: ID 12 is band 2, field 2, its frequency.
    // Gain, frequency and Q are stored as given; only the type is filtered.
    SxEQBand& band = bands[paramID / ParametricEQ_BandStride];
    switch (paramID % ParametricEQ_BandStride) {
        case ParametricEQ_BandType:
            band.type = TypeFromFloat(f);
            break;
        case ParametricEQ_BandGain:
            band.gain = f;
            break;
        case ParametricEQ_BandFrequency:
            band.frequency = f;
            break;
        case ParametricEQ_BandQ:
            band.q = f;
            break;
        case ParametricEQ_BandOn:
            band.on = f != 0.0f;
            break;
    }
    // Any field change marks the band, so the next Execute recomputes its coefficients; unmarked
    // bands keep theirs.
    bandChanged[paramID / ParametricEQ_BandStride] = 1;
    return SX_Success;
}

ISxPluginParam* CSxParameterEQFXParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxParameterEQFXParams* copy = SxFxNew<CSxParameterEQFXParams>(allocator);
    // Only the SxParameterEQFXParams base is assigned, so bandChanged keeps the new object's
    // initialiser.
    if (copy) static_cast<SxParameterEQFXParams&>(*copy) = *this;
    return copy;  // its band flags start set
}

SXRESULT CSxParameterEQFXParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    // A zero size means no block, and the defaults are restored instead.
    if (size != 0) return SetParamsBlock(block, size);
    static_cast<SxParameterEQFXParams&>(*this) = SxParameterEQFXParams();
    for (uint8_t& flag : bandChanged) flag = 1;
    return SX_Success;
}

SXRESULT CSxParameterEQFXParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxParameterEQFXParams::SetParamsBlock(const void* block, uint32_t size) {
    SxParamsBlockReader reader(block, size, SxParameterEQFXParamsBlockSize);
    // Defaults and set flags come first, so a refused block still leaves a complete default state.
    // The reads total 56 bytes: three bands of 17 (u32 type, three f32, u8 switch), then the f32
    // level and the u8 switch.
    static_cast<SxParameterEQFXParams&>(*this) = SxParameterEQFXParams();
    for (uint8_t& flag : bandChanged) flag = 1;
    if (!reader.IsValid()) return reader.Result();
    for (SxEQBand& band : bands) {
        band.type = reader.ReadU32();
        band.gain = reader.ReadF32();
        band.frequency = reader.ReadF32();
        band.q = reader.ReadF32();
        band.on = reader.ReadU8() != 0;
    }
    outputLevel = Level(reader.ReadF32());
    processLFE = reader.ReadU8() != 0;
    return SX_Success;
}

SxBiquadCoefs SxDesignEQBand(const SxEQBand& band, uint32_t sampleRate) {
    static const uint32_t kCurves[] = {SxBiquad_LowPass,  SxBiquad_HighPass,  SxBiquad_BandPass, SxBiquad_Notch,
                                       SxBiquad_LowShelf, SxBiquad_HighShelf, SxBiquad_Peaking};
    // kCurves is indexed by type, so only types 0 to 6 reach SxDesignBiquad.
    if (band.type > SxEQ_Peaking) return SxBiquadCoefs();
    return SxDesignBiquad(kCurves[band.type], sampleRate, band.frequency, band.gain, band.q);
}

SXRESULT CSxParametricEQFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext*, ISxPluginParam* params,
                                 SxAudioFormat& format) {
    allocator_ = allocator;
    params_ = static_cast<CSxParameterEQFXParams*>(params);
    processLFE_ = params_->processLFE != 0;
    processed_ = SxChannelCount(format.channelMask);
    // A six-channel mask with an LFE and processLFE off processes five channels.
    if ((format.channelMask & SxChannelBitLFE) && !processLFE_) --processed_;
    sampleRate_ = format.sampleRate;
    if (processed_ != 0) {
        // Four floats per band per processed channel; when no channel is processed nothing is
        // allocated and Execute returns at once.
        memories_ = SxFxAllocArray<float>(allocator_, size_t(processed_) * SxEQBandCount * 4);
        if (!memories_) return SX_InsufficientMemory;
    }
    // Every band is flagged so the first Execute designs all three for this sample rate, and
    // prevLevel_ starts at the current level so the first buffer sees no level change.
    for (SxBiquadCoefs& c : coefs_) c = SxBiquadCoefs{0, 0, 0, 0, 0};
    for (uint8_t& flag : params_->bandChanged) flag = 1;
    prevLevel_ = LevelToLinear(params_->outputLevel);
    return SX_Success;
}

SXRESULT CSxParametricEQFX::Term(ISxPluginMemAlloc* allocator) {
    SxFxFreeArray(allocator_, memories_);
    return SxFxDelete(this, allocator);
}

SXRESULT CSxParametricEQFX::Reset() {
    // Clears filter history only; coefficients and flags are kept.
    if (memories_) std::memset(memories_, 0, size_t(processed_) * SxEQBandCount * 4 * sizeof(float));
    return SX_Success;
}

SXRESULT CSxParametricEQFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

void CSxParametricEQFX::Execute(SxAudioBuffer* buffer) {
    if (processed_ == 0 || buffer->validFrames == 0) return;
    bool on[SxEQBandCount];
    for (uint32_t b = 0; b < SxEQBandCount; ++b) {
        on[b] = params_->bands[b].on != 0;
        if (params_->bandChanged[b]) {
            coefs_[b] = SxDesignEQBand(params_->bands[b], sampleRate_);
            params_->bandChanged[b] = 0;
        }
    }
    const float level = LevelToLinear(params_->outputLevel);
    // A buffer with fewer channels than processed_ limits the loop to the channels it has.
    const uint32_t channels = processed_ < buffer->Channels() ? processed_ : buffer->Channels();
    // Each band runs over the whole buffer before the next, so they act in series; a band that is
    // off neither filters nor advances its memory.
    for (uint32_t b = 0; b < SxEQBandCount; ++b) {
        if (!on[b]) continue;
        // Memory for band b, channel c starts at (b × processed_ + c) × 4: with five processed
        // channels, band 1 channel 2 starts at 28.
        for (uint32_t c = 0; c < channels; ++c)
            SxBiquadProcess(coefs_[b], memories_ + (size_t(b) * processed_ + c) * 4, buffer->Channel(c),
                            buffer->validFrames);
    }
    ApplyOutputGain(*buffer, prevLevel_, level, processLFE_);
    prevLevel_ = level;
}

ISxPlugin* CreateParametricEQFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxParametricEQFX>(allocator); }
ISxPluginParam* CreateParametricEQFXParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxParameterEQFXParams>(allocator);
}

}  // namespace SX
