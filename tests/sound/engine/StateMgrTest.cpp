/*
 * Exercises the state manager of a fixture-built engine: one state group, kGroup, with a 1000 ms
 * default time, a 500 ms A-to-B time and one chunk bound to Node, whose per-state pitch the chunk
 * ramps through the transition manager. Tests change state with SetStateInternal and advance audio
 * frames by hand with ProcessTransitionsList, counting frames until the chunk's pitch transition
 * slot clears. Listeners, the engine-wide hook, triggers and game-sync preparation are checked on
 * the same manager. The hook's calls and answer sit in globals so test bodies can read and steer a
 * hook installed through SoundEngine.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SxTestMemory.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/curves/SxCurveTable.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/states/SxStateGroupChunk.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace {

using namespace SX;

constexpr uint32_t kGroup = 0x600, kA = 1, kB = 2, kC = 3;
constexpr uint32_t kPitch = 2;

// Node fills only the pitch slot of the four values and returns false for any state missing from
// its map, which is how state 99 yields no values; the counters tell immediate refreshes apart
// from transitions that were started.
struct Node : ISxStateNode {
    std::map<uint32_t, float> pitchByState = {{kA, 0.0f}, {kB, 1200.0f}, {kC, -600.0f}};
    int refreshes = 0, started = 0;
    bool GetStateValues(uint32_t, uint32_t state, float values[4]) override {
        auto it = pitchByState.find(state);
        if (it == pitchByState.end()) return false;
        values[kPitch] = it->second;
        return true;
    }
    void OnStateTransitionStarted() override { ++started; }
    void RefreshStateParameters() override { ++refreshes; }
};

struct Listener : ISxStateListener {
    std::vector<uint32_t> states;
    void OnStateChanged(uint32_t state) override { states.push_back(state); }
};

std::vector<std::pair<uint32_t, uint32_t>> g_hookCalls;
bool g_hookTakes = false;
class Hook final : public ISxStateHook {
public:
    bool TakeOverStateChange(uint32_t group, uint32_t state) override {
        g_hookCalls.emplace_back(group, state);
        return g_hookTakes;
    }
};
Hook g_hook;

class States : public ::testing::Test {
protected:
    void SetUp() override {
        // Curve tables and the sample rate are set before the managers are initialised, and the
        // frame counter is reset so each test's FramesToSettle numbers frames from 1.
        ASSERT_EQ(SxCurveTable::BuildAll(333, 333, SxCurveTable::kAllShapes), SX_Success);
        SxTimingSettings::SetSampleRate(48000);
        g_uSxAudioFrameCounter = 0;
        ASSERT_EQ(transitions.Init(0), SX_Success);
        ASSERT_EQ(mgr.Init(), SX_Success);
        ASSERT_EQ(mgr.AddStateGroup(kGroup), SX_Success);
        ASSERT_EQ(mgr.SetStateGroupDefaultTime(kGroup, 1000), SX_Success);          // 48 frames
        ASSERT_EQ(mgr.AddStateTransition(kGroup, kA, kB, 500, false), SX_Success);  // 24 frames
        ASSERT_EQ(mgr.AddStateGroupChunk(kGroup, &chunk), SX_Success);
        // The hook globals outlive each fixture instance, so they are reset for every test.
        g_hookCalls.clear();
        g_hookTakes = false;
    }
    void TearDown() override {
        // Teardown runs roughly in reverse of SetUp: the hook comes out first, the chunk's
        // transitions are flushed while both managers still exist, then the managers and curve
        // tables go.
        SoundEngine::RemoveStateHook(&g_hook);
        chunk.FlushStateTransitions();
        mgr.Term();
        transitions.Term();
        SxCurveTable::FreeAll();
    }
    // Frames until the pitch ramp ends (0 when it never ran).
    uint32_t FramesToSettle() {
        // The 1000-frame cap ends the loop on a ramp that never finishes, so a stuck transition
        // shows up as a wrong count instead of a hang.
        uint32_t n = 0;
        while (chunk.transitions[kPitch] && n < 1000) {
            transitions.ProcessTransitionsList(++g_uSxAudioFrameCounter);
            ++n;
        }
        return n;
    }
    void SetAndSettle(uint32_t state) {
        mgr.SetStateInternal(kGroup, state, false, false);
        FramesToSettle();
    }

    // Members are built in declaration order: memory before engine so it outlives it, the two
    // references after engine, and node before chunk, which takes its address.
    sxtest::TestMemory memory;
    CSxEngine engine;
    CSxTransitionMgr& transitions = engine.TransitionMgr();
    CSxStateMgr& mgr = engine.StateMgr();
    Node node;
    SxStateGroupChunk chunk{&node, kGroup};
};

TEST_F(States, ExplicitTransitionTimesHoldOneWayUnlessAddedBothWays) {
    // Skipping the transition puts the group in A at once, so the change to B ramps from pitch 0.
    mgr.SetStateInternal(kGroup, kA, true, false);
    mgr.SetStateInternal(kGroup, kB, false, false);
    // A to B uses the explicit 500 ms entry, 24 frames; B to A and A to C have no entry and take
    // the 48-frame default.
    EXPECT_EQ(FramesToSettle(), 24u);
    EXPECT_EQ(chunk.values[kPitch], 1200.0f);
    mgr.SetStateInternal(kGroup, kA, false, false);
    EXPECT_EQ(FramesToSettle(), 48u);
    mgr.SetStateInternal(kGroup, kC, false, false);
    EXPECT_EQ(FramesToSettle(), 48u);
    EXPECT_EQ(chunk.values[kPitch], -600.0f);

    mgr.AddStateTransition(kGroup, kA, kB, 210, true);  // replaces A to B, adds B to A
    SetAndSettle(kA);
    SetAndSettle(kB);
    mgr.SetStateInternal(kGroup, kA, false, false);
    // 210 ms scales as 210 × 48 / 1000 = 10.08 frames, settled in 10; reaching that time from B to
    // A shows the reverse entry was added.
    EXPECT_EQ(FramesToSettle(), 10u);
    EXPECT_EQ(mgr.GetState(kGroup), kA);
}

TEST_F(States, SkippingTheTransitionMovesAtOnce) {
    mgr.SetStateInternal(kGroup, kB, true, false);
    EXPECT_EQ(FramesToSettle(), 0u);
    EXPECT_EQ(chunk.values[kPitch], 1200.0f);
    // One refresh and no start show that a skipped change writes the node's values directly
    // instead of starting a transition.
    EXPECT_EQ(node.refreshes, 1);
    EXPECT_EQ(node.started, 0);
    mgr.SetStateInternal(kGroup, 99, true, false);  // no state object: every value to 0
    EXPECT_EQ(chunk.values[kPitch], 0.0f);
    EXPECT_EQ(mgr.GetState(kGroup), 99u);
}

TEST_F(States, AStateSetDuringATransitionRetargetsItFromWhereItStands) {
    mgr.SetStateInternal(kGroup, kA, true, false);
    mgr.SetStateInternal(kGroup, kB, false, false);
    for (int i = 0; i < 12; ++i) transitions.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    // Twelve of the 24 frames from 0 toward 1200 leave the pitch halfway, at 600.
    EXPECT_NEAR(chunk.values[kPitch], 600.0f, 0.5f);
    CSxTransition* running = chunk.transitions[kPitch];
    mgr.SetStateInternal(kGroup, kC, false, false);  // B to C: the default time
    EXPECT_EQ(chunk.transitions[kPitch], running);
    EXPECT_EQ(node.started, 1);
    transitions.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    // From 600 toward -600 over the 48-frame default, each step is 1200 / 48 = 25, so the first
    // frame gives 575, and the 47 frames left finish the ramp.
    EXPECT_NEAR(chunk.values[kPitch], 600.0f - 1200.0f / 48.0f, 0.5f);  // no jump
    EXPECT_EQ(FramesToSettle(), 47u);
    EXPECT_EQ(chunk.values[kPitch], -600.0f);
}

TEST_F(States, ListenersHearChangesAndTheHookMayTakeThemOver) {
    Listener listener, elsewhere;
    mgr.RegisterStateListener(&listener, kGroup);
    mgr.RegisterStateListener(&elsewhere, kGroup + 1);
    EXPECT_EQ(mgr.RegisterStateListener(nullptr, kGroup), SX_InvalidParameter);
    // Installed through the engine, which has no state manager of its own here: kept all the same.
    SoundEngine::SetStateHook(&g_hook);

    mgr.SetStateInternal(kGroup, kB, false, false);
    mgr.SetStateInternal(kGroup, kB, false, false);  // same state: no listener, hook still asked
    mgr.SetStateInternal(kGroup, kC, false, true);   // no notification: no listener, no hook
    mgr.SetStateInternal(kGroup, kB, true, false);   // listener, but no hook
    // Only the first B and the skipped-transition B reach the listener: the repeat is the current
    // state and the C change asks for no notification.
    EXPECT_EQ(listener.states, (std::vector<uint32_t>{kB, kB}));
    EXPECT_TRUE(elsewhere.states.empty());
    EXPECT_EQ(g_hookCalls, (std::vector<std::pair<uint32_t, uint32_t>>{{kGroup, kB}, {kGroup, kB}}));

    g_hookTakes = true;
    FramesToSettle();
    const float before = chunk.values[kPitch];
    mgr.SetStateInternal(kGroup, kA, false, false);
    // Because the hook takes the change, the group stays in B and no ramp starts, so the pitch
    // keeps its settled value.
    EXPECT_EQ(mgr.GetState(kGroup), kB);
    EXPECT_EQ(FramesToSettle(), 0u);
    EXPECT_EQ(chunk.values[kPitch], before);

    mgr.UnregisterStateListener(&listener);
    g_hookTakes = false;
    mgr.SetStateInternal(kGroup, kA, false, false);
    // The listener is removed before the final change, so its third entry can only come from the
    // change the hook took over: listeners still hear a change the hook takes.
    EXPECT_EQ(listener.states.size(), 3u);
    EXPECT_EQ(mgr.GetState(kGroup), kA);
}

TEST_F(States, UnknownGroupsAreRefusedOrIgnored) {
    EXPECT_EQ(mgr.SetStateGroupDefaultTime(7, 1), SX_UnknownStateGroup);
    EXPECT_EQ(mgr.AddStateTransition(7, kA, kB, 1, true), SX_UnknownStateGroup);
    SxStateGroupChunk other{&node, 7};
    EXPECT_EQ(mgr.AddStateGroupChunk(7, &other), SX_UnknownStateGroup);
    mgr.SetStateInternal(7, kA, false, false);
    // A group that was never added reads as state 0.
    EXPECT_EQ(mgr.GetState(7), 0u);
    EXPECT_FALSE(mgr.IsStateGroupRegistered(7));

    mgr.AddStateGroup(8);
    mgr.RemoveStateGroups(true);  // the group with a chunk stays
    EXPECT_TRUE(mgr.IsStateGroupRegistered(kGroup));
    EXPECT_FALSE(mgr.IsStateGroupRegistered(8));
}

struct TriggerAware : ISxTriggerAware {
    std::vector<uint32_t> got;
    void Trigger(uint32_t id) override { got.push_back(id); }
};

TEST_F(States, TriggersReachTheirObjectOrEveryoneWhenGlobal) {
    CSxRegisteredObj seven(7), eight(8);
    TriggerAware onSeven, onEight, onAll;
    mgr.RegisterTrigger(&onSeven, &seven);
    mgr.RegisterTrigger(&onEight, &eight);
    mgr.RegisterTrigger(&onAll, nullptr);
    mgr.Trigger(0x71, &seven);
    mgr.Trigger(0x72, nullptr);
    mgr.UnregisterTrigger(&onEight);
    mgr.Trigger(0x73, nullptr);
    // onSeven hears its own object's trigger and both global ones; onAll, registered with no
    // object, hears only the global ones; onEight misses the last because it was unregistered
    // first.
    EXPECT_EQ(onSeven.got, (std::vector<uint32_t>{0x71, 0x72, 0x73}));
    EXPECT_EQ(onEight.got, std::vector<uint32_t>{0x72});
    EXPECT_EQ(onAll.got, (std::vector<uint32_t>{0x72, 0x73}));
}

struct Preparer : ISxPreparationAware {
    SXRESULT answer = SX_Success;
    std::vector<std::pair<uint32_t, bool>> calls;
    SXRESULT ModifyActiveState(uint32_t id, bool prepare) override {
        calls.emplace_back(id, prepare);
        // Undoing always succeeds here, so answer only shapes what a prepare call returns.
        return prepare ? answer : SX_Success;
    }
};

TEST_F(States, GameSyncsArePreparedOnceAndUndoneOnFailure) {
    Preparer first, second;
    mgr.SubscribePrepare(&first, kGroup, SxGroupType_State);
    mgr.SubscribePrepare(&second, kGroup, SxGroupType_State);
    EXPECT_EQ(mgr.PrepareGameSync(SxGroupType_State, kGroup, kB, true), SX_Success);
    EXPECT_EQ(mgr.PrepareGameSync(SxGroupType_State, kGroup, kB, true), SX_Success);
    // The second prepare of kB reaches no subscriber, so first records a single call.
    EXPECT_EQ(first.calls, (std::vector<std::pair<uint32_t, bool>>{{kB, true}}));
    EXPECT_EQ(mgr.GetPreparedContent(kGroup, SxGroupType_State), std::vector<uint32_t>{kB});
    EXPECT_TRUE(mgr.GetPreparedContent(kGroup, SxGroupType_Switch).empty());

    second.answer = SX_InsufficientMemory;
    EXPECT_EQ(mgr.PrepareGameSync(SxGroupType_State, kGroup, kC, true), SX_InsufficientMemory);
    // second refuses kC after first already took it, so first receives the matching undo and the
    // prepared list keeps only kB.
    EXPECT_EQ(first.calls.back(), std::make_pair(kC, false));
    EXPECT_EQ(mgr.GetPreparedContent(kGroup, SxGroupType_State), std::vector<uint32_t>{kB});

    EXPECT_EQ(mgr.PrepareGameSync(SxGroupType_State, kGroup, kB, false), SX_Success);
    // A single release empties the list even though kB was asked for twice.
    EXPECT_TRUE(mgr.GetPreparedContent(kGroup, SxGroupType_State).empty());
    EXPECT_EQ(mgr.PrepareGameSync(SxGroupType_Switch, 5, 1, false), SX_Success);  // nothing to undo
}

}  // namespace
