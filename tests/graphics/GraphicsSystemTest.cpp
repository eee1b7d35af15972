#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "GraphicsTestSupport.h"
#include "core/Random.h"
#include "core/WorkerPool.h"
#include "graphics/GraphicsMessages.h"
#include "graphics/components/Camera.h"
#include "graphics/photon/FallingLeaves.h"
#include "graphics/photon/SmallEffects.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Texture.h"
#include "platform/window/MessageIds.h"
#include "runtime/WindowMessages.h"
#include "tests/platform/GfxDeviceProbe.h"
#include "tests/graphics/GraphicsInspector.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using DeviceProbe = platform::TestProbe<platform::gfx::Device>;

using Aperture::GraphicsInspector;
using gfxtest::GraphicsFixture;
using platform::gfx::Command;
using platform::gfx::Op;

size_t CountOps(const std::vector<Command>& frame, Op op) {
    return static_cast<size_t>(
        std::count_if(frame.begin(), frame.end(), [op](const Command& c) { return c.op == op; }));
}

// The techniques begun in the frame, in order.
std::vector<std::string> EffectsBegun(const std::vector<Command>& frame) {
    std::vector<std::string> techniques;
    for (const Command& c : frame)
        if (c.op == Op::kBeginEffect) techniques.push_back(c.name);
    return techniques;
}

size_t EffectsBegun(const std::vector<Command>& frame, const std::string& technique) {
    const std::vector<std::string> techniques = EffectsBegun(frame);
    return static_cast<size_t>(std::count(techniques.begin(), techniques.end(), technique));
}

std::string LastEffectBegun(const std::vector<Command>& frame) {
    const std::vector<std::string> techniques = EffectsBegun(frame);
    return techniques.empty() ? std::string() : techniques.back();
}

// Whether every draw of the frame lies within an effect and every effect begun draws once.
::testing::AssertionResult EachEffectDrawsOnce(const std::vector<Command>& frame) {
    std::string technique;
    size_t draws = 0;
    for (const Command& c : frame) {
        if (c.op == Op::kBeginEffect) technique = c.name, draws = 0;
        if (c.IsDraw() && technique.empty()) return ::testing::AssertionFailure() << "a draw outside an effect";
        if (c.IsDraw()) ++draws;
        if (c.op != Op::kEndEffect) continue;
        if (draws != 1) return ::testing::AssertionFailure() << technique << " draws " << draws << " times";
        technique.clear();
    }
    return ::testing::AssertionSuccess();
}

TEST(GraphicsSettings, ConfigurationKeysAndTheirDefaults) {
    GraphicsFixture defaults("", 1280, 800, false);
    Aperture::Graphics_& g = *defaults.graphics;
    const GraphicsInspector read(g);
    EXPECT_FALSE(gfxtest::PostProcessProbe::IsOff(read.PostProcess()));
    EXPECT_TRUE(g.GetRenderShadows());
    EXPECT_TRUE(read.PostProcess().GetBloom());
    EXPECT_TRUE(read.PostProcess().GetDepthOfField());
    EXPECT_EQ(read.WaterQuality(), 3);
    EXPECT_EQ(read.ReloadTarget(), "no_target");
    EXPECT_FLOAT_EQ(read.CameraNear(), 1.0f);
    EXPECT_FLOAT_EQ(read.CameraFar(), 20000.0f);
    EXPECT_FALSE(g.GetVsync());
    EXPECT_FALSE(read.GenerateMaps());
    EXPECT_STREQ(read.TestCompile().fullPath, "");

    GraphicsFixture set(
        "no_post_process=TRUE\nrender_shadows=false\nrender_bloom=False\nrender_depth_of_field=FALSE\n"
        "reflection_quality=low\nreload_target=tree\ncamera_near_distance=0.5\ncamera_far_distance=900\n"
        "wait_for_v_sync=true\ngenerate_maps=true\ntest_compile=../Graphics/shaders/blur.fx\n",
        1280, 800, false);
    Aperture::Graphics_& s = *set.graphics;
    const GraphicsInspector readSet(s);
    EXPECT_TRUE(gfxtest::PostProcessProbe::IsOff(readSet.PostProcess()));
    EXPECT_FALSE(s.GetRenderShadows());
    EXPECT_FALSE(readSet.PostProcess().GetBloom());
    EXPECT_FALSE(readSet.PostProcess().GetDepthOfField());
    EXPECT_EQ(readSet.WaterQuality(), 1);
    EXPECT_EQ(readSet.ReloadTarget(), "tree");
    EXPECT_FLOAT_EQ(readSet.CameraNear(), 0.5f);
    EXPECT_FLOAT_EQ(readSet.CameraFar(), 900.0f);
    EXPECT_TRUE(s.GetVsync());
    EXPECT_TRUE(readSet.GenerateMaps());
    EXPECT_STREQ(readSet.TestCompile().fileName, "blur");
    EXPECT_STREQ(readSet.TestCompile().extension, "fx");
}

TEST(GraphicsSettings, ReflectionQualityTexts) {
    struct Case {
        const char* text;
        int quality;
    };
    for (const Case& c : {Case{"high", 3}, Case{"medium", 2}, Case{"low", 1}, Case{"no", 0}, Case{"ultra", 3},
                          Case{"High", 3}, Case{" Medium", 2}}) {
        GraphicsFixture f(std::string("reflection_quality=") + c.text + "\n", 1280, 800, false);
        EXPECT_EQ(GraphicsInspector(*f.graphics).WaterQuality(), c.quality) << c.text;
        const std::string log = f.logger.Buffer();
        if (c.text == std::string("ultra")) {
            // Told naming the file, the key, the text as written and what is used.
            EXPECT_NE(log.find("config.ini: [Graphics] reflection_quality=ultra is not no, low, medium or high; "
                               "high is used"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(log.find("reflection_quality"), std::string::npos) << log;
        }
    }
}

TEST(GraphicsFrame, HeadlessFramesAreLetterboxedAndPresented) {
    GraphicsFixture f;
    EXPECT_EQ(f.Device().BackBuffer()->Width(), 1280u);
    EXPECT_EQ(f.Device().BackBuffer()->Height(), 800u);
    EXPECT_EQ(f.graphics->GetRenderSize().x, 1280.0f);
    EXPECT_EQ(f.graphics->GetRenderSize().y, 720.0f);
    EXPECT_EQ(GraphicsInspector(*f.graphics).MainColor()->GetWidth(), 1280u);
    EXPECT_EQ(GraphicsInspector(*f.graphics).MainColor()->GetHeight(), 720u);
    for (int i = 0; i < 3; ++i) f.graphics->Update(0.016f);
    EXPECT_EQ(DeviceProbe::PresentedFrames(f.Device()), 3u);
    const auto& frame = f.Frame();
    EXPECT_EQ(frame.front().op, Op::kBeginScene);
    EXPECT_EQ(frame.back().op, Op::kPresent);
    // Nothing reflective is in view, so only the main view is drawn: it clears its geometry and
    // light buffers, and its sky is the one draw before the post-processing chain. Each effect
    // begun draws once (every pass of the chain writes its target with one quad), and the last,
    // the depth of field's mix, writes the finished scene into the back buffer: no copy follows.
    EXPECT_TRUE(EachEffectDrawsOnce(frame));
    EXPECT_EQ(EffectsBegun(frame, "draw_sky"), 1u);
    EXPECT_EQ(LastEffectBegun(frame), "LinearInterpolate");
    EXPECT_EQ(CountOps(frame, Op::kStretchRect), 0u);
    EXPECT_EQ(CountOps(frame, Op::kSetClipPlane), 0u);
    EXPECT_NEAR(GraphicsInspector(*f.graphics).Time(), 0.048f, 1e-6);
}

// The (width, height, format) of every texture the frame set as the parameter, in order.
std::vector<std::array<uint32_t, 3>> TexturesSet(const std::vector<Command>& frame, const std::string& parameter) {
    std::vector<std::array<uint32_t, 3>> textures;
    for (const Command& c : frame)
        if (c.op == Op::kSetParameter && c.name == parameter && c.a[1] != 0)
            textures.push_back({c.a[1], c.a[2], c.a[3]});
    return textures;
}

// The scene drawn at a share of the render area: its targets follow the share, and the finished
// scene (mixed with its far field at its own size into an 8-bit buffer, or bloomed alone in the
// float scene) is filtered up into the whole area before the sprites, with no copy. A share
// outside a quarter to one, or no number, is refused by name.
TEST(GraphicsFrame, SceneScaleSizesTheSceneAndFillsTheArea) {
    constexpr uint32_t kEightBit = platform::gfx::kFormatA8R8G8B8, kFloat = platform::gfx::kFormatA16B16G16R16F;
    struct Case {
        const char* config;
        uint32_t width, height;
        const char* lastEffect;
        size_t copies;
        bool refused;
        uint32_t filteredFormat;  // of the texture FilterUp reads, at the scene's size; 0: none read
    };
    const Case cases[] = {
        {"scene_scale=0.5\n", 640, 360, "FilterUp", 0, false, kEightBit},
        {"scene_scale=0.75\n", 960, 540, "FilterUp", 0, false, kEightBit},
        {"scene_scale=0.5\nrender_depth_of_field=false\n", 640, 360, "FilterUp", 0, false, kFloat},
        {"scene_scale=0.1\n", 1280, 720, "LinearInterpolate", 0, true, 0},
        {"scene_scale=nan\n", 1280, 720, "LinearInterpolate", 0, true, 0},
        {"scene_scale=half\n", 1280, 720, "LinearInterpolate", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        GraphicsFixture f(c.config);
        Aperture::Graphics_& g = *f.graphics;
        const Aperture::GraphicsInspector inspect(g);
        for (Aperture::Resource::RenderBuffer* target :
             {inspect.MainColor(), inspect.GeometryBuffer(), inspect.LightBuffer()}) {
            EXPECT_EQ(target->GetWidth(), c.width);
            EXPECT_EQ(target->GetHeight(), c.height);
        }
        EXPECT_EQ(g.GetRenderSize().x, 1280.0f);
        const bool named = std::string(f.logger.Buffer()).find("scene_scale") != std::string::npos;
        EXPECT_EQ(named, c.refused);
        g.Update(0.016f);
        const auto& frame = f.Frame();
        EXPECT_TRUE(EachEffectDrawsOnce(frame));
        EXPECT_EQ(LastEffectBegun(frame), c.lastEffect);
        EXPECT_EQ(CountOps(frame, Op::kStretchRect), c.copies);
        const auto filtered = TexturesSet(frame, "sceneFiltered");
        if (c.filteredFormat == 0) {
            EXPECT_TRUE(filtered.empty());
        } else {
            EXPECT_EQ(filtered, (std::vector<std::array<uint32_t, 3>>{{c.width, c.height, c.filteredFormat}}));
        }
    }
}

TEST(GraphicsFrame, NoReflectionDrawsOnlyTheMainView) {
    GraphicsFixture f("reflection_quality=no\n");
    f.graphics->Update(0.016f);
    EXPECT_TRUE(EachEffectDrawsOnce(f.Frame()));
    EXPECT_EQ(EffectsBegun(f.Frame(), "draw_sky"), 1u);
    EXPECT_EQ(CountOps(f.Frame(), Op::kSetClipPlane), 0u);
}

TEST(GraphicsFrame, GeometryBufferHoldsTheFarDistanceAndTheColourTargetTheBackground) {
    // Depth of field would replace the colour target with its mix, which shaders draw; the sky
    // would cover the background, which is then not cleared.
    GraphicsFixture f("camera_far_distance=900\nrender_depth_of_field=false\n");
    f.graphics->SetSkyEnabled(false);
    Aperture::BackgroundColorMessage blue(0.0f, 0.0f, 1.0f);
    SD::Message_System::GetInstance()->SendMessage(blue);
    f.graphics->Update(0.016f);
    // No surface in the geometry buffer: no normal, and the far distance over itself in alpha.
    const auto geometry =
        SurfaceProbe::ReadPixel(*GraphicsInspector(*f.graphics).GeometryBuffer()->GetTexture()->Level(0), 5, 5);
    EXPECT_EQ(std::vector<float>({geometry.r, geometry.g, geometry.b, geometry.a}), (std::vector<float>{0, 0, 0, 1}));
    auto px = SurfaceProbe::ReadPixel(*GraphicsInspector(*f.graphics).MainColor()->GetTexture()->Level(0), 5, 5);
    EXPECT_FLOAT_EQ(px.b, 1.0f);
    EXPECT_FLOAT_EQ(px.r, 0.0f);
    EXPECT_FLOAT_EQ(px.a, 0.0f);
    // The back buffer shows the colour target in the render area, between black bars.
    const platform::gfx::Surface* back = f.Device().BackBuffer();
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*back, 640, 40).b, 1.0f);
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*back, 1279, 759).b, 1.0f);
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*back, 640, 39).b, 0.0f);
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*back, 640, 760).b, 0.0f);
    // Nothing has read a target's memory yet: every clear and copy of the frame still waits,
    // no pixel was filled. Read back, the frame's bytes hold what its pixels read.
    for (const Aperture::Resource::RenderBuffer* target :
         {GraphicsInspector(*f.graphics).GeometryBuffer(), GraphicsInspector(*f.graphics).LightBuffer(),
          GraphicsInspector(*f.graphics).MainColor()})
        EXPECT_TRUE(SurfaceProbe::HasPendingFill(*target->GetTexture()->Level(0)));
    EXPECT_TRUE(SurfaceProbe::HasPendingFill(*back));
    const uint8_t* bytes = back->Bits();
    auto blueByte = [&](uint32_t x, uint32_t y) { return bytes[4 * (y * 1280 + x)]; };
    EXPECT_EQ(blueByte(640, 40), 255);
    EXPECT_EQ(blueByte(1279, 759), 255);
    EXPECT_EQ(blueByte(640, 39), 0);
    EXPECT_EQ(blueByte(640, 760), 0);
    EXPECT_FALSE(SurfaceProbe::HasPendingFill(*back));
}

TEST(GraphicsFrame, AMinimisedWindowLosesTheDeviceAndTheFrameResumesWithTheSameCommandsOnceShown) {
    GraphicsFixture f;
    f.graphics->Update(0.0f);
    f.graphics->Update(0.0f);
    const std::vector<Command> before = f.Frame();
    const uint64_t presented = DeviceProbe::PresentedFrames(f.Device());

    f.window.Show(platform::show::kMinimize);
    for (int frame = 0; frame < 2; ++frame) {
        f.graphics->Update(0.0f);  // lost: the volatile resources are released, nothing drawn
        EXPECT_FALSE(GraphicsInspector(*f.graphics).MainColor()->IsCreated()) << frame;
        EXPECT_EQ(f.Device().HeldDefaultPoolObjects(), 0u) << frame;
    }
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 0u) << "no reset while minimised";
    f.window.Show(platform::show::kNormal);
    f.graphics->Update(0.0f);  // not reset: reset and restore, still nothing drawn
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 1u);
    EXPECT_TRUE(GraphicsInspector(*f.graphics).MainColor()->IsCreated());
    EXPECT_EQ(DeviceProbe::PresentedFrames(f.Device()), presented);
    f.graphics->Update(0.0f);
    EXPECT_EQ(DeviceProbe::PresentedFrames(f.Device()), presented + 1);
    EXPECT_EQ(f.Frame(), before);
}

// What two frames leave of a scene's motion: a camera easing from 60 degrees towards its
// target, test sparks (point particles) and falling leaves (quads), all updated on the calling
// thread in one order. The second frame, of 0.1 s, comes with the window minimised when asked.
struct SceneMotion {
    float fov = 0.0f;
    std::vector<uint8_t> sparks, leaves;
    uint64_t presented = 0;
};

template <class Record, class System>
std::vector<uint8_t> RecordsOf(const System& system) {
    std::vector<Record> records(system.GetParticleCount());
    records.resize(system.WriteVertices(records.data(), static_cast<uint32_t>(records.size())));
    std::vector<uint8_t> bytes(records.size() * sizeof(Record));
    if (!bytes.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

SceneMotion MotionOverTwoFrames(bool minimisedForTheSecond) {
    SD::SetRandomState(SD::kRandomStartState);
    SD::WorkerPool callingThreadOnly;
    GraphicsFixture f;
    GraphicsInspector(*f.graphics).SetWorkerPool(&callingThreadOnly);
    SD::GameObject eye, emitter;
    emitter.GetTransform().SetPos({0, 0, 50});
    Aperture::Camera camera;
    camera.SetOwner(&eye);
    camera.SetFov(60.0f);
    camera.VRegister();
    Aperture::Photon::ParticleTester sparks;
    sparks.SetOwner(&emitter);
    sparks.VRegister();
    Aperture::Photon::FallingLeaves leaves;
    leaves.SetOwner(&emitter);
    leaves.VRegister();
    f.graphics->Update(0.016f);
    if (minimisedForTheSecond) f.window.Show(platform::show::kMinimize);
    f.graphics->Update(0.1f);
    SceneMotion motion;
    motion.fov = camera.GetFov();
    motion.sparks = RecordsOf<Aperture::Photon::ParticleVertexRecord>(sparks);
    motion.leaves = RecordsOf<Aperture::Photon::QuadParticleVertexRecord>(leaves);
    motion.presented = DeviceProbe::PresentedFrames(f.Device());
    leaves.VUnregister();
    sparks.VUnregister();
    camera.VUnregister();
    return motion;
}

// The device is lost while the window is minimised: that frame draws nothing, but its cameras
// and particles move on exactly as in a frame that draws.
TEST(GraphicsFrame, AMinimisedWindowSkipsTheDrawingButTheCamerasAndParticlesMoveOn) {
    const SceneMotion drawn = MotionOverTwoFrames(false);
    const SceneMotion lost = MotionOverTwoFrames(true);
    // 60 eases 4% of the way to the default 25 each frame: 58.6, then 57.256.
    EXPECT_NEAR(drawn.fov, 57.256f, 1e-3f);
    EXPECT_EQ(lost.fov, drawn.fov);
    ASSERT_FALSE(drawn.sparks.empty());
    ASSERT_FALSE(drawn.leaves.empty());
    EXPECT_TRUE(lost.sparks == drawn.sparks) << "the sparks moved on over the lost frame";
    EXPECT_TRUE(lost.leaves == drawn.leaves) << "the leaves moved on over the lost frame";
    EXPECT_EQ(drawn.presented, 2u);
    EXPECT_EQ(lost.presented, 1u) << "nothing is presented while minimised";
}

TEST(GraphicsFrame, FailedResetKeepsResourcesReleasedUntilOneSucceeds) {
    GraphicsFixture f;
    // A render target the renderer does not know of, held in the default pool, refuses the reset.
    platform::gfx::Texture* held = nullptr;
    ASSERT_EQ(f.Device().CreateTexture(4, 4, 1, platform::gfx::kUsageRenderTarget, platform::gfx::kFormatA8R8G8B8,
                                       platform::gfx::Pool::kDefault, &held),
              platform::gfx::kOk);
    f.graphics->SetVsync(true);
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 0u);
    EXPECT_FALSE(f.graphics->GetDeviceLayer().IsDeviceReady());
    EXPECT_FALSE(GraphicsInspector(*f.graphics).MainColor()->IsCreated()) << "nothing restored after a failed reset";
    EXPECT_EQ(gfxtest::RenderTargetProbe::GetSurface(*f.graphics->GetDeviceLayer().GetBackBufferTarget()), nullptr);
    held->Release();
    f.graphics->Update(0.0f);  // tries again
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 1u);
    EXPECT_TRUE(GraphicsInspector(*f.graphics).MainColor()->IsCreated());
    EXPECT_EQ(f.Device().GetPresentParameters().presentationInterval, platform::gfx::kPresentIntervalOne);
    f.graphics->Update(0.0f);
    EXPECT_EQ(DeviceProbe::PresentedFrames(f.Device()), 1u);
}

TEST(GraphicsFrame, SettingsThatResetTheDevice) {
    GraphicsFixture f;
    f.graphics->SetVsync(false);  // unchanged: no reset
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 0u);
    f.graphics->SetVsync(true);
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 1u);
    f.graphics->SetFullscreen(true);
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 2u);
    EXPECT_FALSE(f.Device().GetPresentParameters().windowed);
    f.graphics->SetResolution(1920, 1200);
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 3u);
    EXPECT_EQ(f.Device().BackBuffer()->Width(), 1920u);
    EXPECT_EQ(GraphicsInspector(*f.graphics).MainColor()->GetWidth(), 1920u)
        << "relative buffers follow the render size";
    EXPECT_EQ(GraphicsInspector(*f.graphics).MainColor()->GetHeight(), 1080u);
    f.graphics->SetResolution(0, 0);
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 3u);
    // Water quality re-creates the reflection buffers without a reset.
    f.graphics->SetWaterQuality(1);
    EXPECT_EQ(DeviceProbe::ResetCount(f.Device()), 3u);
    using Aperture::Resource::RenderBuffer;
    EXPECT_EQ(GraphicsInspector(*f.graphics).ReflectionColor()->GetWidth(), RenderBuffer::ScaledSize(1920, 0.33333f));
    EXPECT_EQ(GraphicsInspector(*f.graphics).ReflectionLight()->GetHeight(), RenderBuffer::ScaledSize(1080, 0.33333f));
    EXPECT_TRUE(GraphicsInspector(*f.graphics).ReflectionGeometry()->IsCreated());
    f.graphics->SetWaterQuality(0);
    EXPECT_EQ(GraphicsInspector(*f.graphics).ReflectionColor()->GetWidth(), RenderBuffer::ScaledSize(1920, 0.33333f))
        << "0 leaves the buffers alone";
}

TEST(GraphicsFrame, WindowMessages) {
    GraphicsFixture f;
    SD::Resize resize(1000, 400);
    SD::Message_System::GetInstance()->SendMessage(resize);
    EXPECT_EQ(f.graphics->GetRenderSize().x, 712.0f);
    EXPECT_EQ(f.graphics->GetRenderSize().y, 400.0f);
    SD::Resize minimised(0, 0);
    SD::Message_System::GetInstance()->SendMessage(minimised);
    EXPECT_EQ(f.graphics->GetWindowWidth(), 1000u);
    f.graphics->SetFullscreen(true);
    SD::Resize inFullScreen(640, 480);
    SD::Message_System::GetInstance()->SendMessage(inFullScreen);
    EXPECT_EQ(f.graphics->GetWindowWidth(), 1000u) << "no size changes in full screen";
    SD::ResolutionChange change(800, 600);
    SD::Message_System::GetInstance()->SendMessage(change);
    EXPECT_EQ(f.Device().BackBuffer()->Height(), 600u);
    f.graphics->Shutdown();
    SD::ResolutionChange ignored(320, 200);
    SD::Message_System::GetInstance()->SendMessage(ignored);
    EXPECT_EQ(f.Device().BackBuffer()->Height(), 600u) << "handlers go at shutdown";
}

}  // namespace
