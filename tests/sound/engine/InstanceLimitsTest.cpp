/*
 * Tests how the engine limits playing instances: by a parent's global instance limit, a
 * per-game-object limit, the voice limit, memory thresholds, and limits or priorities that game
 * parameters drive. Each test loads the same tree through LoadTree (sounds 1 and 2 under mixer 10,
 * played by events 101 and 102) and varies only the node settings. It plays with Play(event, game
 * object) and reads which instances survive through sxtest::ActivePlayingIDs. Tests that loop over
 * cases restore any engine-wide setting they changed, then stop everything, run a frame and unload
 * before the next case.
 */
#include <gtest/gtest.h>

#include <set>

#include "SxRenderProbes.h"
#include "SxStopOnlyEngine.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/upper/CSxURenderer.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

// Two sounds (1 and 2) under a mixer (10); events 101 and 102 play them.
class InstanceLimits : public sxtest::StopOnlyEngine<sxtest::HeldVoices> {
protected:
    // Saves the global voice limit so TearDown can restore it after tests that lower it.
    void SetUp() override {
        StopOnlyEngine::SetUp();
        voiceLimit = g_u16MaxNumVoices;
    }
    void TearDown() override {
        g_u16MaxNumVoices = voiceLimit;
        SoundEngine::ResetSettingOwners();
        StopOnlyEngine::TearDown();
    }
    uint16_t voiceLimit = 0;
    // Loads sounds, mixer, play actions 201 and 202 and events 101 and 102 as one bank. Each
    // NodeBase argument sets one node, so a test can put a limit or priority on one level only.
    void LoadTree(const bw::NodeBase& sound1, const bw::NodeBase& sound2, const bw::NodeBase& mixer) {
        ASSERT_EQ(Load({bw::Record(SxHirc_Sound, bw::SoundBody(1, bw::Source(), sound1)),
                        bw::Record(SxHirc_Sound, bw::SoundBody(2, bw::Source(), sound2)),
                        bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(10, mixer, {1, 2})),
                        bw::Record(SxHirc_Action, bw::ActionBody(201, 0x0403, 1, {}, {}, bw::PlayParams(4, 0))),
                        bw::Record(SxHirc_Action, bw::ActionBody(202, 0x0403, 2, {}, {}, bw::PlayParams(4, 0))),
                        bw::Record(SxHirc_Event, bw::EventBody(101, {201})),
                        bw::Record(SxHirc_Event, bw::EventBody(102, {202}))}),
                  SX_Success);
    }
};

TEST_F(InstanceLimits, AParentsGlobalLimitRefusesTheNewestOrEvictsTheOldest) {
    for (bool killNewest : {true, false}) {
        bw::NodeBase mixer;
        mixer.advanced.maxInstances = 2;
        mixer.advanced.killNewest = killNewest;
        LoadTree(bw::NodeBase(), bw::NodeBase(), mixer);
        // Event 101 plays on object 5 and event 102 on object 6: different sounds and objects, so
        // only the mixer's global limit of 2 applies.
        const SxPlayingID first = Play(101, 5), second = Play(102, 6);
        // The third instance exceeds the limit of 2. With equal priorities, killNewest decides
        // whether this instance is refused or the oldest, first, is stopped.
        const SxPlayingID third = Play(101, 5);
        if (killNewest)
            EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{first, second}))
                << "the third, of equal priority, is refused";
        else
            EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{second, third})) << "the oldest makes room";
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

TEST_F(InstanceLimits, APerObjectLimitCountsEachGameObjectApart) {
    bw::NodeBase sound;
    sound.advanced.maxInstances = 1;
    // globalLimit false counts instances per game object, and overrideLimit puts the limit of 1 on
    // sound 1 itself.
    sound.advanced.globalLimit = false;
    sound.advanced.overrideLimit = true;
    LoadTree(sound, bw::NodeBase(), bw::NodeBase());
    const SxPlayingID onFive = Play(101, 5), onSix = Play(101, 6);
    EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{onFive, onSix}));
    // A second instance on object 5 exceeds its limit of 1, so the older onFive is stopped to make
    // room, while onSix on object 6 is untouched.
    const SxPlayingID again = Play(101, 5);
    EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{onSix, again}))
        << "the older one on object 5 made room";
    const SxPlayingID other = Play(102, 5);
    EXPECT_EQ(sxtest::ActivePlayingIDs().count(other), 1u) << "another sound has no limit of its own";
}

TEST_F(InstanceLimits, TheVoiceLimitRefusesOrEvictsByPriorityAndBehaviour) {
    struct Case {
        const char* what;
        float newPriority;
        uint8_t newBehavior, oldBehavior;
        // newBehavior and oldBehavior are the belowThresholdBehavior values of sounds 2 and 1. The
        // cases show that 1 lets an instance be refused or killed, and 0 keeps it playing over the
        // limit. The old sound keeps the default priority, which the first case treats as equal to
        // 50.
        bool newPlays, oldStays;
    } cases[] = {
        {"equal priority, kill: refused", 50.0f, 1, 1, false, true},
        {"equal priority, go on: plays beside", 50.0f, 0, 1, true, true},
        {"higher priority evicts a killable one", 51.0f, 1, 1, true, false},
        {"higher priority leaves one never evicted", 51.0f, 2, 0, true, true},
    };
    for (const Case& c : cases) {
        bw::NodeBase oldSound, newSound;
        oldSound.advanced.belowThresholdBehavior = c.oldBehavior;
        newSound.advanced.belowThresholdBehavior = c.newBehavior;
        oldSound.advanced.overrideVirtual = newSound.advanced.overrideVirtual = true;  // not the mixer's
        newSound.overridePriority = true;
        newSound.props = {bw::PropF(SxProp_Priority, c.newPriority)};
        LoadTree(oldSound, newSound, bw::NodeBase());
        // One voice for the whole engine, so the second play competes with the first by priority
        // and behaviour.
        SoundEngine::SetMaxNumVoicesLimitInternal(1, 0);
        const SxPlayingID old = Play(101, 5);
        const SxPlayingID added = Play(102, 5);
        EXPECT_EQ(sxtest::ActivePlayingIDs().count(added), c.newPlays ? 1u : 0u) << c.what;
        EXPECT_EQ(sxtest::ActivePlayingIDs().count(old), c.oldStays ? 1u : 0u) << c.what;
        // Restores the saved limit before the next case.
        SoundEngine::SetMaxNumVoicesLimitInternal(voiceLimit, 0);
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

TEST_F(InstanceLimits, AboveTheMemoryThresholdANewInstanceEvictsAWeakerOneOrIsRefused) {
    for (const char* pool : {"default", "lower engine"}) {
        bw::NodeBase weak, strong;
        strong.overridePriority = true;
        strong.props = {bw::PropF(SxProp_Priority, 60.0f)};
        LoadTree(bw::NodeBase(), weak, bw::NodeBase());
        const SxPlayingID first = Play(101, 5);  // priority 50, threshold off
        {
            platform::Lock lock(g_csMain);
            const bool onDefault = pool == std::string("default");
            // A tiny threshold on the chosen pool and 1.0 on the other puts only the chosen pool
            // over its threshold.
            CSxURenderer::SetMemoryThresholds(onDefault ? 1e-6f : 1.0f, onDefault ? 1.0f : 1e-6f);
        }
        // Sound 2 at the default priority ties with sound 1's 50, so it is refused.
        Play(102, 5);
        EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{first}))
            << pool << ": a new instance of equal priority is refused";
        Unload();
        // Unload does not stop first: the next check expects the stronger instance at 60 to evict
        // it while the threshold stays set.
        LoadTree(bw::NodeBase(), strong, bw::NodeBase());
        const SxPlayingID stronger = Play(102, 5);
        EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{stronger}))
            << pool << ": the weaker one made room";
        {
            platform::Lock lock(g_csMain);
            // Thresholds go back to 1.0 for later cases.
            CSxURenderer::SetMemoryThresholds(1.0f, 1.0f);
        }
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

// A virtual instance, or one a limiter sends virtual, holds no voice memory: over the threshold
// the weakest audible one makes room, though a virtual one is weaker or started later.
TEST_F(InstanceLimits, TheMemoryThresholdNeverEvictsAVirtualInstance) {
    struct Case {
        const char* label;
        void (*mark)(CSxPBI&);
    } cases[] = {
        {"virtual", [](CSxPBI& pbi) { pbi.MarkVirtual(); }},
        {"sent virtual", [](CSxPBI& pbi) { platform::TestProbe<CSxPBI>::MarkSentVirtual(pbi); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bw::NodeBase strong;
        strong.overridePriority = true;
        strong.props = {bw::PropF(SxProp_Priority, 60.0f)};
        LoadTree(bw::NodeBase(), strong, bw::NodeBase());
        const SxPlayingID audible = Play(101, 5);  // priority 50
        // Both instances have priority 50, and silent started later. The test checks that audible
        // is evicted anyway, because silent is marked as holding no voice memory.
        const SxPlayingID silent = Play(101, 5);   // priority 50, started later
        {
            platform::Lock lock(g_csMain);
            // Only the later instance is marked, under the lock, while the renderer's active list
            // is walked.
            for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i))
                if (i->PlayingID() == silent) c.mark(*i);
            CSxURenderer::SetMemoryThresholds(1e-6f, 1.0f);
        }
        const SxPlayingID stronger = Play(102, 5);
        EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{silent, stronger}))
            << "the audible instance made room, not " << silent;
        EXPECT_NE(stronger, audible);
        {
            platform::Lock lock(g_csMain);
            // Clears the marks on every active instance before StopAll.
            for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i)) i->UnmarkVirtual();
            CSxURenderer::SetMemoryThresholds(1.0f, 1.0f);
        }
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

TEST_F(InstanceLimits, LimitsLoweredWhilePlayingStopOrSendVirtualTheNewestEachFrame) {
    for (uint8_t behavior : {1, 2}) {
        bw::NodeBase sound;
        sound.advanced.belowThresholdBehavior = behavior;
        sound.advanced.overrideVirtual = true;
        LoadTree(sound, bw::NodeBase(), bw::NodeBase());
        std::vector<SxPlayingID> ids;
        for (int i = 0; i < 4; ++i) ids.push_back(Play(101, 5));
        // Lowered after four plays, the limit takes effect at the next frame.
        SoundEngine::SetMaxNumVoicesLimitInternal(2, 0);
        RunFrame();
        if (behavior == 1) {
            EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{ids[0], ids[1]}))
                << "the newest two are stopped";
        } else {
            // With behaviour 2, none are stopped; all four stay active.
            EXPECT_EQ(sxtest::ActivePlayingIDs().size(), 4u);
            std::set<SxPlayingID> sentVirtual;
            for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i))
                if (i->IsSentVirtual()) sentVirtual.insert(i->PlayingID());
            EXPECT_EQ(sentVirtual, (std::set<SxPlayingID>{ids[2], ids[3]})) << "the newest two go virtual";
        }
        SoundEngine::SetMaxNumVoicesLimitInternal(voiceLimit, 0);
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

TEST_F(InstanceLimits, AGameParameterThatLowersANodesLimitTakesEffectNextFrame) {
    bw::NodeBase sound;
    sound.advanced.maxInstances = 8;
    sound.advanced.killNewest = true;
    sound.advanced.overrideLimit = true;
    // Game parameter 0x99 maps to the maximum number of instances one to one through (0, 0) and
    // (100, 100), so a value of 4 allows 4 and a value of 1 allows 1.
    sound.rtpcs = {{0x99, SxRTPC_MaxInstances, 0, 0, {{0, 0, SxCurve_Linear}, {100, 100, SxCurve_Linear}}}};
    LoadTree(sound, bw::NodeBase(), bw::NodeBase());
    SoundEngine::SetRTPCValue(0x99, 4.0f);
    std::vector<SxPlayingID> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(Play(101, 5));
    EXPECT_EQ(sxtest::ActivePlayingIDs().size(), 4u);
    SoundEngine::SetRTPCValue(0x99, 1.0f);
    // The lower limit applies at this frame: ids[0] stays and the three newer instances are
    // stopped.
    RunFrame();
    EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{ids[0]})) << "the oldest stays";
}

// Sound 1's priority follows game parameter 0x98 on its game object, set on sound 1 itself or
// on the mixer it takes its priority from; sound 2's is 50. Two instances of sound 1 start at 80
// and 20 and swap places by the game parameter; a third sound over the mixer's limit of 2 then
// makes room by the priorities of now: the one turned weakest goes, whether the change came a
// frame before the play or in the same frame.
TEST_F(InstanceLimits, APriorityChangedByAGameParameterDecidesWhichInstanceMakesRoom) {
    // A linear curve maps game parameter 0x98 one to one onto priority over 0..100.
    const bw::RTPCCurve curve{0x98, SxRTPC_Priority, 0, 0, {{0, 0, SxCurve_Linear}, {100, 100, SxCurve_Linear}}};
    for (bool onMixer : {false, true})
        for (bool frameBetween : {true, false}) {
            bw::NodeBase followsParameter, fixed, mixer;
            fixed.overridePriority = true;
            fixed.props = {bw::PropF(SxProp_Priority, 50.0f)};
            // With onMixer set, sound 1 does not override priority, so it takes the mixer's
            // priority, which carries the curve.
            followsParameter.overridePriority = !onMixer;
            (onMixer ? mixer : followsParameter).rtpcs = {curve};
            mixer.advanced.maxInstances = 2;
            mixer.advanced.killNewest = true;
            LoadTree(followsParameter, fixed, mixer);
            // Per-object values: object 5 at 80 and object 6 at 20, so onFive starts as the
            // stronger instance.
            SoundEngine::SetRTPCValue(0x98, 80.0f, 5);
            SoundEngine::SetRTPCValue(0x98, 20.0f, 6);
            const SxPlayingID onFive = Play(101, 5), onSix = Play(101, 6);
            ASSERT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{onFive, onSix}));
            // The values swap: onFive drops to 10, below sound 2's fixed 50, and onSix rises to
            // 90.
            SoundEngine::SetRTPCValue(0x98, 10.0f, 5);
            SoundEngine::SetRTPCValue(0x98, 90.0f, 6);
            // Without this frame, the eviction below must already use the values set since the
            // last frame.
            if (frameBetween) RunFrame();
            const SxPlayingID third = Play(102, 5);
            EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{onSix, third}))
                << (onMixer ? "set on the mixer, " : "set on the sound, ")
                << (frameBetween ? "a frame between" : "the same frame") << ": the one now at 10 made room";
            SoundEngine::StopAll();
            RunFrame();
            Unload();
        }
}

// Sound 1 on object 5 takes its priority from game parameter 0x98 (mapped one to one, beyond
// 0..100), set before it plays or changed while it plays; sound 2 on object 6, at a fixed
// priority, then plays over the mixer's limit of 1. The parameter's priority weighs clamped to
// 0..100: one above 100 can still make room, one below 0 is no weaker than 0.
TEST_F(InstanceLimits, APriorityFromAGameParameterWeighsClampedTo0To100) {
    struct Case {
        const char* what;
        float parameter, newcomerPriority;
        bool killNewest, parameterSoundStays;
    } cases[] = {
        {"above 100 weighs as 100: a newcomer at 100 evicts it", 150.0f, 100.0f, false, false},
        {"below 0 weighs as 0: a newcomer at 0 is refused", -50.0f, 0.0f, true, true},
        {"inside, below the newcomer: evicted", 40.0f, 50.0f, true, false},
        {"inside, above the newcomer: the newcomer is refused", 60.0f, 50.0f, false, true},
    };
    for (const Case& c : cases) {
        for (bool changedWhilePlaying : {false, true}) {
            bw::NodeBase followsParameter, fixed, mixer;
            followsParameter.overridePriority = fixed.overridePriority = true;
            followsParameter.rtpcs = {
                {0x98, SxRTPC_Priority, 0, 0, {{-200, -200, SxCurve_Linear}, {200, 200, SxCurve_Linear}}}};
            fixed.props = {bw::PropF(SxProp_Priority, c.newcomerPriority)};
            mixer.advanced.maxInstances = 1;
            // In the two clamped cases the priorities tie, so killNewest decides. At 150, weighed
            // as 100 against a newcomer at 100, the older follower goes because killNewest is off.
            // At -50, weighed as 0 against 0, the newcomer is refused because killNewest is on.
            mixer.advanced.killNewest = c.killNewest;
            LoadTree(followsParameter, fixed, mixer);
            // When changedWhilePlaying is set, the follower starts at 50 and receives the case's
            // value only after it plays.
            SoundEngine::SetRTPCValue(0x98, changedWhilePlaying ? 50.0f : c.parameter, 5);
            const SxPlayingID follower = Play(101, 5);
            if (changedWhilePlaying) SoundEngine::SetRTPCValue(0x98, c.parameter, 5);
            const SxPlayingID newcomer = Play(102, 6);
            EXPECT_EQ(sxtest::ActivePlayingIDs(), (std::set<SxPlayingID>{c.parameterSoundStays ? follower : newcomer}))
                << c.what << (changedWhilePlaying ? ", changed while playing" : ", set before playing");
            SoundEngine::StopAll();
            RunFrame();
            Unload();
        }
    }
}

}  // namespace
