/*
 * Tests how action records read from bank bytes act on the sound engine. Each test loads actions
 * and the events that fire them, posts the events on game object 5 or 6, and checks the result
 * through node parameter sums, the RTPC, state and trigger managers, effect bypass bits, or the
 * state of a playing instance. The high byte of an action type picks the kind. The comments in the
 * tests give the low byte as the scope: 03 one object, 02 all objects, 04 every node, 08 every
 * node except the listed ones. A final test feeds truncated and inflated records straight to the
 * reader.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "SxHierarchyFixture.h"
#include "SxStopOnlyVoices.h"
#include "platform/os/Random.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/actions/CSxActionKinds.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/states/ISxStateListeners.h"
#include "sound/engine/upper/CSxLEngineCmds.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "tests/sound/engine/SxBankTestWriting.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

constexpr SxUniqueID kSound = 100, kOther = 101;

// Collects the trigger ids delivered to one registered listener, so a test can see which object
// received a trigger.
class TriggerLog : public ISxTriggerAware {
public:
    void Trigger(uint32_t triggerID) override { fired.push_back(triggerID); }
    std::vector<uint32_t> fired;
};

// Two sounds; each test loads the actions it posts, one event per action (event ID = action ID +
// 1).
class ActionKinds : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        // Installed before the engine starts, a test's voices keep the engine's own out.
        if (voices) {
            EXPECT_TRUE(CSxLEngineCmds::SetVoiceLayer(voices));
        }
        HierarchyEngine::SetUp();
        // Every test starts with kSound and kOther loaded and with objects 5 and 6 registered.
        // ApplyMessages runs the queued registrations before any test posts.
        ASSERT_EQ(Load({bw::Record(SxHirc_Sound, bw::SoundBody(kSound, bw::Source(), bw::NodeBase())),
                        bw::Record(SxHirc_Sound, bw::SoundBody(kOther, bw::Source(), bw::NodeBase()))}),
                  SX_Success);
        for (SxGameObjectID object : {5u, 6u}) SoundEngine::RegisterGameObj(object);
        ApplyMessages();
    }
    void TearDown() override {
        if (voices) CSxLEngineCmds::RemoveVoiceLayer(voices);
        HierarchyEngine::TearDown();
    }
    // Loads an action of the type on the target, with its event.
    void Action(SxUniqueID id, uint16_t type, SxUniqueID target, const bw::Bytes& params) {
        // The event id is the action id plus one, and that is how Post finds the event to fire.
        ASSERT_EQ(Load({bw::Record(SxHirc_Action, bw::ActionBody(id, type, target, {}, {}, params)),
                        bw::Record(SxHirc_Event, bw::EventBody(id + 1, {id}))}),
                  SX_Success);
    }
    void Post(SxUniqueID action, SxGameObjectID object) {
        SoundEngine::PostEvent(action + 1, object);
        // Posted events are queued; applying the messages at once makes their effect visible to
        // the checks that follow.
        ApplyMessages();
    }
    CSxRegisteredObj* Object(SxGameObjectID id) {
        // Takes a reference and releases it at once, returning a pointer that holds no reference;
        // it is null for an unregistered object.
        CSxRegisteredObj* object = SxEngine().RegistryMgr().GetObjAndAddref(id);
        if (object) object->Release();
        return object;
    }
    // The node's sums for a game object: volume, pitch and the mute factor.
    struct Heard {
        float volume, pitch, factor;
    };
    Heard Sums(SxUniqueID node, SxGameObjectID object) {
        auto* sound = Find<CSxParameterNodeBase>(SxIndex_Node, node);
        SxAudioSums sums, offsets;
        // The factor starts at 1; a muted node brings it to 0, which the mute tests rely on.
        float factor = 1.0f;
        sound->GetAudioParameters(sums, SxParamMask_All, Object(object), false, offsets, factor);
        return {sums.volume, sums.pitch, factor};
    }
    ISxVoiceLayer* voices = nullptr;
};

// Voices that play a second and loop until stopped.
class ActionKindsOnVoices : public ActionKinds {
protected:
    ActionKindsOnVoices() { voices = &endless; }
    sxtest::EndlessVoices endless;
};

// Offsets add up per object. Setting -6 on object 5 and then -3 globally gives -9 on 5 and -3 on
// 6. Resetting object 5 leaves only the global -3. The reset of every node except kOther then
// clears both of kSound's offsets, but keeps kOther's -2 until the reset of every node.
TEST_F(ActionKinds, PropertyActionsSetAndResetByScope) {
    // Set volume (0x0A) and reset it (0x0B) on one object, on all, and on every modified node.
    Action(10, 0x0A03, kSound, bw::SetValueParams(4, SxValueMeaning_Offset, -6.0f, 0, 0, {}));
    Action(20, 0x0A02, kSound, bw::SetValueParams(4, SxValueMeaning_Offset, -3.0f, 0, 0, {}));
    Action(30, 0x0A03, kOther, bw::SetValueParams(4, SxValueMeaning_Offset, -2.0f, 0, 0, {}));
    Action(40, 0x0B03, kSound, bw::SetValueParams(4, 0, 0, 0, 0, {}));
    Action(50, 0x0B08, kSound, bw::SetValueParams(4, 0, 0, 0, 0, {kOther}));
    Action(60, 0x0B04, kSound, bw::SetValueParams(4, 0, 0, 0, 0, {}));
    Action(70, 0x0A04, kSound, bw::SetValueParams(4, SxValueMeaning_Offset, -9.0f, 0, 0, {}));
    Post(10, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).volume, -6.0f);
    EXPECT_FLOAT_EQ(Sums(kSound, 6).volume, 0.0f) << "another object keeps its value";
    Post(20, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).volume, -9.0f);
    EXPECT_FLOAT_EQ(Sums(kSound, 6).volume, -3.0f) << "a global set reaches every object";
    Post(70, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 6).volume, -3.0f) << "a set for every node does nothing";
    Post(40, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).volume, -3.0f) << "the object's offset goes, the global one stays";
    Post(10, 5);
    Post(30, 5);
    Post(50, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).volume, 0.0f) << "reset of all but the other sound";
    EXPECT_FLOAT_EQ(Sums(kOther, 5).volume, -2.0f) << "the exception keeps its value";
    Post(60, 5);
    EXPECT_FLOAT_EQ(Sums(kOther, 5).volume, 0.0f);
}

TEST_F(ActionKinds, RandomValuesLandInTheirRange) {
    // A fixed seed keeps the 200 random draws repeatable.
    platform::crt_srand(7);
    // A base of 3 with a range of -1 to 1 must give a pitch between 2 and 4; a range of 0 to 0
    // must give exactly 3. More than 100 distinct values out of 200 shows that each post draws
    // again.
    Action(10, 0x0802, kSound, bw::SetValueParams(4, SxValueMeaning_Independent, 3.0f, -1.0f, 1.0f, {}));
    Action(20, 0x0802, kOther, bw::SetValueParams(4, SxValueMeaning_Independent, 3.0f, 0.0f, 0.0f, {}));
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) {
        Post(10, 5);
        const float pitch = Sums(kSound, 5).pitch;
        ASSERT_GE(pitch, 2.0f);
        ASSERT_LE(pitch, 4.0f);
        seen.insert(pitch);
        Post(20, 5);
        ASSERT_FLOAT_EQ(Sums(kOther, 5).pitch, 3.0f);
    }
    EXPECT_GT(seen.size(), 100u);
}

// Kind 0x06 mutes and 0x07 unmutes. The global mute at 30 keeps object 5 silent even though only
// object 6 then gets its own mute. The unmute of every node and object clears both.
TEST_F(ActionKinds, MuteAndUnmuteByObject) {
    Action(10, 0x0603, kSound, bw::MuteParams(4, {}));
    Action(20, 0x0703, kSound, bw::MuteParams(4, {}));
    Action(30, 0x0602, kSound, bw::MuteParams(4, {}));
    Action(40, 0x0704, kSound, bw::MuteParams(4, {}));
    Post(10, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).factor, 0.0f);
    EXPECT_FLOAT_EQ(Sums(kSound, 6).factor, 1.0f);
    Post(20, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).factor, 1.0f);
    Post(30, 5);
    Post(10, 6);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).factor, 0.0f) << "muted for all";
    Post(40, 5);
    EXPECT_FLOAT_EQ(Sums(kSound, 5).factor, 1.0f) << "unmute of every node and object";
    EXPECT_FLOAT_EQ(Sums(kSound, 6).factor, 1.0f);
}

TEST_F(ActionKinds, GameParameterStateSwitchAndTriggerActionsReachTheirManagers) {
    // For these kinds the target id is the game parameter itself. The object value 10 overrides
    // the global 40 on object 5 only, and resetting the object brings back 40. The every-node
    // scope (0x1304) leaves the global value alone.
    Action(10, 0x1302, 0x55, bw::SetValueParams(4, SxValueMeaning_Independent, 40.0f, 0, 0, {}));
    Action(20, 0x1303, 0x55, bw::SetValueParams(4, SxValueMeaning_Independent, 10.0f, 0, 0, {}));
    Action(30, 0x1403, 0x55, bw::SetValueParams(4, 0, 0, 0, 0, {}));
    Action(40, 0x1304, 0x55, bw::SetValueParams(4, SxValueMeaning_Independent, 99.0f, 0, 0, {}));
    Action(50, 0x1202, 0, bw::GroupValueParams(0x100, 0x101));
    Action(60, 0x1903, 0, bw::GroupValueParams(0x200, 0x201));
    Post(10, 5);
    Post(20, 5);
    EXPECT_FLOAT_EQ(SxEngine().RTPCMgr().GetRTPCValue(0x55, Object(5)), 10.0f);
    EXPECT_FLOAT_EQ(SxEngine().RTPCMgr().GetRTPCValue(0x55, Object(6)), 40.0f);
    Post(30, 5);
    EXPECT_FLOAT_EQ(SxEngine().RTPCMgr().GetRTPCValue(0x55, Object(5)), 40.0f) << "the object's value goes";
    Post(40, 5);
    EXPECT_FLOAT_EQ(SxEngine().RTPCMgr().GetRTPCValue(0x55, nullptr), 40.0f) << "other scopes do nothing";
    // The state group must exist before the state action (0x1202) can set it to 0x101.
    ASSERT_EQ(SxEngine().StateMgr().AddStateGroup(0x100), SX_Success);
    Post(50, 5);
    EXPECT_EQ(SxEngine().StateMgr().GetState(0x100), 0x101u);
    Post(60, 5);
    // The switch action is per object, so only object 5 gets switch value 0x201.
    EXPECT_EQ(SxEngine().RTPCMgr().GetSwitchValue(0x200, Object(5)), 0x201u);
    EXPECT_NE(SxEngine().RTPCMgr().GetSwitchValue(0x200, Object(6)), 0x201u);
    Action(70, 0x1D03, 0x300, {});
    TriggerLog onFive, onSix;
    ASSERT_EQ(SxEngine().StateMgr().RegisterTrigger(&onFive, Object(5)), SX_Success);
    ASSERT_EQ(SxEngine().StateMgr().RegisterTrigger(&onSix, Object(6)), SX_Success);
    Post(70, 5);
    // The trigger action fires 0x300 only on the listener registered for the posting object.
    EXPECT_EQ(onFive.fired, std::vector<uint32_t>{0x300});
    EXPECT_TRUE(onSix.fired.empty());
    SxEngine().StateMgr().UnregisterTrigger(&onFive);
    SxEngine().StateMgr().UnregisterTrigger(&onSix);
}

TEST_F(ActionKinds, UseStateActionsTurnTheStateValuesOnAndOff) {
    bw::NodeBase node;
    // Sound 102 uses state 0x401 of group 0x400, which maps to state object 5000 and its -6
    // volume. The volume is -6 while the state values are on and 0 while they are off.
    node.stateGroups = {{0x400, 0, {{0x401, 5000}}}};
    ASSERT_EQ(Load({bw::Record(SxHirc_State, bw::StateBody(5000, {bw::PropF(SxProp_Volume, -6.0f)})),
                    bw::Record(SxHirc_Sound, bw::SoundBody(102, bw::Source(), node))}),
              SX_Success);
    ASSERT_EQ(SxEngine().StateMgr().AddStateGroup(0x400), SX_Success);
    SoundEngine::SetState(0x400, 0x401);
    ApplyMessages();
    ASSERT_FLOAT_EQ(Sums(102, 5).volume, -6.0f);
    // Only type 0x1002 turns them on; every other type of the two kinds turns them off.
    const struct {
        SxUniqueID action;
        uint16_t type;
        float volume;
    } steps[] = {
        {80, 0x1003, 0.0f}, {90, 0x1002, -6.0f}, {100, 0x1103, 0.0f}, {110, 0x1002, -6.0f}, {120, 0x1102, 0.0f}};
    for (const auto& step : steps) {
        Action(step.action, step.type, 102, {});
        Post(step.action, 5);
        EXPECT_FLOAT_EQ(Sums(102, 5).volume, step.volume) << std::hex << step.type;
    }
    // An unknown target changes nothing.
    Action(130, 0x1002, 0x999, {});
    Post(130, 5);
    EXPECT_FLOAT_EQ(Sums(102, 5).volume, 0.0f);
}

// u8 bypass, u8 slot mask, the exception list.
bw::Bytes BypassParams(bool bypass, uint8_t mask, std::vector<uint32_t> exceptions = {}) {
    // The layout, for bypass false, mask 0x1F and exceptions {103}, is 0, 0x1F, then the count 1
    // as four little-endian bytes, then 103 as four little-endian bytes.
    bw::Bytes bytes = {static_cast<uint8_t>(bypass), mask};
    const auto count = static_cast<uint32_t>(exceptions.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (uint32_t id : exceptions)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(id >> (8 * i)));
    return bytes;
}

TEST_F(ActionKinds, BypassActionsSetAndResetEffectsPerObject) {
    // Sounds 102 and 103 each have an effect in slot 0; the bank bypasses 103's slot 0.
    bw::NodeBase node;
    // Both sounds override their effects with one effect in slot 0; only 103 is bypassed in the
    // bank.
    node.overrideEffects = true;
    node.effects = {{0, 0x700}};
    bw::NodeBase bypassed = node;
    bypassed.bypassBits = 1;
    ASSERT_EQ(Load({bw::Record(SxHirc_Sound, bw::SoundBody(102, bw::Source(), node)),
                    bw::Record(SxHirc_Sound, bw::SoundBody(103, bw::Source(), bypassed))}),
              SX_Success);
    auto* a = Find<CSxParameterNodeBase>(SxIndex_Node, 102);
    auto* b = Find<CSxParameterNodeBase>(SxIndex_Node, 103);
    EXPECT_FALSE(a->IsFXBypassed(0, Object(5)));
    EXPECT_TRUE(b->IsFXBypassed(0, Object(5)));
    EXPECT_FALSE(a->IsFXBypassed(1, Object(5))) << "a slot without an effect";
    EXPECT_FALSE(Find<CSxParameterNodeBase>(SxIndex_Node, kSound)->IsFXBypassed(0, Object(5))) << "no effects";

    // Kind 0x1A sets and 0x1B resets bypass. Mask 0x11 sets slot 0 and the bit for all slots, so
    // slot 4 also reads as bypassed for object 5, while object 6 is untouched.
    Action(200, 0x1A03, 102, BypassParams(true, 0x11));   // slot 0 and all, for one object
    Action(210, 0x1A02, 103, BypassParams(false, 0x01));  // slot 0 for all objects
    Action(220, 0x1A04, 102, BypassParams(true, 0x01));   // set kinds of wider scopes do nothing
    Post(200, 5);
    EXPECT_TRUE(a->IsFXBypassed(0, Object(5)));
    EXPECT_TRUE(a->IsFXBypassed(4, Object(5)));
    EXPECT_FALSE(a->IsFXBypassed(0, Object(6)));
    Post(210, 5);
    EXPECT_FALSE(b->IsFXBypassed(0, Object(5)));
    EXPECT_FALSE(b->IsFXBypassed(0, Object(6)));
    Post(220, 6);
    EXPECT_FALSE(a->IsFXBypassed(0, Object(6)));

    // Resets give back the bank's bits: on one node for one object, then everywhere but 103.
    Action(230, 0x1B03, 102, BypassParams(false, 0x1F));
    Post(230, 5);
    EXPECT_FALSE(a->IsFXBypassed(0, Object(5)));
    EXPECT_FALSE(a->IsFXBypassed(4, Object(5)));
    Post(200, 5);
    // After object 5 is bypassed again by action 200, the reset of every node except 103 clears
    // it. Object 6 keeps the unbypass that action 210 applied to 103. The full reset then gives
    // 103 back the bypass bit from the bank on both objects.
    Action(240, 0x1B08, 0, BypassParams(false, 0x1F, {103}));
    Post(240, 5);
    EXPECT_FALSE(a->IsFXBypassed(0, Object(5)));
    EXPECT_FALSE(b->IsFXBypassed(0, Object(6))) << "the exception keeps its state";
    Action(250, 0x1B04, 0, BypassParams(false, 0x1F));
    Post(250, 5);
    EXPECT_TRUE(b->IsFXBypassed(0, Object(6)));
    EXPECT_TRUE(b->IsFXBypassed(0, Object(5)));
}

TEST_F(ActionKindsOnVoices, SeekAndBreakReachWhatPlays) {
    // The endless voices keep the instance alive, so each seek can be read from the same instance
    // after a frame.
    Action(10, 0x0403, kSound, bw::PlayParams(4, 0));
    Action(20, 0x1E03, kSound, bw::SeekParams(true, 0.5f, 0, 0, false, {}));
    Action(30, 0x1E03, kSound, bw::SeekParams(false, 0.5f, 0, 0, false, {}));
    Action(40, 0x1E03, kSound, bw::SeekParams(false, 1000.0f, 0, 0, false, {}));
    Action(50, 0x1E08, kSound, bw::SeekParams(true, 0.25f, 0, 0, false, {kSound}));
    Action(60, 0x1E04, kSound, bw::SeekParams(true, 0.75f, 0, 0, false, {}));
    Action(70, 0x1C03, kSound, {});
    Action(80, 0x1E03, 999, bw::SeekParams(true, 0.5f, 0, 0, false, {}));
    Post(10, 5);
    RunFrame();
    CSxPBI* instance = CSxURenderer::FirstActive();
    ASSERT_NE(instance, nullptr);
    Post(20, 5);
    RunFrame();
    // A seek with the first flag set is a fraction of the duration. A seek without it is in
    // milliseconds, so 1000 ms is expected as position 48000 and 0.5 ms as 0.
    EXPECT_FLOAT_EQ(instance->SeekFraction(), 0.5f) << "a fraction of the duration";
    Post(30, 5);
    RunFrame();
    EXPECT_EQ(instance->SeekPosition(), 0u) << "half a millisecond is no millisecond";
    Post(40, 5);
    RunFrame();
    EXPECT_EQ(instance->SeekPosition(), 48000u);
    Post(50, 5);
    RunFrame();
    EXPECT_EQ(instance->SeekPosition(), 48000u) << "the excepted sound is not sought";
    Post(60, 5);
    RunFrame();
    EXPECT_FLOAT_EQ(instance->SeekFraction(), 0.75f) << "a seek of everything";
    Post(70, 5);
    RunFrame();
    // Break stops further looping, so the instance reports a loop count of 1.
    EXPECT_EQ(instance->LoopCount(), 1u) << "the break ends the loops";
    Post(80, 5);  // a target that is not loaded: nothing happens
    RunFrame();
    // Stops the looping voices and runs a frame, so that none are left playing at teardown.
    SoundEngine::StopAll();
    RunFrame();
}

TEST_F(ActionKinds, CutRecordsAndImpossibleCountsFail) {
    struct Case {
        uint16_t type;
        bw::Bytes params;
    } cases[] = {
        {0x0603, bw::MuteParams(4, {1})},
        {0x0A03, bw::SetValueParams(4, 2, 1.0f, 0, 0, {1, 2})},
        {0x1303, bw::SetValueParams(4, 2, 1.0f, 0, 0, {})},
        {0x1202, bw::GroupValueParams(1, 2)},
        {0x1903, bw::GroupValueParams(1, 2)},
        {0x1E03, bw::SeekParams(true, 0.5f, 0, 0, true, {3})},
    };
    for (const Case& c : cases) {
        const bw::Bytes body = bw::ActionBody(30, c.type, kSound, {}, {}, c.params);
        // Every prefix shorter than the full body must be rejected without creating an object. As
        // a result, no action ever reaches the index, which is checked after the loop.
        for (size_t length = 0; length < body.size(); ++length) {
            CSxIndexable* object = nullptr;
            const bw::Bytes cut = bw::Cut(body, length);
            EXPECT_NE(SxReadHircObject(SxHirc_Action, cut.data(), static_cast<uint32_t>(cut.size()), &object),
                      SX_Success)
                << std::hex << c.type << " cut at " << std::dec << length;
            EXPECT_EQ(object, nullptr);
        }
    }
    EXPECT_EQ(SxEngine().ObjectIndex().Table(SxIndex_Action).Count(), 0u);
    // Writes 0x20000000 into the 32-bit value at byte 26 of an otherwise complete record; the
    // reader must return SX_Fail and create no object.
    const bw::Bytes impossible = bw::WithU32At(
        bw::ActionBody(30, 0x0A03, kSound, {}, {}, bw::SetValueParams(4, 2, 1.0f, 0, 0, {})), 26, 0x20000000);
    CSxIndexable* object = nullptr;
    EXPECT_EQ(SxReadHircObject(SxHirc_Action, impossible.data(), static_cast<uint32_t>(impossible.size()), &object),
              SX_Fail);
    EXPECT_EQ(object, nullptr);
}

}  // namespace
