// The audio thread's cost of posted events that each play one sound under a five-level tree
// with three game-parameter curves (anchor: the same posts of an event without actions), and
// the reading of 10,000 hierarchy records (anchor: a copy of the same bytes), the choices of
// 256 containers in one frame (anchor: finding the same children by ID), and frames while 16
// buses are being ducked (anchor: the same frames with nothing ducked), and frames of 256
// continuous chains whose items end every frame, each chain going through a switch container
// whose switch changes every frame (anchor: 256 posted sounds starting and ending every frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/os/Clock.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/buses/CSxBus.h"
#include "sound/engine/containers/CSxRanSeqCntr.h"
#include "sound/engine/index/CSxIndexable.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/records/SxHircReader.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/upper/CSxLEngineCmds.h"
#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxNoFileStreams.h"
#include "tests/sound/engine/SxRenderProbes.h"
#include "tests/sound/engine/SxStopOnlyVoices.h"
#include "tools/bankwriter/BankWriter.h"

namespace {

using namespace SX;
namespace bw = bankwriter;

// Each timed frame of PostFrames applies this many posts, and the voice limit in PostFrames and
// DuckFrames is twice it (2,000), so that no instance is evicted.
constexpr int kEventsPerFrame = 1000;
// Event 900 gets one action, ID 901 (kPlayEvent + 1), and event 950 gets none, so the two
// benchmarks differ only in what the action does.
constexpr SxUniqueID kPlayEvent = 900, kEmptyEvent = 950;

// A whole engine with its audio thread stopped; the benchmark runs the frames.
class Engine {
public:
    // With `voices`, those play what the engine starts, installed before it starts so that its
    // own voices stay out.
    explicit Engine(ISxVoiceLayer* voices = nullptr) : voices_(voices) {
        if (voices_) CSxLEngineCmds::SetVoiceLayer(voices_);
        // Opening the device is set to fail before Init; the destructor undoes this with Reset
        // once the engine and memory are gone.
        platform::audio::control::SetOpenFails(true);
        SxMemoryMgrSettings memory;
        memory.maxPools = 8;
        MemoryMgr::Init(&memory);
        SxInitSettings settings;
        // 1 << 20 is 1,048,576 and 64 << 20 is 67,108,864; every benchmark that builds an Engine
        // gets these same sizes.
        settings.commandQueueSize = 1 << 20;
        settings.defaultPoolSize = 64 << 20;
        // Being static, it is built by the first Engine and stays alive for every later one in the
        // process.
        static sxtest::NoFileStreams noFileStreams;  // the engine starts only with a stream manager
        SoundEngine::Init(&settings, nullptr);
        // With the thread stopped, each Perform runs on the benchmark's own thread, so its time
        // lands inside the timed region.
        SxEngine().AudioMgr().StopThread();
    }
    // Teardown runs in reverse: detach the voice layer, release the loaded records, then Term the
    // engine and memory, then reset the device control.
    ~Engine() {
        if (voices_) CSxLEngineCmds::RemoveVoiceLayer(voices_);
        {
            platform::Lock lock(g_csMain);
            // Each record object in `loaded` is released under g_csMain before Term, so none is
            // still held when the engine shuts down.
            for (CSxIndexable* object : loaded) object->Release();
        }
        SoundEngine::Term();
        MemoryMgr::Term();
        platform::audio::control::Reset();
    }
    // Appends to `loaded` without clearing it, so repeated loads accumulate unless the caller
    // empties the vector.
    void Load(const bw::Bytes& chunk) { SxReadHircChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), loaded); }

    // Declared before `scoped`, so it is built first; both are in place before the constructor
    // body calls Init.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::vector<CSxIndexable*> loaded;

private:
    // Not owned; DuckFrames and ChainFrames declare their voices before the Engine, so the voices
    // are destroyed after this destructor removes them.
    ISxVoiceLayer* voices_;
};

// Records go in bottom-up: sound 14, then mixers 13, 12, 11 and 10, each with the next ID as its
// only child, so 10 → 11 → 12 → 13 → 14.
bw::Bytes FiveLevelTree() {
    // Mixers 10 (top) to 13, sound 14; game parameters 1, 2, 3 drive volume, pitch and low-pass
    // at three levels.
    std::vector<bw::Bytes> records;
    bw::NodeBase leaf;
    leaf.props = {bw::PropF(0, -1.0f), bw::PropF(2, 10.0f)};
    leaf.rtpcs = {{1, 0, 0, 0, {{0, -12, 4}, {100, 0, 4}}}};
    records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(14, bw::Source(), leaf)));
    // The unsigned loop stops when id reaches 9, after four mixers, so it never wraps.
    for (uint32_t id = 13; id >= 10; --id) {
        bw::NodeBase mixer;
        mixer.props = {bw::PropF(0, -0.5f), bw::PropF(3, 5.0f)};
        // Only mixers 12 and 10 get curves; with the leaf's curve on parameter 1, that gives three
        // parameters at three different levels.
        if (id == 12) mixer.rtpcs = {{2, 2, 0, 0, {{0, 0, 4}, {100, 1200, 4}}}};
        if (id == 10) mixer.rtpcs = {{3, 3, 0, 0, {{0, 0, 4}, {100, 50, 4}}}};
        records.push_back(bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(id, mixer, {id + 1})));
    }
    // The action targets sound 14, the bottom of the tree, so each play passes through all four
    // mixers.
    records.push_back(
        bw::Record(SxHirc_Action, bw::ActionBody(kPlayEvent + 1, 0x0403, 14, {}, {}, bw::PlayParams(4, 0))));
    records.push_back(bw::Record(SxHirc_Event, bw::EventBody(kPlayEvent, {kPlayEvent + 1})));
    records.push_back(bw::Record(SxHirc_Event, bw::EventBody(kEmptyEvent, {})));
    return bw::HircChunk(records);
}

void PostFrames(benchmark::State& state, SxUniqueID event) {
    Engine engine;
    engine.Load(FiveLevelTree());
    SoundEngine::RegisterGameObj(5);
    // Room for every instance of the frame: the voice limit's evictions are not measured here.
    SoundEngine::SetMaxNumVoicesLimit(2 * kEventsPerFrame);
    // The value 50 is set once, before timing, and stays fixed for every frame.
    for (uint32_t parameter = 1; parameter <= 3; ++parameter) SoundEngine::SetRTPCValue(parameter, 50.0f);
    // One untimed frame applies the registration and the parameter values, so the first timed
    // frame holds only posts.
    SoundEngine::RenderAudio();
    SxEngine().AudioMgr().Perform();
    for (auto _ : state) {
        // Posting, RenderAudio and the clock step are untimed; each frame advances the manual
        // clock by 0.022.
        state.PauseTiming();
        for (int i = 0; i < kEventsPerFrame; ++i) SoundEngine::PostEvent(event, 5);
        SoundEngine::RenderAudio();
        engine.clock.Advance(0.022);
        state.ResumeTiming();
        SxEngine().AudioMgr().Perform();  // applies the posts, plays, and ends the instances
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
}

void BM_PostedEventsPlayingOneSoundEach(benchmark::State& state) { PostFrames(state, kPlayEvent); }
BENCHMARK(BM_PostedEventsPlayingOneSoundEach)->Unit(benchmark::kMicrosecond);

// The same Engine, tree and frame loop as above; only the event changes, so the difference is the
// cost of the action and its sound.
void BM_Anchor_PostedEventsWithoutActions(benchmark::State& state) { PostFrames(state, kEmptyEvent); }
BENCHMARK(BM_Anchor_PostedEventsWithoutActions)->Unit(benchmark::kMicrosecond);

// Builds 5,000 sounds (100000–104999), 2,500 actions (200000–202499) and 2,500 events
// (300000–302499), which is the 10,000 counted below. Action i plays sound 100000 + i, so only the
// first half of the sounds are targets, and event i holds action i.
bw::Bytes TenThousandRecords() {
    std::vector<bw::Bytes> records;
    bw::NodeBase node;
    node.props = {bw::PropF(0, -3.0f), bw::PropF(2, 100.0f), bw::PropI(6, 2)};
    node.ranges = {bw::RangeF(2, -50.0f, 50.0f)};
    for (uint32_t i = 0; i < 5000; ++i)
        records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(100000 + i, bw::Source(), node)));
    for (uint32_t i = 0; i < 2500; ++i)
        records.push_back(bw::Record(SxHirc_Action, bw::ActionBody(200000 + i, 0x0403, 100000 + i, {bw::PropI(13, 10)},
                                                                   {}, bw::PlayParams(4, 0))));
    for (uint32_t i = 0; i < 2500; ++i)
        records.push_back(bw::Record(SxHirc_Event, bw::EventBody(300000 + i, {200000 + i})));
    return bw::HircChunk(records);
}

void BM_ReadTenThousandRecords(benchmark::State& state) {
    Engine engine;
    const bw::Bytes chunk = TenThousandRecords();
    for (auto _ : state) {
        // Only the read is timed; each iteration starts with `loaded` empty.
        engine.Load(chunk);
        state.PauseTiming();
        {
            platform::Lock lock(g_csMain);
            // Released under the same lock the destructor takes.
            for (CSxIndexable* object : engine.loaded) object->Release();
        }
        // Clearing keeps the next Load from appending to stale pointers and keeps the destructor
        // from releasing these objects again.
        engine.loaded.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ReadTenThousandRecords)->Unit(benchmark::kMicrosecond);

void BM_Anchor_CopyTheSameBytes(benchmark::State& state) {
    const bw::Bytes chunk = TenThousandRecords();
    // Allocated once, outside the loop, so only the copy is timed.
    std::vector<uint8_t> copy(chunk.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), chunk.data(), chunk.size());
        // DoNotOptimize and ClobberMemory keep the copy from being dropped as unused.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Anchor_CopyTheSameBytes)->Unit(benchmark::kMicrosecond);

// 256 containers (1000–1255) over 2,048 sounds (2000–4047).
constexpr uint32_t kContainers = 256, kChildren = 8;

// Containers 1000 + i over sounds 2000 + i * 8 ...: standard random avoiding 2, shuffle,
// weighted random and sequence in turn.
bw::Bytes Containers() {
    std::vector<bw::Bytes> records;
    for (uint32_t c = 0; c < kContainers; ++c) {
        bw::RanSeq settings;
        settings.avoidRepeat = 2;
        // c % 4 picks the kind: 0 standard random, 1 shuffle, 2 weighted, 3 sequence. For example,
        // c = 6 gives 2, weighted.
        settings.randomType = c % 4 == 1;
        settings.playMode = c % 4 == 3;
        for (uint32_t k = 0; k < kChildren; ++k) {
            const uint32_t id = 2000 + c * kChildren + k;
            records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(id, bw::Source(), bw::NodeBase())));
            settings.children.push_back(id);
            // Weighted containers get weights of 10000 × (k + 1), from 10,000 for the first child
            // up to 80,000 for the eighth; every other kind gets 50,000 per child.
            settings.playList.push_back({id, c % 4 == 2 ? 10000 * (k + 1) : 50000});
        }
        records.push_back(bw::Record(SxHirc_RanSeq, bw::RanSeqBody(1000 + c, bw::NodeBase(), settings)));
    }
    return bw::HircChunk(records);
}

template <typename Choose>
void ContainerFrames(benchmark::State& state, Choose choose) {
    Engine engine;
    engine.Load(Containers());
    SoundEngine::RegisterGameObj(5);
    SoundEngine::RenderAudio();
    // Performs once so that game object 5 is registered before it is looked up.
    SxEngine().AudioMgr().Perform();
    // This reference is held through the whole loop and released after it.
    CSxRegisteredObj* object = SxEngine().RegistryMgr().GetObjAndAddref(5);
    std::vector<CSxRanSeqCntr*> containers;
    for (uint32_t c = 0; c < kContainers; ++c) {
        // Each container's reference is released at once while the pointer is kept; the containers
        // stay in `loaded` until the Engine is destroyed when this function returns.
        CSxIndexable* found = SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Node, 1000 + c);
        containers.push_back(static_cast<CSxRanSeqCntr*>(found));
        found->Release();
    }
    uint32_t frame = 0;
    // The whole loop is timed: 256 choices per iteration.
    for (auto _ : state) {
        for (uint32_t c = 0; c < kContainers; ++c) {
            // Releasing the child keeps the choice from being optimised away.
            CSxParameterNodeBase* child = choose(*containers[c], object, frame);
            // choose returns a child with a reference, or null, which is skipped.
            if (child) child->Release();
        }
        // The frame counter is used only by the anchor's choice.
        ++frame;
    }
    object->Release();
    state.SetItemsProcessed(state.iterations() * kContainers);
}

void BM_ContainerChoicesPerFrame(benchmark::State& state) {
    ContainerFrames(state, [](CSxRanSeqCntr& container, CSxRegisteredObj* object, uint32_t) {
        uint16_t position;
        SxUniqueID id;
        // The position and ID written back are discarded.
        return container.SelectStepChild(object, position, id);
    });
}
BENCHMARK(BM_ContainerChoicesPerFrame)->Unit(benchmark::kMicrosecond);

void BM_Anchor_ContainerChildrenByID(benchmark::State& state) {
    ContainerFrames(state, [](CSxRanSeqCntr& container, CSxRegisteredObj*, uint32_t frame) {
        // The child is index frame % 8 of this container's block. For example, container 1003 at
        // frame 10 gives 2000 + 3 × 8 + 2 = 2026.
        const auto id = container.ID() - 1000;
        return static_cast<CSxParameterNodeBase*>(
            SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Node, 2000 + id * kChildren + frame % kChildren));
    });
}
BENCHMARK(BM_Anchor_ContainerChildrenByID)->Unit(benchmark::kMicrosecond);

// Bus 1 is the master; bus 2 ducks buses 3 to 18 over a fade that never ends while each of
// them plays a sound (events 100 + bus).
void DuckFrames(benchmark::State& state, bool duck) {
    // Declared before the Engine, so it outlives the Engine's destructor.
    sxtest::EndlessVoices voices;
    Engine engine(&voices);
    std::vector<bw::Bytes> records = {bw::Record(SxHirc_Bus, bw::BusBody(1, bw::Bus()))};
    bw::Bus ducker;
    ducker.parentBusID = 1;
    ducker.maxDuckVolume = -96.3f;
    // Targets buses 3 to 18, sixteen in all.
    for (uint32_t b = 3; b < 19; ++b) ducker.duckTargets.push_back({b, -12.0f, 100000000, 100000000, 4});
    records.push_back(bw::Record(SxHirc_Bus, bw::BusBody(2, ducker)));
    for (uint32_t b = 3; b < 19; ++b) {
        bw::Bus ducked;
        ducked.parentBusID = 1;
        ducked.maxDuckVolume = -96.3f;
        records.push_back(bw::Record(SxHirc_Bus, bw::BusBody(b, ducked)));
    }
    // Each of buses 2 to 18 gets sound 500 + b, action 600 + b and event 100 + b; for example, bus
    // 7 gets 507, 607 and 107.
    for (uint32_t b = 2; b < 19; ++b) {
        bw::NodeBase node;
        node.busID = b;
        records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(500 + b, bw::Source(), node)));
        records.push_back(
            bw::Record(SxHirc_Action, bw::ActionBody(600 + b, 0x0403, 500 + b, {}, {}, bw::PlayParams(4, 0))));
        records.push_back(bw::Record(SxHirc_Event, bw::EventBody(100 + b, {600 + b})));
    }
    engine.Load(bw::HircChunk(records));
    SoundEngine::RegisterGameObj(5);
    SoundEngine::SetMaxNumVoicesLimit(2 * kEventsPerFrame);
    // With ducking, 17 posts (102–118) include bus 2's sound; without it, 16 posts (103–118).
    // These posts are applied in the first timed Perform.
    for (uint32_t b = duck ? 2 : 3; b < 19; ++b) SoundEngine::PostEvent(100 + b, 5);
    for (auto _ : state) {
        state.PauseTiming();
        SoundEngine::RenderAudio();
        engine.clock.Advance(0.022);
        state.ResumeTiming();
        SxEngine().AudioMgr().Perform();
    }
    // Bus 18, the last target, shows whether ducking took effect; the check applies only when
    // `duck` is set.
    CSxBus* ducked = static_cast<CSxBus*>(SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Node, 18));
    if (duck && ducked->TotalDuck() == 0.0f) state.SkipWithError("nothing was ducked");
    ducked->Release();
    // Stops and performs once so that no instance is still playing when the Engine is destroyed.
    SoundEngine::StopAll();
    SoundEngine::RenderAudio();
    SxEngine().AudioMgr().Perform();
}

void BM_FramesDucking16Buses(benchmark::State& state) { DuckFrames(state, true); }
BENCHMARK(BM_FramesDucking16Buses)->Unit(benchmark::kMicrosecond);

void BM_Anchor_FramesWithNothingDucked(benchmark::State& state) { DuckFrames(state, false); }
BENCHMARK(BM_Anchor_FramesWithNothingDucked)->Unit(benchmark::kMicrosecond);

// Voices that end, stopped short, at the frame after their start.
class OneFrameVoices : public ISxVoiceLayer {
public:
    // Reports the start at once and records the instance; the second argument is ignored and the
    // start always succeeds.
    bool StartVoice(CSxPBI& instance, bool) override {
        instance.SetVoiceContext(this);
        instance.NotifyStarted(0.0f);
        started.push_back(&instance);
        return true;
    }
    // Only Stop is handled; the entry is nulled first so that EndAll does not destroy the same
    // instance again.
    void Command(CSxPBI& instance, SxLowerCommand command) override {
        if (command != SxLowerCmd_Stop) return;
        for (CSxPBI*& playing : started)
            if (playing == &instance) playing = nullptr;
        instance.Destroy(0);
    }
    // Destroys every instance still recorded, under g_csMain, then empties the list.
    void EndAll() {
        platform::Lock lock(g_csMain);
        for (CSxPBI* instance : started)
            if (instance) instance->Destroy(0);
        started.clear();
    }
    std::vector<CSxPBI*> started;
};

// IDs of the chain count, the switch group and its two switches.
constexpr uint32_t kChains = 256, kChainGroup = 0x30, kChainA = 0x31, kChainB = 0x32;

// Chain 5000 + c plays, for ever, switch container 4000 + c (A: sound 3000 + 3c, B: 3001 + 3c)
// then sound 3002 + 3c; event 6000 + c plays it. Events 7000 + c play sound 3002 + 3c alone.
void ChainFrames(benchmark::State& state, bool chains) {
    OneFrameVoices voices;
    Engine engine(&voices);
    std::vector<bw::Bytes> records;
    for (uint32_t c = 0; c < kChains; ++c) {
        // For example, c = 2 gives sounds 3006 (a), 3007 (b) and 3008 (d).
        const uint32_t a = 3000 + 3 * c, b = a + 1, d = a + 2;
        for (uint32_t id : {a, b, d})
            records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(id, bw::Source(), bw::NodeBase())));
        bw::Switch sw;
        sw.groupID = kChainGroup;
        sw.defaultSwitch = kChainA;
        // Built, then moved in: a list assigned to the empty vector makes GCC 12 at -O3 see a
        // copy into null storage.
        sw.children = std::vector<uint32_t>{a, b};
        // Switch A maps to sound a and switch B to sound b.
        sw.switches = {{kChainA, {a}}, {kChainB, {b}}};
        records.push_back(bw::Record(SxHirc_Switch, bw::SwitchBody(4000 + c, bw::NodeBase(), sw)));
        bw::RanSeq chain;
        chain.playMode = 1;
        chain.continuous = true;
        chain.loopCount = 0;
        chain.children = {d, 4000 + c};
        // The switch container comes first in the playlist, then sound d.
        chain.playList = {{4000 + c, 50000}, {d, 50000}};
        records.push_back(bw::Record(SxHirc_RanSeq, bw::RanSeqBody(5000 + c, bw::NodeBase(), chain)));
        records.push_back(
            bw::Record(SxHirc_Action, bw::ActionBody(8000 + c, 0x0403, 5000 + c, {}, {}, bw::PlayParams(4, 0))));
        records.push_back(bw::Record(SxHirc_Event, bw::EventBody(6000 + c, {8000 + c})));
        records.push_back(bw::Record(SxHirc_Action, bw::ActionBody(9000 + c, 0x0403, d, {}, {}, bw::PlayParams(4, 0))));
        records.push_back(bw::Record(SxHirc_Event, bw::EventBody(7000 + c, {9000 + c})));
    }
    engine.Load(bw::HircChunk(records));
    SoundEngine::RegisterGameObj(5);
    // 4 × 256 = 1,024 voices.
    SoundEngine::SetMaxNumVoicesLimit(4 * kChains);
    // Chains are posted only once, before the loop; the anchor instead posts its 256 sounds every
    // frame.
    if (chains)
        for (uint32_t c = 0; c < kChains; ++c) SoundEngine::PostEvent(6000 + c, 5);
    uint32_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Ending the previous frame's voices makes each chain move to its next item in this
        // frame's Perform.
        voices.EndAll();
        if (chains) {
            // Frame 0 sets B, away from the default A, then the switch alternates every frame.
            SoundEngine::SetSwitch(kChainGroup, frame % 2 ? kChainA : kChainB, 5);
        } else {
            for (uint32_t c = 0; c < kChains; ++c) SoundEngine::PostEvent(7000 + c, 5);
        }
        SoundEngine::RenderAudio();
        engine.clock.Advance(0.022);
        state.ResumeTiming();
        SxEngine().AudioMgr().Perform();
        ++frame;
    }
    // Fewer than 256 active in the probe's count means the sounds stopped going on.
    if (qvtest::URendererProbe::ActiveCount() < kChains) state.SkipWithError("the sounds did not go on");
    // StopAll and a Perform, then EndAll for any voices still recorded, then one more Perform
    // before the Engine is destroyed.
    SoundEngine::StopAll();
    SoundEngine::RenderAudio();
    SxEngine().AudioMgr().Perform();
    voices.EndAll();
    SoundEngine::RenderAudio();
    SxEngine().AudioMgr().Perform();
    // Counts 256 items for each frame.
    state.SetItemsProcessed(state.iterations() * kChains);
}

void BM_FramesOf256ContinuousChains(benchmark::State& state) { ChainFrames(state, true); }
BENCHMARK(BM_FramesOf256ContinuousChains)->Unit(benchmark::kMicrosecond);

void BM_Anchor_FramesOf256PostedSounds(benchmark::State& state) { ChainFrames(state, false); }
BENCHMARK(BM_Anchor_FramesOf256PostedSounds)->Unit(benchmark::kMicrosecond);

}  // namespace
