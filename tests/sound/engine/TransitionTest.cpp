/*
 * Tests the transition manager. AddTransitionToList registers a ramp in one of its lists, and
 * ProcessTransitionsList steps every ramp once per audio frame. Each step reports the target, the
 * value and a done flag to every user of the ramp through TransUpdateValue. The fixture builds the
 * curve tables before Init and frees them after Term. It sets a 48 kHz rate, which fixes the frame
 * length used by every duration below, and starts the global frame counter at 100, which the pause
 * test counts from. Four transitions fill a list, as the recycling test shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SxTestMemory.h"
#include "sound/engine/curves/SxCurveTable.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "tests/sound/engine/SxNodeProbes.h"

namespace {

using namespace SX;

// Keeps every update in arrival order, so a test can check each stepped value and that done comes
// only with the last one.
struct Recorder final : ITransitionable {
    struct Call {
        int32_t target;
        float value;
        bool done;
    };
    std::vector<Call> calls;
    void TransUpdateValue(int32_t target, float value, bool done) override { calls.push_back({target, value, done}); }
};

class Transitions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SxCurveTable::BuildAll(333, 333, SxCurveTable::kAllShapes), SX_Success);
        SxTimingSettings::SetSampleRate(48000);
        // Ramps take their start from this counter, so the pause test's frame numbers begin at
        // 100.
        g_uSxAudioFrameCounter = 100;
        ASSERT_EQ(mgr.Init(4), SX_Success);
    }
    void TearDown() override {
        mgr.Term();
        SxCurveTable::FreeAll();
    }

    // Runs frames until the recorder hears done (at most limit frames); the frames run.
    uint32_t RunToEnd(Recorder& r, uint32_t limit = 1000) {
        // Returns how many frames ran up to and including the one that reported done, or 0 if
        // limit frames pass without it. The global counter is advanced before each call, so frame
        // numbers keep rising across calls and tests.
        for (uint32_t n = 1; n <= limit; ++n) {
            mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
            if (!r.calls.empty() && r.calls.back().done) return n;
        }
        return 0;
    }

    SxTransitionParams Params(Recorder& r, float from, float to, uint32_t ms,
                              SxCurveInterpolation shape = SxCurve_Linear) {
        SxTransitionParams p;
        p.user = &r;
        p.targetID = 3;
        p.startValue = from;
        p.targetValue = to;
        p.durationMs = ms;
        p.shape = shape;
        return p;
    }

    sxtest::TestMemory memory;
    CSxTransitionMgr mgr;
};

// The expected frame counts equal ms divided by frameMs, rounded up: 100/21 is 4.8, giving 5;
// 100/42 is 2.4, giving 3. scaled128 is 128 times the rate over 48000, truncated: 128·44100/48000
// = 117.6, giving 117.
TEST(FrameTiming, FollowsTheSampleRate) {
    struct Case {
        uint32_t rate, frameMs, halfMs, scaled, framesFor100;
    } cases[] = {{48000, 21, 10, 128, 5}, {24000, 42, 21, 64, 3}, {44100, 23, 11, 117, 5}};
    for (const Case& c : cases) {
        SxTimingSettings::SetSampleRate(c.rate);
        EXPECT_EQ(SxTimingSettings::frameMs, c.frameMs) << c.rate;
        EXPECT_EQ(SxTimingSettings::halfFrameMs, c.halfMs) << c.rate;
        EXPECT_EQ(SxTimingSettings::scaled128, c.scaled) << c.rate;
        EXPECT_EQ(SxTimingSettings::MillisecondsToFrames(100), c.framesFor100) << c.rate;
    }
    // The rate is a global setting, so it is put back to the fixture's 48 kHz before the edge
    // cases and for later tests.
    SxTimingSettings::SetSampleRate(48000);
    EXPECT_EQ(SxTimingSettings::MillisecondsToFrames(0), 0u);
    EXPECT_EQ(SxTimingSettings::MillisecondsToFrames(21), 1u);
    EXPECT_EQ(SxTimingSettings::MillisecondsToFrames(22), 2u);
    // At 48 samples per millisecond, 10 ms is 480 samples and -0.03125 ms is -1.5 samples.
    EXPECT_EQ(SxTimeConv::MillisecondsToSamples(10.0), 480);
    EXPECT_EQ(SxTimeConv::MillisecondsToSamples(-0.03125), -2);  // -1.5 rounds away from zero
}

TEST_F(Transitions, DurationInFramesAndValuesAlongTheRamp) {
    struct Case {
        uint32_t ms, frames;
    } cases[] = {{0, 1}, {21, 1}, {100, 5}, {1000, 48}};
    for (const Case& c : cases) {
        Recorder r;
        ASSERT_NE(mgr.AddTransitionToList(Params(r, 0, 10, c.ms), true, CSxTransitionMgr::kFadeList), nullptr);
        EXPECT_EQ(RunToEnd(r), c.frames) << c.ms;
        EXPECT_EQ(r.calls.back().value, 10.0f);
        EXPECT_EQ(r.calls.back().target, 3);
        EXPECT_EQ(mgr.Count(CSxTransitionMgr::kFadeList), 0u);
    }
    Recorder r;
    mgr.AddTransitionToList(Params(r, 0, 10, 100), true, CSxTransitionMgr::kFadeList);
    RunToEnd(r);
    std::vector<float> values;
    for (auto& c : r.calls) values.push_back(c.value);
    // 100 ms is 5 frames, and each step reports a fifth of the way from 0 to 10. The first report
    // comes after the first frame, so the start value 0 is never reported.
    EXPECT_EQ(values, (std::vector<float>{2, 4, 6, 8, 10}));
}

TEST_F(Transitions, EveryShapeRunsFromStartToTarget) {
    for (uint32_t shape = 0; shape <= 9; ++shape) {
        Recorder r;
        // 210 ms is exactly 10 frames at 21 ms, so calls[4], the fifth step, lies at t = 0.5.
        // Shapes 0 to 9 are taken as enumerator values.
        mgr.AddTransitionToList(Params(r, 2, 12, 210, static_cast<SxCurveInterpolation>(shape)), true,
                                CSxTransitionMgr::kStateList);
        ASSERT_EQ(RunToEnd(r), 10u) << shape;
        float mid = r.calls[4].value;  // t = 0.5
        EXPECT_NEAR(mid, SxMath::InterpolateCurve(0.5f, 2, 12, static_cast<SxCurveInterpolation>(shape)), 1e-4f);
        EXPECT_EQ(r.calls.back().value, 12.0f) << shape;
        for (size_t i = 0; i + 1 < r.calls.size(); ++i) EXPECT_FALSE(r.calls[i].done);
    }
}

TEST_F(Transitions, MirrorAndDecibelRamps) {
    struct Case {
        SxCurveInterpolation asked, used;
    } cases[] = {{SxCurve_Log3, SxCurve_Exp3},
                 {SxCurve_Sine, SxCurve_SineRecip},
                 {SxCurve_SCurve, SxCurve_SCurve},
                 {SxCurve_InvSCurve, SxCurve_InvSCurve},
                 {SxCurve_Linear, SxCurve_Linear}};
    for (const Case& c : cases) {
        Recorder r;
        SxTransitionParams p = Params(r, 10, 0, 100, c.asked);
        p.mirror = true;
        // A mirrored falling ramp swaps each shape for its counterpart, Log3 for Exp3 and Sine for
        // SineRecip. The symmetric S-curves and Linear stay as they are.
        EXPECT_EQ(mgr.AddTransitionToList(p, true, CSxTransitionMgr::kFadeList)->Shape(), c.used);
        p.startValue = 0;
        p.targetValue = 10;  // rising: as asked
        EXPECT_EQ(mgr.AddTransitionToList(p, true, CSxTransitionMgr::kStateList)->Shape(), c.asked);
        // Term and Init empty both lists between cases.
        mgr.Term();
        mgr.Init(4);
    }
    // A dB fade from silence to 0 dB runs on gains: half way is -6 dB.
    Recorder r;
    SxTransitionParams p = Params(r, -96.3f, 0, 210);
    p.dB = true;
    mgr.AddTransitionToList(p, true, CSxTransitionMgr::kFadeList);
    RunToEnd(r);
    // The ramp runs on linear gain, so half way is a gain of 0.5, or -6.02 dB. A ramp linear in dB
    // would be near -48 dB here.
    EXPECT_NEAR(r.calls[4].value, -6.02f, 0.1f);
    EXPECT_NEAR(r.calls.back().value, 0.0f, 0.01f);
}

TEST_F(Transitions, RetargetingARunningRamp) {
    Recorder r;
    CSxTransition* t = mgr.AddTransitionToList(Params(r, 0, 10, 210), true, CSxTransitionMgr::kFadeList);
    for (int i = 0; i < 5; ++i) mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    // After 5 of 10 frames, a linear ramp from 0 to 10 stands at 5.
    EXPECT_EQ(r.calls.back().value, 5.0f);
    // From where it stands (5) down to 1 over 4 frames, mirrored shape for a fall.
    mgr.ChangeParameter(t, 3, 1.0f, 84, SxCurve_Linear, SxValueMeaning_Default);
    // 84 ms is 84/21 = 4 frames.
    EXPECT_EQ(qvtest::TransitionProbe::DurationFrames(*t), 4.0f);
    EXPECT_EQ(RunToEnd(r), 4u);
    std::vector<float> tail;
    for (size_t i = 5; i < r.calls.size(); ++i) tail.push_back(r.calls[i].value);
    EXPECT_EQ(tail, (std::vector<float>{4, 3, 2, 1}));

    // A fade retargeted by the same fade never runs longer than what it had left.
    Recorder f;
    CSxTransition* fade = mgr.AddTransitionToList(Params(f, 0, 1, 210), true, CSxTransitionMgr::kFadeList);
    fade->RemoveTransitionUser(&f);
    Recorder g;
    SxTransitionParams fp = Params(g, 0, 1, 210);
    fp.targetID = ITransitionable::kStopFade;
    fade = mgr.AddTransitionToList(fp, true, CSxTransitionMgr::kFadeList);
    for (int i = 0; i < 6; ++i) mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    mgr.ChangeParameter(fade, ITransitionable::kStopFade, 0.0f, 1000, SxCurve_Linear, SxValueMeaning_Default);
    // Six of the ten frames have run, so four are left. The 1000 ms asked for, which would be 48
    // frames, is cut to those 4.
    EXPECT_EQ(qvtest::TransitionProbe::DurationFrames(*fade), 4.0f);
    mgr.ChangeParameter(fade, ITransitionable::kStopFade, 2.0f, 42, SxCurve_Linear, SxValueMeaning_Offset);
    // 42 ms is 2 frames, shorter than the 4 left, so it is taken.
    EXPECT_EQ(qvtest::TransitionProbe::DurationFrames(*fade), 2.0f);
    EXPECT_EQ(RunToEnd(g), 2u);
    EXPECT_EQ(g.calls.back().value, 2.0f);  // 0 + offset 2
}

TEST_F(Transitions, PauseShiftsTheEnd) {
    Recorder r;
    CSxTransition* t = mgr.AddTransitionToList(Params(r, 0, 10, 210), true, CSxTransitionMgr::kFadeList);
    for (int i = 0; i < 3; ++i) mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    t->Pause();
    for (int i = 0; i < 10; ++i) mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    // No update arrives while the ramp is paused.
    EXPECT_EQ(r.calls.size(), 3u);
    t->Resume();
    // Started at frame 100 for 10 frames, paused from frame 104 to 114: ends at 120. The
    // pause and resume frames only move the state and the clock.
    RunToEnd(r);
    EXPECT_EQ(g_uSxAudioFrameCounter, 120u);
    // The 9 updates are the 3 before the pause and 6 after the resume.
    EXPECT_EQ(r.calls.size(), 9u);

    Recorder late;
    mgr.AddTransitionToList(Params(late, 0, 1, 42), false, CSxTransitionMgr::kFadeList)->Resume();
    // Added unstarted, then resumed at once: 42 ms is 2 frames, plus the resume frame, which
    // reports nothing, makes 3.
    EXPECT_EQ(RunToEnd(late), 3u);
}

TEST_F(Transitions, FullListRecyclesTheMostAdvanced) {
    Recorder r[5];
    std::vector<CSxTransition*> running;
    // The four ramps last 210, 420, 630 and 840 ms and fill the fade list.
    for (int i = 0; i < 4; ++i)
        running.push_back(
            mgr.AddTransitionToList(Params(r[i], 0, 10, 210 * (i + 1)), true, CSxTransitionMgr::kFadeList));
    // None has moved yet: nothing to take over.
    EXPECT_EQ(mgr.AddTransitionToList(Params(r[4], 0, 1, 100), true, CSxTransitionMgr::kFadeList), nullptr);
    for (int i = 0; i < 3; ++i) mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    CSxTransition* fresh = mgr.AddTransitionToList(Params(r[4], 0, 1, 100), true, CSxTransitionMgr::kFadeList);
    ASSERT_NE(fresh, nullptr);
    // After 3 frames, the first ramp has gone 3 of its 10 frames, the largest share of the four.
    EXPECT_EQ(fresh, running[0]);  // the most advanced, reused
    ASSERT_FALSE(r[0].calls.empty());
    EXPECT_TRUE(r[0].calls.back().done);
    // Before it is reused, the ramp it takes over from sends its user one last update, done and at
    // its target.
    EXPECT_EQ(r[0].calls.back().value, 10.0f);
    EXPECT_FALSE(r[1].calls.back().done);
    EXPECT_EQ(mgr.Count(CSxTransitionMgr::kFadeList), 4u);
    EXPECT_EQ(RunToEnd(r[4]), 5u);
    EXPECT_TRUE(r[0].calls.back().done);
    // The 4 updates are three steps and the final one.
    EXPECT_EQ(r[0].calls.size(), 4u);  // not stepped again once recycled
}

TEST_F(Transitions, UsersJoinAndLeave) {
    Recorder a, b;
    CSxTransition* t = mgr.AddTransitionToList(Params(a, 0, 10, 210), true, CSxTransitionMgr::kFadeList);
    // Adding a user twice is refused.
    EXPECT_EQ(t->AddTransitionUser(&a), SX_AlreadyTransitionUser);
    EXPECT_EQ(t->AddTransitionUser(&b), SX_Success);
    mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(t->RemoveTransitionUser(&a), SX_Success);
    EXPECT_EQ(t->RemoveTransitionUser(&a), SX_NotTransitionUser);
    std::vector<Recorder> many(254);
    for (Recorder& m : many) EXPECT_EQ(t->AddTransitionUser(&m), SX_Success);
    Recorder extra;
    // b plus 254 users makes 255, and one more is refused.
    EXPECT_EQ(t->AddTransitionUser(&extra), SX_TooManyTransitionUsers);
    for (Recorder& m : many) t->RemoveTransitionUser(&m);
    EXPECT_EQ(t->RemoveTransitionUser(&b), SX_Success);  // the last one: removed at the next step
    mgr.ProcessTransitionsList(++g_uSxAudioFrameCounter);
    EXPECT_EQ(mgr.Count(CSxTransitionMgr::kFadeList), 0u);
    // b hears nothing after its removal, and the ramp with no user leaves the list at that step.
    EXPECT_EQ(b.calls.size(), 1u);
}

}  // namespace
