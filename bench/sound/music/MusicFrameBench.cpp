// The music engine's audio-frame step for 16 music contexts, each a switch container playing a
// minute-long segment with a change to another segment pending on its exit cue (anchor: the
// same 16 contexts with no change pending). The contexts are restarted every 2,000 frames, out
// of the timing, so that the pending changes never complete.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/index/CSxIndexable.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/records/SxHircReader.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/music/CSxMusicRenderer.h"
#include "sound/music/SxMusicEngine.h"
#include "sound/music/SxMusicSync.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxMediaMap.h"
#include "tests/sound/engine/SxNoFileStreams.h"
#include "tools/bankwriter/MusicRecords.h"
#include "tools/mediawriter/MediaWriter.h"

namespace {

using namespace SX;
namespace bw = bankwriter;

constexpr int kContexts = 16;
constexpr int kFramesPerRun = 2000;
// Segment gives each segment's track the ID id + 500 and its media the ID id + 1000, so A uses 600
// and 1100 and B uses 700 and 1200. The event's single action takes kEvent + 1.
constexpr uint32_t kA = 100, kB = 200, kSwitch = 300, kEvent = 900, kGroup = 50;

// Media by ID, filled by Segment and handed to the mediaMap member.
sxtest::SxMediaMap::Media g_media;

// Builds one segment of ms milliseconds under the switch. It also stores that segment's PCM16
// media in g_media. It returns the track record, then the segment record.
std::vector<bw::Bytes> Segment(uint32_t id, double ms) {
    QV::media::Signal signal;
    // 48 samples per millisecond, so a 60000 ms segment holds 2,880,000 samples of the constant
    // 0.1.
    signal.samples.assign(static_cast<size_t>(ms * 48.0), 0.1f);
    g_media[id + 1000] = QV::media::Build(signal, QV::media::Encoding::Pcm16);
    bw::Source source;
    source.pluginID = 1 << 16 | 1;
    source.mediaID = id + 1000;
    source.size = static_cast<uint32_t>(g_media[id + 1000].size());
    bw::MusicTrack track;
    track.sources = {source};
    // One clip covers the segment's full length from time 0.
    track.clips = {{0, id + 1000, 0.0, 0.0, 0.0, ms}};
    track.node.parentID = id;
    bw::MusicNode node;
    node.node.parentID = kSwitch;
    node.children = {id + 500};
    return {bw::Record(bw::Hirc_MusicTrack, bw::MusicTrackBody(id + 500, track)),
            bw::Record(bw::Hirc_MusicSegment, bw::MusicSegmentBody(id, node, ms, {{1, 0.0}, {2, 30000.0}, {3, ms}}))};
}

class MusicEngineRun {
public:
    // Memory, then the sound engine, then the music engine come up in that order before any record
    // is read; the destructor tears them down in reverse.
    MusicEngineRun() {
        platform::audio::control::SetOpenFails(true);
        SxMemoryMgrSettings memory;
        memory.maxPools = 16;
        MemoryMgr::Init(&memory);
        SxInitSettings settings;
        settings.defaultPoolSize = 64 << 20;
        static sxtest::NoFileStreams noFileStreams;  // the engine starts only with a stream manager
        SoundEngine::Init(&settings, nullptr);
        // With the audio thread stopped, the benchmark itself drives the audio manager through
        // Perform in EngineFrame.
        SxEngine().AudioMgr().StopThread();
        MusicEngine::Init(nullptr);
        std::vector<bw::Bytes> records = Segment(kA, 60000.0);
        const std::vector<bw::Bytes> b = Segment(kB, 60000.0);
        // Holds A's two records followed by B's.
        records.insert(records.end(), b.begin(), b.end());
        bw::MusicNode node;
        node.children = {kA, kB};
        // The switch node overrides the grid, and its one rule waits for the exit marker with a
        // 500 source fade.
        node.overrideGrid = true;
        bw::TransitionRule rule;
        rule.syncType = SxSyncType_ExitMarker;
        rule.sourceFade = {500, 0, 0};
        records.push_back(bw::Record(
            bw::Hirc_MusicSwitch, bw::MusicSwitchBody(kSwitch, node, {rule}, 1, kGroup, 1, false, {{1, kA}, {2, kB}})));
        records.push_back(
            bw::Record(SxHirc_Action, bw::ActionBody(kEvent + 1, 0x0403, kSwitch, {}, {}, bw::PlayParams(4, 0))));
        records.push_back(bw::Record(SxHirc_Event, bw::EventBody(kEvent, {kEvent + 1})));
        const bw::Bytes chunk = bw::HircChunk(records);
        // Fills loaded with the objects read; the destructor releases each one under g_csMain.
        SxReadHircChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), loaded);
        // The lock stays held to the end of the constructor, covering the state group and the
        // registration of game objects 10 to 25.
        platform::Lock lock(g_csMain);
        SxEngine().StateMgr().AddStateGroup(kGroup);
        for (int i = 0; i < kContexts; ++i) SoundEngine::RegisterGameObj(10 + i);
    }
    ~MusicEngineRun() {
        MusicEngine::Term();
        {
            platform::Lock lock(g_csMain);
            for (CSxIndexable* object : loaded) object->Release();
        }
        SoundEngine::Term();
        MemoryMgr::Term();
        platform::audio::control::Reset();
    }
    // One engine frame: render, then let the audio manager perform.
    void EngineFrame() {
        SoundEngine::RenderAudio();
        SxEngine().AudioMgr().Perform();
    }
    // Sixteen contexts on A; with pending, the state moves to B, whose change waits for A's exit.
    void Restart(bool pending) {
        // Each step gets its own engine frame, so the state is 1 before the events post, and every
        // context starts on A before any move to B.
        SoundEngine::StopAll();
        SoundEngine::SetState(kGroup, 1);
        EngineFrame();
        for (int i = 0; i < kContexts; ++i) SoundEngine::PostEvent(kEvent, 10 + i, 0x3F00);
        EngineFrame();
        if (pending) SoundEngine::SetState(kGroup, 2);
        EngineFrame();
    }
    std::vector<CSxIndexable*> loaded;
    sxtest::SxMediaMap mediaMap{g_media};
};

void Run(benchmark::State& state, bool pending) {
    MusicEngineRun run;
    // The counter starts at kFramesPerRun, so the first iteration restarts the contexts before
    // anything is timed.
    int frame = kFramesPerRun;
    for (auto _ : state) {
        if (frame == kFramesPerRun) {
            state.PauseTiming();
            run.Restart(pending);
            frame = 0;
            state.ResumeTiming();
        }
        // The lock is taken inside the timed region for each frame, so its cost is counted.
        platform::Lock lock(g_csMain);
        CSxMusicRenderer::PerformFrame(false);
        ++frame;
    }
    // Reports how many contexts the renderer holds after the last frame.
    state.counters["contexts"] = CSxMusicRenderer::ContextCount();
}

void BM_SixteenContextsWithTransitionsPending(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_SixteenContextsWithTransitionsPending);

void BM_Anchor_SixteenContextsWithoutTransitions(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_Anchor_SixteenContextsWithoutTransitions);

}  // namespace
