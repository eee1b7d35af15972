#pragma once
// A mono test or effect tone: sine, triangle, square or sawtooth from wavetables, white or
// pink noise, optionally swept in frequency over each loop, shaped by an envelope and scaled
// by a gain that glides to new values.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/plugin/ISxPlugin.h"

namespace SX {

constexpr uint32_t kToneGenParamsSize = 65;

// The IDs SetParam and the game parameters bound to the generator name its parameters by.
enum ToneGenParamID : int16_t {
    ToneGen_Gain = 0,
    ToneGen_StartFreq = 1,
    ToneGen_StartFreqRandMin = 2,
    ToneGen_StartFreqRandMax = 3,
    ToneGen_SweepOn = 4,
    ToneGen_SweepShape = 5,
    ToneGen_EndFreq = 6,
    ToneGen_EndFreqRandMin = 7,
    ToneGen_EndFreqRandMax = 8,
    ToneGen_Waveform = 9,
    ToneGen_EnvelopeMode = 10,
    ToneGen_Duration = 11,
    ToneGen_Attack = 12,
    ToneGen_Decay = 13,
    ToneGen_SustainTime = 14,
    ToneGen_SustainLevel = 15,
    ToneGen_Release = 16,
};

struct SxToneGenValues {
    float gainDb = 0.0f;
    float startFreq = 440.0f;
    float endFreq = 0.0f;
    float startFreqRandMin = 0.0f;
    float startFreqRandMax = 0.0f;
    uint8_t sweepOn = 0;
    uint32_t sweepShape = 0;  // 1 curved, else linear
    float endFreqRandMin = 0.0f;
    float endFreqRandMax = 0.0f;
    uint32_t waveform = 0;      // SxToneWaveform
    uint32_t envelopeMode = 0;  // 1 attack-decay-sustain-release, else a fixed duration
    float duration = 1.0f;
    float attack = 0.0f;
    float decay = 0.0f;
    float sustainTime = 0.0f;
    float sustainLevelDb = 0.0f;
    float release = 0.0f;
};

enum SxToneWaveform : uint32_t {
    SxTone_Sine = 0,
    SxTone_Triangle = 1,
    SxTone_Square = 2,
    SxTone_Sawtooth = 3,
    SxTone_WhiteNoise = 4,
    SxTone_PinkNoise = 5,
};

class CSxToneGenParams final : public ISxPluginParam {
public:
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    // SX_InvalidParameter, keeping the values, for a block shorter than its 65 bytes.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;

    SxToneGenValues values;
};

class CSxToneGen final : public ISxSourcePlugin {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT GetPluginInfo(SxPluginInfo& info) override;
    // SX_InsufficientMemory when the pink-noise rows cannot be had; SX_InvalidParameter for
    // an unknown waveform or a rate of 0.
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    float GetDuration() const override;
    SXRESULT StopLooping() override;
    SXRESULT Seek(uint32_t) override { return SX_Success; }
    SXRESULT TimeSkip(uint32_t&) override { return static_cast<SXRESULT>(0); }  // the host skips
    void Execute(SxAudioBuffer* buffer) override;

    uint32_t TotalSamples() const { return total_; }

private:
    friend struct platform::TestProbe<CSxToneGen>;

    // The white noise every tone generator of a thread draws from (all of them run on the
    // audio thread).
    static thread_local uint32_t s_noiseState;
    static float WhiteDraw();

    struct LowPass {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float Process(float x);
    };

    float Frequency(float f) const;
    float NextTableValue(float increment, const float* table);
    float NextOversampledValue(float increment, const float* table);
    float NextPink();

    uint32_t rate_ = 0;
    uint16_t loops_ = 1;
    bool finite_ = true;
    bool fadesIn_ = true;  // the envelope starts each loop at 0 (else at 1)
    uint32_t produced_ = 0;
    uint32_t position_ = 0;
    uint32_t total_ = 0;
    uint32_t samplesPerLoop_ = 0;
    uint32_t phaseIndex_ = 0;
    float phaseFraction_ = 0.0f;
    float startOffset_ = 0.0f;
    float endOffset_ = 0.0f;
    float frequencyLimit_ = 0.0f;
    uint32_t pinkMask_ = 0x3FFFFFFF;
    uint32_t pinkCounter_ = 0;
    float pinkSum_ = 0.0f;
    float pinkScale_ = 4.0f / 31.0f;
    float* pinkRows_ = nullptr;
    float steps_[4] = {};
    uint32_t lengths_[4] = {};
    uint16_t segment_ = 0;
    uint32_t intoSegment_ = 0;
    float envelopeGain_ = 0.0f;
    const float* table_ = nullptr;
    SxToneGenValues values_;  // taken at Init (the gain is read live)
    LowPass filters_[3];
    CSxToneGenParams* params_ = nullptr;
    ISxSourcePluginContext* context_ = nullptr;
    float glideStep_ = 0.0f;
    float glideSignedStep_ = 0.0f;
    float targetGain_ = 1.0f;
    float currentGain_ = 1.0f;
    uint32_t glideTaken_ = 0;
    uint32_t glideToTake_ = 0;
};

ISxPlugin* CreateToneGen(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateToneGenParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
