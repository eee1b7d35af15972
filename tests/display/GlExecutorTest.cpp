// The graphics device carried out by OpenGL in a real window (run by tools/window-check.sh
// under a virtual X server with the software renderer): small scenes drawn with effect files
// written here, checked by reading the back buffer and the window back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SessionSuite.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/Font.h"
#include "platform/sdl/SdlSession.h"
#include "platform/window/Window.h"
#include "support/TempTree.h"
#include "tests/display/SdlSessionProbe.h"

namespace {

using namespace platform::gfx;

// Runs small scenes through the graphics device into a 64-pixel square window and, in most tests,
// compares pixels of the presented back buffer and of the shown window frame with expected
// colours. For each test the fixture builds a window, a device, the effect loaded from the scene
// text written into a temporary tree, two vertex declarations, a 2x2 texture and a six-index
// buffer for a two-triangle quad; TearDown releases them before the device and the window. Helpers
// wrap the frame (BeginFrame clears colour and depth, EndFrame presents) and the effect's Begin,
// BeginPass, EndPass and End around each draw. Pixel and WindowPixel read what the session last
// presented and last showed. The techniques differ in shader pair and render states, so each test
// picks the one whose depth, blend or sampling behaviour it checks.
constexpr int kSize = 64;

// Positions in clip space as the engine computes them (y up, z from 0 to 1); uv from the top-left.
const char* const kScene = R"(# test scene
param texture tex
param texture vol
param shared float4 tint
sampler tex point clamp
sampler vol point clamp
glsl
#ifdef QV_VERTEX
layout(location = QV_POSITION) in vec4 position;
layout(location = QV_TEXCOORD0) in vec4 uv;
layout(location = QV_TEXCOORD1) in vec4 offset;
out vec2 v_uv;
void vs_plain() { v_uv = uv.xy; gl_Position = qv_position(position); }
void vs_offset() { v_uv = uv.xy; gl_Position = qv_position(vec4(position.xy + offset.xy, position.zw)); }
#endif
#ifdef QV_FRAGMENT
in vec2 v_uv;
uniform sampler2D tex;
uniform sampler2DArray vol;
uniform vec4 tint;
void fs_texture() { qv_target0 = texture(tex, v_uv); }
void fs_tint() { qv_target0 = tint; }
void fs_split() { qv_target0 = tint; qv_target1 = vec4(1.0) - tint; }
void fs_volume() { qv_target0 = texture(vol, vec3(v_uv, 1.0)); }
#endif
end
technique Textured
pass p
program vs_plain fs_texture
state ZEnable off
state CullMode none
technique Tinted
pass p
program vs_plain fs_tint
state ZEnable on
state ZWriteEnable on
state ZFunc lessequal
state AlphaBlendEnable off
technique Instanced
pass p
program vs_offset fs_tint
state ZEnable off
technique Split
pass p
program vs_plain fs_split
state ZEnable off
technique Volume
pass p
program vs_plain fs_volume
state ZEnable off
technique Blended
pass p
program vs_plain fs_tint
state ZEnable off
state AlphaBlendEnable on
state SrcBlend srcalpha
state DestBlend invsrcalpha
)";

// One vertex of stream 0, 20 bytes long: position at offset 0 and uv at offset 12, the offsets the
// declarations built in SetUp read. DrawQuad and the triangle draws pass sizeof(Vertex) as the
// stride.
struct Vertex {
    float x, y, z, u, v;
};

// Channels of a read pixel in 0..255, or all -1 when Pixel or WindowPixel would read past the end
// of the frame, which no expected colour matches.
struct Rgb {
    int r, g, b;
};

class GlExecutor : public displaytest::SessionSuite {
protected:
    // The executor's draws into the window test depth there as the device's states say.
    static void SetUpTestSuite() { OpenSession(true); }
    void SetUp() override {
        // Every later step dereferences session_, so without a session the test stops here and
        // prints why opening failed.
        ASSERT_TRUE(session_) << openError_;
        // Counted before the effect is loaded, so the check below and the log test see only the
        // messages this test causes.
        messagesBefore_ = SdlSessionProbe::Executor(*session_).Messages().size();
        // Opened on the session, which shows it.
        window_ = std::make_unique<platform::Window>("display", 0, 0, kSize, kSize);
        ASSERT_EQ(driver_.CreateDevice(Parameters(kSize, kSize), device_), kOk);
        // Written as a file because effects are loaded by path, from the tree's real path just
        // below.
        tree_.Write("Graphics/scene.fx", kScene);
        pool_ = EffectPool::Create();
        std::string errors;
        ASSERT_EQ(CreateEffectFromFile(device_.get(), tree_.Path("Graphics/scene.fx"), pool_, &effect_, &errors), kOk)
            << errors;
        // Loading the scene must log nothing; on failure the newest message is printed as the
        // reason.
        ASSERT_EQ(SdlSessionProbe::Executor(*session_).Messages().size(), messagesBefore_)
            << SdlSessionProbe::Executor(*session_).Messages().back();
        // Stream 0 only: position, then the first texcoord, matching the layout of Vertex.
        std::vector<VertexElement> elements = {
            {0, 0, 2, 0, 0, 0},   // position float3
            {0, 12, 1, 0, 5, 0},  // texcoord 0 float2
        };
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), kOk);
        // The copy adds a stream-1 element, the per-instance offset that vs_offset reads; the
        // plain declaration stays without it so ordinary draws need no second stream.
        elements.push_back({1, 0, 3, 0, 5, 1});  // texcoord 1 float4, per instance
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, &instanceDeclaration_), kOk);
        // 2x2, one level, managed; its texels are written through LockRect just below.
        ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, kFormatA8R8G8B8, Pool::kManaged, &texture_), kOk);
        // Red, green on the top row; blue, white below.
        WriteTexels(texture_, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
        // 12 bytes hold the six 16-bit indices of quad.
        ASSERT_EQ(device_->CreateIndexBuffer(12, kFormatIndex16, Pool::kManaged, &indices_), kOk);
        // Quad makes vertices 0..3 as top left, top right, bottom left, bottom right, so the
        // triangles are TL-TR-BL and BL-TR-BR, both with the same screen winding.
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        Fill(indices_, quad, sizeof quad);
    }
    void TearDown() override {
        // Only what the fixture made or what was pushed to buffers_ is released here; tests
        // release their own targets, fonts and surfaces. The device goes after its resources, and
        // the window after the device that presents into it.
        for (VertexBuffer* b : buffers_) b->Release();
        if (indices_) indices_->Release();
        if (texture_) texture_->Release();
        if (declaration_) declaration_->Release();
        if (instanceDeclaration_) instanceDeclaration_->Release();
        if (effect_) effect_->Release();
        if (pool_) pool_->Release();
        device_.reset();
        window_.reset();
    }

    // Ties a back buffer of this size to the fixture's window; used at creation and by the reset
    // tests.
    PresentParameters Parameters(uint32_t width, uint32_t height) {
        return WindowParameters(window_.get(), width, height);
    }
    // A failed lock returns from this helper before the memcpy, so nothing is written through a
    // null pointer; the failure is recorded, but the calling test goes on.
    static void Fill(Buffer* buffer, const void* data, size_t size) {
        void* out = nullptr;
        ASSERT_EQ(buffer->Lock(0, static_cast<uint32_t>(size), &out), kOk);
        std::memcpy(out, data, size);
        ASSERT_EQ(buffer->Unlock(), kOk);
    }
    // Texel i goes to row i / width and column i % width, 4 bytes each, with rows following the
    // locked pitch. For the 2x2 texture, i = 2 lands at row 1, column 0. Only level 0 is written.
    static void WriteTexels(Texture* texture, const std::vector<uint32_t>& texels) {
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, locked), kOk);
        const uint32_t width = texture->Width();
        for (size_t i = 0; i < texels.size(); ++i)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + (i / width) * locked.pitch + (i % width) * 4, &texels[i],
                        4);
        ASSERT_EQ(texture->UnlockRect(0), kOk);
    }
    // A render target of the size and format and its first level's surface.
    void MakeTarget(uint32_t width, uint32_t height, uint32_t format, Texture** texture, Surface** surface) {
        // Callers wrap this in ASSERT_NO_FATAL_FAILURE, since a failed assert here only leaves the
        // helper and would leave *texture or *surface null.
        ASSERT_EQ(device_->CreateTexture(width, height, 1, kUsageRenderTarget, format, Pool::kDefault, texture), kOk);
        ASSERT_EQ((*texture)->GetSurfaceLevel(0, surface), kOk);
    }
    VertexBuffer* Vertices(const std::vector<Vertex>& vertices) {
        VertexBuffer* b = nullptr;
        const uint32_t size = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a
        // value. The buffer goes into buffers_ so TearDown releases it whatever the test does.
        EXPECT_EQ(device_->CreateVertexBuffer(size, Pool::kManaged, &b), kOk);
        Fill(b, vertices.data(), size);
        buffers_.push_back(b);
        return b;
    }
    // A rectangle from (left, top) to (right, bottom) in clip space at depth z, uv over all of it.
    VertexBuffer* Quad(float left, float top, float right, float bottom, float z = 0.5f) {
        // uv runs 0 to 1 left to right and top to bottom, so with top greater than bottom the
        // texture's first row lies along the quad's upper edge.
        return Vertices(
            {{left, top, z, 0, 0}, {right, top, z, 1, 0}, {left, bottom, z, 0, 1}, {right, bottom, z, 1, 1}});
    }
    // Draws the quad (indexed, as two triangles) with the technique.
    void DrawQuad(VertexBuffer* quad, const char* technique) {
        ASSERT_EQ(effect_->SetTechnique(technique), kOk);
        ASSERT_EQ(device_->SetVertexDeclaration(declaration_), kOk);
        ASSERT_EQ(device_->SetStreamSource(0, quad, 0, sizeof(Vertex)), kOk);
        ASSERT_EQ(device_->SetIndices(indices_), kOk);
        ASSERT_EQ(effect_->Begin(nullptr), kOk);
        ASSERT_EQ(effect_->BeginPass(0), kOk);
        // 4 vertices from vertex 0 and 2 triangles from index 0, read through the six indices of
        // indices_.
        ASSERT_EQ(device_->DrawIndexedPrimitive(kTriangleList, 0, 0, 4, 0, 2), kOk);
        ASSERT_EQ(effect_->EndPass(), kOk);
        ASSERT_EQ(effect_->End(), kOk);
    }
    void BeginFrame(uint32_t clear = 0xFF000000u) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        // Colour takes clear as ARGB (opaque black by default), depth becomes 1.0 and stencil 0;
        // depth tests later in the frame start against this 1.0.
        ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer, clear, 1.0f, 0), kOk);
    }
    void EndFrame() {
        ASSERT_EQ(device_->EndScene(), kOk);
        // Pixel and WindowPixel read what the session holds after this Present, so every check
        // comes after EndFrame.
        ASSERT_EQ(device_->Present(), kOk);
    }
    // A pixel of the last presented back buffer, row 0 at the top.
    Rgb Pixel(int x, int y) const {
        const std::vector<uint8_t>& rgba = SdlSessionProbe::LastPresented(*session_);
        // Offset of (x, y) in tightly packed RGBA rows of the current back buffer's width; with 64
        // columns, Pixel(8, 8) starts at byte (8 * 64 + 8) * 4 = 2080. After a reset the width
        // follows the new back buffer.
        const size_t at = (static_cast<size_t>(y) * device_->BackBuffer()->Width() + x) * 4;
        if (at + 3 >= rgba.size()) return {-1, -1, -1};
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    // A pixel of the window at the same place relative to its size.
    Rgb WindowPixel(float fx, float fy) const {
        const std::vector<uint8_t>& rgba = SdlSessionProbe::LastFrame(*session_);
        // The fractions scale by the shown frame's size, which may differ from the back buffer's;
        // 0.5 of a 64-pixel frame is column 32.
        const int x = static_cast<int>(fx * SdlSessionProbe::LastFrameWidth(*session_)),
                  y = static_cast<int>(fy * SdlSessionProbe::LastFrameHeight(*session_));
        const size_t at = (static_cast<size_t>(y) * SdlSessionProbe::LastFrameWidth(*session_) + x) * 4;
        if (at + 3 >= rgba.size()) return {-1, -1, -1};
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    // Sets the shared tint read by fs_tint and fs_split; alpha matters only to the Blended
    // technique's blend.
    void Tint(float r, float g, float b, float a = 1.0f) { ASSERT_EQ(effect_->SetVector("tint", {r, g, b, a}), kOk); }
    void DrawTexturedScreen() {
        // Binds the fixture's 2x2 texture. Tests that sample their own target bind null to tex
        // before releasing it, so the effect keeps no binding to a released texture.
        ASSERT_EQ(effect_->SetTexture("tex", texture_), kOk);
        DrawQuad(Quad(-1, 1, 1, -1), "Textured");
    }

    // Temporary directory holding the effect files written by SetUp and by the log test.
    qvtest::TempTree tree_;
    // Size of the session's message log when SetUp began; log checks look only past it.
    size_t messagesBefore_ = 0;
    std::unique_ptr<platform::Window> window_;
    Driver driver_;
    std::unique_ptr<Device> device_;
    EffectPool* pool_ = nullptr;
    Effect* effect_ = nullptr;
    VertexDeclaration* declaration_ = nullptr;
    VertexDeclaration* instanceDeclaration_ = nullptr;
    Texture* texture_ = nullptr;
    IndexBuffer* indices_ = nullptr;
    // Vertex buffers owned by the fixture, including the instance buffer the instancing test
    // pushes.
    std::vector<VertexBuffer*> buffers_;
};

// Each channel may differ by at most tolerance; the message names the probe and both colours.
void ExpectPixel(const Rgb& got, const Rgb& want, const std::string& where, int tolerance = 0) {
    EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                std::abs(got.b - want.b) <= tolerance)
        << where << ": got " << got.r << "," << got.g << "," << got.b << " want " << want.r << "," << want.g << ","
        << want.b;
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// The driver's name for its renderer tells one that rasterises on the processor, where the scene's
// scale is chosen from the frames' times; the checks run on such a renderer.
TEST_F(GlExecutor, TellsASoftwareRendererByTheDriversName) {
    // The running renderer must be one that rasterises on the processor. The table then checks the
    // name test on fixed names, with an empty name and a null pointer both counting as not
    // software.
    EXPECT_TRUE(SdlSessionProbe::Executor(*session_).RastersOnProcessor());
    struct Case {
        const char* name;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.7, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 Software Rasterizer", true},
        {"SWRAST", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.7, DRM 3.49)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::sdl::GlExecutor::IsSoftwareRenderer(c.name), c.software) << c.name;
    EXPECT_FALSE(platform::sdl::GlExecutor::IsSoftwareRenderer(nullptr));
}

TEST_F(GlExecutor, ClearsToTheColour) {
    // 0xFF336699 is read as ARGB, so the RGBA bytes must be 0x33, 0x66, 0x99 at both corners of
    // the back buffer and at the window's centre.
    BeginFrame(0xFF336699u);
    EndFrame();
    ExpectPixel(Pixel(0, 0), {0x33, 0x66, 0x99}, "back buffer");
    ExpectPixel(Pixel(kSize - 1, kSize - 1), {0x33, 0x66, 0x99}, "back buffer corner");
    ExpectPixel(WindowPixel(0.5f, 0.5f), {0x33, 0x66, 0x99}, "window");
}

TEST_F(GlExecutor, TexturedQuadKeepsTheTopLeftTexelAtTheTopLeft) {
    BeginFrame();
    DrawTexturedScreen();
    EndFrame();
    // Each texel covers a 32-pixel square; point sampling puts texel 0 (red) under (8, 8) and
    // texel 3 (white) under (56, 56).
    ExpectPixel(Pixel(8, 8), kRed, "top left");
    ExpectPixel(Pixel(kSize - 8, 8), kGreen, "top right");
    ExpectPixel(Pixel(8, kSize - 8), kBlue, "bottom left");
    ExpectPixel(Pixel(kSize - 8, kSize - 8), kWhite, "bottom right");
    ExpectPixel(WindowPixel(0.1f, 0.1f), kRed, "window top left");
    ExpectPixel(WindowPixel(0.9f, 0.9f), kWhite, "window bottom right");
}

TEST_F(GlExecutor, InstancedQuadsLandAtTheirInstanceOffsets) {
    // An eighth of the screen in the top-left corner, moved by each instance's offset.
    VertexBuffer* quad = Quad(-1, 1, -0.75f, 0.75f);
    // One clip unit is 32 pixels, so offsets of 1 and 1.75 move the square 32 and 56 pixels right
    // and, with y negated, down. That gives squares at 32..40 and 56..64, probed at 36 and 60.
    const float offsets[3][4] = {{0, 0, 0, 0}, {1, -1, 0, 0}, {1.75f, -1.75f, 0, 0}};
    VertexBuffer* instances = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof offsets, Pool::kManaged, &instances), kOk);
    buffers_.push_back(instances);
    Fill(instances, offsets, sizeof offsets);
    auto frame = [&](uint32_t firstRecord, uint32_t count) {
        BeginFrame();
        Tint(0, 1, 0);
        ASSERT_EQ(effect_->SetTechnique("Instanced"), kOk);
        ASSERT_EQ(device_->SetVertexDeclaration(instanceDeclaration_), kOk);
        ASSERT_EQ(device_->SetStreamSource(0, quad, 0, sizeof(Vertex)), kOk);
        // Records are 16 bytes (one float4); the start offset skips firstRecord of them, so
        // frame(1, 2) begins at the second record.
        ASSERT_EQ(device_->SetStreamSource(1, instances, firstRecord * 16, 16), kOk);
        // Stream 0 repeats its four vertices count times, while stream 1 advances one record per
        // instance.
        ASSERT_EQ(device_->SetStreamSourceFreq(0, kStreamIndexedData | count), kOk);
        ASSERT_EQ(device_->SetStreamSourceFreq(1, kStreamInstanceData | 1), kOk);
        ASSERT_EQ(device_->SetIndices(indices_), kOk);
        ASSERT_EQ(effect_->Begin(nullptr), kOk);
        ASSERT_EQ(effect_->BeginPass(0), kOk);
        ASSERT_EQ(device_->DrawIndexedPrimitive(kTriangleList, 0, 0, 4, 0, 2), kOk);
        ASSERT_EQ(effect_->EndPass(), kOk);
        ASSERT_EQ(effect_->End(), kOk);
        // Both frequencies go back to 1 so that draws after this one are not instanced.
        ASSERT_EQ(device_->SetStreamSourceFreq(0, 1), kOk);
        ASSERT_EQ(device_->SetStreamSourceFreq(1, 1), kOk);
        EndFrame();
    };
    frame(0, 3);
    ExpectPixel(Pixel(4, 4), kGreen, "first instance");
    ExpectPixel(Pixel(36, 36), kGreen, "second instance");
    ExpectPixel(Pixel(60, 60), kGreen, "third instance");
    // (20, 20) lies between the first square (0..8) and the second (32..40).
    ExpectPixel(Pixel(20, 20), kBlack, "between instances");
    // (60, 4), the top-right corner, is reached by no offset in this frame.
    ExpectPixel(Pixel(60, 4), kBlack, "no instance there");

    // One record rewritten in place, and the records read from the second one on.
    const float topRight[4] = {1.75f, 0, 0, 0};
    void* record = nullptr;
    // Locking 16 bytes at byte 16 touches only the second record; the first and third keep their
    // values.
    ASSERT_EQ(instances->Lock(16, 16, &record), kOk);
    std::memcpy(record, topRight, sizeof topRight);
    ASSERT_EQ(instances->Unlock(), kOk);
    frame(1, 2);
    // The rewritten record (1.75, 0) moves the square 56 pixels right only, to the top-right
    // corner.
    ExpectPixel(Pixel(60, 4), kGreen, "rewritten record");
    ExpectPixel(Pixel(60, 60), kGreen, "last record");
    // Starting at record 1 skips the (0, 0) record, and the second record's old place at 36 stays
    // black.
    ExpectPixel(Pixel(4, 4), kBlack, "first record skipped");
    ExpectPixel(Pixel(36, 36), kBlack, "old value of the rewritten record");
}

// A clear of part of a target reaches that part only, at the same rows in the window and in a
// target of the executor's own (sampled back onto the window).
TEST_F(GlExecutor, AClearOfPartOfATargetReachesThatPartOnly) {
    // Rect is left, top, right, bottom. The probes sit a pixel or two around each edge of the
    // band, so a clear that is off by a row or column, or mirrored vertically, turns one of them
    // the wrong colour.
    const Rect band{8, 4, 24, 12};
    const struct {
        int x, y;
        bool inside;
        const char* what;
    } probes[] = {{10, 5, true, "inside"},  {22, 11, true, "inside, far corner"},
                  {10, 13, false, "below"}, {10, 2, false, "above"},
                  {26, 5, false, "right"},  {6, 5, false, "left"}};
    BeginFrame();
    // Only the band turns red; the rest keeps the black that BeginFrame cleared.
    ASSERT_EQ(device_->Clear(kClearTarget, 0xFFFF0000u, 1.0f, 0, &band), kOk);
    EndFrame();
    for (const auto& p : probes)
        ExpectPixel(Pixel(p.x, p.y), p.inside ? kRed : kBlack, std::string("window ") + p.what);

    Texture* target = nullptr;
    Surface* targetSurface = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeTarget(kSize, kSize, kFormatA8R8G8B8, &target, &targetSurface));
    Surface* backBuffer = device_->BackBuffer();
    BeginFrame();
    ASSERT_EQ(device_->SetRenderTarget(0, targetSurface), kOk);
    // Cleared black first, so the probes outside the band have a known colour.
    ASSERT_EQ(device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0), kOk);
    ASSERT_EQ(device_->Clear(kClearTarget, 0xFFFF0000u, 1.0f, 0, &band), kOk);
    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), kOk);
    ASSERT_EQ(effect_->SetTexture("tex", target), kOk);
    // The target and the back buffer are both 64x64, so sampling it over the whole screen maps
    // pixels one to one and the same probes apply.
    DrawQuad(Quad(-1, 1, 1, -1), "Textured");
    EndFrame();
    for (const auto& p : probes)
        ExpectPixel(Pixel(p.x, p.y), p.inside ? kRed : kBlack, std::string("target ") + p.what);
    // Unbound before release, so the effect holds no reference to the texture about to go.
    ASSERT_EQ(effect_->SetTexture("tex", nullptr), kOk);
    targetSurface->Release();
    target->Release();
}

TEST_F(GlExecutor, ARenderTargetDrawnThenSampledOrCopiedKeepsItsOrientation) {
    Texture* target = nullptr;
    Surface* targetSurface = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeTarget(kSize, kSize, kFormatA8R8G8B8, &target, &targetSurface));
    Surface* backBuffer = device_->BackBuffer();

    BeginFrame();
    ASSERT_EQ(device_->SetRenderTarget(0, targetSurface), kOk);
    ASSERT_EQ(device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0), kOk);
    // The texture is drawn into the target and the target is then sampled back. The corners come
    // out as drawn only if drawing into a target and sampling from it agree on which row is the
    // top.
    DrawTexturedScreen();
    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), kOk);
    ASSERT_EQ(effect_->SetTexture("tex", target), kOk);
    DrawQuad(Quad(-1, 1, 1, -1), "Textured");
    EndFrame();
    ExpectPixel(Pixel(8, 8), kRed, "sampled top left");
    ExpectPixel(Pixel(kSize - 8, 8), kGreen, "sampled top right");
    ExpectPixel(Pixel(8, kSize - 8), kBlue, "sampled bottom left");

    // The copy into the right half squeezes the target's columns but keeps its rows.
    BeginFrame();
    const Rect right{kSize / 2, 0, kSize, kSize};
    // The destination is the right half, columns 32..64 over all rows; with no source rect, the
    // whole target is the source.
    ASSERT_EQ(device_->StretchRect(targetSurface, backBuffer, &right), kOk);
    EndFrame();
    // BeginFrame cleared the back buffer black, and the copy touches only the right half.
    ExpectPixel(Pixel(4, 8), kBlack, "left of the copy");
    // Column 36 is 4 pixels into the copy, inside the squeezed red texel, which now spans 16
    // columns.
    ExpectPixel(Pixel(kSize / 2 + 4, 8), kRed, "copied top left");
    ExpectPixel(Pixel(kSize - 4, kSize - 8), kWhite, "copied bottom right");

    ASSERT_EQ(effect_->SetTexture("tex", nullptr), kOk);
    targetSurface->Release();
    target->Release();
}

TEST_F(GlExecutor, TwoTargetsTakeTheirOwnOutputs) {
    Texture* targets[2] = {};
    Surface* surfaces[2] = {};
    for (int i = 0; i < 2; ++i)
        ASSERT_NO_FATAL_FAILURE(MakeTarget(kSize, kSize, kFormatA16B16G16R16F, &targets[i], &surfaces[i]));
    Surface* backBuffer = device_->BackBuffer();
    BeginFrame();
    // Both targets are half-float textures of the back buffer's size; fs_split writes tint to the
    // first and 1 - tint to the second.
    ASSERT_EQ(device_->SetRenderTarget(0, surfaces[0]), kOk);
    ASSERT_EQ(device_->SetRenderTarget(1, surfaces[1]), kOk);
    // Tint (1, 0, 1, 1) gives magenta in the first target and (0, 1, 0, 0) in the second, which is
    // green with zero alpha.
    Tint(1, 0, 1);
    DrawQuad(Quad(-1, 1, 1, -1), "Split");
    // Slot 1 is emptied before slot 0 returns to the back buffer, so later draws write one target
    // only.
    ASSERT_EQ(device_->SetRenderTarget(1, nullptr), kOk);
    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), kOk);
    const Rect left{0, 0, kSize / 2, kSize}, right{kSize / 2, 0, kSize, kSize};
    // Each target is squeezed into one half of the back buffer. Pixel reads RGB only, so the
    // second target's zero alpha plays no part.
    ASSERT_EQ(device_->StretchRect(surfaces[0], backBuffer, &left), kOk);
    ASSERT_EQ(device_->StretchRect(surfaces[1], backBuffer, &right), kOk);
    EndFrame();
    ExpectPixel(Pixel(8, 8), {255, 0, 255}, "first target");
    ExpectPixel(Pixel(kSize - 8, 8), kGreen, "second target");
    for (int i = 0; i < 2; ++i) {
        surfaces[i]->Release();
        targets[i]->Release();
    }
}

TEST_F(GlExecutor, AVolumeTextureIsSampledByItsSlicesAsLayers) {
    VolumeTexture* volume = nullptr;
    // 2x2x2: two slices of four texels each.
    ASSERT_EQ(device_->CreateVolumeTexture(2, 2, 2, kFormatA8R8G8B8, Pool::kManaged, &volume), kOk);
    LockedBox box;
    ASSERT_EQ(volume->LockBox(0, box), kOk);
    // The first slice black; the second red, green / blue, white.
    const uint32_t texels[8] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // 32 bytes in one copy: slice 0, then slice 1, each in row order.
    std::memcpy(box.bits, texels, sizeof texels);
    ASSERT_EQ(volume->UnlockBox(0), kOk);
    BeginFrame();
    ASSERT_EQ(effect_->SetTexture("vol", volume), kOk);
    // fs_volume samples layer 1 of the sampler2DArray, so the picture must come from the second
    // slice; a wrong slice would show black.
    DrawQuad(Quad(-1, 1, 1, -1), "Volume");
    EndFrame();
    ExpectPixel(Pixel(8, 8), kRed, "top left of the second slice");
    ExpectPixel(Pixel(kSize - 8, 8), kGreen, "top right");
    ExpectPixel(Pixel(kSize - 8, kSize - 8), kWhite, "bottom right");
    ASSERT_EQ(effect_->SetTexture("vol", nullptr), kOk);
    volume->Release();
}

TEST_F(GlExecutor, DepthTestAndBlendingFollowTheStates) {
    BeginFrame();
    Tint(1, 0, 0);
    // Tinted tests depth with lessequal and writes it. Against the 1.0 that BeginFrame cleared,
    // red at 0.5 passes everywhere and leaves 0.5 behind.
    DrawQuad(Quad(-1, 1, 1, -1, 0.5f), "Tinted");
    Tint(0, 0, 1);
    DrawQuad(Quad(-1, 1, 1, -1, 0.7f), "Tinted");  // behind: hidden
    DrawQuad(Quad(0, 1, 1, -1, 0.3f), "Tinted");   // in front on the right half
    // Blended weights the source by its alpha, 0.5, and the destination by 0.5. Over red (255, 0,
    // 0) that gives (255, 127.5, 127.5), read as 128 within tolerance 1; over blue it gives (128,
    // 128, 255).
    Tint(1, 1, 1, 0.5f);
    DrawQuad(Quad(-1, -0.5f, 1, -1, 0.9f), "Blended");  // half over the bottom rows, depth ignored
    EndFrame();
    ExpectPixel(Pixel(8, 8), kRed, "nearer quad kept");
    ExpectPixel(Pixel(kSize - 8, 8), kBlue, "nearest quad drawn");
    // Clip y from -0.5 to -1 covers rows 48..64, so row 60 lies under the blended band.
    ExpectPixel(Pixel(8, kSize - 4), {255, 128, 128}, "white blended half over red", 1);
    ExpectPixel(Pixel(kSize - 8, kSize - 4), {128, 128, 255}, "white blended half over blue", 1);
}

// A target three times the back buffer's width drawn in thirds, each a viewport, against a depth
// surface of its own (the swap chain's is too narrow to serve it); then a viewport of the window.
TEST_F(GlExecutor, ViewportsAndADepthSurfaceOfItsOwnDrawIntoTheirPartOfTheTarget) {
    Texture* atlas = nullptr;
    Surface* atlasSurface = nullptr;
    Surface* depth = nullptr;
    Surface* swapDepth = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeTarget(3 * kSize, kSize, kFormatA8R8G8B8, &atlas, &atlasSurface));
    // Same size as the atlas, so depth covers all three thirds.
    ASSERT_EQ(device_->CreateDepthStencilSurface(3 * kSize, kSize, kFormatD24S8, &depth), kOk);
    // The device's own depth surface is fetched so it can be put back after the atlas; it is
    // released at the end with the others.
    ASSERT_EQ(device_->GetDepthStencilSurface(&swapDepth), kOk);
    Surface* backBuffer = device_->BackBuffer();

    BeginFrame();
    ASSERT_EQ(device_->SetRenderTarget(0, atlasSurface), kOk);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), kOk);
    // Colour black and depth 1.0 for the atlas, before any third's viewport is set.
    ASSERT_EQ(device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0), kOk);
    const Rgb colours[3] = {kRed, kGreen, kBlue};
    for (uint32_t third = 0; third < 3; ++third) {
        // Viewport x = third * 64 selects columns 0, 64 or 128 of the atlas, each 64x64 wide; the
        // full-screen quad fills just that third.
        ASSERT_EQ(device_->SetViewport({third * kSize, 0, kSize, kSize}), kOk);
        Tint(colours[third].r / 255.0f, colours[third].g / 255.0f, colours[third].b / 255.0f);
        DrawQuad(Quad(-1, 1, 1, -1, 0.5f), "Tinted");
        // White at 0.7 fails lessequal against each third's 0.5, so only the 0.3 quad in the
        // middle third shows white.
        Tint(1, 1, 1);
        DrawQuad(Quad(-1, 1, 1, -1, 0.7f), "Tinted");                 // behind the colour: hidden
        if (third == 1) DrawQuad(Quad(-1, 1, 0, 0, 0.3f), "Tinted");  // in front, its top-left quarter
    }
    // The device's depth surface goes back before the back buffer is bound, restoring the pair the
    // frame began with.
    ASSERT_EQ(device_->SetDepthStencilSurface(swapDepth), kOk);
    ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), kOk);
    // The copy squeezes three columns of the target into one of the back buffer.
    ASSERT_EQ(device_->StretchRect(atlasSurface, backBuffer, nullptr), kOk);
    // Viewport {0, 48, 16, 16} is the bottom-left 16x16 square of the back buffer, drawn yellow at
    // depth 0.1 against the depth BeginFrame cleared.
    ASSERT_EQ(device_->SetViewport({0, 3 * kSize / 4, kSize / 4, kSize / 4}), kOk);
    Tint(1, 1, 0);
    DrawQuad(Quad(-1, 1, 1, -1, 0.1f), "Tinted");
    EndFrame();
    // Each atlas third becomes about 21.3 back-buffer columns. x = 10 maps to atlas column 30
    // (first third), 26 to 78 and 38 to 114 (second third), and 54 to 162 (third). The middle
    // third's white quarter, atlas columns 64..96 and rows 0..32, lands at columns 21..32, rows
    // 0..32.
    ExpectPixel(Pixel(10, 8), kRed, "first third");
    ExpectPixel(Pixel(26, 8), kWhite, "second third, top-left quarter in front");
    ExpectPixel(Pixel(38, 8), kGreen, "second third, top right");
    ExpectPixel(Pixel(26, 40), kGreen, "second third, bottom left");
    ExpectPixel(Pixel(54, 40), kBlue, "third third");
    ExpectPixel(Pixel(8, kSize - 8), {255, 255, 0}, "the window's bottom-left viewport");
    // (8, 40) lies above the yellow viewport's top row of 48, and (24, 56) lies right of its
    // 16-column edge; both keep what the copy put there.
    ExpectPixel(Pixel(8, kSize - 24), kRed, "above that viewport");
    ExpectPixel(Pixel(24, kSize - 8), kGreen, "right of that viewport");

    atlasSurface->Release();
    atlas->Release();
    depth->Release();
    swapDepth->Release();
}

TEST_F(GlExecutor, CullModesMatchTheEngineWinding) {
    // Clockwise on the screen (top left, top right, bottom left): what the engine draws by default.
    VertexBuffer* clockwise = Vertices({{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}, {-1, -1, 0.5f, 0, 0}});
    // Bottom right, top right, bottom left: the opposite screen winding, covering the bottom-right
    // half. The two triangles share only the diagonal.
    VertexBuffer* counter = Vertices({{1, -1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}, {-1, -1, 0.5f, 0, 0}});
    struct Case {
        uint32_t cull;
        bool clockwiseShown, counterShown;
    };
    // Each cull mode hides one winding or neither. kCullCcw, which keeps the clockwise triangle,
    // is the mode the back-buffer test sets.
    for (const Case& c : {Case{kCullCcw, true, false}, Case{kCullCw, false, true}, Case{kCullNone, true, true}}) {
        BeginFrame();
        Tint(1, 1, 1);
        ASSERT_EQ(effect_->SetTechnique("Tinted"), kOk);
        ASSERT_EQ(device_->SetVertexDeclaration(declaration_), kOk);
        ASSERT_EQ(effect_->Begin(nullptr), kOk);
        ASSERT_EQ(effect_->BeginPass(0), kOk);
        // Set inside the pass, after BeginPass, so it is the value in force at these draws.
        ASSERT_EQ(device_->SetRenderState(kRsCullMode, c.cull), kOk);
        for (VertexBuffer* triangle : {clockwise, counter}) {
            ASSERT_EQ(device_->SetStreamSource(0, triangle, 0, sizeof(Vertex)), kOk);
            ASSERT_EQ(device_->DrawPrimitive(kTriangleList, 0, 1), kOk);
        }
        ASSERT_EQ(effect_->EndPass(), kOk);
        ASSERT_EQ(effect_->End(), kOk);
        EndFrame();
        // (4, 4) lies only in the clockwise triangle, and (60, 60) only in the other.
        ExpectPixel(Pixel(4, 4), c.clockwiseShown ? kWhite : kBlack, "clockwise, cull " + std::to_string(c.cull));
        ExpectPixel(Pixel(kSize - 4, kSize - 4), c.counterShown ? kWhite : kBlack,
                    "counter-clockwise, cull " + std::to_string(c.cull));
    }
}

TEST_F(GlExecutor, AnEnabledClipPlaneCutsTheDrawing) {
    // Coefficients (1, 0, 0, 0) keep the side where x is not negative, the right half of the
    // screen, once plane 0 is enabled.
    const float keepRight[4] = {1, 0, 0, 0};
    ASSERT_EQ(device_->SetClipPlane(0, keepRight), kOk);
    // Disabled first, so the plane set above must change nothing; 1 then enables plane 0 alone.
    for (uint32_t enabled : {0u, 1u}) {
        BeginFrame();
        ASSERT_EQ(device_->SetRenderState(kRsClipPlaneEnable, enabled), kOk);
        Tint(1, 1, 1);
        DrawQuad(Quad(-1, 1, 1, -1), "Tinted");
        EndFrame();
        ExpectPixel(Pixel(8, 8), enabled ? kBlack : kWhite, "left, planes " + std::to_string(enabled));
        ExpectPixel(Pixel(kSize - 8, 8), kWhite, "right, planes " + std::to_string(enabled));
    }
}

TEST_F(GlExecutor, TheSameFrameTwiceIsIdentical) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 2; ++i) {
        BeginFrame(0xFF204060u);
        DrawTexturedScreen();
        // A quarter-alpha blend over the texture brings blending into what must repeat exactly.
        Tint(1, 1, 1, 0.25f);
        DrawQuad(Quad(-0.5f, 0.5f, 0.5f, -0.5f), "Blended");
        EndFrame();
        // frames stores copies, so the first frame survives the second Present.
        frames.push_back(SdlSessionProbe::LastPresented(*session_));
    }
    // Rules out two empty frames comparing equal.
    ASSERT_FALSE(frames[0].empty());
    EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(GlExecutor, AResetToANewSizeAndALostContextRecreateEverything) {
    BeginFrame();
    DrawTexturedScreen();
    EndFrame();
    // A copy kept for comparison after the context is lost.
    const std::vector<uint8_t> before = SdlSessionProbe::LastPresented(*session_);

    // The frame after this equals the one before only if everything it draws with is rebuilt on
    // the new context.
    SdlSessionProbe::LoseContext(*session_);
    BeginFrame();
    DrawTexturedScreen();
    EndFrame();
    EXPECT_TRUE(SdlSessionProbe::LastPresented(*session_) == before) << "the frame after a lost context differs";

    // The effect's reference to the texture is dropped before the reset; DrawTexturedScreen binds
    // it again afterwards.
    ASSERT_EQ(effect_->SetTexture("tex", nullptr), kOk);
    ASSERT_EQ(device_->Reset(Parameters(96, 48)), kOk);
    BeginFrame();
    DrawTexturedScreen();
    EndFrame();
    // 96 * 48 * 4 = 18432 bytes: the presented buffer follows the new size.
    ASSERT_EQ(SdlSessionProbe::LastPresented(*session_).size(), 96u * 48u * 4u);
    ExpectPixel(Pixel(4, 4), kRed, "top left after the reset");
    // (95, 47) is the last pixel of the 96x48 buffer, in the white texel.
    ExpectPixel(Pixel(95, 47), kWhite, "bottom right after the reset");
    // The 96x48 picture is shown scaled in the window, so 0.02 of the frame still falls in the red
    // texel.
    ExpectPixel(WindowPixel(0.02f, 0.02f), kRed, "window after the reset");
}

TEST_F(GlExecutor, TextLandsInItsRectangleOfTheBoundTarget) {
    Font* font = nullptr;
    ASSERT_EQ(CreateFont(device_.get(), 16, 0, 400, "Mono", &font), kOk);
    BeginFrame();
    DrawTexturedScreen();
    // The checks below expect two cells, 8 pixels wide and 16 high, from (8, 40): columns 8..24,
    // rows 40..56.
    Rect where{8, 40, 40, 60};
    // The call must return 16, the height the font was created with.
    ASSERT_EQ(font->DrawText("##", -1, &where, kTextTopLeft, 0xFFFFFF00u), 16);
    EndFrame();
    font->Release();
    int lit = 0, stray = 0;
    // Only the left half is scanned. The textured background has no yellow texel, so every yellow
    // pixel comes from the text.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize / 2; ++x) {
            const Rgb p = Pixel(x, y);
            const bool yellow = p.r == 255 && p.g == 255 && p.b == 0;
            const bool inside = x >= 8 && x < 24 && y >= 40 && y < 56;
            (inside ? lit : stray) += yellow ? 1 : 0;
        }
    EXPECT_GT(lit, 10) << "the characters' cells show the text's colour";
    EXPECT_EQ(stray, 0) << "nothing outside them";
    // Away from the cells, the picture under the text is untouched.
    ExpectPixel(Pixel(4, 4), kRed, "the drawing under the text");
}

// A back buffer of the window's size is the window's own; one of another size is copied there
// scaled. Either way the rows, the winding, text and copies out of it keep their places.
TEST_F(GlExecutor, TheBackBufferInTheWindowOrCopiedThereKeepsItsPicture) {
    Texture* target = nullptr;
    Surface* targetSurface = nullptr;
    Font* font = nullptr;
    // On the right half: a clockwise triangle at its top left, a counter-clockwise one at its
    // bottom right, culled.
    VertexBuffer* clockwise = Vertices({{0, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}, {0, 0, 0.5f, 0, 0}});
    // The other winding, filling part of the bottom-right quarter; with kCullCcw only the
    // clockwise triangle should draw.
    VertexBuffer* counter = Vertices({{1, -1, 0.5f, 0, 0}, {1, 0, 0.5f, 0, 0}, {0, -1, 0.5f, 0, 0}});
    struct Case {
        int width, height;
        bool inWindow;
    };
    // One case keeps the back buffer at the window's size. The other, 96x48, goes through a scaled
    // copy, and the probe after the frame checks which path the session took.
    for (const Case& c : {Case{kSize, kSize, true}, Case{96, 48, false}}) {
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
        // A reset keeps no render target or font of the old size.
        ASSERT_EQ(device_->Reset(Parameters(c.width, c.height)), kOk);
        ASSERT_EQ(CreateFont(device_.get(), 16, 0, 400, "Mono", &font), kOk);
        ASSERT_NO_FATAL_FAILURE(MakeTarget(kSize, kSize, kFormatA8R8G8B8, &target, &targetSurface));
        Surface* backBuffer = device_->BackBuffer();
        BeginFrame();
        DrawTexturedScreen();
        // Out of the back buffer, and back into its left half.
        ASSERT_EQ(device_->StretchRect(backBuffer, targetSurface, nullptr), kOk);
        // Colour only; the depth BeginFrame cleared still serves the triangles.
        ASSERT_EQ(device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0), kOk);
        ASSERT_EQ(effect_->SetTexture("tex", target), kOk);
        DrawQuad(Quad(-1, 1, 0, -1), "Textured");
        Tint(1, 1, 1);
        // No declaration is set here: the one DrawQuad bound is still in force for the triangle
        // draws.
        ASSERT_EQ(effect_->SetTechnique("Tinted"), kOk);
        ASSERT_EQ(effect_->Begin(nullptr), kOk);
        ASSERT_EQ(effect_->BeginPass(0), kOk);
        ASSERT_EQ(device_->SetRenderState(kRsCullMode, kCullCcw), kOk);
        for (VertexBuffer* triangle : {clockwise, counter}) {
            ASSERT_EQ(device_->SetStreamSource(0, triangle, 0, sizeof(Vertex)), kOk);
            ASSERT_EQ(device_->DrawPrimitive(kTriangleList, 0, 1), kOk);
        }
        ASSERT_EQ(effect_->EndPass(), kOk);
        ASSERT_EQ(effect_->End(), kOk);
        // At 64x64 the text starts at (34, 46), at 96x48 at (50, 30): low in the right half and
        // clear of the white triangle.
        Rect text{c.width / 2 + 2, c.height - 18, c.width, c.height};
        ASSERT_EQ(font->DrawText("#", -1, &text, kTextTopLeft, 0xFFFFFF00u), 16);
        EndFrame();
        ASSERT_EQ(effect_->SetTexture("tex", nullptr), kOk);
        targetSurface->Release();
        target->Release();
        font->Release();
        // Whether the frame went to the window directly; true only for the window-sized back
        // buffer.
        EXPECT_EQ(GlExecutorProbe::LastFrameInWindow(SdlSessionProbe::Executor(*session_)), c.inWindow) << where;

        const int w = c.width, h = c.height;
        ExpectPixel(Pixel(2, 2), kRed, where + " copied top left");
        ExpectPixel(Pixel(w / 2 - 3, 2), kGreen, where + " copied top right");
        ExpectPixel(Pixel(2, h - 3), kBlue, where + " copied bottom left");
        // Two pixels into the right half at the top, inside the clockwise triangle drawn white.
        ExpectPixel(Pixel(w / 2 + 2, 2), kWhite, where + " clockwise triangle");
        ExpectPixel(Pixel(w - 3, h / 2 + 2), kBlack, where + " culled triangle");
        ExpectPixel(WindowPixel(0.02f, 0.02f), kRed, where + " window top left");
        ExpectPixel(WindowPixel(0.02f, 0.97f), kBlue, where + " window bottom left");
        ExpectPixel(WindowPixel(0.52f, 0.02f), kWhite, where + " window triangle");
        int lit = 0, stray = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb p = Pixel(x, y);
                const bool yellow = p.r == 255 && p.g == 255 && p.b == 0;
                // One 8x16 cell at the text rectangle's corner. The whole buffer is scanned, and
                // nothing else in it is yellow: the copy is red, green, blue and white, and the
                // triangle is white.
                const bool inside = x >= text.left && x < text.left + 8 && y >= text.top && y < text.top + 16;
                (inside ? lit : stray) += yellow ? 1 : 0;
            }
        EXPECT_GT(lit, 10) << where << ": the character's cell shows the text's colour";
        EXPECT_EQ(stray, 0) << where << ": nothing outside it";
    }
}

// The game's window keeps colour alone. A frame drawn into it until depth is cleared there moves
// off the window from that clear on: what it held comes along upright, and the draws after it
// test depth against the device's own depth surface.
class GlExecutorWindowWithoutDepth : public GlExecutor {
protected:
    // The flag is false where the base passes true; SetUp, the helpers and the fixture's resources
    // are inherited unchanged.
    static void SetUpTestSuite() { OpenSession(false); }
};

TEST_F(GlExecutorWindowWithoutDepth, AFrameThatTestsDepthMovesOffTheWindowWithWhatItHeld) {
    // BeginScene and a colour-only clear replace BeginFrame, whose depth clear would make depth
    // the frame's first act.
    ASSERT_EQ(device_->BeginScene(), kOk);
    ASSERT_EQ(device_->Clear(kClearTarget, 0xFF000000u, 1.0f, 0), kOk);
    ASSERT_EQ(effect_->SetTexture("tex", texture_), kOk);
    DrawQuad(Quad(-1, 1, 0, -1), "Textured");
    ASSERT_EQ(effect_->SetTexture("tex", nullptr), kOk);
    // The first use of depth in the frame, then a near red quad and a farther green one over it.
    ASSERT_EQ(device_->Clear(kClearZBuffer, 0, 1.0f, 0), kOk);
    Tint(1, 0, 0);
    // Red at 0.3 writes depth, then green at 0.7 fails lessequal; this shows depth works after the
    // frame moves.
    DrawQuad(Quad(0, 1, 1, -1, 0.3f), "Tinted");
    Tint(0, 1, 0);
    DrawQuad(Quad(0, 1, 1, -1, 0.7f), "Tinted");
    EndFrame();
    // The frame ends off the window, yet the textured half drawn before the depth clear shows
    // upright in both the back buffer and the window.
    EXPECT_FALSE(GlExecutorProbe::LastFrameInWindow(SdlSessionProbe::Executor(*session_)));
    ExpectPixel(Pixel(4, 4), kRed, "texture's top left");
    // kSize - 5 = 59: the bottom rows, in the blue texel.
    ExpectPixel(Pixel(4, kSize - 5), kBlue, "texture's bottom left");
    ExpectPixel(Pixel(kSize - 5, kSize / 2), kRed, "the nearer quad");
    ExpectPixel(WindowPixel(0.05f, 0.05f), kRed, "window top left");
    ExpectPixel(WindowPixel(0.05f, 0.95f), kBlue, "window bottom left");
    ExpectPixel(WindowPixel(0.9f, 0.5f), kRed, "window right");
}

TEST_F(GlExecutor, AnEffectWithoutGlslIsSkippedWithOneLogLine) {
    // bare.fx has a parameter and a pass but no glsl block; broken.fx has a glsl block whose
    // vertex function calls an undefined function.
    tree_.Write("Graphics/bare.fx", "param float4 tint\ntechnique T\npass p\n");
    tree_.Write("Graphics/broken.fx",
                "param float4 tint\nglsl\nvoid vs() { undefined_call(); }\nvoid fs() {}\nend\n"
                "technique T\npass p\nprogram vs fs\n");
    Effect* bare = nullptr;
    Effect* broken = nullptr;
    std::string errors;
    // Both load with kOk; their problems go to the session's log, not to the return code.
    ASSERT_EQ(CreateEffectFromFile(device_.get(), tree_.Path("Graphics/bare.fx"), pool_, &bare, &errors), kOk)
        << errors;
    ASSERT_EQ(CreateEffectFromFile(device_.get(), tree_.Path("Graphics/broken.fx"), pool_, &broken, &errors), kOk)
        << errors;
    auto lines = [&] {
        const std::vector<std::string>& all = SdlSessionProbe::Executor(*session_).Messages();
        // Keeps only the messages after messagesBefore_, the count SetUp took before anything of
        // this test ran.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(messagesBefore_), all.end());
    };
    const std::vector<std::string> log = lines();
    // Exactly one line per file.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("bare.fx\" has no GLSL"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("broken.fx\" T/p does not compile: "), std::string::npos) << log[1];
    EXPECT_NE(log[1].find("undefined_call"), std::string::npos) << "the compiler's message: " << log[1];

    VertexBuffer* quad = Quad(-1, 1, 1, -1);
    BeginFrame();
    // Two rounds of draws with both effects, and neither round adds a log line.
    for (int i = 0; i < 2; ++i) {
        for (Effect* skipped : {bare, broken}) {
            ASSERT_EQ(skipped->SetVector("tint", {1, 1, 1, 1}), kOk);
            ASSERT_EQ(device_->SetVertexDeclaration(declaration_), kOk);
            ASSERT_EQ(device_->SetStreamSource(0, quad, 0, sizeof(Vertex)), kOk);
            ASSERT_EQ(device_->SetIndices(indices_), kOk);
            ASSERT_EQ(skipped->Begin(nullptr), kOk);
            ASSERT_EQ(skipped->BeginPass(0), kOk);
            ASSERT_EQ(device_->DrawIndexedPrimitive(kTriangleList, 0, 0, 4, 0, 2), kOk);
            ASSERT_EQ(skipped->EndPass(), kOk);
            ASSERT_EQ(skipped->End(), kOk);
        }
    }
    Tint(0, 1, 0);
    DrawQuad(Quad(0, 1, 1, -1), "Tinted");
    EndFrame();
    EXPECT_EQ(lines().size(), 2u) << "no further lines for their draws";
    // The skipped effects would have drawn white over the whole screen, yet the left half stays
    // black.
    ExpectPixel(Pixel(8, 8), kBlack, "skipped draws left nothing");
    ExpectPixel(Pixel(kSize - 8, 8), kGreen, "the working effect drew");
    bare->Release();
    broken->Release();
}

}  // namespace
