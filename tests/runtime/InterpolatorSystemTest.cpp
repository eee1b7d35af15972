/*
 * Tests of the float and vector interpolators. Each test starts a run, advances time with the
 * fixture's Tick, and reads the value, fraction, completion and duration. They cover restart, zero
 * and negative durations, and reversal. They also check that interpolators join the
 * InterpolatorSystem singleton when built and leave it when destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "InterpolatorFixture.h"
#include "core/EngineCore.h"
#include "runtime/InterpolatorSystem.h"

namespace {

using InterpolatorTest = qvtest::InterpolatorFixture;

TEST_F(InterpolatorTest, ProgressCompletionAndRestart) {
    SD::InterpolatorF f;
    f.Start(0.0f, 10.0f, 2.0);
    Tick(1.0);
    // Halfway through the 2 s run: 0 + (10 - 0) * 1 / 2 = 5.
    EXPECT_FLOAT_EQ(f.GetValue(), 5.0f);
    EXPECT_FALSE(f.IsComplete());
    Tick(1.0);
    EXPECT_FLOAT_EQ(f.GetValue(), 10.0f);
    EXPECT_TRUE(f.IsComplete());
    // Time past the end holds the value at the end and keeps the run complete.
    Tick(3.0);
    EXPECT_FLOAT_EQ(f.GetValue(), 10.0f);
    EXPECT_TRUE(f.IsComplete());

    f.Restart(0.00005);  // too small: the previous 2 s stay
    EXPECT_DOUBLE_EQ(f.GetDuration(), 2.0);
    EXPECT_FALSE(f.IsComplete());
    EXPECT_FLOAT_EQ(f.GetValue(), 0.0f);
    // The kept 2 s duration makes this 0.5 / 2 of the way from 0 to 10, which is 2.5.
    Tick(0.5);
    EXPECT_FLOAT_EQ(f.GetValue(), 2.5f);
}

TEST_F(InterpolatorTest, ZeroAndNegativeDurationsCompleteAtOnce) {
    SD::InterpolatorF never;  // never started: duration 0, from 0 to 1
    SD::InterpolatorF negative;
    negative.Start(1.0f, 3.0f, -2.0);
    // One short tick is enough for both, as neither has a positive duration to run through.
    Tick(0.001);
    EXPECT_TRUE(never.IsComplete());
    EXPECT_FLOAT_EQ(never.GetValue(), 1.0f);
    EXPECT_TRUE(negative.IsComplete());
    EXPECT_FLOAT_EQ(negative.GetValue(), 3.0f);
}

TEST_F(InterpolatorTest, VectorsAndTheClockBeforeTheStart) {
    SD::InterpolatorV3 v;
    v.Start(SD::Vec3(0, 0, 0), SD::Vec3(2, -4, 8), 4.0);
    v.Update(static_cast<float>(SD::Core::GetTime()) - 1.0f);  // before the start: the start value
    EXPECT_FLOAT_EQ(v.GetFraction(), 0.0f);
    // One second of four is a quarter: y goes from 0 to -4 and reads -1, z goes from 0 to 8 and
    // reads 2.
    Tick(1.0);
    EXPECT_FLOAT_EQ(v.GetValue().y, -1.0f);
    EXPECT_FLOAT_EQ(v.GetValue().z, 2.0f);
}

TEST_F(InterpolatorTest, ReverseRunsBackFromTheEndOverTheSameDuration) {
    struct Case {
        double reverseAfter;  // seconds into a 2 s run from 2 to 6
        float halfwayBack, end;
    };
    // Reversing early still goes back from the end value, not from where the value was.
    const Case cases[] = {{2.5, 4.0f, 2.0f}, {0.5, 4.0f, 2.0f}};
    for (const Case& c : cases) {
        SD::InterpolatorF f;
        f.Start(2.0f, 6.0f, 2.0);
        Tick(c.reverseAfter);
        f.Reverse();
        EXPECT_FLOAT_EQ(f.GetValue(), 6.0f);
        EXPECT_FALSE(f.IsComplete());
        EXPECT_DOUBLE_EQ(f.GetDuration(), 2.0);
        Tick(1.0);
        EXPECT_FLOAT_EQ(f.GetValue(), c.halfwayBack);
        Tick(1.0);
        EXPECT_FLOAT_EQ(f.GetValue(), c.end);
        EXPECT_TRUE(f.IsComplete());
    }
}

TEST_F(InterpolatorTest, ReversingAFinishedRunTwiceRunsItForwardAgain) {
    SD::InterpolatorF f;
    f.Start(2.0f, 5.0f, 1.0);
    Tick(1.5);
    ASSERT_TRUE(f.IsComplete());
    f.Reverse();
    EXPECT_FLOAT_EQ(f.GetValue(), 5.0f) << "the way back starts at the old end at once";
    Tick(1.0);
    EXPECT_FLOAT_EQ(f.GetValue(), 2.0f);
    EXPECT_TRUE(f.IsComplete());
    f.Reverse();
    EXPECT_FLOAT_EQ(f.GetValue(), 2.0f);
    // The forward run again, from 2 to 5 over 1 s: half a second reads 2 + 3 * 0.5 = 3.5.
    Tick(0.5);
    EXPECT_FLOAT_EQ(f.GetValue(), 3.5f);
    Tick(0.5);
    EXPECT_FLOAT_EQ(f.GetValue(), 5.0f);
}

TEST_F(InterpolatorTest, ConstructedFromTwoVectorsStartsAtTheFirst) {
    SD::InterpolatorV3 v(SD::Vec3(1, 1, 1), SD::Vec3(3, 5, 1));
    EXPECT_FLOAT_EQ(v.GetValue().y, 1.0f);
    EXPECT_FALSE(v.IsComplete());
    // Restart gives the run a 2 s duration. After 1 s, x is halfway from 1 to 3 and y halfway from
    // 1 to 5.
    v.Restart(2.0);
    Tick(1.0);
    EXPECT_FLOAT_EQ(v.GetValue().x, 2.0f);
    EXPECT_FLOAT_EQ(v.GetValue().y, 3.0f);
}

TEST_F(InterpolatorTest, InterpolatorsJoinAndLeaveTheSystem) {
    SD::InterpolatorSystem& system = SD::InterpolatorSystem::GetInstance();
    // Counts are compared against this starting count, so the test does not depend on how many
    // interpolators are already linked.
    size_t before = system.Count();
    {
        SD::InterpolatorF a;
        auto b = std::make_unique<SD::InterpolatorV3>();
        EXPECT_EQ(system.Count(), before + 2);
        b.reset();
        EXPECT_EQ(system.Count(), before + 1);
    }
    EXPECT_EQ(system.Count(), before);
    SD::InterpolatorF outlives;
    SD::InterpolatorSystem::DestroyInstance();  // the interpolator is left unlinked, not dangling
}

TEST_F(InterpolatorTest, PausingTheGameDoesNotStopAnInterpolation) {
    SD::InterpolatorF f;
    f.Start(0.0f, 1.0f, 1.0);
    // The core is paused, yet the tick still moves the run halfway, to 0.5.
    core->SetPaused(true);
    Tick(0.5);
    EXPECT_FLOAT_EQ(f.GetValue(), 0.5f);
}

}  // namespace
