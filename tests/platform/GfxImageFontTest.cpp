/*
 * Tests image decoding, image-to-texture loading and font metrics. A PNG built in memory with
 * libpng and raw images from EncodeRawImage are decoded into 4-byte pixel words; malformed inputs
 * must fail with a known error prefix and leave the output Image unchanged. CreateTextureFromFile
 * must give different results and messages for a missing file, a folder and bad contents. The font
 * test checks fixed metrics, that only drawing (not measuring) records text in the device's
 * current frame, and that a font blocks Reset until it is told the device is lost.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "GfxTestSupport.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageFile.h"
#include "support/TempTree.h"
#include "tests/platform/GfxDeviceProbe.h"

namespace {

using namespace platform::gfx;

// A 3 x 2 RGBA image: red, green, blue / white, black, half-transparent grey.
std::vector<uint8_t> SmallPng() {
    // Row-major, four RGBA bytes per pixel; the last pixel's alpha of 128 is what the decode test
    // checks.
    const uint8_t rgba[] = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                            255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has a null buffer and only reports the needed size; the second writes into
    // it, and resize trims to the length actually written.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr);
    out.resize(size);
    return out;
}

// Reads pixel index as one native 32-bit word at byte offset 4 * index, the form the tests compare
// against ARGB constants.
uint32_t Pixel(const Image& image, size_t index) {
    uint32_t word;
    std::memcpy(&word, image.pixels.data() + 4 * index, 4);
    return word;
}

TEST(GfxImage, DecodesPngAndRawImagesIntoArgbPixels) {
    std::vector<uint8_t> png = SmallPng();
    Image image;
    std::string error;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), image, error)) << error;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(Pixel(image, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(image, 2), 0xFF0000FFu);
    // Index 5 is the grey pixel; only its alpha byte is checked, which must be the source's 128.
    EXPECT_EQ(Pixel(image, 5) >> 24, 128u);

    Image volume;
    volume.width = 2;
    volume.height = 1;
    volume.depth = 3;
    // 2x1x3 makes 6 pixels of 4 distinct bytes each, so a dropped or reordered byte shows up in
    // the comparison.
    for (uint32_t i = 0; i < 6; ++i)
        for (int b = 0; b < 4; ++b) volume.pixels.push_back(static_cast<uint8_t>(i * 10 + b));
    std::vector<uint8_t> raw = EncodeRawImage(volume);
    Image back;
    ASSERT_TRUE(DecodeImage(raw.data(), raw.size(), back, error)) << error;
    EXPECT_EQ(back.depth, 3u);
    EXPECT_EQ(back.pixels, volume.pixels);
}

TEST(GfxImage, MalformedFilesAreRefusedWithAReason) {
    std::vector<uint8_t> png = SmallPng();
    Image good;
    good.width = good.height = 2;
    good.pixels.assign(16, 7);
    std::vector<uint8_t> raw = EncodeRawImage(good);
    auto rawWith = [&](uint32_t w, uint32_t h, uint32_t d, size_t pixelBytes) {
        Image i;
        i.width = w;
        i.height = h;
        i.depth = d;
        i.pixels.assign(pixelBytes, 0);
        return EncodeRawImage(i);
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // "raw pixels cut" drops one byte, so 2x2 needs 16 bytes but holds 15; "raw huge" passes the 1
    // to 16384 size check but exceeds the byte limit; PNG failures are matched only by their
    // "PNG:" prefix.
    const Case cases[] = {
        {"empty", {}, "not a PNG or raw image"},
        {"garbage", {'G', 'I', 'F', '8'}, "not a PNG or raw image"},
        {"raw header cut", std::vector<uint8_t>(raw.begin(), raw.begin() + 10), "raw image header cut short"},
        {"raw pixels cut", std::vector<uint8_t>(raw.begin(), raw.end() - 1),
         "raw image holds 15 pixel bytes, its size needs 16"},
        {"raw zero width", rawWith(0, 2, 1, 0), "image size 0x2x1 is outside 1 to 16384"},
        {"raw huge", rawWith(16384, 16384, 16384, 0), "image larger than 268435456 bytes"},
        {"png cut", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), "PNG:"},
        {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), "PNG:"},
    };
    for (const Case& c : cases) {
        Image out;
        // Set beforehand to show that a failed decode leaves the output untouched.
        out.width = 99;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), out, error)) << c.name;
        // rfind at position 0 matches only when the error begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
        EXPECT_EQ(out.width, 99u) << c.name;
    }
}

TEST(GfxImage, FilesBecomeTexturesWithTheirPixels) {
    qvtest::TempTree tree;
    gfxtest::DeviceFixture f;
    std::vector<uint8_t> png = SmallPng();
    std::ofstream(tree.Path("a.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    std::ofstream(tree.Path("bad.png"), std::ios::binary) << "not an image";
    Texture* t = nullptr;
    std::string error;
    ASSERT_EQ(
        CreateTextureFromFile(f.device.get(), tree.Path("a.png"), kUsageAutoGenMipmap, Pool::kDefault, &t, &error), kOk)
        << error;
    EXPECT_EQ(t->Width(), 3u);
    // Pixel (1, 0) is the green source pixel, so its green channel reads 1.
    EXPECT_EQ(SurfaceProbe::ReadPixel(*t->Level(0), 1, 0).g, 1.0f);
    t->Release();
    EXPECT_EQ(CreateTextureFromFile(f.device.get(), tree.Path("missing.png"), 0, Pool::kDefault, &t, &error),
              kNotFound);
    // A missing file gives kNotFound, with the system's error text after the path.
    EXPECT_EQ(error, "cannot open " + tree.Path("missing.png") + ": No such file or directory");
    // A folder in a texture's place is told as one, not by the size it seems to have.
    std::filesystem::create_directory(tree.Path("folder.png"));
    EXPECT_EQ(CreateTextureFromFile(f.device.get(), tree.Path("folder.png"), 0, Pool::kDefault, &t, &error),
              kInvalidCall);
    EXPECT_EQ(error, tree.Path("folder.png") + " is a folder, not a file");
    EXPECT_EQ(CreateTextureFromFile(f.device.get(), tree.Path("bad.png"), 0, Pool::kDefault, &t, &error), kInvalidCall);
    EXPECT_NE(error.find("not a PNG or raw image"), std::string::npos);
}

TEST(GfxFont, MeasuresWithFixedMetricsAndRecordsText) {
    gfxtest::DeviceFixture f;
    Font* font = nullptr;
    // An empty face name and a zero height are both refused.
    EXPECT_EQ(CreateFont(f.device.get(), 16, 0, 700, "", &font), kInvalidCall);
    EXPECT_EQ(CreateFont(f.device.get(), 0, 0, 700, "Arial", &font), kInvalidCall);
    ASSERT_EQ(CreateFont(f.device.get(), 16, 0, 700, "Arial", &font), kOk);
    Rect r{10, 20, 0, 0};
    // Two lines of height 16 give 32; the width comes from the longest line, "abc", at 3 × 8.
    EXPECT_EQ(font->DrawText("abc\nde", -1, &r, kTextCalcRect, 0), 32);
    EXPECT_EQ(r.right, 10 + 3 * 8);
    EXPECT_EQ(r.bottom, 20 + 32);
    EXPECT_TRUE(f.device->CurrentFrame().empty()) << "measuring draws nothing";
    EXPECT_EQ(font->DrawText("hi", 2, &r, kTextTopLeft, 0xFFFFFFFFu), 16);
    // Empty text returns 0 and records nothing, so the frame holds only "hi".
    EXPECT_EQ(font->DrawText("", 0, &r, kTextTopLeft, 0xFFFFFFFFu), 0);
    ASSERT_EQ(f.device->CurrentFrame().size(), 1u);
    EXPECT_EQ(f.device->CurrentFrame()[0].name, "hi");
    // A font counts as device memory until it is told the device is lost.
    EXPECT_EQ(f.device->Reset(f.device->GetPresentParameters()), kInvalidCall);
    font->OnLostDevice();
    // After OnLostDevice, drawing returns 0 and Reset goes through; OnResetDevice brings the
    // height of 16 back.
    EXPECT_EQ(font->DrawText("hi", 2, &r, kTextTopLeft, 0), 0);
    EXPECT_EQ(f.device->Reset(f.device->GetPresentParameters()), kOk);
    font->OnResetDevice();
    EXPECT_EQ(font->DrawText("hi", 2, &r, kTextTopLeft, 0), 16);
    font->Release();
}

}  // namespace
