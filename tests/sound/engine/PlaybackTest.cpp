/*
 * Drives the upper playback path end to end on a small bank: one sound under an actor mixer, plus
 * play, stop, pause, resume and master-resume events. Tests post these events on game objects 5
 * and 6. ApplyMessages runs the actions, and RunFrame also lets the lower engine act. A VoiceLog
 * set as the voice layer before the engine starts records each lower command per playing ID and
 * answers stop, pause and resume within the same call. This lets tests compare renderer state with
 * what the voices were told. A second fixture checks how per-post external source entries replace
 * a placeholder source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "SxHierarchyFixture.h"
#include "SxStopOnlyEngine.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/hierarchy/CSxParentNode.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/upper/CSxLEngineCmds.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "tests/sound/engine/SxAudioMgrProbe.h"
#include "tests/sound/engine/SxRenderProbes.h"
#include "tests/sound/engine/SxStateProbes.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

// IDs of the test bank.
constexpr SxUniqueID kSound = 100, kMixer = 200;
// Each event's single action gets the event's ID plus one in SetUp, so play event 1000 runs action
// 1001.
constexpr SxUniqueID kPlayEvent = 1000, kStopEvent = 1010, kPauseEvent = 1020, kResumeEvent = 1030,
                     kMasterResumeEvent = 1040;

// Voices that play until they are stopped; every command they receive is logged.
class VoiceLog : public ISxVoiceLayer {
public:
    struct Entry {
        SxPlayingID playingID;
        SxLowerCommand command;
    };
    // Logs PlayPaused instead of Play when the instance starts paused, sets itself as the
    // instance's voice context and reports the start at once, so the instance is live after the
    // same frame.
    bool StartVoice(CSxPBI& instance, bool paused) override {
        log.push_back({instance.PlayingID(), paused ? SxLowerCmd_PlayPaused : SxLowerCmd_Play});
        instance.SetVoiceContext(this);
        instance.NotifyStarted(1000.0f);
        return true;
    }
    // The command is logged before it is answered. A stop destroys the instance right away, and
    // pause and resume are acknowledged in this call, so no later frame is needed for the instance
    // to change state.
    void Command(CSxPBI& instance, SxLowerCommand command) override {
        log.push_back({instance.PlayingID(), command});
        if (command == SxLowerCmd_Stop) instance.Destroy(1);
        if (command == SxLowerCmd_Pause) instance.NotifyPaused();
        if (command == SxLowerCmd_Resume) instance.NotifyResumed();
    }
    // An id of 0 is a wildcard: Count(SxLowerCmd_Play) totals plays over every instance, while a
    // nonzero id counts only that instance's commands.
    size_t Count(SxLowerCommand command, SxPlayingID id = 0) const {
        return std::count_if(log.begin(), log.end(),
                             [&](const Entry& e) { return e.command == command && (id == 0 || e.playingID == id); });
    }
    std::vector<Entry> log;
};

// Playing IDs in the order their EndOfEvent callback fired; SetUp and several tests clear it so
// expectations only see their own ends.
std::vector<SxPlayingID> g_ended;
void OnEvent(SxCallbackType type, SxCallbackInfo* info) {
    if (type == SxCallback_EndOfEvent) g_ended.push_back(info->playingID);
}

class Playback : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        // Installed before the engine starts, the log keeps the engine's own voices out.
        if (withVoiceLog) {
            EXPECT_TRUE(CSxLEngineCmds::SetVoiceLayer(&voices));
        }
        HierarchyEngine::SetUp();
        g_ended.clear();
        // Every action built here targets kSound; only its ID, type and params vary between the
        // records below.
        const auto action = [](SxUniqueID id, uint16_t type, const bw::Bytes& params,
                               std::vector<bw::Prop> props = {}) {
            return bw::Record(SxHirc_Action, bw::ActionBody(id, type, kSound, props, {}, params));
        };
        // The ActionParams of resume and master resume differ only in their second value (0
        // against 1). The pause passes 1 there as well, and the test with action 1061 shows that 0
        // in a pause leaves waiting resumes alone.
        ASSERT_EQ(Load({
                      bw::Record(SxHirc_Sound, bw::SoundBody(kSound, bw::Source(), bw::NodeBase())),
                      bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(kMixer, bw::NodeBase(), {kSound})),
                      action(kPlayEvent + 1, 0x0403, bw::PlayParams(4, 0)),
                      action(kStopEvent + 1, 0x0103, bw::ActiveParams(4, {})),
                      action(kPauseEvent + 1, 0x0203, bw::ActiveParams(4, 1, {})),
                      action(kResumeEvent + 1, 0x0303, bw::ActiveParams(4, 0, {})),
                      action(kMasterResumeEvent + 1, 0x0303, bw::ActiveParams(4, 1, {})),
                      bw::Record(SxHirc_Event, bw::EventBody(kPlayEvent, {kPlayEvent + 1})),
                      bw::Record(SxHirc_Event, bw::EventBody(kStopEvent, {kStopEvent + 1})),
                      bw::Record(SxHirc_Event, bw::EventBody(kPauseEvent, {kPauseEvent + 1})),
                      bw::Record(SxHirc_Event, bw::EventBody(kResumeEvent, {kResumeEvent + 1})),
                      bw::Record(SxHirc_Event, bw::EventBody(kMasterResumeEvent, {kMasterResumeEvent + 1})),
                  }),
                  SX_Success);
        // Both objects are registered so stops by object can be checked to reach one object's
        // instances and not the other's.
        for (SxGameObjectID object : {5u, 6u}) SoundEngine::RegisterGameObj(object);
        ApplyMessages();
    }
    void TearDown() override {
        // The voice layer is removed before the base teardown, the reverse of the order in SetUp.
        CSxLEngineCmds::RemoveVoiceLayer(&voices);
        HierarchyEngine::TearDown();
    }
    // Every post asks for EndOfEvent through OnEvent, so each post that ends appends its ID to
    // g_ended.
    SxPlayingID Post(SxUniqueID event, SxGameObjectID object) {
        return SoundEngine::PostEvent(event, object, SxCallback_EndOfEvent, OnEvent);
    }
    CSxSound* Sound() { return Find<CSxSound>(SxIndex_Node, kSound); }
    VoiceLog voices;
    // Set to false by the derived fixture's constructor, which runs before SetUp, so no voice
    // layer is installed.
    bool withVoiceLog = true;
};

// The engine's own voices, which find no media for the sound: no voice starts.
class PlaybackOnTheEnginesVoices : public Playback {
protected:
    PlaybackOnTheEnginesVoices() { withVoiceLog = false; }
};

// Without voices the play still passes every bookkeeping stage. After ApplyMessages the instance
// exists and counts a play on the sound and its mixer parent. Only the first frame ends it,
// returning those counts and its reference and firing EndOfEvent exactly once.
TEST_F(PlaybackOnTheEnginesVoices, WithoutVoicesEachPlayIsCreatedCountedAndEnded) {
    const SxPlayingID id = Post(kPlayEvent, 5);
    ASSERT_NE(id, 0u);
    ApplyMessages();  // the play action runs; the lower engine has not had a frame yet
    ASSERT_EQ(qvtest::URendererProbe::ActiveCount(), 1u);
    CSxPBI* instance = CSxURenderer::FirstActive();
    EXPECT_EQ(instance->PlayingID(), id);
    EXPECT_EQ(instance->Node(), Sound());
    EXPECT_EQ(instance->GameObj()->ID(), 5u);
    EXPECT_EQ(qvtest::NodeProbe::PlayCount(*Sound()), 1u);
    EXPECT_EQ(qvtest::NodeProbe::PlayCount(*Find<CSxActorMixer>(SxIndex_Node, kMixer)), 1u) << "counted up the tree";
    EXPECT_TRUE(SxEngine().PlayingMgr().IsActive(id));
    EXPECT_TRUE(g_ended.empty());

    RunFrame();  // the lower engine finds nothing to play: the instance ends
    EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
    EXPECT_EQ(qvtest::NodeProbe::PlayCount(*Sound()), 0u);
    EXPECT_EQ(qvtest::NodeProbe::PlayCount(*Find<CSxActorMixer>(SxIndex_Node, kMixer)), 0u);
    EXPECT_EQ(Sound()->RefCount(), 1u) << "only the bank's reference is left";
    EXPECT_EQ(g_ended, std::vector<SxPlayingID>{id});
    EXPECT_FALSE(SxEngine().PlayingMgr().IsActive(id));
}

TEST_F(Playback, EventsOnUnregisteredObjectsOrUnknownTargetsPlayNothingAndStillEnd) {
    // Object 77 is never registered: the post still returns an ID and must end without creating an
    // instance.
    const SxPlayingID unregistered = Post(kPlayEvent, 77);
    ApplyMessages();
    EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
    EXPECT_EQ(g_ended, std::vector<SxPlayingID>{unregistered});
    // An event that is not loaded makes PostEvent return playing ID 0.
    EXPECT_EQ(SoundEngine::PostEvent(4242u, 5), 0u) << "an event that is not loaded";

    // A play action whose target left: unload the sound but keep the event.
    {
        // The hierarchy is changed under the main lock. loaded[0] is released as the sound, the
        // first record in SetUp's Load list, while the event and its action stay loaded.
        platform::Lock lock(g_csMain);
        loaded[0]->Release();
        loaded.erase(loaded.begin());
    }
    // Cleared so the orphan's end is the only one expected.
    g_ended.clear();
    const SxPlayingID orphan = Post(kPlayEvent, 5);
    ApplyMessages();
    EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
    EXPECT_EQ(g_ended, std::vector<SxPlayingID>{orphan});
}

TEST_F(Playback, StopsReachWhatTheyNameAndNothingElse) {
    struct Case {
        const char* what;
        void (*stop)(SxPlayingID first, SxPlayingID second, SxPlayingID third);
        std::vector<int> left;  // which of the three keep playing
    } cases[] = {
        {"by playing ID",
         [](SxPlayingID, SxPlayingID second, SxPlayingID) { SoundEngine::StopPlayingID(second); },
         {0, 2}},
        {"by object through a stop event",
         [](SxPlayingID, SxPlayingID, SxPlayingID) { SoundEngine::PostEvent(kStopEvent, 5); },
         {2}},
        {"by object through StopAll", [](SxPlayingID, SxPlayingID, SxPlayingID) { SoundEngine::StopAll(6); }, {0, 1}},
        {"all", [](SxPlayingID, SxPlayingID, SxPlayingID) { SoundEngine::StopAll(); }, {}},
        {"by event and object",
         [](SxPlayingID, SxPlayingID, SxPlayingID) {
             // Only what kPlayEvent played on object 6 is stopped, which is the third post, so
             // indices 0 and 1 keep playing.
             SoundEngine::ExecuteActionOnEvent(kPlayEvent, SxActionOnEvent_Stop, 6);
         },
         {0, 1}},
        {"by event and playing ID",
         [](SxPlayingID first, SxPlayingID, SxPlayingID) {
             // All objects, narrowed to the first playing ID. The 0 is the transition time that
             // gives a fade in the fade-out test, so here the stop has no fade.
             SoundEngine::ExecuteActionOnEvent(kPlayEvent, SxActionOnEvent_Stop, SxAllGameObjects, 0, SxCurve_Linear,
                                               first);
         },
         {1, 2}},
    };
    for (const Case& c : cases) {
        // Posts 0 and 1 are on object 5 and post 2 is on object 6; each case's left list indexes
        // this array.
        const SxPlayingID ids[3] = {Post(kPlayEvent, 5), Post(kPlayEvent, 5), Post(kPlayEvent, 6)};
        RunFrame();
        // ASSERT so that an instance leaking from the previous case ends the loop instead of
        // skewing every later case.
        ASSERT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{ids[0], ids[1], ids[2]})) << c.what;
        g_ended.clear();
        c.stop(ids[0], ids[1], ids[2]);
        RunFrame();
        std::set<SxPlayingID> expected;
        for (int i : c.left) expected.insert(ids[i]);
        EXPECT_EQ(sxtest::ActivePlayingIDs(), expected) << c.what;
        // Each stopped instance reports exactly one end: with left {0, 2}, one end is expected.
        EXPECT_EQ(g_ended.size(), 3 - c.left.size()) << c.what;
        // Clears the remaining instances so the next case starts from none, which the ASSERT below
        // enforces.
        SoundEngine::StopAll();
        RunFrame();
        ASSERT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
    }
    // The sound's play count is back to 0 after all cases, so every stop gave back the count its
    // play took.
    EXPECT_EQ(qvtest::NodeProbe::PlayCount(*Sound()), 0u);
}

TEST_F(Playback, PauseAndResumeCountLevelsUnlessTheResumeIsMaster) {
    const SxPlayingID id = Post(kPlayEvent, 5);
    RunFrame();
    // Two pauses in one frame nest: the count reaches 2, but only the first is passed on to the
    // voice.
    Post(kPauseEvent, 5);
    Post(kPauseEvent, 5);
    RunFrame();
    CSxPBI* instance = CSxURenderer::FirstActive();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->IsPaused());
    EXPECT_EQ(instance->PauseCount(), 2u);
    EXPECT_EQ(voices.Count(SxLowerCmd_Pause, id), 1u) << "the voice pauses once";

    // The first resume only lowers the count to 1, so no Resume reaches the voice until the
    // second.
    Post(kResumeEvent, 5);
    RunFrame();
    EXPECT_TRUE(instance->IsPaused()) << "one of two pauses undone";
    EXPECT_EQ(voices.Count(SxLowerCmd_Resume, id), 0u);
    Post(kResumeEvent, 5);
    RunFrame();
    EXPECT_FALSE(instance->IsPaused());
    EXPECT_EQ(voices.Count(SxLowerCmd_Resume, id), 1u);

    // Three levels are built and then a single master resume clears them all, however many there
    // are.
    for (int i = 0; i < 3; ++i) Post(kPauseEvent, 5);
    RunFrame();
    Post(kMasterResumeEvent, 5);
    RunFrame();
    EXPECT_FALSE(instance->IsPaused()) << "a master resume undoes every level";
    EXPECT_FLOAT_EQ(qvtest::PBIProbe::PauseRatio(*instance), 1.0f);

    // ExecuteActionOnEvent pauses and resumes the instances kPlayEvent played on object 5 without
    // posting a pause event.
    SoundEngine::ExecuteActionOnEvent(kPlayEvent, SxActionOnEvent_Pause, 5);
    RunFrame();
    EXPECT_TRUE(instance->IsPaused()) << "an action on the play event pauses what it played";
    SoundEngine::ExecuteActionOnEvent(kPlayEvent, SxActionOnEvent_Resume, 5);
    RunFrame();
    EXPECT_FALSE(instance->IsPaused());
}

TEST_F(Playback, APauseLeavesWaitingResumeActionsAloneUnlessItsFlagSaysOtherwise) {
    // Action 1051 is a resume delayed by SxProp_DelayTime 1000, so it waits in the audio manager.
    // Action 1061 is a pause whose second parameter is 0, while kPauseEvent's action passes 1.
    ASSERT_EQ(Load({bw::Record(SxHirc_Action, bw::ActionBody(1051, 0x0303, kSound, {bw::PropI(SxProp_DelayTime, 1000)},
                                                             {}, bw::ActiveParams(4, 0, {}))),
                    bw::Record(SxHirc_Event, bw::EventBody(1050, {1051})),
                    bw::Record(SxHirc_Action, bw::ActionBody(1061, 0x0203, kSound, {}, {}, bw::ActiveParams(4, 0, {}))),
                    bw::Record(SxHirc_Event, bw::EventBody(1060, {1061}))}),
              SX_Success);
    SoundEngine::PostEvent(1050, 5);  // a resume a second from now
    ApplyMessages();
    // The delayed resume must be pending before either pause is posted, or the paused counts would
    // have nothing to count.
    ASSERT_EQ(qvtest::AudioMgrProbe::PendingCount(SxEngine().AudioMgr()), 1u);
    SoundEngine::PostEvent(1060, 5);  // a pause that leaves resumes alone
    ApplyMessages();
    EXPECT_EQ(qvtest::AudioMgrProbe::PausedCount(SxEngine().AudioMgr()), 0u);
    SoundEngine::PostEvent(kPauseEvent, 5);  // a pause that takes them too
    ApplyMessages();
    EXPECT_EQ(qvtest::AudioMgrProbe::PausedCount(SxEngine().AudioMgr()), 1u);
}

// Play and stop are posted before any frame, so the stop meets the instance before its voice
// starts: no command reaches the log, yet the post ends once.
TEST_F(Playback, AStopBeforeTheVoiceStartedEndsTheInstanceWithoutAVoice) {
    const SxPlayingID id = Post(kPlayEvent, 5);
    SoundEngine::PostEvent(kStopEvent, 5);
    RunFrame();
    EXPECT_EQ(voices.log.size(), 0u) << "the play was withdrawn before the lower engine ran";
    EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
    EXPECT_EQ(g_ended, std::vector<SxPlayingID>{id});
}

TEST_F(Playback, AFadeOutRampsTheVolumeDownThenStopsTheVoice) {
    const SxPlayingID id = Post(kPlayEvent, 5);
    RunFrame();
    // The 200 transition time turns the stop into a fade. In later frames the play/stop ratio
    // stays strictly between 0 and 1 and keeps falling, while the voice receives no Stop until the
    // ramp is done.
    SoundEngine::ExecuteActionOnEvent(kPlayEvent, SxActionOnEvent_Stop, 5, 200);
    RunFrame();
    CSxPBI* instance = CSxURenderer::FirstActive();
    ASSERT_NE(instance, nullptr) << "still fading";
    const float first = qvtest::PBIProbe::PlayStopRatio(*instance);
    EXPECT_LT(first, 1.0f);
    EXPECT_GT(first, 0.0f);
    RunFrame();
    EXPECT_LT(qvtest::PBIProbe::PlayStopRatio(*instance), first);
    EXPECT_EQ(voices.Count(SxLowerCmd_Stop, id), 0u);
    // Bounded at 12 frames so a fade that never ends fails the test instead of hanging it.
    for (int i = 0; i < 12 && qvtest::URendererProbe::ActiveCount(); ++i) RunFrame();
    EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
    EXPECT_EQ(voices.Count(SxLowerCmd_Stop, id), 1u);
    EXPECT_EQ(g_ended, std::vector<SxPlayingID>{id});
}

TEST_F(Playback, ManyCommandsInOneFrameAndStopsWithNoMemoryLeftAreAllKept) {
    std::vector<SxPlayingID> ids;
    for (int i = 0; i < 150; ++i) ids.push_back(Post(kPlayEvent, 5));
    RunFrame();
    ASSERT_EQ(qvtest::URendererProbe::ActiveCount(), 150u);
    EXPECT_EQ(voices.Count(SxLowerCmd_Play), 150u) << "more than the 64 preallocated commands";

    // Take every byte the default pool has left, then stop everything.
    std::vector<void*> hoard;
    // Each success retries the same size and each failure halves it, from 1 MiB down to 16 bytes.
    // The loop ends only after a 16-byte allocation fails (size becomes 8), so the pool has less
    // than 16 free bytes left.
    for (size_t size = 1 << 20; size >= 16;) {
        if (void* p = MemoryMgr::Malloc(g_DefaultPoolId, size))
            hoard.push_back(p);
        else
            size /= 2;
    }
    {
        platform::Lock lock(g_csMain);
        // Default-constructed params, handed to every active instance under the main lock while
        // the pool is exhausted.
        SxActionParams stop;
        CSxURenderer::ExecuteOnAll(stop, {});
    }
    // The voices play: each stop is quiet, told once the voice has rendered the frame it falls
    // silent in.
    EXPECT_EQ(qvtest::LEngineCmdsProbe::QuietStopCount(), 150u) << "each instance keeps room for its stop";
    // The hoard is freed before the frame so the frame itself can allocate again.
    for (void* p : hoard) MemoryMgr::Free(g_DefaultPoolId, p);
    RunFrame();
    EXPECT_EQ(voices.Count(SxLowerCmd_Stop), 150u);
    EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
    EXPECT_EQ(g_ended.size(), 150u);
}

TEST_F(Playback, SeekAndBreakReachTheInstances) {
    Post(kPlayEvent, 5);
    RunFrame();
    CSxPBI* instance = CSxURenderer::FirstActive();
    ASSERT_NE(instance, nullptr);
    struct Case {
        float value;
        bool fraction;
        uint32_t samples;
        float expectedFraction;
    } cases[] = {{1000, false, 48000, 0.0f},
                 {-200, false, 0, 0.0f},
                 {1.5f, true, 0, 1.0f},
                 {-0.2f, true, 0, 0.0f},
                 {0.5f, true, 0, 0.5f}};
    // Integer values are positions checked in samples: 1000 gives 48000, and -200 clamps to 0.
    // Float values are fractions clamped to 0 through 1, so 1.5 gives 1 and -0.2 gives 0.
    for (const Case& c : cases) {
        if (c.fraction)
            SoundEngine::SeekOnEvent(kPlayEvent, 5, c.value);
        else
            SoundEngine::SeekOnEvent(kPlayEvent, 5, static_cast<int32_t>(c.value));
        RunFrame();
        if (c.fraction)
            EXPECT_FLOAT_EQ(instance->SeekFraction(), c.expectedFraction) << c.value;
        else
            EXPECT_EQ(instance->SeekPosition(), c.samples) << c.value;
    }
    // Each case sends exactly one Seek to the voice, clamped ones included.
    EXPECT_EQ(voices.Count(SxLowerCmd_Seek), std::size(cases));
    // Break sends one EndOfLoop to the voice and raises the instance's loop count to 1.
    SoundEngine::ExecuteActionOnEvent(kPlayEvent, SxActionOnEvent_Break, 5);
    RunFrame();
    EXPECT_EQ(voices.Count(SxLowerCmd_EndOfLoop), 1u);
    EXPECT_EQ(instance->LoopCount(), 1u);
}

}  // namespace

namespace {

class ExternalSources : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        // Installed before the engine starts, the test's voices keep the engine's own out.
        EXPECT_TRUE(CSxLEngineCmds::SetVoiceLayer(&voices));
        HierarchyEngine::SetUp();
        // The sound's only source is this placeholder. Plays can use real media only through an
        // external source entry with the matching cookie.
        bw::Source placeholder;
        placeholder.pluginID = 0x00080001;  // an external source, resolved at play time
        placeholder.streamType = 1;
        placeholder.fileID = 42;  // its cookie
        ASSERT_EQ(Load({bw::Record(SxHirc_Sound, bw::SoundBody(1, placeholder, bw::NodeBase())),
                        bw::Record(SxHirc_Action, bw::ActionBody(3, 0x0403, 1, {}, {}, bw::PlayParams(4, 0))),
                        bw::Record(SxHirc_Event, bw::EventBody(2, {3}))}),
                  SX_Success);
        SoundEngine::RegisterGameObj(5);
    }
    void TearDown() override {
        CSxLEngineCmds::RemoveVoiceLayer(&voices);
        HierarchyEngine::TearDown();
    }
    VoiceLog voices;
};

TEST_F(ExternalSources, TheEntryWithTheSourcesCookieReplacesItForOnePlay) {
    // Static so the address stays valid across posts and can be compared with the instance's media
    // pointer.
    static char memory[64];
    struct Case {
        const char* what;
        SxExternalSourceInfo entry;
        bool plays;
        uint32_t kind;
    } cases[] = {
        {"a file name", {42, 4, L"line.med", nullptr, 0, 0}, true, CSxSource::kKindStreamed},
        {"memory", {42, 4, nullptr, memory, sizeof memory, 0}, true, CSxSource::kKindInMemory},
        {"a file ID", {42, 4, nullptr, nullptr, 0, 9}, true, CSxSource::kKindStreamed},
        {"another cookie", {41, 4, L"line.med", nullptr, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        g_ended.clear();
        // Passes one external source entry with this post; only an entry whose cookie equals the
        // placeholder's 42 can replace it.
        const SxPlayingID id = SoundEngine::PostEvent(2, 5, SxCallback_EndOfEvent, OnEvent, nullptr, 1, &c.entry);
        ASSERT_NE(id, 0u) << c.what;
        ApplyMessages();
        CSxPBI* instance = CSxURenderer::FirstActive();
        // With cookie 41 nothing matches and no instance is created, yet the post must still end
        // once.
        ASSERT_EQ(instance != nullptr, c.plays) << c.what;
        if (instance) {
            // The instance holds its own source object, so the sound's placeholder is left as it
            // was for later plays.
            EXPECT_NE(instance->Source(), &Find<CSxSound>(SxIndex_Node, 1)->Source()) << c.what;
            EXPECT_EQ(instance->Source()->Kind(), c.kind) << c.what;
            EXPECT_EQ(instance->Source()->PluginID(), 0x00040001u) << c.what;
            if (c.entry.fileName) {
                EXPECT_EQ(std::wstring(instance->Source()->FileName()), L"line.med");
            }
            if (c.entry.inMemory) {
                EXPECT_EQ(instance->Media(), reinterpret_cast<const uint8_t*>(memory));
            }
            // Stops the instance so that the frame below ends it and every case finishes with no
            // instance left.
            SoundEngine::StopAll();
        }
        RunFrame();
        EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u) << c.what;
        EXPECT_EQ(g_ended, std::vector<SxPlayingID>{id}) << c.what;
    }
    // The play count returns to 0 after all cases, whether or not an entry matched.
    EXPECT_EQ(qvtest::NodeProbe::PlayCount(*Find<CSxSound>(SxIndex_Node, 1)), 0u);
}

}  // namespace
