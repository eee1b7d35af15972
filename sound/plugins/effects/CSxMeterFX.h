#pragma once
// Meter: leaves the audio unchanged and measures its level in decibels with meter ballistics
// (attack, hold, release, range). With a game parameter assigned, the reading is written into
// it once per audio frame by one writer that all meters share.
#include <cstdint>

#include "sound/engine/plugin/ISxPlugin.h"

namespace SX {

constexpr uint32_t SxMeterFXParamsBlockSize = 25;

// The IDs SetParam and the game parameters bound to the meter name its parameters by.
enum MeterParamID : int16_t {
    Meter_Attack = 0,
    Meter_Release = 1,
    Meter_Mode = 2,
    Meter_MinLevel = 4,
    Meter_MaxLevel = 5,
    Meter_Hold = 6,
    Meter_GameParameter = 0x7FFF,  // the game parameter the meter writes
};

struct SxMeterFXParams {
    float attack = 0.0f;       // s, 0 instant
    float release = 0.1f;      // s, 0 instant
    float minLevel = -48.0f;   // dB
    float maxLevel = 6.0f;     // dB
    float hold = 0.0f;         // s
    uint8_t mode = 0;          // 0 peak, other RMS
    uint32_t gameParamID = 0;  // 0: none
};

class CSxMeterFXParams final : public ISxPluginParam, public SxMeterFXParams {
public:
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    // A block of any other size than 25 bytes is refused and the defaults are kept.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;
};

class CSxMeterRTPCWriter;

class CSxMeterFX final : public ISxInPlaceEffectPlugin {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT GetPluginInfo(SxPluginInfo& info) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    void Execute(SxAudioBuffer* buffer) override;
    SXRESULT TimeSkip(uint32_t) override { return SX_DataReady; }

    float Reading() const { return output_; }

private:
    float Level(const SxAudioBuffer& buffer, const SxMeterFXParams& params) const;
    void Ballistics(float level, float dt, const SxMeterFXParams& params);

    CSxMeterFXParams* params_ = nullptr;
    ISxEffectPluginContext* context_ = nullptr;
    ISxPluginMemAlloc* allocator_ = nullptr;
    CSxMeterRTPCWriter* writer_ = nullptr;
    uint32_t sampleRate_ = 0;
    float holdTimer_ = 0.0f;
    float held_ = 0.0f;
    float output_ = 0.0f;
    float slots_[8] = {};
};

// The writer's frame function, for the tests and the engine's frame: merges the values that
// the meters posted this frame (the larger level per game parameter) and writes them as global
// game-parameter values; it goes away at the first frame with no meter left.
void SxMeterWriterFrame(bool lastCall);

ISxPlugin* CreateMeterFX(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateMeterFXParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
