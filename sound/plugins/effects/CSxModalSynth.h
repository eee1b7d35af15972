#pragma once
// Modal synthesis: a mono input excites a bank of two-pole resonators (modes), each with a
// frequency, a bandwidth and a level, mixed with the dry input. The mode list may be
// randomised once per instance; the effect keeps running while its ring-out is audible. A
// parameter block that lists no modes leaves them to the effect's media (data index 0): a mode
// list measured from a struck object is data, shared by the effects that name it, and a bank or
// media file brings it.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/plugin/ISxPlugin.h"

namespace SX {

constexpr uint32_t SxModalSynthParamsHeaderSize = 41;
constexpr uint32_t SxModalModeBlockSize = 12;

// The IDs SetParam and the game parameters bound to the effect name its parameters by; its list
// of modes comes whole under kPluginParamVariablePart.
enum ModalSynthParamID : int16_t {
    ModalSynth_DryGain = 0,
    ModalSynth_FreqShift = 1,
    ModalSynth_FreqRange = 2,
    ModalSynth_BandwidthShift = 3,
    ModalSynth_BandwidthRange = 4,
    ModalSynth_LevelSpread = 5,
    ModalSynth_RandomFrequency = 6,
    ModalSynth_RandomBandwidth = 7,
    ModalSynth_RandomLevel = 8,
    ModalSynth_ModesUsed = 9,
    ModalSynth_OutputGain = 10,
};

struct SxModalMode {
    float frequency;    // Hz
    float secondValue;  // kept with the mode
    float bandwidth;    // Hz
    float levelOffset;  // dB, set by the level spread
};

// The data index of the media that holds the modes of an effect whose block lists none.
constexpr uint32_t SxModalModesMediaIndex = 0;

// A mode list as the parameter block holds it from offset 35, and as the modes' media holds it
// whole: f32 list level in dB, u16 count, then 12 bytes a mode (frequency, second value,
// bandwidth). Values out of range are held to it and not-a-number is taken as 0 (the list level,
// a mode's frequency or bandwidth).
struct SxModalModeList {
    SxModalMode* modes = nullptr;  // allocated through the allocator read with; null for none
    uint32_t count = 0;
    float level = 0.0f;
};
// SX_InvalidParameter when the bytes are fewer than the count needs, SX_InsufficientMemory when
// the modes cannot be allocated; `list` is left empty then.
SXRESULT SxReadModalModeList(ISxPluginMemAlloc* allocator, const uint8_t* data, uint32_t size, SxModalModeList& list);

class CSxModalSynthParams final : public ISxPluginParam {
public:
    ~CSxModalSynthParams() override;
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override;
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override;
    SXRESULT Init(ISxPluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    // 41 bytes and 12 a mode; a block of another size is refused and the defaults (no modes)
    // are kept.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override;

    ISxPluginMemAlloc* allocator = nullptr;
    float dryGain = 1.0f;     // linear
    float outputGain = 1.0f;  // linear
    float freqShift = 0.0f;   // hundredths of an octave
    float freqRange = 0.0f;
    float bandwidthShift = 0.0f;
    float bandwidthRange = 0.0f;
    float levelSpread = 0.0f;  // dB
    float modesUsed = 100.0f;  // percent
    uint8_t randomFrequency = 1;
    uint8_t randomBandwidth = 1;
    uint8_t randomLevel = 1;
    SxModalMode* modes = nullptr;
    uint32_t modeCount = 0;
    float listLevel = 0.0f;  // dB

private:
    void SetDefaults();
    // The list at offset 35 of the block: level, u16 count, the modes; size must cover them.
    SXRESULT ReadModeList(const uint8_t* data, uint32_t size);
    void FreeModes();
};

class CSxModalSynth final : public ISxInPlaceEffectPlugin {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override;
    SXRESULT Reset() override;
    SXRESULT GetPluginInfo(SxPluginInfo& info) override;
    // SX_UnsupportedChannelConfig for any input but mono (centre); SX_InvalidFile when the block
    // lists no modes and the effect's media is not a mode list.
    SXRESULT Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override;
    void Execute(SxAudioBuffer* buffer) override;
    SXRESULT TimeSkip(uint32_t) override { return SX_DataReady; }

private:
    friend struct platform::TestProbe<CSxModalSynth>;

    // The block's modes, or else the media's; the instance's own copy either way.
    SXRESULT TakeModes(ISxEffectPluginContext* context);
    void Randomise();
    void FreeAll();

    CSxModalSynthParams* params_ = nullptr;
    uint32_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    float* states_ = nullptr;   // y1, y2 per mode
    float* coefs_ = nullptr;    // per group of four modes: 4 c, 4 a1, 4 a2
    float* scratch_ = nullptr;  // one buffer's resonator sum
    uint32_t scratchFrames_ = 0;
    SxModalMode* modes_ = nullptr;
    uint32_t modeCount_ = 0;
    uint32_t used_ = 0;
    float listLevel_ = 0.0f;  // dB, of the list the modes came from
    float dryGain_ = 1.0f;
    float outputGain_ = 1.0f;
    ISxPluginMemAlloc* allocator_ = nullptr;
    float dcX1_ = 0.0f, dcY1_ = 0.0f, dcR_ = 0.0f;
};

ISxPlugin* CreateModalSynth(ISxPluginMemAlloc* allocator);
ISxPluginParam* CreateModalSynthParams(ISxPluginMemAlloc* allocator);

}  // namespace SX
