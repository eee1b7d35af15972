#pragma once
// Look-ahead peak limiter: the signal is delayed by the look-ahead time so that the gain
// reduction is in place when a peak leaves the delay. The detector follows the absolute peak
// held for the look-ahead length; the reduction follows a ratio with a release time.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/engine/plugin/SxPluginDsp.h"

namespace SX {

constexpr uint32_t SxPeakLimiterFXParamsBlockSize = 22;

// The IDs SetParam and the game parameters bound to the limiter name its parameters by: five
// numbers, then two switches.
enum PeakLimiterParamID : int16_t {
    PeakLimiter_Threshold = 0,
    PeakLimiter_Ratio = 1,
    PeakLimiter_LookAheadTime = 2,
    PeakLimiter_ReleaseTime = 3,
    PeakLimiter_OutputGain = 4,
    PeakLimiter_ProcessLFE = 5,
    PeakLimiter_ChannelLink = 6,
};

struct SxPeakLimiterFXParams {
    float threshold = -12.0f;  // dB
    float ratio = 10.0f;
    float releaseTime = 0.2f;  // s
    float outputGain = 1.0f;   // linear
    uint8_t settingsChanged = 0;
    float lookAheadTime = 0.01f;  // s
    uint8_t processLFE = 1;
    uint8_t channelLink = 1;
    uint8_t layoutChanged = 0;
};

class CSxPeakLimiterFXParams final : public ISxPluginParam, public SxPeakLimiterFXParams {
public:
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    // A block of any other size than 22 bytes is refused and the defaults are kept.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;
};

class CSxPeakLimiterFX final : public ISxInPlaceEffectPlugin {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT GetPluginInfo(SxPluginInfo& info) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    void Execute(SxAudioBuffer* buffer) override;
    SXRESULT TimeSkip(uint32_t) override { return SX_DataReady; }

    bool IsLinked() const { return linked_; }

private:
    friend struct platform::TestProbe<CSxPeakLimiterFX>;

    struct Detector {
        float reduction;  // dB
        float heldPeak;
        uint32_t holdLeft;
    };
    SXRESULT SetUpLayout();
    void FreeLayout();
    float Gain(Detector& detector, float peak) const;
    void FirstScan(const SxAudioBuffer& buffer, uint32_t channels);
    void ProcessIndependent(SxAudioBuffer& buffer);
    void ProcessLinked(SxAudioBuffer& buffer);

    bool linked_ = false;
    CSxPeakLimiterFXParams* params_ = nullptr;
    ISxPluginMemAlloc* allocator_ = nullptr;
    float prevOutputGain_ = 1.0f;
    uint32_t sampleRate_ = 0;
    uint32_t channelMask_ = 0;
    uint32_t processed_ = 0;
    uint32_t detectorCount_ = 0;
    uint32_t lookAhead_ = 0;
    Detector* detectors_ = nullptr;
    float* line_ = nullptr;
    uint32_t position_ = 0;
    SxFXTailHandler tail_;
    float releaseCoef_ = 0.0f;
    float attackCoef_ = 0.0f;
    bool firstBuffer_ = true;
    // Parameters as taken at the last settings change.
    float threshold_ = -12.0f;
    float ratio_ = 10.0f;
};

ISxPlugin* CreatePeakLimiterFX(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreatePeakLimiterFXParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
