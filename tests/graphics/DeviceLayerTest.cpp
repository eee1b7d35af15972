/*
 * Tests that the DX9Abstract device layer fits a 16:9 render area inside the window, ignores zero
 * sizes, and reports device creation failure. Each test builds a fresh layer and sets it up with
 * SetParameters before reading sizes or creating the device. DeviceLayerProbe reads the letterbox
 * offsets and present parameters from outside the layer.
 */
#include <gtest/gtest.h>

#include "graphics/DX9Abstract.h"
#include "platform/window/Window.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

TEST(DeviceLayer, RenderAreaKeepsTheTargetAspectInsideTheWindow) {
    struct Case {
        uint32_t w, h, renderW, renderH;
    };
    // The height limits the 1000x400 case: 400 * 16 / 9 is about 711.1, and the test expects 712.
    // The 1000x1 case gives about 1.78, which is expected as 2. The 1x1000 case is limited by its
    // width of 1, so its height of 0.56 is expected as 1.
    const Case cases[] = {
        {1280, 800, 1280, 720}, {1280, 720, 1280, 720}, {1000, 400, 712, 400}, {1920, 1200, 1920, 1080}, {16, 9, 16, 9},
        {2, 1, 2, 1},           {1, 1, 1, 1},           {1, 1000, 1, 1},       {1000, 1, 2, 1},
    };
    platform::Window window("w", 0, 0, 10, 10);
    for (const Case& c : cases) {
        // A new layer for each case means no render area carries over from the previous case.
        Aperture::DX9Abstract layer;
        layer.SetParameters(&window, false, c.w, c.h, 16.0f / 9.0f);
        EXPECT_EQ(layer.GetRenderWidth(), c.renderW) << c.w << "x" << c.h;
        EXPECT_EQ(layer.GetRenderHeight(), c.renderH) << c.w << "x" << c.h;
        // The letterbox margins never wrap below zero.
        EXPECT_LE(gfxtest::DeviceLayerProbe::GetRenderOffsetX(layer), c.w / 2);
        EXPECT_LE(gfxtest::DeviceLayerProbe::GetRenderOffsetY(layer), c.h / 2);
    }
}

// A zero in either dimension must leave the 1280x800 back buffer and its 720-high render area as
// they were. Both SetBackBufferSize and ComputeRenderArea are checked.
TEST(DeviceLayer, ZeroSizesAreIgnored) {
    platform::Window window("w", 0, 0, 10, 10);
    Aperture::DX9Abstract layer;
    layer.SetParameters(&window, false, 1280, 800, 16.0f / 9.0f);
    for (auto size : {std::pair<uint32_t, uint32_t>{0, 0}, {0, 600}, {800, 0}}) {
        layer.SetBackBufferSize(size.first, size.second);
        layer.ComputeRenderArea(size.first, size.second);
        EXPECT_EQ(layer.GetBackBufferWidth(), 1280u);
        EXPECT_EQ(layer.GetBackBufferHeight(), 800u);
        EXPECT_EQ(layer.GetRenderHeight(), 720u);
    }
}

// A window that did not open leaves the device uncreated; once there is one, creation works.
TEST(DeviceLayer, FailedCreationIsReported) {
    platform::Window window("w", 0, 0, 10, 10);
    Aperture::DX9Abstract layer;
    // Without a window, Create fails and no device exists. CheckDevice still returns true, so the
    // frame simply skips drawing.
    layer.SetParameters(nullptr, false, 640, 480, 16.0f / 9.0f);
    EXPECT_FALSE(layer.Create(false));
    EXPECT_EQ(layer.GetDevice(), nullptr);
    EXPECT_TRUE(layer.CheckDevice()) << "no device: nothing is drawn";
    layer.SetParameters(&window, false, 640, 480, 16.0f / 9.0f);
    // After a window is given, the same layer can be created. Create(true) is expected to present
    // with an interval of one, enable depth testing, and wrap the device's own back buffer as the
    // back-buffer target.
    ASSERT_TRUE(layer.Create(true));
    EXPECT_EQ(gfxtest::DeviceLayerProbe::GetPresentParameters(layer).presentationInterval,
              platform::gfx::kPresentIntervalOne);
    EXPECT_EQ(layer.GetDevice()->GetRenderState(platform::gfx::kRsZEnable), 1u);
    EXPECT_EQ(gfxtest::RenderTargetProbe::GetSurface(*layer.GetBackBufferTarget()), layer.GetDevice()->BackBuffer());
}

}  // namespace
