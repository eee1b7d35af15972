#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/SceneScaleChooser.h"
#include "tests/graphics/DrawStateRecorder.h"
#include "tests/graphics/GraphicsInspector.h"

namespace {

using Aperture::SceneScaleChooser;

// A software renderer's frame: a fixed part and a part that follows the scene's pixels.
struct FrameCost {
    float fixed;
    float atFullSize;  // the pixels' part at scale 1
    float Seconds(float scale) const { return fixed + atFullSize * scale * scale; }
};

// What the chooser did over a run of frames on the manual clock.
struct Flight {
    std::vector<float> scales;  // after each change
    float finalScale = 1.0f;
};

// `seconds` of the game's time, each frame costing what `cost` gives at the time and scale.
Flight Fly(SceneScaleChooser& chooser, float seconds, const std::function<FrameCost(float)>& costAt) {
    Flight run;
    for (float clock = 0.0f; clock < seconds;) {
        const float frame = costAt(clock).Seconds(chooser.Scale());
        clock += frame;
        if (chooser.AddFrame(frame)) run.scales.push_back(chooser.Scale());
    }
    run.finalScale = chooser.Scale();
    return run;
}

// The largest step of an eighth that keeps 30 frames a second with the chooser's headroom for
// the step above it.
TEST(SceneScaleChooser, SettlesOnTheLargestScaleThatHoldsThePace) {
    struct Case {
        const char* what;
        FrameCost cost;
        float settled;
    };
    const Case cases[] = {
        // 20 ms at full size: full size kept.
        {"a fast machine", {0.004f, 0.016f}, 1.0f},
        // 45 ms at full size, 33 ms at 0.875, 24 ms at 0.75.
        {"the flight at 1280 x 800 on two cores", {0.012f, 0.033f}, 0.75f},
        // 60 ms at full size, 31 ms at 0.625.
        {"a slower one", {0.014f, 0.046f}, 0.625f},
        // Even half the size is too dear: it stays at half.
        {"too slow for any", {0.040f, 0.060f}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneScaleChooser chooser;
        const Flight run = Fly(chooser, 120.0f, [&](float) { return c.cost; });
        EXPECT_FLOAT_EQ(run.finalScale, c.settled);
        if (c.settled >= 1.0f) continue;
        if (c.settled > SceneScaleChooser::kSmallest) {
            EXPECT_LE(c.cost.Seconds(c.settled), SceneScaleChooser::kFrameBudget);
        }
        // Settled within the first 15 s, one step each time, and never changed after.
        SceneScaleChooser again;
        Fly(again, 15.0f, [&](float) { return c.cost; });
        EXPECT_FLOAT_EQ(again.Scale(), c.settled);
        float before = 1.0f;
        for (float scale : run.scales) {
            EXPECT_FLOAT_EQ(std::fabs(scale - before), SceneScaleChooser::kStep);
            before = scale;
        }
    }
}

// It climbs back as the frames get cheaper (a quieter machine), one step a judgement.
TEST(SceneScaleChooser, ClimbsBackWhenTheFramesGetCheaper) {
    SceneScaleChooser chooser(0.5f);
    const Flight run = Fly(chooser, 60.0f, [](float) { return FrameCost{0.004f, 0.016f}; });
    EXPECT_EQ(run.scales, (std::vector<float>{0.625f, 0.75f, 0.875f, 1.0f}));
}

// A scene whose cost swings around the pace (the flight turning between the sea and the grass
// every few seconds) does not make the picture pump: a step up that does not hold is barred for
// longer each time, and the scale changes seldom.
TEST(SceneScaleChooser, ASwingingSceneChangesTheScaleSeldom) {
    SceneScaleChooser chooser;
    // 4 s of sea, where 0.875 holds the pace, then 4 s of grass, where only 0.75 does.
    const auto swing = [](float clock) {
        return std::fmod(clock, 8.0f) < 4.0f ? FrameCost{0.008f, 0.022f} : FrameCost{0.012f, 0.033f};
    };
    const Flight run = Fly(chooser, 600.0f, swing);
    EXPECT_LE(run.scales.size(), 12u);
    for (float scale : run.scales) EXPECT_GE(scale, 0.75f);
    // In the last five minutes, a handful of changes at most.
    SceneScaleChooser late = chooser;
    EXPECT_LE(Fly(late, 300.0f, swing).scales.size(), 4u);
}

// A paused frame (0), a stall of loading and times that are no number are not judged.
TEST(SceneScaleChooser, PausesAndStallsAreNotJudged) {
    SceneScaleChooser chooser;
    for (int frame = 0; frame < 200; ++frame) {
        EXPECT_FALSE(chooser.AddFrame(0.0f));
        EXPECT_FALSE(chooser.AddFrame(0.5f));
        EXPECT_FALSE(chooser.AddFrame(std::nanf("")));
        EXPECT_FALSE(chooser.AddFrame(-0.1f));
    }
    EXPECT_FLOAT_EQ(chooser.Scale(), 1.0f);
    // A start outside the range is held to it.
    EXPECT_FLOAT_EQ(SceneScaleChooser(0.1f).Scale(), 0.5f);
    EXPECT_FLOAT_EQ(SceneScaleChooser(std::nanf("")).Scale(), 1.0f);
}

// The technique the frame began last.
std::string LastEffectBegun(const std::vector<platform::gfx::Command>& frame) {
    std::string last;
    for (const platform::gfx::Command& c : frame)
        if (c.op == platform::gfx::Op::kBeginEffect) last = c.name;
    return last;
}

// A renderer that rasterises on the processor, as the driver names it.
struct SoftwareRenderer : gfxtest::StateRecorder {
    bool RastersOnProcessor() const override { return true; }
};

// The renderer chooses the scale only where no scale is set and the device rasterises on the
// processor; the scene's buffers and the post-processing's follow the chosen scale.
TEST(SceneScaleChooser, TheRendererChoosesOnASoftwareDeviceUnlessTheConfigurationSetsAScale) {
    struct Case {
        const char* config;
        bool software;
        uint32_t width;  // of the scene after 10 s of dear frames
    };
    const Case cases[] = {
        {"", true, 960},  // 45 ms frames: 0.75 of 1280
        {"scene_scale=auto\n", true, 960},
        {"", false, 1280},                // a graphics card: full size
        {"scene_scale=1\n", true, 1280},  // set: kept
        {"scene_scale=0.5\n", true, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.config << (c.software ? " software" : " hardware"));
        SoftwareRenderer software;
        gfxtest::StateRecorder hardware;
        gfxtest::Installed installed(c.software ? static_cast<platform::gfx::Executor*>(&software) : &hardware);
        gfxtest::GraphicsFixture f(c.config);
        Aperture::Graphics_& g = *f.graphics;
        const Aperture::GraphicsInspector inspect(g);
        // The frame's time as the manual clock gives it: what the scene at its scale costs.
        const FrameCost cost{0.012f, 0.033f};
        for (float clock = 0.0f; clock < 10.0f;) {
            const float frame = cost.Seconds(inspect.SceneScale());
            clock += frame;
            g.Update(frame);
        }
        for (Aperture::Resource::RenderBuffer* target :
             {inspect.MainColor(), inspect.GeometryBuffer(), inspect.LightBuffer()})
            EXPECT_EQ(target->GetWidth(), c.width);
        g.Update(0.016f);
        const bool scaled = c.width != 1280;
        EXPECT_EQ(LastEffectBegun(f.Frame()), scaled ? "FilterUp" : "LinearInterpolate");
    }
}

}  // namespace
