/*
 * Exercises the RTPC manager inside a real engine. SetUp initialises the transition manager, the
 * RTPC manager and the registry in that order, and TearDown ends them in reverse. Values are set
 * globally or for one of two registered objects. Test subscribers record every call they get: some
 * are handed the value, others are told of a change and read the value back from the manager.
 * Ramps advance only when the fixture bumps the global audio frame counter and processes the
 * transition list. Later tests cover summed curves, switch values set directly or mapped from a
 * game parameter, and what unregistering an object drops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SxTestMemory.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/curves/SxCurveTable.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace {

using namespace SX;

// What a subscriber heard, in order: the property, its value for the object, the object.
struct Heard {
    // One call as the subscriber received it. The equality is exact on the float, so an expected
    // value must be reached exactly by the curve.
    struct Got {
        uint32_t property;
        float value;
        CSxRegisteredObj* obj;
        bool operator==(const Got& o) const { return property == o.property && value == o.value && obj == o.obj; }
    };
    // Returned from IsActiveForRTPC. The subscriber-kind test sets it false to see which kinds are
    // still reached when inactive.
    bool active = true;
    std::vector<Got> got;
    // Rounded to 1/1000: ramps go through the curve tables.
    std::vector<float> Values() const {
        std::vector<float> v;
        // Rounds to thousandths so ramp steps compare cleanly, e.g. 59.9998 becomes 60.0.
        for (const Got& g : got) v.push_back(std::round(g.value * 1000.0f) / 1000.0f);
        return v;
    }
};

// Handed each value, as plug-in parameters are.
struct Subscriber : Heard, ISxRTPCValueSubscriber {
    bool IsActiveForRTPC() const override { return active; }
    void SetRTPCValue(uint32_t property, float value, CSxRegisteredObj* obj) override {
        got.push_back({property, value, obj});
    }
};

// Told that its value moved, as nodes, buses and layers are: it reads the value from the
// manager then, which must already hold it.
struct Notified : Heard, ISxRTPCChangeSubscriber {
    // Keeps a reference to the manager, so the manager must outlive this subscriber.
    explicit Notified(const CSxRTPCMgr& mgr) : mgr(mgr) {}
    bool IsActiveForRTPC() const override { return active; }
    void RTPCChanged(uint32_t property, CSxRegisteredObj* obj) override {
        // Reads the value inside the callback, so these expectations fail if the manager notifies
        // before it stores the new value.
        got.push_back({property, mgr.GetRTPCConvertedValueForSubscriber(this, property, obj), obj});
    }
    const CSxRTPCMgr& mgr;
};

struct SwitchSubscriber : ISxSwitchSubscriber {
    std::vector<std::pair<uint32_t, CSxRegisteredObj*>> got;
    void OnSwitchChange(uint32_t id, CSxRegisteredObj* obj) override { got.emplace_back(id, obj); }
};

// Two linear points, so kIdentity maps x to x over 0..1000 and kDouble maps x to 2x (3 gives 6).
const SxCurvePoint kIdentity[] = {{0.0f, 0.0f, SxCurve_Linear}, {1000.0f, 1000.0f, SxCurve_Linear}};
const SxCurvePoint kDouble[] = {{0.0f, 0.0f, SxCurve_Linear}, {1000.0f, 2000.0f, SxCurve_Linear}};
constexpr uint32_t kSpeed = 0x51, kRpm = 0x52;
// Value-initialised transition parameters. A set made with these reaches subscribers at once,
// while a set with a duration waits for Frames.
const SxRTPCTransitionParams kNow{};

class RTPC : public ::testing::Test {
protected:
    void SetUp() override {
        // Curve tables are built before anything can ramp through them, and they are freed in
        // TearDown.
        ASSERT_EQ(SxCurveTable::BuildAll(333, 333, SxCurveTable::kAllShapes), SX_Success);
        // Durations are turned into frame counts at this rate. In these tests 42 gives 2 frames,
        // 100 gives 5 and 210 gives 10.
        SxTimingSettings::SetSampleRate(48000);
        // Reset so each test's first processed frame is 1 whatever earlier tests did.
        g_uSxAudioFrameCounter = 0;
        ASSERT_EQ(transitions.Init(0), SX_Success);
        ASSERT_EQ(mgr.Init(), SX_Success);
        ASSERT_EQ(registry.Init(), SX_Success);
        // IDs 10 and 11 are the ones the last test unregisters and registers again.
        a = registry.RegisterObject(10);
        b = registry.RegisterObject(11);
    }
    void TearDown() override {
        registry.Term();
        mgr.Term();
        transitions.Term();
        SxCurveTable::FreeAll();
    }
    template <typename S>
    void Subscribe(S& s, CSxRegisteredObj* obj, SxRTPCSubscriberKind kind = SxRTPCSubscriber_PBI, uint32_t property = 0,
                   uint32_t param = kSpeed, const SxCurvePoint* curve = kIdentity) {
        // Two-point curve with no scaling. The record is cleared afterwards because subscribing
        // already delivers the current value, as the curve-summing test shows.
        ASSERT_EQ(mgr.SubscribeRTPC(&s, property, obj, kind, param, curve, 2, SxCurveScaling_None), SX_Success);
        s.got.clear();
    }
    void Frames(uint32_t n) {
        while (n--) transitions.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    }

    // Declared first, so it is constructed before the engine and destroyed after it.
    sxtest::TestMemory memory;
    CSxEngine engine;
    // These references into the engine are valid because the engine member is declared, and so
    // constructed, before them.
    CSxTransitionMgr& transitions = engine.TransitionMgr();
    CSxRTPCMgr& mgr = engine.RTPCMgr();
    CSxRegistryMgr& registry = engine.RegistryMgr();
    CSxRegisteredObj* a = nullptr;
    CSxRegisteredObj* b = nullptr;
};

TEST_F(RTPC, AnObjectValueHidesTheGlobalOneUntilItIsReset) {
    Subscriber onA, onB;
    Notified node{mgr};
    Subscribe(onA, a);
    Subscribe(onB, b);
    Subscribe(node, nullptr, SxRTPCSubscriber_Node);

    // Sequence: global 10, a 50, global 20 (hidden for a), reset a, global 30.
    mgr.SetRTPCInternal(kSpeed, 10.0f, nullptr, kNow);
    mgr.SetRTPCInternal(kSpeed, 50.0f, a, kNow);
    mgr.SetRTPCInternal(kSpeed, 20.0f, nullptr, kNow);
    EXPECT_EQ(mgr.GetRTPCValue(kSpeed, a), 50.0f);
    EXPECT_EQ(mgr.GetRTPCValue(kSpeed, b), 20.0f);
    mgr.ResetRTPC(kSpeed, a, kNow);
    mgr.SetRTPCInternal(kSpeed, 30.0f, nullptr, kNow);

    // onA hears 10, then its own 50, skips the global 20 while 50 hides it, hears 20 when the
    // reset falls back to the global value, then 30. onB never has a value of its own.
    EXPECT_EQ(onA.Values(), (std::vector<float>{10, 50, 20, 30}));
    EXPECT_EQ(onB.Values(), (std::vector<float>{10, 20, 30}));
    // The node subscribed with no object still hears object values, tagged with the object,
    // including the reset of a to 20.
    EXPECT_EQ(node.got,
              (std::vector<Heard::Got>{{0, 10, nullptr}, {0, 50, a}, {0, 20, nullptr}, {0, 20, a}, {0, 30, nullptr}}));
    EXPECT_EQ(mgr.GetRTPCValue(kSpeed, a), 30.0f);
}

TEST_F(RTPC, AValueSetToTheValueItHasNotifiesNoOne) {
    Subscriber onA;
    Subscribe(onA, a);
    mgr.SetRTPCInternal(kSpeed, 10.0f, nullptr, kNow);
    // Repeating the value, giving a the value it already inherits, ramping to the current value
    // and resetting an object with no value of its own must each stay silent, even after 30
    // frames.
    mgr.SetRTPCInternal(kSpeed, 10.0f, nullptr, kNow);
    mgr.SetRTPCInternal(kSpeed, 10.0f, a, kNow);
    mgr.SetRTPCInternal(kSpeed, 10.0f, nullptr, SxRTPCTransitionParams{500, SxCurve_Linear});
    mgr.ResetRTPC(kSpeed, a, kNow);  // no value of its own: left alone
    Frames(30);
    EXPECT_EQ(onA.Values(), std::vector<float>{10});
}

TEST_F(RTPC, OffsetsAddToTheValueInForce) {
    // Offsets add to whatever is in force: global 1 + 3 = 4; for a, 4 + 2 = 6; kRpm has no value,
    // so 7 (default) + 1 = 8, read for b, which inherits it.
    mgr.SetRTPCInternal(kSpeed, 1.0f, nullptr, kNow);
    mgr.SetRTPCInternal(kSpeed, 3.0f, nullptr, kNow, SxValueMeaning_Offset);
    EXPECT_EQ(mgr.GetRTPCValue(kSpeed, nullptr), 4.0f);
    mgr.SetRTPCInternal(kSpeed, 2.0f, a, kNow, SxValueMeaning_Offset);  // from the global value
    EXPECT_EQ(mgr.GetRTPCValue(kSpeed, a), 6.0f);
    mgr.SetDefaultValue(kRpm, 7.0f);
    mgr.SetRTPCInternal(kRpm, 1.0f, nullptr, kNow, SxValueMeaning_Offset);  // from the default
    EXPECT_EQ(mgr.GetRTPCValue(kRpm, b), 8.0f);
}

TEST_F(RTPC, ValuesRampThroughTransitionsAndResetsRampBack) {
    Subscriber onA;
    Subscribe(onA, a);
    mgr.SetRTPCInternal(kSpeed, 100.0f, nullptr, SxRTPCTransitionParams{100, SxCurve_Linear});  // 5 frames
    EXPECT_TRUE(onA.got.empty());
    Frames(5);
    // Ramp from 0 to 100 over 5 frames moves by 20 each frame.
    EXPECT_EQ(onA.Values(), (std::vector<float>{20, 40, 60, 80, 100}));

    onA.got.clear();
    // a ramps from 100 to 200 over 2 frames. One frame gives 150, then the reset retargets from
    // 150 to the global 100 over 2 frames, giving 125 and 100. The third frame adds nothing.
    mgr.SetRTPCInternal(kSpeed, 200.0f, a, SxRTPCTransitionParams{42, SxCurve_Linear});  // 2 frames
    Frames(1);
    mgr.ResetRTPC(kSpeed, a, SxRTPCTransitionParams{42, SxCurve_Linear});  // retargets to the global value
    Frames(3);
    EXPECT_EQ(onA.Values(), (std::vector<float>{150, 125, 100}));
    mgr.SetRTPCInternal(kSpeed, 10.0f, nullptr, kNow);  // the object follows the global value again
    EXPECT_EQ(onA.got.back().value, 10.0f);

    // Resetting the global value drops it rather than storing the default: subscribers fall back
    // to the default 4, and GetGlobalRTPCValue reports not found.
    mgr.SetDefaultValue(kSpeed, 4.0f);
    mgr.ResetRTPC(kSpeed, nullptr, kNow);
    EXPECT_EQ(onA.got.back().value, 4.0f);
    bool found = true;
    mgr.GetGlobalRTPCValue(kSpeed, &found);
    EXPECT_FALSE(found);
}

TEST_F(RTPC, ASetWithoutTransitionStopsTheRunningRamp) {
    Subscriber onA;
    Subscribe(onA, a);
    mgr.SetRTPCInternal(kSpeed, 100.0f, nullptr, SxRTPCTransitionParams{100, SxCurve_Linear});
    Frames(1);
    // An immediate set cancels the ramp after its first step of 20, so ten more frames bring
    // nothing after 5.
    mgr.SetRTPCInternal(kSpeed, 5.0f, nullptr, kNow);
    Frames(10);
    EXPECT_EQ(onA.Values(), (std::vector<float>{20, 5}));
}

TEST_F(RTPC, EachKindOfSubscriberIsReachedByItsRules) {
    struct Case {
        SxRTPCSubscriberKind kind;
        bool active;
        uint32_t property;
        size_t globalCalls, objectCalls;
    } cases[] = {
        {SxRTPCSubscriber_PluginParam, false, 0x10007, 1, 1},
        {SxRTPCSubscriber_PBI, false, 3, 1, 1},
        {SxRTPCSubscriber_Node, true, 3, 1, 1},
        {SxRTPCSubscriber_Node, false, 3, 0, 0},
        {SxRTPCSubscriber_Layer, false, 32, 0, 0},
        {SxRTPCSubscriber_Bus, true, 3, 1, 0},
        {SxRTPCSubscriber_Bus, false, 3, 0, 0},
        {SxRTPCSubscriber_Bus, false, 1, 1, 0},
        {SxRTPCSubscriber_Bus, false, 26, 1, 0},
    };
    // Incremented before each set, so every set changes the value and is able to notify.
    float value = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.active << " " << c.property);
        // Plug-in parameters and instances keep values; nodes, buses and layers are told.
        const bool takesValues = c.kind == SxRTPCSubscriber_PluginParam || c.kind == SxRTPCSubscriber_PBI;
        Subscriber valueTaker;
        Notified notified{mgr};
        // Takes the Heard base of whichever subscriber this kind needs, so the checks below serve
        // both.
        Heard& s = takesValues ? static_cast<Heard&>(valueTaker) : notified;
        s.active = c.active;
        if (takesValues)
            Subscribe(valueTaker, nullptr, c.kind, c.property);
        else
            Subscribe(notified, nullptr, c.kind, c.property);
        mgr.SetRTPCInternal(kSpeed, ++value, nullptr, kNow);
        ASSERT_EQ(s.got.size(), c.globalCalls);
        if (c.globalCalls) {
            EXPECT_NEAR(s.got[0].value, value, 1e-3);
        }
        s.got.clear();
        mgr.SetRTPCInternal(kSpeed, ++value, a, kNow);
        ASSERT_EQ(s.got.size(), c.objectCalls);
        if (c.objectCalls) {
            EXPECT_NEAR(s.got[0].value, value, 1e-3);
        }
        if (c.kind == SxRTPCSubscriber_PluginParam) {
            // The subscription's property 0x10007 arrives as 7, keeping only the low 16 bits.
            EXPECT_EQ(s.got[0].property, 7u);  // parameter IDs are 16-bit
        }
        // Both are unsubscribed and a's value is reset, so the next case starts with only the
        // global value.
        mgr.UnSubscribeAll(&valueTaker);
        mgr.UnSubscribeAll(&notified);
        mgr.ResetRTPC(kSpeed, a, kNow);
    }
}

TEST_F(RTPC, SubscriptionsSumTheirCurvesAndLoseThemOneByOne) {
    Subscriber s;
    // A null subscriber is refused.
    EXPECT_EQ(
        mgr.SubscribeRTPC(static_cast<Subscriber*>(nullptr), 0, nullptr, SxRTPCSubscriber_PBI, kSpeed, kIdentity, 2, 0),
        SX_InvalidParameter);
    mgr.SetRTPCInternal(kSpeed, 10.0f, nullptr, kNow);
    mgr.SetRTPCInternal(kRpm, 3.0f, nullptr, kNow);
    mgr.SubscribeRTPC(&s, 0, nullptr, SxRTPCSubscriber_PBI, kSpeed, kIdentity, 2, 0);
    mgr.SubscribeRTPC(&s, 0, nullptr, SxRTPCSubscriber_PBI, kRpm, kDouble, 2, 0);
    // Curves on one property sum: with speed 10 and rpm 3, the first subscription gives 10 and the
    // second gives 10 + 2 × 3 = 16.
    EXPECT_EQ(s.Values(), (std::vector<float>{10, 16}));  // brought up to date at once
    EXPECT_EQ(mgr.GetRTPCConvertedValueForSubscriber(&s, 0, a), 16.0f);
    // Only a's rpm changes, so a gets 10 + 2 × 5 = 20.
    mgr.SetRTPCInternal(kRpm, 5.0f, a, kNow);
    EXPECT_EQ(s.got.back(), (Heard::Got{0, 20, a}));

    // Subscribing again with no curve points removes that parameter's curve, leaving 2 × 3 = 6.
    // Removing the rpm curve as well leaves nothing to notify.
    mgr.SubscribeRTPC(&s, 0, nullptr, SxRTPCSubscriber_PBI, kSpeed, nullptr, 0, 0);
    EXPECT_EQ(mgr.GetRTPCConvertedValueForSubscriber(&s, 0, nullptr), 6.0f);
    mgr.SubscribeRTPC(&s, 0, nullptr, SxRTPCSubscriber_PBI, kRpm, nullptr, 0, 0);
    s.got.clear();
    mgr.SetRTPCInternal(kRpm, 9.0f, nullptr, kNow);
    EXPECT_TRUE(s.got.empty());

    Notified node{mgr};  // a node's subscription to every property stays without curves
    // This subscription remains, and it is told once on subscribing.
    mgr.SubscribeRTPC(&node, SxRTPCAllProperties, nullptr, SxRTPCSubscriber_Node, kRpm, nullptr, 0, 0);
    EXPECT_EQ(node.got.size(), 1u);
}

TEST_F(RTPC, SwitchesTakeValuesGloballyAndPerObject) {
    SwitchSubscriber listener, other;
    mgr.RegisterSwitchSubscriber(&listener, 5);
    mgr.RegisterSwitchSubscriber(&other, 6);
    // A null switch subscriber is refused.
    EXPECT_EQ(mgr.RegisterSwitchSubscriber(nullptr, 5), SX_InvalidParameter);
    mgr.SetSwitchInternal(5, 100, nullptr);
    mgr.SetSwitchInternal(5, 200, a);
    // b has no value of its own and inherits the global 100. Group 6 was never set and reads 0.
    EXPECT_EQ(mgr.GetSwitchValue(5, a), 200u);
    EXPECT_EQ(mgr.GetSwitchValue(5, b), 100u);
    EXPECT_EQ(mgr.GetSwitchValue(6, b), 0u);
    // The listener hears only group 5, once per set, tagged with the object. After it is
    // unregistered it hears nothing more.
    EXPECT_EQ(listener.got, (std::vector<std::pair<uint32_t, CSxRegisteredObj*>>{{100, nullptr}, {200, a}}));
    EXPECT_TRUE(other.got.empty());
    mgr.UnregisterSwitchSubscriber(&listener);
    mgr.SetSwitchInternal(5, 300, nullptr);
    EXPECT_EQ(listener.got.size(), 2u);
}

TEST_F(RTPC, MappedSwitchGroupsFollowTheirGameParameter) {
    const SxSwitchPoint mapping[] = {
        {0.0f, 1, SxCurve_Constant}, {50.0f, 2, SxCurve_Constant}, {100.0f, 3, SxCurve_Constant}};
    // Constant points at 0, 50 and 100 select switches 1, 2 and 3, so rpm 60 selects 2 globally
    // and rpm 10 on a selects 1.
    ASSERT_EQ(mgr.AddSwitchRTPC(5, kRpm, mapping, 3), SX_Success);
    SwitchSubscriber listener;
    mgr.RegisterSwitchSubscriber(&listener, 5);
    mgr.SetRTPCInternal(kRpm, 60.0f, nullptr, kNow);
    mgr.SetRTPCInternal(kRpm, 10.0f, a, kNow);
    EXPECT_EQ(mgr.GetSwitchValue(5, nullptr), 2u);
    EXPECT_EQ(mgr.GetSwitchValue(5, a), 1u);
    // Each mapped change is announced like a direct switch set.
    EXPECT_EQ(listener.got, (std::vector<std::pair<uint32_t, CSxRegisteredObj*>>{{2, nullptr}, {1, a}}));
}

TEST_F(RTPC, MappedSwitchGroupsSelectExactlyTheSwitchIDsOfTheMapping) {
    // Hashed names use all 32 bits; a float would keep only 24 of them.
    const uint32_t grass = SoundEngine::GetIDFromString("Grass");
    const uint32_t snow = SoundEngine::GetIDFromString("Snow");
    ASSERT_EQ(snow, 787898836u);
    const SxSwitchPoint mapping[] = {{0.0f, grass, SxCurve_Linear}, {50.0f, snow, SxCurve_Constant}};
    ASSERT_EQ(mgr.AddSwitchRTPC(5, kRpm, mapping, 2), SX_Success);
    // 75 and 50 reach the constant point and give snow. 0 and -3 give grass, so values below the
    // first point take its switch, and the linear segment still yields grass exactly until 50.
    for (float value : {75.0f, 50.0f, 0.0f, -3.0f}) {
        mgr.SetRTPCInternal(kRpm, value, nullptr, kNow);
        EXPECT_EQ(mgr.GetSwitchValue(5, nullptr), value >= 50.0f ? snow : grass) << value;
    }
}

TEST_F(RTPC, AGameObjectsDestructionDropsWhatIsKeptForIt) {
    Subscriber onA, onB;
    Subscribe(onA, a);
    Subscribe(onB, b);
    mgr.SetRTPCInternal(kSpeed, 40.0f, a, kNow);
    // b ramps from 0 to 80 over 10 frames, so its one processed frame delivers 8.
    mgr.SetRTPCInternal(kSpeed, 80.0f, b, SxRTPCTransitionParams{210, SxCurve_Linear});
    Frames(1);
    mgr.SetSwitchInternal(5, 9, a);
    // Dropping both objects must discard a's value and switch, and stop b's ramp. The 20 frames
    // then deliver nothing more to onB.
    registry.UnregisterObject(10);
    registry.UnregisterObject(11);  // its ramp stops with it
    Frames(20);
    // Registering ID 11 again yields an object with nothing kept, so the value read is 0.
    b = registry.RegisterObject(11);
    EXPECT_EQ(mgr.GetRTPCValue(kSpeed, b), 0.0f);
    onA.got.clear();
    // A global set reaches neither subscriber, since both subscriptions were on the dropped
    // objects. onB was never cleared, so 8 is all it heard in the whole test.
    mgr.SetRTPCInternal(kSpeed, 1.0f, nullptr, kNow);
    EXPECT_TRUE(onA.got.empty());
    EXPECT_EQ(onB.Values(), std::vector<float>{8});  // the subscription went with its object
}

}  // namespace
