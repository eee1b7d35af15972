/*
 * Drives the graphics device the way a renderer would, then reads back what it did through its own
 * getters and through DeviceProbe and SurfaceProbe: the commands recorded for the frame, reset
 * counts, scene state and surface pixels, including fills that wait until their pixels are
 * reached. Each fixture test starts with a one-element vertex declaration and a managed 64-byte
 * vertex buffer, both released in TearDown. The tests cover calls refused with kInvalidCall,
 * buffer locks, clears and copies, viewports and depth surfaces of their own, device loss and
 * reset, and the driver's checks on creation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "GfxTestSupport.h"
#include "platform/window/MessageIds.h"
#include "tests/platform/GfxDeviceProbe.h"

namespace {

using DeviceProbe = platform::TestProbe<platform::gfx::Device>;

using namespace platform::gfx;

// gfxtest::DeviceFixture supplies `device` and `window`; the two fields are created fresh for each
// test in SetUp and let go in TearDown.
struct GfxDevice : ::testing::Test, gfxtest::DeviceFixture {
    VertexDeclaration* declaration = nullptr;
    VertexBuffer* vertices = nullptr;
    void SetUp() override {
        ASSERT_TRUE(device);
        ASSERT_EQ(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}}, &declaration), kOk);
        // 64 bytes, four vertices at the 16-byte stride that BindTriangleInput uses;
        // LocksStayInsideTheBuffer relies on this size.
        ASSERT_EQ(device->CreateVertexBuffer(4 * 16, Pool::kManaged, &vertices), kOk);
    }
    void TearDown() override {
        // Unbinds first, because a binding keeps a released object alive, so the releases below
        // actually end both objects.
        device->SetVertexDeclaration(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        vertices->Release();
        declaration->Release();
    }
    void BindTriangleInput() {
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, vertices, 0, 16);
    }
    // A new render-target texture's level, bound as target 0; the caller releases both.
    Surface* BindNewTarget(uint32_t width, uint32_t height, uint32_t format, Texture** texture) {
        Surface* level = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, kUsageRenderTarget, format, Pool::kDefault, texture), kOk);
        // The failed creation is already reported by the EXPECT above; returning null lets the
        // caller stop with ASSERT_TRUE.
        if (!*texture) return nullptr;
        (*texture)->GetSurfaceLevel(0, &level);
        EXPECT_EQ(device->SetRenderTarget(0, level), kOk);
        return level;
    }
    // A reset while the caller still holds `held`, which is released after.
    Result ResetHolding(DeviceObject* held) {
        // Reset runs while `held` still has a reference, so a held object counts against it; the
        // release afterwards keeps the case from leaking whatever the result.
        const Result r = device->Reset(device->GetPresentParameters());
        held->Release();
        return r;
    }
    // A case's call that creates a texture of 8 x 8 (released at once if the device took it).
    static std::function<Result(GfxDevice&)> CreatingTexture(uint32_t usage, uint32_t format, Pool pool,
                                                             uint32_t levels = 1) {
        // Captures by value, because the function is stored in a case table and runs after this
        // call has returned.
        return [=](GfxDevice& f) {
            Texture* t = nullptr;
            const Result r = f.device->CreateTexture(8, 8, levels, usage, format, pool, &t);
            if (t) t->Release();
            return r;
        };
    }
    // What `call` gives for the level of a new default-pool texture of 8 x 8, both released after.
    template <class Call>
    Result WithNewLevel(uint32_t usage, uint32_t format, Call call) {
        Texture* t = nullptr;
        Surface* level = nullptr;
        // When creation fails this returns kOk, so a case expecting kInvalidCall fails and a
        // creation refused too early is not mistaken for the rule being kept.
        if (Failed(device->CreateTexture(8, 8, 1, usage, format, Pool::kDefault, &t))) return kOk;
        t->GetSurfaceLevel(0, &level);
        const Result r = call(level);
        level->Release();
        t->Release();
        return r;
    }
    // A case's call that sets `viewport`.
    static std::function<Result(GfxDevice&)> SettingViewport(Viewport viewport) {
        return [viewport](GfxDevice& f) { return f.device->SetViewport(viewport); };
    }
};

TEST_F(GfxDevice, BrokenRulesFailAndChangeNothing) {
    struct Case {
        const char* rule;
        std::function<Result(GfxDevice&)> call;
    };
    // Viewports are {x, y, width, height} against the 64 x 32 back buffer: {32, 0, 33, 32} ends at
    // column 65, {0, 31, 8, 2} at row 33, and {64, 0, 1, 1} starts one past the last column.
    const Case cases[] = {
        {"nested BeginScene",
         [](GfxDevice& f) {
             // The first BeginScene opens the scene, so only the second is refused; the loop's
             // EndScene closes the scene left open.
             f.device->BeginScene();
             return f.device->BeginScene();
         }},
        {"EndScene outside a scene", [](GfxDevice& f) { return f.device->EndScene(); }},
        {"Present inside a scene",
         [](GfxDevice& f) {
             f.device->BeginScene();
             return f.device->Present();
         }},
        {"draw with no declaration",
         [](GfxDevice& f) {
             f.device->BeginScene();
             f.device->SetStreamSource(0, f.vertices, 0, 16);
             return f.device->DrawPrimitive(kTriangleList, 0, 1);
         }},
        {"draw with a declared stream unbound",
         [](GfxDevice& f) {
             f.device->BeginScene();
             f.device->SetStreamSource(0, nullptr, 0, 0);
             f.device->SetVertexDeclaration(f.declaration);
             return f.device->DrawPrimitive(kTriangleList, 0, 1);
         }},
        {"draw outside a scene",
         [](GfxDevice& f) {
             f.BindTriangleInput();
             return f.device->DrawPrimitive(kTriangleList, 0, 1);
         }},
        {"indexed draw past the index buffer",
         [](GfxDevice& f) {
             // Six bytes of 16-bit indices hold three indices, while two triangles from index 0
             // need six.
             IndexBuffer* ib = nullptr;
             f.device->CreateIndexBuffer(6, kFormatIndex16, Pool::kManaged, &ib);
             f.device->SetIndices(ib);
             // Released straight after SetIndices; the draw reads the buffer through the binding.
             ib->Release();
             f.device->BeginScene();
             f.BindTriangleInput();
             return f.device->DrawIndexedPrimitive(kTriangleList, 0, 0, 4, 0, 2);
         }},
        {"reset with a default-pool texture held",
         [](GfxDevice& f) {
             Texture* t = nullptr;
             f.device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFormatA8R8G8B8, Pool::kDefault, &t);
             return f.ResetHolding(t);
         }},
        {"reset with the back buffer held",
         [](GfxDevice& f) {
             Surface* back = f.device->BackBuffer();
             // Takes a reference of its own, for the release in ResetHolding to balance.
             back->AddRef();
             return f.ResetHolding(back);
         }},
        {"render target in the managed pool",
         [](GfxDevice& f) {
             Texture* t = nullptr;
             return f.device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFormatA8R8G8B8, Pool::kManaged, &t);
         }},
        {"unbinding target 0", [](GfxDevice& f) { return f.device->SetRenderTarget(0, nullptr); }},
        {"reset with a depth surface of its own held",
         [](GfxDevice& f) {
             Surface* depth = nullptr;
             // A depth surface of its own, held during the reset, refuses it just as a held
             // default-pool texture does.
             f.device->CreateDepthStencilSurface(16, 16, kFormatD24S8, &depth);
             return f.ResetHolding(depth);
         }},
        {"depth surface of a colour format",
         [](GfxDevice& f) {
             Surface* depth = nullptr;
             return f.device->CreateDepthStencilSurface(16, 16, kFormatA8R8G8B8, &depth);
         }},
        {"depth surface of no size",
         [](GfxDevice& f) {
             Surface* depth = nullptr;
             return f.device->CreateDepthStencilSurface(0, 16, kFormatD24S8, &depth);
         }},
        {"colour surface bound as the depth surface",
         [](GfxDevice& f) { return f.device->SetDepthStencilSurface(f.device->BackBuffer()); }},
        {"depth clear with no depth surface bound",
         [](GfxDevice& f) {
             Surface* own = nullptr;
             // Adds a reference, released after the surface is bound again, so the cases after
             // this one still have the fixture's depth surface.
             f.device->GetDepthStencilSurface(&own);
             f.device->SetDepthStencilSurface(nullptr);
             Result r = f.device->Clear(kClearZBuffer, 0, 1.0f, 0);
             f.device->SetDepthStencilSurface(own);
             own->Release();
             return r;
         }},
        {"depth texture of a colour format", CreatingTexture(kUsageDepthStencil, kFormatA8R8G8B8, Pool::kDefault)},
        {"float depth in a texture without the depth usage",
         CreatingTexture(kUsageRenderTarget, kFormatD32F, Pool::kDefault)},
        {"depth texture that is a render target too",
         CreatingTexture(kUsageDepthStencil | kUsageRenderTarget, kFormatD32F, Pool::kDefault)},
        {"depth texture in the managed pool", CreatingTexture(kUsageDepthStencil, kFormatD32F, Pool::kManaged)},
        {"depth texture with its mipmaps", CreatingTexture(kUsageDepthStencil, kFormatD32F, Pool::kDefault, 0)},
        {"target without colour that is no render target", CreatingTexture(0, kFormatNoColour, Pool::kDefault)},
        {"depth texture bound as a colour target",
         [](GfxDevice& f) {
             // A depth texture's level is refused as colour target 0.
             return f.WithNewLevel(kUsageDepthStencil, kFormatD32F,
                                   [&f](Surface* level) { return f.device->SetRenderTarget(0, level); });
         }},
        {"target without colour read as a texture",
         [](GfxDevice& f) {
             Texture* t = nullptr;
             f.device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFormatNoColour, Pool::kDefault, &t);
             // A target without colour has nothing to sample, so binding it as a texture is
             // refused.
             const Result r = f.device->SetTexture(0, t);
             t->Release();
             return r;
         }},
        {"depth texture copied",
         [](GfxDevice& f) {
             return f.WithNewLevel(kUsageDepthStencil, kFormatD32F, [&f](Surface* level) {
                 return f.device->StretchRect(level, f.device->BackBuffer(), nullptr);
             });
         }},
        {"viewport past the target's right edge", SettingViewport({32, 0, 33, 32})},
        {"viewport past the target's bottom edge", SettingViewport({0, 31, 8, 2})},
        {"viewport of no width", SettingViewport({0, 0, 0, 32})},
        {"viewport starting outside the target", SettingViewport({64, 0, 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Only the commands a case adds after this point are checked for draws.
        size_t before = device->CurrentFrame().size();
        EXPECT_EQ(c.call(*this), kInvalidCall);
        EXPECT_EQ(DeviceProbe::ResetCount(*device), 0u);
        for (size_t i = before; i < device->CurrentFrame().size(); ++i)
            EXPECT_FALSE(device->CurrentFrame()[i].IsDraw());
        // Closes any scene a case left open; otherwise the next case would start inside it, and
        // "EndScene outside a scene" would succeed.
        if (DeviceProbe::InScene(*device)) device->EndScene();
    }
}

TEST_F(GfxDevice, LocksStayInsideTheBuffer) {
    struct Case {
        uint32_t offset, size;
        Result result;
    };
    // The buffer holds 64 bytes: {64, 0} at the very end is accepted, {60, 5} ends at 65, {65, 0}
    // starts past it, and 1 + 0xFFFFFFFF wraps to 0 in 32 bits yet is still refused.
    const Case cases[] = {{0, 0, kOk},
                          {0, 64, kOk},
                          {60, 4, kOk},
                          {64, 0, kOk},
                          {60, 5, kInvalidCall},
                          {65, 0, kInvalidCall},
                          {1, 0xFFFFFFFFu, kInvalidCall}};
    for (const Case& c : cases) {
        void* data = nullptr;
        EXPECT_EQ(vertices->Lock(c.offset, c.size, &data), c.result) << c.offset << "+" << c.size;
        if (c.result == kOk) {
            // A second lock while one is held is refused.
            EXPECT_EQ(vertices->Lock(0, 0, &data), kInvalidCall) << "locked twice";
            EXPECT_EQ(vertices->Unlock(), kOk);
        }
    }
    // Every accepted lock was unlocked in the loop, so this Unlock has nothing to undo.
    EXPECT_EQ(vertices->Unlock(), kInvalidCall);
    Texture* t = nullptr;
    // Zero levels asks for the whole chain: 4 x 4, 2 x 2 and 1 x 1 make 3.
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, kFormatA8R8G8B8, Pool::kManaged, &t), kOk);
    EXPECT_EQ(t->LevelCount(), 3u);
    LockedRect rect;
    // Level 3 is one past the last level, 2.
    EXPECT_EQ(t->LockRect(3, rect), kInvalidCall);
    t->Release();
}

TEST_F(GfxDevice, RecordsTheFrameAndCountsItsDraws) {
    device->BeginScene();
    BindTriangleInput();
    device->SetRenderState(kRsClipPlaneEnable, 1);
    EXPECT_EQ(device->DrawPrimitive(kTriangleList, 0, 1), kOk);
    EXPECT_EQ(device->DrawPrimitive(kTriangleStrip, 0, 2), kOk);
    device->EndScene();
    // Commands wait in CurrentFrame until Present moves them into LastFrame and starts an empty
    // CurrentFrame.
    EXPECT_TRUE(device->LastFrame().empty());
    ASSERT_EQ(device->Present(), kOk);
    EXPECT_TRUE(device->CurrentFrame().empty());
    const auto& frame = device->LastFrame();
    // The eight are BeginScene, SetVertexDeclaration, SetStreamSource, SetRenderState, the two
    // draws, EndScene and Present, so index 3 is the render state, with its value in a[1].
    ASSERT_EQ(frame.size(), 8u);
    EXPECT_EQ(frame.front().op, Op::kBeginScene);
    EXPECT_EQ(frame[3].op, Op::kSetRenderState);
    EXPECT_EQ(frame[3].a[1], 1u);
    EXPECT_EQ(frame.back().op, Op::kPresent);
    EXPECT_EQ(device->LastFrameDrawCalls(), 2u);
    EXPECT_EQ(device->GetRenderState(kRsClipPlaneEnable), 1u);
}

TEST_F(GfxDevice, ClearsWriteTheTargetsPixels) {
    // Read as alpha, red, green, blue, 0xFFFF7F00 gives red 0xFF and green 0x7F, that is 127/255;
    // (63, 31) is the last pixel of the 64 x 32 back buffer.
    device->Clear(kClearTarget | kClearZBuffer, 0xFFFF7F00u, 0.5f, 0);
    auto px = SurfaceProbe::ReadPixel(*device->BackBuffer(), 63, 31);
    EXPECT_FLOAT_EQ(px.r, 1.0f);
    EXPECT_FLOAT_EQ(px.g, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(px.b, 0.0f);
    EXPECT_NEAR(SurfaceProbe::ReadPixel(*device->DepthStencil(), 0, 0).r, 0.5f, 1e-6);

    // A float target bound in its place takes the colour as floats; the back buffer keeps its own.
    Texture* target = nullptr;
    Surface* level = BindNewTarget(8, 4, kFormatA16B16G16R16F, &target);
    ASSERT_TRUE(level);
    // Alpha 0x80 is 128/255, stored as a half float, so it is checked to 1e-3 only.
    device->Clear(kClearTarget, 0x80FF0000u, 1.0f, 0);
    auto f = SurfaceProbe::ReadPixel(*level, 7, 3);
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.0f);
    EXPECT_NEAR(f.a, 128.0f / 255.0f, 1e-3);
    // Green stays 127/255 from the first clear.
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*device->BackBuffer(), 0, 0).g, 127.0f / 255.0f);
    level->Release();
    // Released while still bound: the binding keeps it alive but does not block a reset.
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(device->HeldDefaultPoolObjects(), 0u);
    EXPECT_EQ(device->Reset(device->GetPresentParameters()), kOk);
    EXPECT_EQ(device->BoundRenderTarget(0), device->BackBuffer());
}

// A new texture reads as zero until written, small or as large as a screen (which takes fresh
// pages of its own rather than memory handed back by an earlier surface).
TEST_F(GfxDevice, ANewTexturesPixelsAreZeroWhateverItsSize) {
    // The reads follow the anti-diagonal from (0, side - 1) to (side - 1, 0); all four channels of
    // this format decode to 0..1, so a zero sum means each channel is zero.
    for (const uint32_t side : {4u, 1024u}) {
        Texture* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(side, side, 1, kUsageRenderTarget, kFormatA8R8G8B8, Pool::kDefault, &texture),
                  kOk);
        for (const uint32_t at : {0u, side / 2, side - 1}) {
            const Surface::Color px = SurfaceProbe::ReadPixel(*texture->Level(0), at, side - 1 - at);
            EXPECT_EQ(px.r + px.g + px.b + px.a, 0.0f) << side << " x " << side << " at " << at;
        }
        texture->Release();
    }
}

// A clear waits until something reaches the pixels' memory; whatever comes first sees the
// cleared target, and a later clear or a copy over the whole target replaces the waiting one.
// Reading a pixel answers from the waiting clear.
TEST_F(GfxDevice, ClearsAreWrittenWhenThePixelsAreReached) {
    // A case does `reach` after the target has been cleared red, then checks the red of one pixel
    // and whether a fill still waits.
    struct Case {
        const char* what;
        std::function<void(GfxDevice&, Surface& target)> reach;
        uint32_t x, y;
        float red;  // of the pixel read at (x, y) afterwards
        bool stillPending;
    };
    // Each case starts from an 8 x 4 target with a waiting red clear; the second clear's red 0x40
    // reads as 64/255.
    const Case cases[] = {
        {"nothing", [](GfxDevice&, Surface&) {}, 0, 0, 1.0f, true},
        {"a second clear replaces the first",
         [](GfxDevice& f, Surface&) { f.device->Clear(kClearTarget, 0xFF400000u, 1.0f, 0); }, 5, 3, 64.0f / 255, true},
        {"a lock sees the colour",
         [](GfxDevice&, Surface& t) {
             LockedRect locked;
             ASSERT_EQ(t.LockRect(locked), kOk);
             // With 8 pixels to a row, index 17 is row 2, column 1, and the lock has written the
             // waiting red clear into it.
             EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[17], 0xFFFF0000u);
             t.UnlockRect();
         },
         1, 1, 1.0f, false},
        {"a written pixel keeps the cleared ones around it",
         [](GfxDevice&, Surface& t) {
             // WritePixel writes the waiting fill first, so (3, 2) beside the green pixel keeps
             // its red.
             SurfaceProbe::WritePixel(t, 2, 2, {0.0f, 1.0f, 0.0f, 1.0f});
         },
         3, 2, 1.0f, false},
        {"the bits read", [](GfxDevice&, Surface& t) { EXPECT_EQ(t.Bits()[2], 0xFF); }, 0, 0, 1.0f, false},
        {"a copy of one colour over part of it waits too, outside the part",
         [](GfxDevice& f, Surface& t) {
             // The black back buffer is still one waiting colour, so the copy joins the waiting
             // fill as an area instead of writing pixels; (7, 3) outside the area stays red.
             const Rect corner{0, 0, 2, 2};
             f.device->StretchRect(f.device->BackBuffer(), &t, &corner);
         },
         7, 3, 1.0f, true},
        {"a copy of one colour over part of it waits too, inside the part",
         [](GfxDevice& f, Surface& t) {
             const Rect corner{0, 0, 2, 2};
             // The same copy; (1, 1) lies inside the 2 x 2 area and reads black.
             f.device->StretchRect(f.device->BackBuffer(), &t, &corner);
         },
         1, 1, 0.0f, true},
        {"a copy of drawn pixels over part of it keeps the rest",
         [](GfxDevice& f, Surface& t) {
             // A pixel written into the back buffer makes it real pixels, so this copy has to
             // write the target too, and no fill waits after it.
             SurfaceProbe::WritePixel(*f.device->BackBuffer(), 0, 0, {0.0f, 0.0f, 1.0f, 1.0f});
             const Rect corner{0, 0, 2, 2};
             f.device->StretchRect(f.device->BackBuffer(), &t, &corner);
         },
         7, 3, 1.0f, false},
        {"a clear of part of it waits too, outside the part",
         [](GfxDevice& f, Surface&) {
             const Rect corner{0, 0, 2, 2};
             // A clear of part of the target adds an area over the waiting fill.
             f.device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0, &corner);
         },
         7, 3, 1.0f, true},
        {"a clear of part of it waits too, inside the part",
         [](GfxDevice& f, Surface&) {
             const Rect corner{0, 0, 2, 2};
             f.device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0, &corner);
         },
         1, 1, 0.0f, true},
        {"a clear of part of it reaching past its edge stops there",
         [](GfxDevice& f, Surface&) {
             const Rect past{6, 2, 100, 100};
             // The rectangle is cut at the target's edge, leaving columns 6 to 7 and rows 2 to 3,
             // which hold (7, 3).
             f.device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0, &past);
         },
         7, 3, 0.0f, true},
        {"a clear of part of drawn pixels waits over them, inside the part",
         [](GfxDevice& f, Surface& t) {
             // Here no fill waits any more, so the part clear waits alone as an area over real
             // pixels, and reading (7, 3) inside it gives black.
             SurfaceProbe::WritePixel(t, 7, 3, {0.0f, 1.0f, 0.0f, 1.0f});
             const Rect corner{6, 2, 8, 4};
             f.device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0, &corner);
         },
         7, 3, 0.0f, true},
        {"a clear of part of drawn pixels waits over them, outside the part",
         [](GfxDevice& f, Surface& t) {
             SurfaceProbe::WritePixel(t, 7, 3, {0.0f, 1.0f, 0.0f, 1.0f});
             // The area covers column 6 only, so (5, 3) keeps the red that WritePixel wrote out
             // beforehand.
             const Rect corner{6, 2, 7, 4};
             f.device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0, &corner);
         },
         5, 3, 1.0f, true},
        {"clears of the same parts again and again keep waiting",
         [](GfxDevice& f, Surface& t) {
             // Areas of the same rectangle replace each other: 24 clears leave 3 waiting areas.
             // The last round makes only row 3 black, so (7, 3) reads 0 from the newest clear.
             for (int i = 0; i < 8; ++i)
                 for (const Rect& part : {Rect{0, 0, 8, 1}, Rect{0, 3, 8, 4}, Rect{0, 1, 8, 3}})
                     f.device->Clear(kClearTarget, i == 7 && part.top == 3 ? 0xFF000000u : 0xFF110000u, 1.0f, 0, &part);
             EXPECT_EQ(SurfaceProbe::PendingAreas(t), 3u);
         },
         7, 3, 0.0f, true},
        {"a clear of no part of it does nothing",
         [](GfxDevice& f, Surface&) {
             // Column 8 is one past the target's last column, 7, so nothing is added.
             const Rect outside{8, 0, 12, 4};
             f.device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0, &outside);
         },
         7, 3, 1.0f, true},
        {"a copy over all of it from a cleared source waits as that colour",
         [](GfxDevice& f, Surface& t) { f.device->StretchRect(f.device->BackBuffer(), &t, nullptr); }, 7, 3, 0.0f,
         true},
        {"a copy over all of it from drawn pixels replaces the clear",
         [](GfxDevice& f, Surface& t) {
             // Drawn pixels in the source end the waiting clear: the copy writes black into all of
             // the target.
             SurfaceProbe::WritePixel(*f.device->BackBuffer(), 0, 0, {0.0f, 0.0f, 1.0f, 1.0f});
             f.device->StretchRect(f.device->BackBuffer(), &t, nullptr);
         },
         7, 3, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The back buffer, the copies' source, is black.
        device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        Texture* target = nullptr;
        Surface* level = BindNewTarget(8, 4, kFormatA8R8G8B8, &target);
        ASSERT_TRUE(level);
        // Read before the clear, to show that the clear alone raises the version.
        const uint64_t version = level->Version();
        device->Clear(kClearTarget, 0xFFFF0000u, 1.0f, 0);
        EXPECT_GT(level->Version(), version);  // an uploader sees the change at once
        c.reach(*this, *level);
        // Checked right after `reach`, before anything below reads the bits.
        EXPECT_EQ(SurfaceProbe::HasPendingFill(*level), c.stillPending);
        EXPECT_NEAR(SurfaceProbe::ReadPixel(*level, c.x, c.y).r, c.red, 1e-6);
        // Byte 2 of each 4-byte pixel is red; for (7, 3) that is 4 * (3 * 8 + 7) + 2 = 114.
        // Reading Bits writes any waiting fill, so the next check finds none.
        EXPECT_EQ(level->Bits()[4 * (c.y * 8 + c.x) + 2], static_cast<uint8_t>(std::lround(c.red * 255)));
        EXPECT_FALSE(SurfaceProbe::HasPendingFill(*level));
        // Binds the back buffer again so the target is not left bound when it is released.
        device->SetRenderTarget(0, device->BackBuffer());
        level->Release();
        target->Release();
    }
}

// A depth clear waits too, and the depth read back is the one cleared; so does one of part of it.
TEST_F(GfxDevice, DepthClearsWaitUntilTheDepthIsRead) {
    device->Clear(kClearZBuffer, 0, 0.25f, 0);
    const Rect band{0, 2, 64, 4};
    // The band is rows 2 to 3, so (3, 1) above it reads the whole clear's 0.25 and (3, 3) inside
    // it reads 0.75.
    device->Clear(kClearZBuffer, 0, 0.75f, 0, &band);
    EXPECT_TRUE(SurfaceProbe::HasPendingFill(*device->DepthStencil()));
    EXPECT_NEAR(SurfaceProbe::ReadPixel(*device->DepthStencil(), 3, 1).r, 0.25f, 1e-6);
    EXPECT_NEAR(SurfaceProbe::ReadPixel(*device->DepthStencil(), 3, 3).r, 0.75f, 1e-6);
}

// A half-float target cleared and copied whole into the back buffer: the copy converts it.
TEST_F(GfxDevice, AClearedHalfFloatTargetCopiesConverted) {
    Texture* half = nullptr;
    Surface* level = BindNewTarget(4, 4, kFormatA16B16G16R16F, &half);
    ASSERT_TRUE(level);
    // Green at full strength, stored in half floats; the whole copy converts it into the back
    // buffer's 8-bit pixels.
    device->Clear(kClearTarget, 0xFF00FF00u, 1.0f, 0);
    ASSERT_EQ(device->StretchRect(level, device->BackBuffer(), nullptr), kOk);
    // The source was one waiting colour, so the copy leaves the back buffer waiting too, not
    // written.
    EXPECT_TRUE(SurfaceProbe::HasPendingFill(*device->BackBuffer()));
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*device->BackBuffer(), 20, 9).g, 1.0f);
    // Reading Bits writes the waiting fill; pixel 77 is row 1, column 13 of the 64-wide buffer,
    // holding the same green as 0xFF00FF00.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(device->BackBuffer()->Bits())[77], 0xFF00FF00u);
    device->SetRenderTarget(0, device->BackBuffer());
    level->Release();
    half->Release();
}

TEST_F(GfxDevice, StretchRectScalesAndConvertsFormats) {
    Texture* source = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, kUsageRenderTarget, kFormatA16B16G16R16F, Pool::kDefault, &source), kOk);
    Surface* level = nullptr;
    source->GetSurfaceLevel(0, &level);
    SurfaceProbe::WritePixel(*level, 0, 0, {1.0f, 0.0f, 0.0f, 1.0f});
    SurfaceProbe::WritePixel(*level, 1, 1, {0.0f, 0.5f, 1.0f, 1.0f});
    const Rect area{10, 4, 14, 8};
    // The 2 x 2 source fills the 4 x 4 area from (10, 4): (11, 5) comes from texel (0, 0), while
    // (12, 6) and (13, 7) come from texel (1, 1).
    ASSERT_EQ(device->StretchRect(level, device->BackBuffer(), &area), kOk);
    const Surface* back = device->BackBuffer();
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*back, 11, 5).r, 1.0f) << "each source texel covers 2 x 2";
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*back, 13, 7).b, 1.0f);
    // 0.5 comes back through 8 bits, so it is only checked to within 1/255.
    EXPECT_NEAR(SurfaceProbe::ReadPixel(*back, 12, 6).g, 0.5f, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*back, 9, 5).r, 0.0f) << "outside the rectangle";
    const Rect outside{60, 0, 70, 4};
    // The area runs from column 60 to 70, past the 64-wide target.
    EXPECT_EQ(device->StretchRect(level, device->BackBuffer(), &outside), kInvalidCall);
    // A depth surface cannot take a colour copy.
    EXPECT_EQ(device->StretchRect(level, device->DepthStencil(), nullptr), kInvalidCall);
    level->Release();
    source->Release();
}

// A target wider than the back buffer draws in parts: each part a viewport of it, against a
// depth surface of its own size. Binding a target views all of it; a reset brings back the swap
// chain's depth surface and lets go of the other.
TEST_F(GfxDevice, ViewportsAndDepthSurfacesOfTheirOwnBindAndRecord) {
    // The viewport starts as the whole 64 x 32 back buffer.
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 64, 32}));
    Surface* swapDepth = nullptr;
    // Adds a reference, released at once; the pointer is still read further down because the
    // device keeps the surface as DepthStencil().
    ASSERT_EQ(device->GetDepthStencilSurface(&swapDepth), kOk);
    EXPECT_EQ(swapDepth, device->DepthStencil());
    swapDepth->Release();
    ASSERT_EQ(device->Clear(kClearZBuffer, 0, 1.0f, 0), kOk);

    Texture* atlas = nullptr;
    // At 96 wide, the target is wider than the 64-wide back buffer.
    Surface* level = BindNewTarget(96, 32, kFormatR32F, &atlas);
    ASSERT_TRUE(level);
    Surface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(96, 32, kFormatD24S8, &depth), kOk);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), kOk);
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 96, 32})) << "the new target, whole";
    // {64, 0, 32, 32} is the right third, ending at column 96; the refused one would end at 97.
    ASSERT_EQ(device->SetViewport({64, 0, 32, 32}), kOk);
    EXPECT_EQ(device->SetViewport({65, 0, 32, 32}), kInvalidCall);
    EXPECT_EQ(device->GetViewport(), (Viewport{64, 0, 32, 32})) << "a refused viewport changes nothing";

    // A clear reaches the whole target and the bound depth surface, the swap chain's untouched.
    device->Clear(kClearTarget | kClearZBuffer, 0xFF806040u, 0.25f, 0);
    // An R32F target keeps only red: 0x80 from 0xFF806040 becomes 128/255.
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*level, 0, 0).r, 128.0f / 255.0f) << "one float channel: red";
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*level, 95, 31).r, 128.0f / 255.0f);
    EXPECT_NEAR(SurfaceProbe::ReadPixel(*depth, 95, 31).r, 0.25f, 1e-6);
    EXPECT_NEAR(SurfaceProbe::ReadPixel(*swapDepth, 0, 0).r, 1.0f, 1e-6) << "keeps its own clear";

    const std::vector<Command>& frame = device->CurrentFrame();
    // Searches backwards for the latest command of `op`; when there is none it returns a default
    // Command.
    auto last = [&](Op op) {
        for (size_t i = frame.size(); i-- > 0;)
            if (frame[i].op == op) return frame[i];
        return Command{};
    };
    const Command viewport = last(Op::kSetViewport), bound = last(Op::kSetDepthStencilSurface);
    // A viewport is recorded as x, y, width and height; a depth binding as width, height and
    // format.
    EXPECT_EQ(std::vector<uint32_t>(viewport.a, viewport.a + 4), (std::vector<uint32_t>{64, 0, 32, 32}));
    EXPECT_EQ(std::vector<uint32_t>(bound.a, bound.a + 3), (std::vector<uint32_t>{96, 32, kFormatD24S8}));
    EXPECT_STREQ(OpName(Op::kSetDepthStencilSurface), "SetDepthStencilSurface");

    ASSERT_EQ(device->SetRenderTarget(0, device->BackBuffer()), kOk);
    // Binding the back buffer as target 0 sets the viewport back to its whole 64 x 32.
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 64, 32}));
    level->Release();
    atlas->Release();
    // Released while bound: kept alive by the binding, which a reset drops.
    EXPECT_EQ(depth->Release(), 0u);
    // No reference is left, but the surface stays bound as the depth surface.
    EXPECT_EQ(device->DepthStencil(), depth);
    ASSERT_EQ(device->Reset(device->GetPresentParameters()), kOk);
    // The reset drops the released surface and binds a new 64-wide depth surface of the swap
    // chain, which the clear after it can use.
    EXPECT_NE(device->DepthStencil(), nullptr);
    EXPECT_EQ(device->DepthStencil()->Width(), 64u);
    EXPECT_EQ(device->Clear(kClearZBuffer, 0, 1.0f, 0), kOk);
}

// Depth alone: a target without colour as target 0 and a depth texture as the depth surface. A
// clear writes the float depth into the texture, which is read afterwards as a texture (its
// format recorded with it). Both live in the default pool: a reset waits until they are let go.
TEST_F(GfxDevice, ADepthTextureTakesTheDepthWhereTargetZeroKeepsNoColour) {
    Texture* noColour = nullptr;
    // Target 0 keeps no colour, and the depth goes to a float texture of the same 96 x 32.
    Surface* target = BindNewTarget(96, 32, kFormatNoColour, &noColour);
    ASSERT_TRUE(target);
    Texture* depth = nullptr;
    ASSERT_EQ(device->CreateTexture(96, 32, 1, kUsageDepthStencil, kFormatD32F, Pool::kDefault, &depth), kOk);
    Surface* level = nullptr;
    ASSERT_EQ(depth->GetSurfaceLevel(0, &level), kOk);
    ASSERT_EQ(device->SetDepthStencilSurface(level), kOk);
    // The viewport follows target 0 when it is bound, not the depth surface.
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 96, 32}));

    // Target 0 has no colour to clear, yet the call succeeds and the depth takes 0.25.
    ASSERT_EQ(device->Clear(kClearTarget | kClearZBuffer, 0xFFFFFFFFu, 0.25f, 0), kOk);
    const Rect square{64, 0, 96, 32};
    ASSERT_EQ(device->Clear(kClearZBuffer, 0, 0.75f, 0, &square), kOk);
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*level, 63, 31).r, 0.25f);
    // The square covers columns 64 to 95, so (63, 31) just left of it keeps 0.25; FLOAT_EQ holds
    // because the depth is stored as a float, not as 24 bits.
    EXPECT_FLOAT_EQ(SurfaceProbe::ReadPixel(*level, 64, 0).r, 0.75f) << "one float, not 24 bits";

    ASSERT_EQ(device->SetRenderTarget(0, device->BackBuffer()), kOk);
    // The depth texture is unbound as the depth surface before it is read as a texture.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), kOk);
    ASSERT_EQ(device->SetTexture(0, depth), kOk);
    const Command read = device->CurrentFrame().back();
    EXPECT_EQ(read.op, Op::kSetTexture);
    // a[0] holds the stage; the texture's width, height and format follow it in a[1] to a[3].
    EXPECT_EQ(std::vector<uint32_t>(read.a + 1, read.a + 4), (std::vector<uint32_t>{96, 32, kFormatD32F}));

    // Unbinding leaves `depth` with only the caller's reference, and that reference makes the
    // first reset fail.
    ASSERT_EQ(device->SetTexture(0, nullptr), kOk);
    level->Release();
    target->Release();
    noColour->Release();
    // ResetHolding releases `depth` after the refused reset, so the next reset succeeds.
    EXPECT_EQ(ResetHolding(depth), kInvalidCall) << "the depth texture still held";
    ASSERT_EQ(device->Reset(device->GetPresentParameters()), kOk);
    EXPECT_NE(device->DepthStencil(), nullptr);
}

TEST_F(GfxDevice, LostDeviceIsReportedUntilReset) {
    Texture* managed = nullptr;
    // Created before the loss, to show that a managed object survives the reset.
    device->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, Pool::kManaged, &managed);
    device->SetRenderState(kRsClipPlaneEnable, 1);
    // Two checks answer kDeviceLost, then each check answers kDeviceNotReset until a reset
    // succeeds.
    DeviceProbe::Lose(*device, 2);
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceNotReset);
    // Present keeps reporting the loss after the checks have moved on to kDeviceNotReset.
    EXPECT_EQ(device->Present(), kDeviceLost);
    // A default-pool object still held refuses the reset, and the device stays lost.
    Texture* held = nullptr;
    // Creation still works while the device is lost; holding the result is what blocks the reset.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, kUsageRenderTarget, kFormatA8R8G8B8, Pool::kDefault, &held), kOk);
    EXPECT_EQ(device->Reset(device->GetPresentParameters()), kInvalidCall);
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceNotReset);
    held->Release();
    PresentParameters bigger = device->GetPresentParameters();
    bigger.backBufferWidth = 128;
    // With nothing held, a reset to a 128-wide back buffer succeeds and the device works again.
    ASSERT_EQ(device->Reset(bigger), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    EXPECT_EQ(device->BackBuffer()->Width(), 128u);
    EXPECT_EQ(device->GetRenderState(kRsClipPlaneEnable), 0u) << "states return to their defaults";
    EXPECT_EQ(managed->Width(), 4u) << "managed objects survive";
    managed->Release();
}

TEST_F(GfxDevice, AMinimisedWindowLosesTheDeviceUntilShownAgainAndReset) {
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(device->Clear(kClearTarget, 0xFF0000FF, 1.0f, 0), kOk);
    ASSERT_EQ(device->EndScene(), kOk);
    // Minimised between EndScene and Present, so the frame already recorded is dropped.
    window.Show(platform::show::kMinimize);  // while the frame is recorded
    EXPECT_EQ(device->Present(), kDeviceLost);
    EXPECT_TRUE(device->LastFrame().empty()) << "the frame is not presented";
    // While minimised, checks stay at kDeviceLost however many are made; showing the window again
    // moves them on to kDeviceNotReset.
    for (int check = 0; check < 3; ++check) EXPECT_EQ(device->TestCooperativeLevel(), kDeviceLost) << check;
    window.Show(platform::show::kNormal);
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceNotReset);
    EXPECT_EQ(device->Present(), kDeviceLost);
    ASSERT_EQ(device->Reset(device->GetPresentParameters()), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->Present(), kOk);
    // BeginScene, EndScene and Present.
    EXPECT_EQ(device->LastFrame().size(), 3u);

    // Minimised between frames, the device is lost at the next check.
    window.Show(platform::show::kMinimize);
    // No Present is needed: the check alone notices the minimised window.
    EXPECT_EQ(device->TestCooperativeLevel(), kDeviceLost);
    EXPECT_TRUE(device->IsLost());
}

TEST(GfxDriver, CreationRefusesBadParameters) {
    platform::Window window("w", 0, 0, 10, 10);
    Driver driver;
    std::unique_ptr<Device> device;
    PresentParameters p = gfxtest::Parameters(&window, 10, 10);
    // Copies of the valid parameters, each breaking a single rule.
    PresentParameters noWindow = p, noSize = p, floatBack = p;
    noWindow.deviceWindow = nullptr;
    noSize.backBufferHeight = 0;
    floatBack.backBufferFormat = kFormatR32F;  // four bytes, but no colour a window shows
    EXPECT_EQ(driver.CreateDevice(noWindow, device), kInvalidCall);
    EXPECT_EQ(driver.CreateDevice(noSize, device), kInvalidCall);
    EXPECT_EQ(driver.CreateDevice(floatBack, device), kInvalidCall);
    // A refused creation leaves `device` empty; only the valid parameters give one.
    EXPECT_FALSE(device);
    EXPECT_EQ(driver.CreateDevice(p, device), kOk);
    EXPECT_TRUE(device);
}

}  // namespace
