#pragma once
// Whoosh: the rush of an object moving through the air along a path around the listener.
// Noise of a chosen colour excites resonators (deflectors) whose pitch and loudness follow the
// object's speed; the sound is attenuated by distance and panned by direction. The speed
// curve is jittered afresh for every cycle.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/curves/CSxConversionTable.h"
#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/plugins/synth/CSxWindSynth.h"
#include "sound/plugins/synth/SxDeflectorBank.h"
#include "sound/plugins/synth/SxSynthSource.h"

namespace SX {

struct SxWhooshDeflector {
    float frequency;
    float q;
    float gain;  // linear
};

struct SxWhooshPathPoint {
    float position;  // along the path, 0 .. length
    float x;
    float y;
};

constexpr uint16_t kMaxWhooshPathPoints = 4096;
// Control points per buffer are held to 1 .. this.
constexpr uint16_t kMaxWhooshControlPoints = 256;

// The whoosh synth's own parameter IDs beside those of SynthParamID: the base IDs of its driven
// values, in the order of CSxWhooshSynthParams::Value, then its other settings.
enum WhooshSynthParamID : int16_t {
    WhooshSynth_Speed = 0,
    WhooshSynth_Pitch = 20,
    WhooshSynth_Q = 23,
    WhooshSynth_Gain = 26,
    WhooshSynth_NoiseColour = 46,
    WhooshSynth_PathJitter = 47,
    WhooshSynth_SpeedJitter = 48,
    WhooshSynth_AttenuationOn = 49,
    WhooshSynth_TimeScale = 50,
    WhooshSynth_ControlPoints = 51,
    WhooshSynth_SpeedExponent = 52,
};

class CSxWhooshSynthParams final : public SxSynthParamSet<SxWhooshDeflector, 4> {
public:
    enum Value { kSpeed, kPitch, kQ, kGain };
    static_assert(kGain + 1 == kValueCount);
    static constexpr uint32_t kChangeAll = 15;
    static constexpr uint32_t kFixedSize = 77;

    explicit CSxWhooshSynthParams(ISxPluginMemAlloc* allocator) : SxSynthParamSet(allocator) { SetDefaults(); }
    ~CSxWhooshSynthParams() override;
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    // SX_InvalidParameter, keeping every value, for a block that is short, lists more than it
    // holds or exceeds the bounds.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;

    int32_t centreIndex = -1;
    uint16_t noiseColour = 0;
    float pathJitter = 0.0f;
    float speedJitter = 0.0f;
    uint16_t controlPoints = 1;
    uint8_t attenuationOn = 1;
    uint32_t changeMask = kChangeAll;
    SxWhooshPathPoint* path = nullptr;
    uint16_t pathCount = 0;
    float pathLength = 0.0f;

private:
    void SetDefaults();
    // Deflectors, curves and path, from the deflector count on: validated as a whole first.
    SXRESULT SetLists(const uint8_t* list, uint32_t size);
};

class CSxWhooshSynth final : public CSxSynthSource {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    void Execute(SxAudioBuffer* buffer) override;

private:
    friend struct platform::TestProbe<CSxWhooshSynth>;

    SXRESULT NextCycle() override;
    SXRESULT StartCycle();
    void Excite(float* out, uint32_t count);
    void Locate(float position);
    void FreeState();

    CSxWhooshSynthParams* params_ = nullptr;
    float speedOffset_ = 0.0f;
    uint32_t cursors_[CSxWhooshSynthParams::kValueCount] = {};
    bool firstStep_ = true;
    // Taken at Init: lists replaced during play reach only new sources, and the control
    // points stay those the curve values were sized for.
    uint32_t controlPoints_ = 1;
    SxWhooshDeflector* deflectors_ = nullptr;
    uint32_t deflectorCount_ = 0;
    SxWhooshPathPoint* path_ = nullptr;
    uint32_t pathCount_ = 0;
    float pathLength_ = 0.0f;
    SxCurvePoint* speedCurve_ = nullptr;  // the speed curve as it was at Init
    SxCurvePoint* jittered_ = nullptr;    // this cycle's copy
    uint32_t speedPoints_ = 0;
    float* curveValues_ = nullptr;  // control points x 4
    float* randoms_ = nullptr;      // per deflector: pitch, Q, gain factor
    float* speeds_ = nullptr;
    float* excitation_ = nullptr;
    SxResonatorBank bank_;
    SxSynthRandom random_;
    SxSynthRandom white_;
    SxPinkExcitation pink_;
    float red_ = 0.0f;
    BiquadFilter shaped_;
    float pathTotal_ = 0.0f;
    float pathFraction_ = 0.0f;
    float lastTime_ = 0.0f;
    float lastSpeed_ = 0.0f;
    uint32_t segment_ = 0;
    float x_ = 0.0f;
    float y_ = 0.0f;
};

ISxPlugin* CreateWhooshSynth(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateWhooshSynthParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
