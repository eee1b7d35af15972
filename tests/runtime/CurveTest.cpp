#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RuntimeProbes.h"
#include "core/EngineCore.h"
#include "platform/os/Clock.h"
#include "runtime/Curve.h"

namespace {

class CurveTest : public ::testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    // The curve runs on the game's clock: the core's, here on the manual wall clock.
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    SD::Curve curve;
};

TEST_F(CurveTest, EachSetterFitsItsValuesAgainstTheSecondsSinceItWasSet) {
    struct Case {
        int count;
        std::vector<double> values;
    };
    const Case cases[] = {{3, {0, 4, 2}}, {4, {1, 3, -1, 5}}, {5, {0, 2, 4, 2, 0}}};
    for (const Case& c : cases) {
        const std::vector<double>& v = c.values;
        clock.Advance(100.0);  // time before the envelope does not count
        if (c.count == 3) curve.Set(v[0], v[1], 0.5, v[2], 0.25);
        if (c.count == 4) curve.Set(v[0], v[1], 0.5, v[2], 0.25, v[3], 1.0);
        if (c.count == 5) curve.Set(v[0], v[1], 0.5, v[2], 0.25, v[3], 1.0, v[4], 2.0);
        EXPECT_EQ(platform::TestProbe<SD::Curve>::Durations(curve).size(), static_cast<size_t>(c.count - 1));
        for (int i = 0; i < c.count; ++i) {
            EXPECT_NEAR(curve.Sample(), v[i], 1e-9) << c.count << " values, sample " << i;
            clock.Advance(1.0);
        }
        clock.Advance(30.0);
        EXPECT_NEAR(curve.Sample(), v.back(), 1e-9) << c.count;
    }
    EXPECT_DOUBLE_EQ(platform::TestProbe<SD::Curve>::TotalDuration(curve), 3.75);
}

// A run that counts frame steps (headless) moves the curve by its frames, whatever the wall
// clock does: a wind's strength is the same at the same frame on any machine under any load.
TEST_F(CurveTest, CountingFrameStepsTheCurveFollowsTheFramesNotTheWallClock) {
    core->CountFrameSteps(1.0);
    const double values[] = {0, 4, 2};
    curve.Set(values[0], values[1], 1, values[2], 1);
    // Each frame one second of game time, however much of the wall clock it took: a fast
    // machine's frame, then a stalled one's.
    const double wallSeconds[] = {0.0, 0.01, 7.0};
    for (int frame = 0; frame < 3; ++frame) {
        clock.Advance(wallSeconds[frame]);
        EXPECT_NEAR(curve.Sample(), values[frame], 1e-9) << "after " << frame << " frames";
        core->RunFrame();
    }
}

TEST_F(CurveTest, NoEnvelopeSamplesAsZero) { EXPECT_EQ(curve.Sample(), 0.0); }

}  // namespace
