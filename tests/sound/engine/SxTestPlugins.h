/*
 * Defines two effect plug-ins registered under one test company: a gain effect whose parameter
 * object turns a dB value into a linear gain, which the effect multiplies into each channel, and a
 * second key whose effect creator always returns null. Every object is built with placement new in
 * memory from the host's allocator, and destroyed by hand back into that allocator. The effect
 * records its Init, Term, Reset and Execute calls in the shared g_gain, which also chooses what
 * Init answers and whether Execute writes a NaN. RegisterTestPlugins records both creators and
 * clears g_gain.
 */
#pragma once
// Small plug-ins for the engine's tests: a gain effect whose parameter block is one f32 in dB,
// with counters of what the host asked of it, and creators that fail on purpose.
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/engine/plugin/SxPluginTable.h"

namespace sxtest {

using namespace SX;

constexpr uint32_t kTestCompany = 64;
constexpr uint32_t kGainPluginID = 7;
constexpr uint32_t kFailingPluginID = 8;
constexpr uint32_t kGainKey = SxPluginKey(SxPluginType_Effect, kTestCompany, kGainPluginID);
constexpr uint32_t kFailingKey = SxPluginKey(SxPluginType_Effect, kTestCompany, kFailingPluginID);

// The gain plug-in's parameter block: its gain in dB.
inline std::vector<uint8_t> DbBlock(float db) {
    // Four bytes, the one field's size; memcpy copies the float's bytes in host byte order.
    std::vector<uint8_t> block(4);
    std::memcpy(block.data(), &db, 4);
    return block;
}

template <typename T>
T* Make(ISxPluginMemAlloc* allocator) {
    // A failed allocation gives null without constructing anything, and the creators pass that
    // null on.
    void* memory = allocator->Malloc(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}

template <typename T>
SXRESULT Destroy(T* object, ISxPluginMemAlloc* allocator) {
    // The memory came from Malloc, not new, so the destructor runs explicitly before Free; the
    // allocator must be the one that made the object.
    object->~T();
    allocator->Free(object);
    return SX_Success;
}

struct GainCounters {
    int executes = 0, resets = 0, inits = 0, terms = 0;
    bool emitNaN = false;
    SXRESULT initAnswer = SX_Success;  // what the effect's Init answers
};
// Inline, so every translation unit of the tests shares this one set of counters.
inline GainCounters g_gain;

class TestGainParams final : public ISxPluginParam {
public:
    SXRESULT SetParam(int16_t paramID, const void* value, uint32_t size) override {
        // Only parameter 0 with exactly four bytes is taken; anything else leaves gain and changed
        // as they were.
        if (paramID != 0 || size != sizeof(float)) return SX_InvalidParameter;
        float db;
        std::memcpy(&db, value, sizeof db);
        gain = SxParamDbToLinear(db);
        changed = 1;
        return SX_Success;
    }
    ISxPluginParam* Clone(ISxPluginMemAlloc* allocator) override {
        TestGainParams* copy = Make<TestGainParams>(allocator);
        if (copy) {
            copy->gain = gain;
            copy->changed = 1;
        }
        return copy;
    }
    SXRESULT Init(ISxPluginMemAlloc*, const void* block, uint32_t size) override {
        // An empty block means unity gain, with nothing read.
        if (size == 0) {
            gain = 1.0f;
            return SX_Success;
        }
        return SetParamsBlock(block, size);
    }
    SXRESULT Term(ISxPluginMemAlloc* allocator) override { return Destroy(this, allocator); }
    // A block of any other size than its one field is refused: the defaults stay.
    SXRESULT SetParamsBlock(const void* block, uint32_t size) override {
        SxParamsBlockReader reader(block, size, sizeof(float));
        gain = SxParamDbToLinear(reader.ReadF32(0.0f));
        changed = 1;
        return reader.Result();
    }
    float gain = 1.0f;
    uint8_t changed = 0;
};

class TestGainFX final : public ISxInPlaceEffectPlugin {
public:
    SXRESULT Init(ISxPluginMemAlloc*, ISxEffectPluginContext* context, ISxPluginParam* params,
                  SxAudioFormat& format) override {
        ++g_gain.inits;
        m_context = context;
        // The cast assumes params came from CreateGainFXParams, the params creator both keys
        // register; Execute reads its gain on every call.
        m_params = static_cast<TestGainParams*>(params);
        m_format = format;
        // Counted and stored before the configured answer, so a failing Init still shows in inits.
        return g_gain.initAnswer;
    }
    SXRESULT Term(ISxPluginMemAlloc* allocator) override {
        ++g_gain.terms;
        return Destroy(this, allocator);
    }
    SXRESULT Reset() override {
        ++g_gain.resets;
        return SX_Success;
    }
    SXRESULT GetPluginInfo(SxPluginInfo& info) override {
        info.type = SxPluginType_Effect;
        info.inPlace = 1;
        info.reserved = 0;
        return SX_Success;
    }
    void Execute(SxAudioBuffer* buffer) override {
        ++g_gain.executes;
        for (uint32_t c = 0; c < buffer->Channels(); ++c) {
            ApplyGain(buffer->Channel(c), buffer->validFrames, m_params->gain);
            // Puts a NaN at sample 3 of every channel, after the gain has been applied.
            if (g_gain.emitNaN) buffer->Channel(c)[3] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    // Answers SX_DataReady without moving any state.
    SXRESULT TimeSkip(uint32_t) override { return SX_DataReady; }

    ISxEffectPluginContext* m_context = nullptr;
    TestGainParams* m_params = nullptr;
    SxAudioFormat m_format;
};

inline ISxPlugin* CreateGainFX(ISxPluginMemAlloc* allocator) { return Make<TestGainFX>(allocator); }
inline ISxPluginParam* CreateGainFXParams(ISxPluginMemAlloc* allocator) { return Make<TestGainParams>(allocator); }
// Registered under kFailingKey beside the gain's params creator, so its parameters can be made but
// its effect never is.
inline ISxPlugin* CreateNothing(ISxPluginMemAlloc*) { return nullptr; }

inline void RegisterTestPlugins() {
    SxPluginTable::RegisterPlugin(SxPluginType_Effect, kTestCompany, kGainPluginID, CreateGainFX, CreateGainFXParams);
    SxPluginTable::RegisterPlugin(SxPluginType_Effect, kTestCompany, kFailingPluginID, CreateNothing,
                                  CreateGainFXParams);
    // Cleared on each registration: zero counts, Init succeeding, no NaN.
    g_gain = GainCounters();
}

}  // namespace sxtest
