// The speaker volumes of 1,000 positioned emitters beside a plain equal-power pan of the same
// emitters, and one frame of 32 buses with an insert effect each beside the bare mixing of the
// same buffers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/engine/mixbus/CSxMixBusNode.h"
#include "sound/engine/curves/CSxConversionTable.h"
#include "sound/engine/listener/SxSpeakerVolumes.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/dsp/SxMixKernels.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "tests/sound/engine/SxTestPlugins.h"

using namespace SX;

namespace {

// Each timed iteration computes volumes for all 1,000 objects, so items per second counts
// emitters.
constexpr uint32_t kEmitters = 1000;
constexpr uint32_t kBuses = 32;

// Sets up the memory manager with room for 8 pools and makes a 16 MiB heap pool (16 << 20 bytes)
// the default pool. The destructor terminates the manager and resets the default pool ID, so every
// engine object allocated from the pool has to be gone before it runs.
struct Memory {
    Memory() {
        SxMemoryMgrSettings settings;
        settings.maxPools = 8;
        MemoryMgr::Init(&settings);
        g_DefaultPoolId = MemoryMgr::CreatePool(nullptr, 16 << 20, 16, SxMemPool_Heap);
    }
    ~Memory() {
        MemoryMgr::Term();
        g_DefaultPoolId = SxInvalidPoolId;
    }
};

// Deterministic, so both pan benches see the same emitters. The angle steps 0.37 rad per index,
// the distance cycles 5 to 54 every 50, and the height cycles -3 to 3 every 7. For example, i = 52
// gives angle 19.24, distance 7 and height 0.
SxVector EmitterPosition(uint32_t i) {
    const float angle = static_cast<float>(i) * 0.37f;
    const float distance = 5.0f + static_cast<float>(i % 50);
    return {distance * std::cos(angle), static_cast<float>(i % 7) - 3.0f, distance * std::sin(angle)};
}

// The range argument is the channel mask. Three masks (4, 3 and 63) run over the same 1,000
// emitters.
void BM_SpeakerVolumes1000Emitters(benchmark::State& state) {
    Memory memory;
    CSxLEngine::InitListeners();
    CSxConversionTable dry, spread;
    const SxCurvePoint dryPoints[] = {{0, 0, SxCurve_Linear}, {100, -40, SxCurve_Linear}};
    const SxCurvePoint spreadPoints[] = {{0, 100, SxCurve_Linear}, {50, 0, SxCurve_Linear}};
    dry.Set(dryPoints, 2, SxCurveScaling_None);
    spread.Set(spreadPoints, 2, SxCurveScaling_None);
    SxAttenuationParams attenuation;
    attenuation.dryVolume = &dry;
    attenuation.spread = &spread;
    // Declared after memory, so the objects go before the pool is torn down. Their IDs run from 1
    // to 1000.
    std::vector<std::unique_ptr<CSxRegisteredObj>> objects;
    for (uint32_t i = 0; i < kEmitters; ++i) {
        objects.push_back(std::make_unique<CSxRegisteredObj>(i + 1));
        const SxSoundPosition position{EmitterPosition(i), {0, 0, 1}};
        objects.back()->SetPositions(&position, 1, 0, 0);
    }
    // One parameter block serves every emitter; only gameObject changes inside the timed loop.
    SxVoiceVolumeParams params;
    params.channelMask = static_cast<uint32_t>(state.range(0));
    params.positioned = true;
    params.positioningType = 3;
    params.attenuation = &attenuation;
    SxVoiceVolumes volumes;
    for (auto _ : state) {
        for (const auto& object : objects) {
            params.gameObject = object.get();
            volumes = SxComputeSpeakerVolumes(params);
            benchmark::DoNotOptimize(volumes.dry[0][0]);
        }
    }
    // Releases every object while the memory manager is still initialised.
    objects.clear();
    state.SetItemsProcessed(state.iterations() * kEmitters);
}
BENCHMARK(BM_SpeakerVolumes1000Emitters)->Arg(4)->Arg(3)->Arg(63);

// Anchor: distance, angle and an equal-power pair per emitter.
void BM_PlainPan1000Emitters(benchmark::State& state) {
    // Positions are built outside the timed loop, so only the distance, angle and pan math is
    // measured.
    std::vector<SxVector> positions;
    for (uint32_t i = 0; i < kEmitters; ++i) positions.push_back(EmitterPosition(i));
    float out[2];
    for (auto _ : state) {
        for (const SxVector& p : positions) {
            const float distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            const float angle = std::atan2(p.z, p.x);
            // An attenuation of 0.4 dB per unit of distance. For example, distance 10 gives -4 dB,
            // a gain of about 0.631.
            const float gain = std::pow(10.0f, -0.4f * distance / 20.0f);
            // The cosine and sine of the half angle give an equal-power pair, because their
            // squares sum to 1. Angle 0 gives (gain, 0), and angle π/2 gives about (0.707·gain,
            // 0.707·gain).
            out[0] = gain * std::cos(angle * 0.5f);
            out[1] = gain * std::sin(angle * 0.5f);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEmitters);
}
BENCHMARK(BM_PlainPan1000Emitters);

// A bus with fixed answers: no parent, a volume of -3 dB and one insert effect.
class BusChain final : public ISxBusObject {
public:
    explicit BusChain(SxUniqueID id, ISxEffectObject* effect) : m_id(id), m_effect(effect) {}
    SxUniqueID BusID() const override { return m_id; }
    ISxBusObject* ParentBus() const override { return nullptr; }
    float VolumeDb() const override { return -3.0f; }
    float LfeDb() const override { return 0.0f; }
    uint32_t ChannelMask() const override { return 0; }
    bool FeedsEnvironmental() const override { return false; }
    bool HasEffects() const override { return true; }
    bool BypassAllFx() const override { return false; }
    // Only slot 0 carries the effect; every other slot returns a default-constructed info.
    SxFxSlotInfo GetFx(uint32_t slot) const override {
        SxFxSlotInfo info;
        if (slot == 0) info.effect = m_effect;
        return info;
    }
    // Reference counting does nothing here; the buses vector's unique_ptrs own each bus.
    void AddRef() override {}
    void Release() override {}
    SXRESULT IncrementActivityCount(uint32_t) override { return SX_Success; }
    void DecrementActivityCount(uint32_t) override {}

private:
    SxUniqueID m_id;
    ISxEffectObject* m_effect;
};

// The effect reports the test gain plugin's key. Its parameter block is a single float of -1 dB.
class GainEffect : public ISxEffectObject {
public:
    uint32_t FxID() const override { return sxtest::kGainKey; }
    const void* ParamsBlock(uint32_t& size) const override {
        // The size out-parameter is set to the size of the float whose address is returned.
        size = sizeof m_db;
        return &m_db;
    }
    int32_t MediaID(uint32_t) const override { return -1; }
    void SubscribeRTPC(ISxPluginParam*, CSxRegisteredObj*) override {}

private:
    float m_db = -1.0f;
};

void BM_Frame32BusesOneEffectEach(benchmark::State& state) {
    Memory memory;
    // Plugins are registered before the engine starts and cleared only after Term.
    sxtest::RegisterTestPlugins();
    SxPlatformInitSettings settings;
    settings.channelMask = SxChannelMaskStereo;
    CSxLEngine::Init(settings);
    // One effect instance is shared by all 32 buses. It is declared before the nodes, so it
    // outlives their Release.
    GainEffect effect;
    std::vector<std::unique_ptr<BusChain>> buses;
    std::vector<CSxMixBusNode*> nodes;
    for (uint32_t b = 0; b < kBuses; ++b) {
        // The bus IDs run from 100 to 131.
        buses.push_back(std::make_unique<BusChain>(100 + b, &effect));
        nodes.push_back(CSxLEngine::GetVPLMixBus(buses.back().get()));
        nodes.back()->Connect();
    }
    std::vector<float> voice(SxFrameLength, 0.01f);
    SxSpeakerGains gains;
    // The previous and current gains are equal, so each mix applies a flat 0.7 with no ramp.
    gains.current[0] = gains.current[1] = gains.previous[0] = gains.previous[1] = 0.7f;
    for (auto _ : state) {
        for (CSxMixBusNode* node : nodes) {
            SxAudioBuffer buffer{voice.data(), 4, SX_DataReady, SxFrameLength, SxFrameLength};
            node->MixVoice(buffer, &gains, 0);
        }
        // The frame is performed once, after all 32 buses have received their voice.
        CSxLEngine::Perform();
    }
    // The nodes are released before the engine stops, and the plugin table is cleared after Term.
    for (CSxMixBusNode* node : nodes) node->Release();
    CSxLEngine::Stop();
    CSxLEngine::Term();
    SxPluginTable::Clear();
    state.SetItemsProcessed(state.iterations() * kBuses);
}
BENCHMARK(BM_Frame32BusesOneEffectEach);

// Anchor: the same voices mixed into 32 stereo buffers, a gain over each, and each added to one
// sum.
void BM_Plain32StereoMixes(benchmark::State& state) {
    std::vector<float> voice(SxFrameLength, 0.01f), sum(2 * SxFrameLength);
    std::vector<std::vector<float>> buses(kBuses, std::vector<float>(2 * SxFrameLength));
    SxSpeakerGains gains;
    gains.current[0] = gains.current[1] = gains.previous[0] = gains.previous[1] = 0.7f;
    const float ones[2] = {0.7f, 0.7f};
    for (auto _ : state) {
        for (auto& bus : buses) {
            // Each bus starts the frame from silence before the voice is mixed in.
            std::fill(bus.begin(), bus.end(), 0.0f);
            SxMixKernels::MixIntoStereo(voice.data(), bus.data(), SxFrameLength, gains, 0);
            // A flat 0.9, about -0.92 dB, is applied over each bus.
            for (float& s : bus) s *= 0.9f;
            // Adds the 2-channel bus into the sum with a gain of 0.7 at both ends of the frame.
            SxMixKernels::MixNode(bus.data(), sum.data(), 2, SxFrameLength, ones, ones);
        }
        // Keeps the bus and sum writes from being optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBuses);
}
BENCHMARK(BM_Plain32StereoMixes);

}  // namespace
