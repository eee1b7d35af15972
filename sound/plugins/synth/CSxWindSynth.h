#pragma once
// Wind: a gusting wind speed travels across deflectors placed around the listener; each is a
// noise-excited resonator whose pitch and loudness follow the speed that reaches it, delayed
// by its distance upwind, panned to one, two or four channels.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/curves/CSxConversionTable.h"
#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/plugins/synth/SxDeflectorBank.h"
#include "sound/plugins/synth/SxSynthCurves.h"
#include "sound/plugins/synth/SxSynthParamSet.h"
#include "sound/plugins/synth/SxSynthSource.h"

namespace SX {

struct SxWindDeflector {
    float distance;   // m
    float angle;      // degrees, 0 ahead, 90 to the right
    float frequency;  // Hz at a wind speed of 8
    float q;
    float gain;  // linear
};

// A block or replacement list may hold at most this many deflectors.
constexpr uint16_t kMaxSynthDeflectors = 1024;

// The wind synth's own parameter IDs beside those of SynthParamID: the base IDs of its driven
// values, in the order of CSxWindSynthParams::Value, then two numbers.
enum WindSynthParamID : int16_t {
    WindSynth_Speed = 0,
    WindSynth_Direction = 3,
    WindSynth_Gustiness = 6,
    WindSynth_GustRate = 9,
    WindSynth_Pitch = 20,
    WindSynth_Q = 23,
    WindSynth_Gain = 26,
    WindSynth_SpeedExponent = 46,
    WindSynth_TimeScale = 48,
};

class CSxWindSynthParams final : public SxSynthParamSet<SxWindDeflector, 7> {
public:
    enum Value { kSpeed, kDirection, kGustiness, kGustRate, kPitch, kQ, kGain };
    static_assert(kGain + 1 == kValueCount);
    static constexpr uint32_t kChangeAll = 63;
    static constexpr uint32_t kChangeDirection = 0x10000;
    static constexpr uint32_t kChangeDeflectors = 0x10016;
    static constexpr uint32_t kFixedSize = 89;

    explicit CSxWindSynthParams(ISxPluginMemAlloc* allocator) : SxSynthParamSet(allocator) { SetDefaults(); }
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    // SX_InvalidParameter, keeping every value, for a block that is short, lists more than
    // it holds, exceeds the bounds above or has a maximum distance that is not above 0.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;

    float maxDistance = 30.0f;
    uint32_t changeMask = kChangeAll;

private:
    void SetDefaults();
    // Deflector list and curve list from offset 89 of a block: validated as a whole first.
    SXRESULT SetDeflectorsAndCurves(const uint8_t* list, uint32_t size);
};

class CSxWindSynth final : public CSxSynthSource {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    void Execute(SxAudioBuffer* buffer) override;

private:
    friend struct platform::TestProbe<CSxWindSynth>;

    struct DeflectorState {
        float delayDistance, windSpeed, frequency, q, targetGain, pitchRandom, qRandom, gainFactor;
    };
    struct Gust {
        float target = 0, step = 0, value = 0, exponent = 0;
        SxSynthRandom random;
        float Sample(float speed, float gustiness, float gustRate, float bufferTime);
    };
    SXRESULT NextCycle() override;
    void FreeState();

    CSxWindSynthParams* params_ = nullptr;
    float offsets_[4] = {};  // speed, direction, gustiness, gust rate
    uint32_t cursors_[CSxWindSynthParams::kValueCount] = {};
    bool firstBuffer_ = true;
    // The deflectors as they were at Init: a list replaced during play does not reach a
    // source that is already playing.
    SxWindDeflector* deflectors_ = nullptr;
    uint32_t deflectorCount_ = 0;
    DeflectorState* states_ = nullptr;
    SxResonatorBank bank_;
    float* excitation_ = nullptr;
    SxPinkExcitation noise_;
    SxSynthRandom random_;
    Gust gust_;
    float* ring_ = nullptr;
    uint32_t ringSize_ = 0;
    uint32_t ringWrite_ = 0;
};

ISxPlugin* CreateWindSynth(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateWindSynthParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
