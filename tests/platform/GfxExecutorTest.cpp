/*
 * Checks that the device passes on to an installed Executor only the calls that get through its
 * own checks, and that device objects bump a version on every completed write. RecordingExecutor
 * turns each hook into a string, reading the active effect pass and stream stride at the moment of
 * the call, so a test can compare the whole sequence against one expected list. The GfxExecutor
 * fixture installs the recorder in SetUp and removes it in TearDown, so each TEST_F sees only its
 * own device's hooks. The effect-file tests cover how effects are named, how includes are found in
 * the effect's folder, and the file size limit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/Executor.h"
#include "platform/gfx/Font.h"
#include "tests/platform/GfxDeviceProbe.h"

namespace {

using namespace platform::gfx;

// Writes down every call it receives, with what the device showed it at that moment.
struct RecordingExecutor : Executor {
    // Kept in call order; tests compare it whole, so any extra or missing hook fails the test.
    std::vector<std::string> calls;
    // Pass and stride are read from the device during the call, so the string shows the state the
    // draw ran with; an idle device reports pass 0/0 and no effect.
    void Draw(const Device& device, const Command& draw) override {
        const ActivePass& pass = device.ActiveEffectPass();
        calls.push_back(std::string("draw ") + OpName(draw.op) + " pass " + std::to_string(pass.technique) + "/" +
                        std::to_string(pass.pass) + (pass.effect ? "" : " without effect") + " stride " +
                        std::to_string(device.StreamStride(0)));
    }
    // Area is printed only when the device passes one, and then it is the clipped rectangle, not
    // the caller's.
    void Clear(const Device&, uint32_t flags, uint32_t argb, float, uint32_t, const Rect* area) override {
        calls.push_back("clear " + std::to_string(flags) + " " + std::to_string(argb) +
                        (area ? " area " + std::to_string(area->left) + "," + std::to_string(area->top) + " " +
                                    std::to_string(area->right) + "," + std::to_string(area->bottom)
                              : ""));
    }
    void StretchRect(const Device&, const Surface& source, const Surface&, const Rect& r) override {
        calls.push_back("stretch " + std::to_string(source.Width()) + " to " + std::to_string(r.right));
    }
    void Text(const Device&, const Font& font, const Command& text) override {
        calls.push_back("text " + text.name + " " + std::to_string(font.LineHeight()));
    }
    void Present(const Device&) override { calls.push_back("present"); }
    void Reset(const Device& device) override {
        calls.push_back("reset " + std::to_string(device.BackBuffer()->Width()));
    }
    // Only the object in watched is recorded, so releases of other objects leave no entry.
    void ObjectDestroyed(const DeviceObject& object) override {
        if (&object == watched) calls.push_back("destroyed");
    }
    void EffectCreated(const Effect& effect) override { calls.push_back("effect " + effect.Name()); }
    void EffectDestroyed(const Effect&) override { calls.push_back("effect gone"); }
    // Stays null unless a test sets it, and then no destruction is recorded.
    const DeviceObject* watched = nullptr;
};

struct GfxExecutor : ::testing::Test, gfxtest::DeviceFixture {
    RecordingExecutor executor;
    // Paired with TearDown so the recorder is never left installed after its test object is gone.
    void SetUp() override { SetExecutor(&executor); }
    void TearDown() override { RemoveExecutor(&executor); }
};

TEST(GfxObjectVersions, EveryWriteThroughAnObjectChangesItsVersion) {
    gfxtest::DeviceFixture f;
    Texture* texture = nullptr;
    ASSERT_EQ(f.device->CreateTexture(4, 4, 2, 0, kFormatA8R8G8B8, Pool::kManaged, &texture), kOk);
    VolumeTexture* volume = nullptr;
    ASSERT_EQ(f.device->CreateVolumeTexture(2, 2, 2, kFormatA8R8G8B8, Pool::kManaged, &volume), kOk);
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(f.device->CreateVertexBuffer(16, Pool::kManaged, &buffer), kOk);
    Surface* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), kOk);

    LockedRect rect;
    LockedBox box;
    void* bytes = nullptr;
    struct Case {
        const char* write;
        const DeviceObject* object;
        std::function<void()> call;
        bool changes;
    };
    // Cases run in order on shared objects, so each lock comes before its unlock; "failed unlock"
    // follows a finished unlock, so nothing is locked and the version must stay.
    const Case cases[] = {
        {"texture level locked", texture, [&] { texture->LockRect(0, rect); }, false},
        {"texture level unlocked", texture, [&] { texture->UnlockRect(0); }, true},
        {"level surface unlocked, seen by its texture", texture,
         [&] {
             level->LockRect(rect);
             level->UnlockRect();
         },
         true},
        {"level surface unlocked", level,
         [&] {
             level->LockRect(rect);
             level->UnlockRect();
         },
         true},
        {"pixel written", level,
         [&] {
             SurfaceProbe::WritePixel(*level, 0, 0, {1, 0, 0, 1});
         },
         true},
        {"level filled", level, [&] { level->Fill(0xFF00FF00u); }, true},
        {"failed unlock", level, [&] { level->UnlockRect(); }, false},
        {"volume unlocked", volume,
         [&] {
             volume->LockBox(0, box);
             volume->UnlockBox(0);
         },
         true},
        {"buffer locked", buffer, [&] { buffer->Lock(0, 0, &bytes); }, false},
        {"buffer unlocked", buffer, [&] { buffer->Unlock(); }, true},
    };
    // Only whether the version changed is checked, not by how much.
    for (const Case& c : cases) {
        const uint64_t before = c.object->Version();
        c.call();
        EXPECT_EQ(c.object->Version() != before, c.changes) << c.write;
    }
    level->Release();
    buffer->Release();
    volume->Release();
    texture->Release();
}

TEST_F(GfxExecutor, HearsTheLiveCallsThatPassTheDevicesChecks) {
    EffectPool* pool = EffectPool::Create();
    Effect* effect = nullptr;
    std::string errors;
    ASSERT_EQ(
        CreateEffect(device.get(), "technique A\npass a\ntechnique B\npass b0\npass b1\n", pool, &effect, &errors),
        kOk);
    VertexDeclaration* declaration = nullptr;
    VertexBuffer* vertices = nullptr;
    Texture* target = nullptr;
    Surface* targetSurface = nullptr;
    Font* font = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}}, &declaration), kOk);
    ASSERT_EQ(device->CreateVertexBuffer(48, Pool::kManaged, &vertices), kOk);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFormatA8R8G8B8, Pool::kDefault, &target), kOk);
    ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), kOk);
    Surface* backBuffer = device->BackBuffer();
    ASSERT_EQ(CreateFont(device.get(), 10, 0, 400, "Mono", &font), kOk);
    executor.watched = target;

    device->BackBuffer()->Fill(0xFF0000FFu);
    // Drawing outside a scene returns kInvalidCall and never reaches the executor, so it has no
    // entry in expected.
    EXPECT_EQ(device->DrawPrimitive(kTriangleList, 0, 1), kInvalidCall);  // outside a scene: not passed on
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(device->Clear(kClearTarget, 0xFFFF0000u, 1.0f, 0), kOk);
    // The back buffer was filled blue (0xFF0000FF) and still reads blue after the red clear,
    // because with an executor installed the device leaves clearing to it.
    EXPECT_EQ(SurfaceProbe::ReadPixel(*device->BackBuffer(), 0, 0).b, 1.0f)
        << "the executor owns the target's contents";
    // Part of the target: the part within it is passed on; none, nothing.
    const Rect past{-2, 3, 100, 5}, outside{70, 0, 80, 4};
    // past is clipped to the 64-wide back buffer, left -2 becoming 0 and right 100 becoming 64,
    // giving "area 0,3 64,5"; outside starts at 70, wholly past the edge, so it returns kOk but
    // records nothing.
    ASSERT_EQ(device->Clear(kClearTarget, 0xFF00FF00u, 1.0f, 0, &past), kOk);
    ASSERT_EQ(device->Clear(kClearTarget, 0xFF00FF00u, 1.0f, 0, &outside), kOk);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), kOk);
    ASSERT_EQ(device->SetStreamSource(0, vertices, 0, 12), kOk);
    // No effect pass is active yet, so this records "pass 0/0 without effect", with the stride of
    // 12 set on stream 0 just above.
    ASSERT_EQ(device->DrawPrimitive(kTriangleList, 0, 1), kOk);
    // Technique B is the second one (index 1) and BeginPass(1) selects b1, so the draw is recorded
    // as pass 1/1.
    ASSERT_EQ(effect->SetTechnique("B"), kOk);
    ASSERT_EQ(effect->Begin(nullptr), kOk);
    ASSERT_EQ(effect->BeginPass(1), kOk);
    ASSERT_EQ(device->DrawPrimitive(kTriangleList, 0, 1), kOk);
    ASSERT_EQ(effect->EndPass(), kOk);
    ASSERT_EQ(effect->End(), kOk);
    // A null rectangle stretches the whole 64-wide back buffer into the 8-wide target, recorded as
    // "stretch 64 to 8".
    ASSERT_EQ(device->StretchRect(backBuffer, targetSurface, nullptr), kOk);
    Rect where{1, 2, 0, 0};
    // Returns the font's line height of 10; only this call records "text hi 10", since the
    // kTextCalcRect call below only measures.
    EXPECT_EQ(font->DrawText("hi", -1, &where, kTextTopLeft, 0xFFFFFFFFu), 10);
    EXPECT_EQ(font->DrawText("size", -1, &where, kTextCalcRect, 0xFFFFFFFFu), 10);  // measures only
    EXPECT_EQ(device->Present(), kInvalidCall);                                     // inside a scene: not passed on
    ASSERT_EQ(device->EndScene(), kOk);
    ASSERT_EQ(device->Present(), kOk);
    // Once lost, the scene calls still return kOk, but the draw is not passed on and Present
    // returns kDeviceLost without being recorded.
    platform::TestProbe<platform::gfx::Device>::Lose(*device);
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(device->DrawPrimitive(kTriangleList, 0, 1), kOk);  // lost: not passed on
    ASSERT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->Present(), kDeviceLost);

    // Releasing the watched target records "destroyed", which must land before "reset 32"; the
    // font is released too, as a live font makes Reset refuse (see the font test).
    targetSurface->Release();
    target->Release();
    font->Release();
    // The new 32x16 parameters show up as "reset 32", read from the new back buffer during the
    // hook.
    ASSERT_EQ(device->Reset(gfxtest::Parameters(&window, 32, 16)), kOk);
    // Released after the reset, so "effect gone" is the last entry.
    effect->Release();
    pool->Release();
    vertices->Release();
    declaration->Release();
    const std::vector<std::string> expected = {
        "effect ",
        "clear 1 4294901760",
        "clear 1 4278255360 area 0,3 64,5",
        "draw DrawPrimitive pass 0/0 without effect stride 12",
        "draw DrawPrimitive pass 1/1 stride 12",
        "stretch 64 to 8",
        "text hi 10",
        "present",
        "destroyed",
        "reset 32",
        "effect gone",
    };
    EXPECT_EQ(executor.calls, expected);
}

TEST_F(GfxExecutor, EffectsReadFromFilesGoByTheirPath) {
    const std::string path = ::testing::TempDir() + "/named.fx";
    {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs("technique T\npass p\n", file);
        std::fclose(file);
    }
    Effect* effect = nullptr;
    // An effect read from a file takes its path as its name, and EffectCreated sees that name.
    ASSERT_EQ(CreateEffectFromFile(device.get(), path, nullptr, &effect, nullptr), kOk);
    EXPECT_EQ(effect->Name(), path);
    // Checked first so that an empty list fails here instead of indexing past the end.
    ASSERT_FALSE(executor.calls.empty());
    EXPECT_EQ(executor.calls[0], "effect " + path);
    effect->Release();
    std::remove(path.c_str());
}

// An effect file's includes come from its own folder; one that cannot be read refuses the effect.
TEST_F(GfxExecutor, EffectFilesIncludeFilesOfTheirFolder) {
    const std::string folder = ::testing::TempDir() + "/effect_includes";
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const char* text) {
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    };
    write("shared.glsl", "float Shared() { return 2.0; }\n");
    // The include line inside the glsl...end block is replaced by shared.glsl's text, found in
    // uses.fx's own folder.
    write("uses.fx", "glsl\ninclude shared.glsl\nend\ntechnique T\npass p\n");
    write("missing.fx", "include gone.glsl\ntechnique T\npass p\n");
    Effect* effect = nullptr;
    std::string errors;
    ASSERT_EQ(CreateEffectFromFile(device.get(), folder + "/uses.fx", nullptr, &effect, &errors), kOk) << errors;
    EXPECT_EQ(effect->Description().glsl, "float Shared() { return 2.0; }\n");
    effect->Release();
    effect = nullptr;
    EXPECT_EQ(CreateEffectFromFile(device.get(), folder + "/missing.fx", nullptr, &effect, &errors), kInvalidCall);
    EXPECT_EQ(errors, "line 1: cannot read include 'gone.glsl'");
    EXPECT_EQ(effect, nullptr);
}

// Effect files and their includes are read whole up to the size limit, however long, and a file
// past it is refused.
TEST_F(GfxExecutor, EffectFilesAreReadWholeUpToTheirSizeLimit) {
    const std::string folder = ::testing::TempDir() + "/effect_sizes";
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    };
    std::string glsl;
    while (glsl.size() < 200000) glsl += "// line " + std::to_string(glsl.size()) + "\n";
    write("long.glsl", glsl);
    // The inline copy plus the included copy must come back as glsl + glsl.
    write("long.fx", "glsl\n" + glsl + "include long.glsl\nend\ntechnique T\npass p\n");
    // One byte over the limit and only newlines, so size alone is the reason for the refusal.
    write("over.fx", std::string(kMaxEffectFileSize + 1, '\n'));
    Effect* effect = nullptr;
    std::string errors;
    ASSERT_EQ(CreateEffectFromFile(device.get(), folder + "/long.fx", nullptr, &effect, &errors), kOk) << errors;
    EXPECT_EQ(effect->Description().glsl, glsl + glsl);
    effect->Release();
    effect = nullptr;
    EXPECT_EQ(CreateEffectFromFile(device.get(), folder + "/over.fx", nullptr, &effect, &errors), kInvalidCall);
    EXPECT_EQ(errors, "file larger than " + std::to_string(kMaxEffectFileSize) + " bytes");
    EXPECT_EQ(effect, nullptr);
}

}  // namespace
