// The synthesised sources on one 1024-frame buffer and the motion mixing of four pads for one
// audio frame, beside plain reference loops: std::sin over a buffer, and a gain-and-add of a
// buffer into four others.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/pad/Pad.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/engine/motion/SxMotionVolumes.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/plugins/motion/CSxMotionGenerator.h"
#include "sound/plugins/motion/SxMotionPluginsRegistry.h"
#include "sound/plugins/synth/CSxToneGen.h"
#include "sound/plugins/synth/CSxWhooshSynth.h"
#include "sound/plugins/synth/CSxWindSynth.h"
#include "PluginBenchSupport.h"

namespace {

using namespace SX;
using pluginbench::CountingAllocator;
using pluginbench::EnsureDefaultPool;

// A stub source context: no loops, no stream manager, and a buffer length of 1024.
class SourceContext final : public ISxSourcePluginContext {
public:
    uint16_t GetNumLoops() const override { return 0; }
    ISxStreamMgr* GetStreamMgr() const override { return nullptr; }
    SxPlayingID GetPlayingID() const override { return 0; }
    uint16_t GetMaxBufferLength() const override { return 1024; }
};

// Runs a source endlessly on one buffer; the parameter object is set up by setup.
template <typename Setup>
void RunSource(benchmark::State& state, SxCreatePluginCallback create, SxCreateParamCallback createParams,
               uint32_t rate, uint32_t mask, Setup setup) {
    // The parameters get their defaults from Init, then setup overrides them, all before the
    // source is created and initialised so that Init sees the final values.
    EnsureDefaultPool();
    CountingAllocator allocator;
    SourceContext context;
    ISxPluginParam* params = createParams(&allocator);
    params->Init(&allocator, nullptr, 0);
    setup(params);
    auto* source = static_cast<ISxSourcePlugin*>(create(&allocator));
    SxAudioFormat format;
    format.sampleRate = rate;
    format.channelMask = mask;
    if (source->Init(&allocator, &context, params, format) != SX_Success) {
        state.SkipWithError("init failed");
    } else {
        // 1024 planar frames per channel in the mask. The source writes the buffer on each call,
        // so no input is filled in.
        std::vector<float> samples(SxChannelCount(format.channelMask) * 1024u);
        SxAudioBuffer buffer;
        buffer.data = samples.data();
        buffer.channelMask = format.channelMask;
        buffer.maxFrames = 1024;
        pluginbench::RunWithoutAllocating(state, allocator, samples.data(), [&] { source->Execute(&buffer); });
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    source->Term(&allocator);
    params->Term(&allocator);
}

// The phase advances by 0.0575 rad per sample, 58.88 rad per buffer. The fmod after each buffer
// keeps the phase small so sin's argument stays in range.
void BM_ReferenceSinLoop(benchmark::State& state) {
    std::vector<float> out(1024);
    float phase = 0.0f;
    for (auto _ : state) {
        for (float& x : out) {
            x = std::sin(phase);
            phase += 0.0575f;
        }
        phase = std::fmod(phase, 6.2831855f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

// Arg: the waveform; sweep when the second argument is 1.
void BM_ToneGen(benchmark::State& state) {
    const uint32_t waveform = uint32_t(state.range(0));
    const uint8_t sweep = uint8_t(state.range(1));
    // A mono tone, sweeping to 2000 over a duration of 1000 when sweep is 1.
    RunSource(state, CreateToneGen, CreateToneGenParams, 48000, 0x4, [&](ISxPluginParam* p) {
        auto& v = static_cast<CSxToneGenParams*>(p)->values;
        v.waveform = waveform;
        v.sweepOn = sweep;
        v.endFreq = 2000.0f;
        v.duration = 1000.0f;
    });
}

void BM_MotionGenerator(benchmark::State& state) {
    // Runs at 375 Hz on two channels; both curves get the same four points.
    RunSource(state, CreateMotionGenerator, CreateMotionGeneratorParams, 375, 0x3, [](ISxPluginParam* p) {
        const SxCurvePoint points[] = {{0, 0, 4}, {0.25f, 1, 4}, {0.5f, 0.2f, 4}, {1, 0, 4}};
        auto* params = static_cast<CSxMotionGeneratorParams*>(p);
        params->curves[0].Set(points, 4, 0);
        params->curves[1].Set(points, 4, 0);
    });
}

// Arg: deflectors; stereo.
void BM_WindSynth(benchmark::State& state) {
    const uint16_t count = uint16_t(state.range(0));
    RunSource(state, CreateWindSynth, CreateWindSynthParams, 48000, 0x3, [&](ISxPluginParam* p) {
        // Count as a uint16, then a float of 30, then 20 bytes (five floats) per deflector, and
        // two trailing zero bytes. Four deflectors make 6 + 80 + 2 = 88 bytes.
        std::vector<uint8_t> list(6 + 20 * count + 2, 0);
        const float maxDistance = 30.0f;
        std::memcpy(list.data(), &count, 2);
        std::memcpy(list.data() + 2, &maxDistance, 4);
        for (uint16_t k = 0; k < count; ++k) {
            // Deflector 1, for example, is {2, 20, 250, 4, 0}.
            const float d[5] = {1.0f + k, 20.0f * k, 200.0f + 50.0f * k, 4.0f, 0.0f};
            std::memcpy(list.data() + 6 + 20 * k, d, 20);
        }
        // The whole list goes in as one blob, then a float of 0 is set under ID 26.
        p->SetParam(0x7FFF, list.data(), uint32_t(list.size()));
        const float gainDb = 0.0f;
        p->SetParam(26, &gainDb, 4);
    });
}

// Arg: the noise colour; eight deflectors passing by in stereo, four control points a buffer.
void BM_WhooshSynth(benchmark::State& state) {
    const uint16_t colour = uint16_t(state.range(0));
    RunSource(state, CreateWhooshSynth, CreateWhooshSynthParams, 48000, 0x3, [&](ISxPluginParam* p) {
        const uint16_t count = 8;
        // Layout: count, eight 12-byte deflectors, the curve and path-point counts, a length, then
        // two three-float path points. That is 2 + 96 + 2 + 2 + 4 + 24 = 130 bytes.
        std::vector<uint8_t> list;
        auto put = [&](const void* v, size_t n) {
            list.insert(list.end(), static_cast<const uint8_t*>(v), static_cast<const uint8_t*>(v) + n);
        };
        put(&count, 2);
        for (uint16_t k = 0; k < count; ++k) {
            // Deflector k is {200 + 100k, 4, 0}.
            const float d[3] = {200.0f + 100.0f * k, 4.0f, 0.0f};
            put(d, 12);
        }
        const uint16_t curves = 0, pathPoints = 2;
        const float length = 1.0f;
        const float path[6] = {0.0f, -1.0f, 0.1f, 1.0f, 1.0f, 0.1f};
        put(&curves, 2);
        put(&pathPoints, 2);
        put(&length, 4);
        put(path, sizeof path);
        p->SetParam(0x7FFF, list.data(), uint32_t(list.size()));
        const float off = 0.0f, gainDb = 0.0f, speed = 60.0f;
        const uint16_t points = 4;
        // Four scalar parameters follow the blob, then the colour from range(0) and the points
        // count as uint16s.
        p->SetParam(2, &off, 4);
        p->SetParam(26, &gainDb, 4);
        p->SetParam(0, &speed, 4);
        p->SetParam(46, &colour, 2);
        p->SetParam(51, &points, 2);
    });
}

void BM_ReferenceMixIntoFour(benchmark::State& state) {
    // mixes holds four regions of 3072 floats, which adds up to 12288.
    std::vector<float> voice(2048, 0.25f), mixes(4 * 2048 + 4 * 1024, 0.0f);
    for (auto _ : state) {
        for (int p = 0; p < 4; ++p) {
            float* out = mixes.data() + p * 3072;
            for (size_t i = 0; i < 1024; ++i) out[i] += voice[i] * 0.5f;
            // Each region gets 1024 scaled samples, plus the first 16 samples again at offsets
            // 1024 to 1039.
            for (size_t i = 0; i < 16; ++i) out[1024 + i] += voice[i] * 0.5f;
        }
        benchmark::DoNotOptimize(mixes.data());
    }
}

// Four players, each with a pad: one audio voice (mono, 1024 frames) and one motion voice
// (two channels, a motion frame) mixed for all four, the frame closed and the levels sent.
void BM_MotionMixingFourPads(benchmark::State& state) {
    // Order matters: the default pool must exist before the effects allocator uses it, and the
    // motion plugins are registered and the pads connected before a device is added for each
    // player.
    EnsureDefaultPool();
    g_LEngineFxAllocator.SetPool(g_DefaultPoolId);
    SxPluginTable::Clear();
    RegisterMotionPlugins();
    for (uint32_t p = 0; p < 4; ++p) platform::ConnectPad(p);
    CSxMotionDeviceMgr* mgr = CSxMotionDeviceMgr::Get();
    for (uint8_t p = 0; p < 4; ++p) mgr->AddPlayerMotionDevice(p, 0, kRumbleDeviceID, nullptr);
    // Two channels of one motion frame, whose length MotionFrames derives from 48000.
    std::vector<float> audio(1024), motion(2 * CSxMotionDeviceMgr::MotionFrames(48000));
    SxAudioBuffer audioBuffer, motionBuffer;
    audioBuffer.data = audio.data();
    audioBuffer.channelMask = 0x4;
    audioBuffer.maxFrames = audioBuffer.validFrames = 1024;
    motionBuffer.data = motion.data();
    motionBuffer.channelMask = 0x3;
    motionBuffer.maxFrames = motionBuffer.validFrames = uint16_t(motion.size() / 2);
    // The audio voice reaches both motors through its centred pan, the motion voice's channels
    // each their own; each player at its own gain.
    SxSpeakerGains audioSpeakers[1], motionSpeakers[2];
    // The mono voice reaches both outputs at 0.7071.
    audioSpeakers[0].current[0] = audioSpeakers[0].current[1] = 0.7071f;
    // Motion channel 0 feeds only output 0, and channel 1 only output 1.
    motionSpeakers[0].current[0] = motionSpeakers[1].current[1] = 1.0f;
    // Each player's gain is half the one before.
    const float gains[4] = {1.0f, 0.5f, 0.25f, 0.125f};
    SxMotionVolumes audioVolumes, motionVolumes;
    uint32_t frame = 0;
    for (auto _ : state) {
        // Levels that change every frame, so that every pad is written.
        const float level = 0.1f + 0.8f * float(frame++ % 64) / 64.0f;
        for (float& x : audio) x = level;
        for (float& x : motion) x = level;
        // The volumes are opened, set for all four players and closed before mixing, and advanced
        // after both voices are mixed.
        audioVolumes.Begin();
        motionVolumes.Begin();
        for (uint32_t p = 0; p < 4; ++p) {
            audioVolumes.SetFromSpeakers(p, audioSpeakers, 1, gains[p]);
            motionVolumes.SetFromSpeakers(p, motionSpeakers, 2, gains[p]);
        }
        audioVolumes.End();
        motionVolumes.End();
        mgr->MixVoice(audioBuffer, false, audioVolumes, 1);
        mgr->MixVoice(motionBuffer, true, motionVolumes, 1);
        audioVolumes.Advance();
        motionVolumes.Advance();
        // Closes the frame, then sends the levels to the pads.
        mgr->ProcessFrame();
        mgr->RenderData();
    }
    // Removes the manager, the plugins and the pads, so the next benchmark starts from nothing.
    CSxMotionDeviceMgr::Destroy();
    SxPluginTable::Clear();
    platform::ResetPads();
}

}  // namespace

BENCHMARK(BM_ReferenceSinLoop);
// Pairs are (waveform, sweep).
BENCHMARK(BM_ToneGen)->Args({0, 0})->Args({0, 1})->Args({2, 0})->Args({2, 1})->Args({4, 0})->Args({5, 0});
BENCHMARK(BM_MotionGenerator);
BENCHMARK(BM_WindSynth)->Arg(4)->Arg(16);
BENCHMARK(BM_WhooshSynth)->Arg(0)->Arg(1)->Arg(3);
BENCHMARK(BM_ReferenceMixIntoFour);
BENCHMARK(BM_MotionMixingFourPads);
