#pragma once
// Compressor and expander: an RMS detector in decibels, a gain-reduction envelope with its
// own attack and release, a gain curve set by a ratio, and an output gain. The compressor
// lowers what lies above the threshold, the expander what lies below it. Channels are
// processed independently or linked to one detector.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/plugin/ISxPlugin.h"

namespace SX {

enum class SxDynamicsKind { Compressor, Expander };

constexpr uint32_t SxDynamicsFXParamsBlockSize = 22;

// The IDs SetParam and the game parameters bound to the compressor or expander name its
// parameters by: five numbers, then two switches.
enum DynamicsParamID : int16_t {
    Dynamics_Threshold = 0,
    Dynamics_Ratio = 1,
    Dynamics_AttackTime = 2,
    Dynamics_ReleaseTime = 3,
    Dynamics_OutputGain = 4,
    Dynamics_ProcessLFE = 5,
    Dynamics_ChannelLink = 6,
};

struct SxDynamicsFXParams {
    float threshold = -12.0f;  // dB
    float ratio = 4.0f;        // x:1
    float attackTime = 0.01f;  // s
    float releaseTime = 0.1f;  // s
    float outputGain = 1.0f;   // linear
    uint8_t processLFE = 1;
    uint8_t channelLink = 1;

    static SxDynamicsFXParams Defaults(SxDynamicsKind kind);
};

template <SxDynamicsKind Kind>
class CSxDynamicsFXParams final : public ISxPluginParam, public SxDynamicsFXParams {
public:
    CSxDynamicsFXParams() : SxDynamicsFXParams(Defaults(Kind)) {}
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    // A block of any other size than 22 bytes is refused and the defaults are kept.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;
};

using CSxCompressorFXParams = CSxDynamicsFXParams<SxDynamicsKind::Compressor>;
using CSxExpanderFXParams = CSxDynamicsFXParams<SxDynamicsKind::Expander>;

template <SxDynamicsKind Kind>
class CSxDynamicsFX final : public ISxInPlaceEffectPlugin {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT GetPluginInfo(SxPluginInfo& info) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    void Execute(SxAudioBuffer* buffer) override;
    SXRESULT TimeSkip(uint32_t) override { return SX_DataReady; }

private:
    friend struct platform::TestProbe<CSxDynamicsFX>;

    struct Detector {
        float reduction;  // dB
        float power;
    };
    void UpdateCoefficients(const SxDynamicsFXParams& params);
    float Gain(Detector& detector, float power, const SxDynamicsFXParams& params) const;
    void ProcessIndependent(SxAudioBuffer& buffer, uint32_t channels, const SxDynamicsFXParams& params);
    void ProcessLinked(SxAudioBuffer& buffer, uint32_t channels, const SxDynamicsFXParams& params);

    CSxDynamicsFXParams<Kind>* params_ = nullptr;
    bool linked_ = false;
    float prevOutputGain_ = 1.0f;
    uint32_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    uint32_t detectorCount_ = 0;
    float rmsCoef_ = 0.0f;
    Detector* detectors_ = nullptr;
    float attackTime_ = 0.0f;
    float attackCoef_ = 0.0f;
    float releaseTime_ = 0.0f;
    float releaseCoef_ = 0.0f;
    bool processLFE_ = true;
    ISxPluginMemAlloc* allocator_ = nullptr;
};

using CSxCompressorFX = CSxDynamicsFX<SxDynamicsKind::Compressor>;
using CSxExpanderFX = CSxDynamicsFX<SxDynamicsKind::Expander>;

ISxPlugin* CreateCompressorFX(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateCompressorFXParams(ISxPluginMemAlloc* allocator);
ISxPlugin* CreateExpanderFX(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateExpanderFXParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
