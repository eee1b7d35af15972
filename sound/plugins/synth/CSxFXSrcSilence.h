#pragma once
// Silence for a set duration, lengthened or shortened at each start by a random offset: a
// timed gap in a sequence. It plays for the voice's loop count.
#include <cstdint>

#include "sound/engine/plugin/ISxPlugin.h"

namespace SX {

constexpr uint32_t kSilenceParamsSize = 12;

// The IDs SetParam and the game parameters bound to the source name its parameters by.
enum SilenceParamID : int16_t {
    Silence_Duration = 0,
    Silence_RandomMinimum = 1,
    Silence_RandomMaximum = 2,
};

struct SxSilenceFXParams {
    float duration = 1.0f;       // seconds
    float randomMinimum = 0.0f;  // seconds added at least
    float randomMaximum = 0.0f;  // seconds added at most
};

class CSxFxSrcSilenceParams final : public ISxPluginParam {
public:
    // IDs 0 duration, 1 random minimum, 2 random maximum; SX_InvalidParameter for any other
    // ID or a missing value.
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;

    SxSilenceFXParams values;
};

class CSxFXSrcSilence final : public ISxSourcePlugin {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT GetPluginInfo(SxPluginInfo& info) override;
    // Leaves the format as offered; draws the random offset.
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    float GetDuration() const override;
    SXRESULT StopLooping() override;
    SXRESULT Seek(uint32_t) override { return SX_Success; }
    SXRESULT TimeSkip(uint32_t& frames) override;
    // Zeroes every channel of the frames it produces.
    void Execute(SxAudioBuffer* buffer) override;

private:
    uint32_t rate_ = 0;
    uint32_t bytesPerSample_ = 4;
    uint64_t produced_ = 0;  // bytes
    float offset_ = 0.0f;
    uint16_t loops_ = 1;
    float duration_ = 1.0f;
    CSxFxSrcSilenceParams* params_ = nullptr;
};

ISxPlugin* CreateSilenceSource(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateSilenceSourceParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
