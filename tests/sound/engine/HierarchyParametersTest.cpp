/*
 * Checks how a playing instance's parameters are built from its node tree. Props add up over three
 * levels together with state values and game-parameter curves. Random ranges are drawn only once,
 * positioning values come from the overriding node, and a missing attenuation refuses the play.
 * The fixture installs held voices before the engine starts, plays the leaf through an event on
 * game object 5, and reads parameters after RefreshParameters under g_csMain. RuntimeValues plays
 * the leaf on two objects to test per-object and all-object offsets, mutes and keyed volume
 * factors.
 */
#include <gtest/gtest.h>

#include "SxHierarchyFixture.h"
#include "SxStopOnlyVoices.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/upper/CSxLEngineCmds.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "tests/sound/engine/SxRenderProbes.h"
#include "tests/sound/engine/SxStateProbes.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

constexpr uint32_t kSpeed = 0x55;                                  // a game parameter
constexpr uint32_t kGroup = 0x300, kCalm = 0x301, kStorm = 0x302;  // a state group and two states
constexpr SxUniqueID kTop = 10, kMiddle = 11, kLeaf = 12, kPlay = 900;

// A straight curve on the speed game parameter, from y0 at 0 to y100 at 100. At speed 50 it gives
// the midpoint: -6 for -12..0, and 600 for 0..1200.
bw::RTPCCurve Linear(uint32_t param, float y0, float y100) {
    return bw::RTPCCurve{kSpeed, param, 0, 0, {{0.0f, y0, SxCurve_Linear}, {100.0f, y100, SxCurve_Linear}}};
}

class Parameters : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        // Installed before the engine starts, the test's voices keep the engine's own out.
        EXPECT_TRUE(CSxLEngineCmds::SetVoiceLayer(&voices));
        HierarchyEngine::SetUp();
    }
    void TearDown() override {
        CSxLEngineCmds::RemoveVoiceLayer(&voices);
        HierarchyEngine::TearDown();
    }
    // Plays the leaf on game object 5 and answers its instance with fresh parameters.
    CSxPBI* PlayLeaf() {
        SoundEngine::RegisterGameObj(5);
        SoundEngine::PostEvent(kPlay, 5);
        // One frame lets the posted event start the instance before the renderer's first active
        // instance is taken.
        RunFrame();
        return Refreshed();
    }
    CSxPBI* Refreshed() {
        // The tests that use this play a single instance, so the first active instance is the
        // leaf's. Its parameters are refreshed under the main lock.
        CSxPBI* instance = CSxURenderer::FirstActive();
        if (instance) {
            platform::Lock lock(g_csMain);
            instance->RefreshParameters();
        }
        return instance;
    }
    // The leaf sound, an action that plays it, and event kPlay firing that action; tests add
    // mixers and states above the leaf.
    std::vector<bw::Bytes> PlayRecords(const bw::NodeBase& leaf) {
        return {bw::Record(SxHirc_Sound, bw::SoundBody(kLeaf, bw::Source(), leaf)),
                bw::Record(SxHirc_Action, bw::ActionBody(kPlay + 1, 0x0403, kLeaf, {}, {}, bw::PlayParams(4, 0))),
                bw::Record(SxHirc_Event, bw::EventBody(kPlay, {kPlay + 1}))};
    }
    sxtest::HeldVoices voices;
};

// Worked out by hand: the leaf, the middle mixer with its state and a pitch curve, the top
// mixer with a volume curve and the priority.
TEST_F(Parameters, ThreeLevelsAddUpWithCurvesAndStates) {
    bw::NodeBase leaf, middle, top;
    leaf.props = {bw::PropF(SxProp_Volume, -0.5f), bw::PropF(SxProp_Pitch, -50.0f), bw::PropF(SxProp_LPF, 20.0f),
                  bw::PropF(SxProp_LFE, -1.0f)};
    middle.props = {bw::PropF(SxProp_Volume, -1.5f), bw::PropF(SxProp_LPF, 10.0f)};
    // The middle mixer ties state kCalm of group kGroup to state object 5000, whose values apply
    // only while kCalm is set.
    middle.stateGroups = {{kGroup, 0, {{kCalm, 5000}}}};
    middle.rtpcs = {Linear(SxRTPC_Pitch, 0.0f, 1200.0f)};
    top.props = {bw::PropF(SxProp_Volume, -2.0f), bw::PropF(SxProp_Pitch, 100.0f), bw::PropF(SxProp_LPF, 5.0f),
                 bw::PropF(SxProp_Priority, 70.0f)};
    // With its override set, the top's priority of 70 becomes the instance's priority.
    top.overridePriority = true;
    top.rtpcs = {Linear(SxRTPC_Volume, -12.0f, 0.0f)};
    std::vector<bw::Bytes> records = PlayRecords(leaf);
    records.push_back(bw::Record(
        SxHirc_State, bw::StateBody(5000, {bw::PropF(SxProp_Volume, -3.0f), bw::PropF(SxProp_Pitch, 200.0f)})));
    records.push_back(bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(kMiddle, middle, {kLeaf})));
    records.push_back(bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(kTop, top, {kMiddle})));
    ASSERT_EQ(Load(records), SX_Success);
    SoundEngine::SetState(kGroup, kCalm);
    SoundEngine::SetRTPCValue(kSpeed, 50.0f);

    CSxPBI* instance = PlayLeaf();
    ASSERT_NE(instance, nullptr);
    struct Expect {
        const char* what;
        float volume, pitch, lpf, lfe;
    };
    // Each change invalidates the instance's parameters; the next refresh sees it.
    auto check = [&](const Expect& e) {
        ASSERT_EQ(Refreshed(), instance);
        EXPECT_FLOAT_EQ(qvtest::PBIProbe::Sums(*instance).volume, e.volume) << e.what;
        EXPECT_FLOAT_EQ(instance->Pitch(), e.pitch) << e.what;
        EXPECT_FLOAT_EQ(instance->LPF(), e.lpf) << e.what;
        EXPECT_FLOAT_EQ(qvtest::PBIProbe::Sums(*instance).lfe, e.lfe) << e.what;
        EXPECT_FLOAT_EQ(instance->EffectiveVolume(), e.volume) << e.what;
    };
    // volume -0.5 - 1.5 - 3 (state) - 2 - 6 (curve at 50); pitch -50 + 600 (curve) + 200 (state) +
    // 100.
    check({"calm, speed 50", -13.0f, 850.0f, 35.0f, -1.0f});
    EXPECT_FLOAT_EQ(instance->Priority(), 70.0f) << "the top's override decides";

    // Speed 100 is set on game object 5 only, which is where the leaf plays. The curves then give
    // volume 0 and pitch 1200, so volume is -0.5 - 1.5 - 3 - 2 = -7 and pitch is -50 + 1200 + 200
    // + 100 = 1450.
    SoundEngine::SetRTPCValue(kSpeed, 100.0f, 5);
    ApplyMessages();
    check({"the object's own speed 100", -7.0f, 1450.0f, 35.0f, -1.0f});
    // The middle mixer has no state object for kStorm, so the state's -3 and +200 drop out: -7 + 3
    // = -4 and 1450 - 200 = 1250.
    SoundEngine::SetState(kGroup, kStorm);
    ApplyMessages();
    check({"a state without values", -4.0f, 1250.0f, 35.0f, -1.0f});
    // Resetting object 5's speed falls back to the global 50 set earlier.
    SoundEngine::ResetRTPCValue(kSpeed, 5);
    SoundEngine::SetState(kGroup, kCalm);
    ApplyMessages();
    check({"back to calm and the global speed", -13.0f, 850.0f, 35.0f, -1.0f});
}

TEST_F(Parameters, RandomOffsetsAreDrawnOnceAndVolumesNeverExceedZero) {
    bw::NodeBase leaf;
    // A volume of +6 with no other level: the effective volume is held at 0, as checked below.
    leaf.props = {bw::PropF(SxProp_Volume, 6.0f)};
    // Pitch is drawn between -100 and 100, while the LFE range has equal ends.
    leaf.ranges = {bw::RangeF(SxProp_Pitch, -100.0f, 100.0f), bw::RangeF(SxProp_LFE, -3.0f, -3.0f)};
    ASSERT_EQ(Load(PlayRecords(leaf)), SX_Success);
    CSxPBI* instance = PlayLeaf();
    ASSERT_NE(instance, nullptr);
    const float pitch = instance->Pitch();
    EXPECT_GE(pitch, -100.0f);
    EXPECT_LE(pitch, 100.0f);
    EXPECT_FLOAT_EQ(qvtest::PBIProbe::RandomOffsets(*instance).lfe, -3.0f) << "an empty range gives its minimum";
    EXPECT_FLOAT_EQ(instance->EffectiveVolume(), 0.0f) << "+6 dB from the tree contributes 0";
    {
        platform::Lock lock(g_csMain);
        // The recalculation runs under the main lock and must not draw the offsets again.
        Find<CSxSound>(SxIndex_Node, kLeaf)->RecalcNotification();
    }
    EXPECT_FLOAT_EQ(Refreshed()->Pitch(), pitch) << "a recalculation keeps the offsets drawn";
}

TEST_F(Parameters, PositioningValuesComeFromTheNodeThatOverridesPositioning) {
    bw::NodeBase leaf, top;
    leaf.props = {bw::PropF(SxProp_PositioningValue1, 99.0f)};  // ignored: the leaf does not override
    // The top overrides positioning, so its values reach the instance: 3D, type 3, value1 25, and
    // value3 50 carried as 0.5.
    top.positioning.overrideParent = true;
    top.positioning.is3D = true;
    top.positioning.type = 3;
    top.props = {bw::PropF(SxProp_PositioningValue1, 25.0f), bw::PropF(SxProp_PositioningValue3, 50.0f)};
    std::vector<bw::Bytes> records = PlayRecords(leaf);
    records.push_back(bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(kTop, top, {kLeaf})));
    ASSERT_EQ(Load(records), SX_Success);
    CSxPBI* instance = PlayLeaf();
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Positioning().is2D);
    EXPECT_EQ(instance->Positioning().type, 3u);
    EXPECT_FLOAT_EQ(instance->Positioning().value1, 25.0f);
    EXPECT_FLOAT_EQ(instance->Positioning().value3, 0.5f) << "passed as a fraction";
}

TEST_F(Parameters, AnAttenuationThatIsNotLoadedRefusesThePlay) {
    bw::NodeBase leaf;
    leaf.positioning.overrideParent = true;
    leaf.positioning.is3D = true;
    leaf.positioning.type = 1;
    // Attenuation 777 is never loaded, so the event starts nothing and the node's play count goes
    // back to 0.
    leaf.positioning.attenuationID = 777;
    ASSERT_EQ(Load(PlayRecords(leaf)), SX_Success);
    EXPECT_EQ(PlayLeaf(), nullptr);
    EXPECT_EQ(qvtest::NodeProbe::PlayCount(*Find<CSxSound>(SxIndex_Node, kLeaf)), 0u) << "the count is undone";
}

}  // namespace

namespace {

// Values set at run time on one game object or on all, as the mute and property actions set
// them.
class RuntimeValues : public Parameters {
protected:
    // One leaf at -2, played once on each of objects 5 and 6, so steps on one object can be told
    // apart from steps on all.
    void SetUp() override {
        Parameters::SetUp();
        bw::NodeBase leaf;
        leaf.props = {bw::PropF(SxProp_Volume, -2.0f)};
        ASSERT_EQ(Load(PlayRecords(leaf)), SX_Success);
        for (SxGameObjectID object : {5u, 6u}) SoundEngine::RegisterGameObj(object);
        SoundEngine::PostEvent(kPlay, 5);
        SoundEngine::PostEvent(kPlay, 6);
        RunFrame();
    }
    CSxSound* Leaf() { return Find<CSxSound>(SxIndex_Node, kLeaf); }
    // The effective volume of the instance on the game object, after a refresh.
    float VolumeOn(SxGameObjectID object) {
        // Under the main lock, walks the active instances to the one on this object and refreshes
        // it before reading. If none is found it returns 1.0, a value no volume in these tests
        // takes.
        platform::Lock lock(g_csMain);
        for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i)) {
            if (i->GameObj()->ID() != object) continue;
            i->RefreshParameters();
            return i->EffectiveVolume();
        }
        return 1.0f;
    }
    // The registered object of an instance playing on it, or null if nothing plays there.
    CSxRegisteredObj* Object(SxGameObjectID object) {
        for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i))
            if (i->GameObj()->ID() == object) return i->GameObj();
        return nullptr;
    }
};

TEST_F(RuntimeValues, OffsetsAndMutesApplyToTheirGameObjectOrToAll) {
    struct Step {
        const char* what;
        void (*apply)(CSxSound& node, CSxRegisteredObj* five);
        float onFive, onSix;
    } steps[] = {
        {"mute on 5", [](CSxSound& n, CSxRegisteredObj* five) { n.Mute(five, SxCurve_Linear, 0); }, -96.3f, -2.0f},
        {"unmute 5", [](CSxSound& n, CSxRegisteredObj* five) { n.Unmute(five, SxCurve_Linear, 0); }, -2.0f, -2.0f},
        {"offset -6 on all",
         [](CSxSound& n, CSxRegisteredObj*) {
             // A null object applies the value to all objects; offsets on all add up, so -2 - 6 =
             // -8.
             n.SetSxPropOnObject(SxProp_Volume, nullptr, SxValueMeaning_Offset, -6.0f, SxCurve_Linear, 0);
         },
         -8.0f, -8.0f},
        {"a further offset -1 on all",
         [](CSxSound& n, CSxRegisteredObj*) {
             // Added to the earlier offset: -2 - 6 - 1 = -9.
             n.SetSxPropOnObject(SxProp_Volume, nullptr, SxValueMeaning_Offset, -1.0f, SxCurve_Linear, 0);
         },
         -9.0f, -9.0f},
        {"volume -10 on 5",
         [](CSxSound& n, CSxRegisteredObj* five) {
             // An independent -10 on object 5 stands in for the leaf's -2 while the offsets on all
             // still add: -10 - 6 - 1 = -17. Object 6 stays at -9.
             n.SetSxPropOnObject(SxProp_Volume, five, SxValueMeaning_Independent, -10.0f, SxCurve_Linear, 0);
         },
         -17.0f, -9.0f},
        {"reset on all",
         [](CSxSound& n, CSxRegisteredObj*) {
             // Defaulting on all drops the offsets on all but keeps object 5's own -10, leaving
             // -10 on 5 and -2 on 6.
             n.SetSxPropOnObject(SxProp_Volume, nullptr, SxValueMeaning_Default, 0.0f, SxCurve_Linear, 0);
         },
         -10.0f, -2.0f},
        {"mute all", [](CSxSound& n, CSxRegisteredObj*) { n.Mute(nullptr, SxCurve_Linear, 0); }, -96.3f, -96.3f},
        {"and 5 on its own", [](CSxSound& n, CSxRegisteredObj* five) { n.Mute(five, SxCurve_Linear, 0); }, -96.3f,
         -96.3f},
        {"unmute everything", [](CSxSound& n, CSxRegisteredObj*) { n.UnmuteAll(SxCurve_Linear, 0); }, -10.0f, -2.0f},
        {"reset the volume everywhere",
         [](CSxSound& n, CSxRegisteredObj*) { n.ResetSxProp(SxProp_Volume, SxCurve_Linear, 0); }, -2.0f, -2.0f},
    };
    // Each step runs against the leaf under the main lock, then both objects are read after a
    // refresh; -96.3 is the muted level.
    for (const Step& step : steps) {
        {
            platform::Lock lock(g_csMain);
            step.apply(*Leaf(), Object(5));
        }
        EXPECT_NEAR(VolumeOn(5), step.onFive, 1e-3) << step.what;
        EXPECT_NEAR(VolumeOn(6), step.onSix, 1e-3) << step.what;
    }
}

TEST_F(RuntimeValues, AMuteWithATimeRampsAndAGameObjectTakesItsValuesAlong) {
    {
        platform::Lock lock(g_csMain);
        // A linear mute with a time of 200 on object 5. One frame in, the volume lies between -2
        // and -96.3; twelve frames later it has arrived.
        Leaf()->Mute(Object(5), SxCurve_Linear, 200);
    }
    RunFrame();
    const float ramping = VolumeOn(5);
    EXPECT_LT(ramping, -2.0f);
    EXPECT_GT(ramping, -96.3f);
    for (int i = 0; i < 12; ++i) RunFrame();
    EXPECT_NEAR(VolumeOn(5), -96.3f, 1e-3);

    // The game object goes; registered again, it starts without the mute.
    SoundEngine::StopAll();
    // Unregistering object 5 after StopAll drops the values kept for it, so once registered again
    // it hears the leaf's plain -2.
    SoundEngine::UnregisterGameObj(5);
    RunFrame();
    SoundEngine::RegisterGameObj(5);
    SoundEngine::PostEvent(kPlay, 5);
    RunFrame();
    EXPECT_NEAR(VolumeOn(5), -2.0f, 1e-3);
}

}  // namespace

namespace {

TEST_F(Parameters, PausingEverythingHoldsStateTransitionsUntilResumed) {
    bw::NodeBase leaf;
    // The leaf ties kStorm to state object 5000, which adds 1000 to pitch.
    leaf.stateGroups = {{kGroup, 0, {{kStorm, 5000}}}};
    std::vector<bw::Bytes> records = {
        bw::Record(SxHirc_State, bw::StateBody(5000, {bw::PropF(SxProp_Pitch, 1000.0f)}))};
    for (const bw::Bytes& r : PlayRecords(leaf)) records.push_back(r);
    // Events 800 and 810 each fire one action of their own type. Below, they are posted on all
    // game objects to pause and then resume everything.
    for (auto [id, type] : {std::pair<SxUniqueID, uint16_t>{800, 0x0204}, {810, 0x0304}}) {
        records.push_back(
            bw::Record(SxHirc_Action, bw::ActionBody(id + 1, type, 0, {}, {}, bw::ActiveParams(4, 0, {}))));
        records.push_back(bw::Record(SxHirc_Event, bw::EventBody(id, {id + 1})));
    }
    ASSERT_EQ(Load(records), SX_Success);
    CSxPBI* instance = PlayLeaf();
    ASSERT_NE(instance, nullptr);
    {
        platform::Lock lock(g_csMain);
        // A default transition time of 500 on the group makes the change to kStorm ramp, so one
        // frame later the pitch sits between 0 and 1000.
        ASSERT_EQ(SxEngine().StateMgr().SetStateGroupDefaultTime(kGroup, 500), SX_Success);
    }
    SoundEngine::SetState(kGroup, kStorm);
    RunFrame();
    const float started = Refreshed()->Pitch();
    EXPECT_GT(started, 0.0f);
    EXPECT_LT(started, 1000.0f);

    SoundEngine::PostEvent(800, SxAllGameObjects);  // pause everything
    RunFrame();
    const float held = Refreshed()->Pitch();
    // Five frames while paused leave the pitch where it was held.
    for (int i = 0; i < 5; ++i) RunFrame();
    EXPECT_FLOAT_EQ(Refreshed()->Pitch(), held) << "the state transition waits";

    SoundEngine::PostEvent(810, SxAllGameObjects);  // resume everything
    // Thirty frames after the resume let the transition finish at 1000.
    for (int i = 0; i < 30; ++i) RunFrame();
    EXPECT_FLOAT_EQ(Refreshed()->Pitch(), 1000.0f);
}

}  // namespace

namespace {

TEST_F(RuntimeValues, KeyedVolumeFactorsMultiplyAndGiveWayByTheirRules) {
    CSxPBI* five = nullptr;
    // Picks out the instance on object 5 from the two playing.
    for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i))
        if (i->GameObj()->ID() == 5) five = i;
    ASSERT_NE(five, nullptr);
    const int a = 0, b = 0;  // two keys
    // Each step's factor on the instance, from 0 dB to silence: volume (-2 + 96.3) x f - 96.3.
    struct Step {
        const char* what;
        float factor;
        const void* key;
        uint32_t flags;
        bool exclusive;
        // Product of the factors still in force after the step. For 0.5 the expected volume is (-2
        // + 96.3) x 0.5 - 96.3 = -49.15.
        float product;
    } steps[] = {
        {"a half", 0.5f, &a, 0, false, 0.5f},
        {"another key multiplies", 0.5f, &b, 0, false, 0.25f},
        {"the same key replaces", 0.8f, &a, 0, false, 0.4f},
        {"the other side of a key, exclusive: it gives way to nothing", 0.1f, &a, 1, true, 0.4f},
        {"the other side, not exclusive, multiplies", 0.5f, &b, 1, false, 0.2f},
        {"exclusive from side 0 removes side 1 first", 0.9f, &b, 0, true, 0.72f},
        {"1.0 removes", 1.0f, &a, 0, false, 0.9f},
        {"kept across refreshes", 0.5f, &a, 2, false, 0.45f},
    };
    // Traced: a 0.5 then b 0.5 give 0.25; a at 0.8 replaces its 0.5, giving 0.4; the exclusive
    // side-1 factor on a is not applied; b side 1 at 0.5 gives 0.2; the exclusive b 0.9 on side 0
    // drops both of b's factors, giving 0.8 x 0.9 = 0.72; 1.0 removes a, giving 0.9; a at 0.5 with
    // flags 2 gives 0.45.
    for (const Step& step : steps) {
        platform::Lock lock(g_csMain);
        // Set directly on the instance and read back without a refresh.
        five->SetVolumeModifier(step.factor, step.key, step.flags, step.exclusive);
        EXPECT_NEAR(five->EffectiveVolume(), (-2.0f + 96.3f) * step.product - 96.3f, 1e-3) << step.what;
    }
    {
        platform::Lock lock(g_csMain);
        // The recalculation, plus the refresh inside VolumeOn, drops every factor except the one
        // set with flags 2.
        Leaf()->RecalcNotification();
    }
    EXPECT_NEAR(VolumeOn(5), (-2.0f + 96.3f) * 0.5f - 96.3f, 1e-3) << "only the kept factor survives a refresh";
    // Refreshes object 6 once before the global factor is set.
    VolumeOn(6);
    {
        platform::Lock lock(g_csMain);
        // Set on the node rather than on an instance and keyed by b, so it reaches object 6 as
        // well.
        Leaf()->SetGlobalVolumeModifier(0.5f, &b);
    }
    EXPECT_NEAR(VolumeOn(6), (-2.0f + 96.3f) * 0.5f - 96.3f, 1e-3) << "a global factor reaches every instance";
}

}  // namespace
