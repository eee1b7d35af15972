// Writes the particle effects' volume texture in the engine's raw image format: 16 slices of
// 16 x 16 white pixels whose alpha carries the shape. The effects pick a slice by index:
// 0 a round flake with a soft rim (the slice of a particle that names none, like a snowflake),
// 1 a soft round glow, 2 a firefly's light (a bright core in a soft halo), 3 a thin ring, 4 a
// firefly's light of a smaller core and a wider halo, 5 a bubble, 6 to 15 round glows from soft to
// sharp. Every slice is round and clear along its border, so a sprite never shows the square of
// its quad; the lights fall off smoothly from their middles, so none shows as a flat disc.
//
// The file is written through platform::ReplacingWrite: an older texture is replaced only by a
// whole new one, and a link, a device or a folder at the output is refused.
//
//   particletexture <output file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/ImageFile.h"
#include "platform/os/ToolCommandLine.h"
#include "tools/common/ToolRun.h"
#include "tools/common/WriteOutput.h"

namespace {

constexpr uint32_t kSize = 16;
constexpr uint32_t kSlices = 16;

// The radius of the border pixels nearest the centre: every shape is clear from there out, so a
// sprite never shows the square of its quad, however large it is drawn or bright its colour.
constexpr float kClearRadius = 1.0f - 1.0f / kSize;

// 1 inside, falling smoothly to 0 at the clear radius.
float Rim(float r) {
    const float t = std::clamp((kClearRadius - r) / 0.3f, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A firefly's light: a core `coreSharpness` sharp at full strength in a halo of `halo` at its
// middle. Far off the core is the light's body, near by the halo keeps it a glow, not a disc.
float Light(float r, float coreSharpness, float halo) {
    return std::min(1.0f, std::exp(-coreSharpness * r * r) + halo * std::exp(-5.0f * r * r)) * Rim(r);
}

// Coverage 0..1 of a slice at (x, y), both in -1..1 from the image centre.
float Shape(uint32_t slice, float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    switch (slice) {
        case 0:
            return std::clamp((kClearRadius - r) / 0.25f, 0.0f, 1.0f);
        case 1:
            return std::exp(-4.0f * r * r) * Rim(r);
        case 2:
            return Light(r, 20.0f, 0.35f);
        case 3:
            return std::exp(-60.0f * (r - 0.62f) * (r - 0.62f)) * Rim(r);
        case 4:
            return Light(r, 40.0f, 0.45f);
        case 5:
            return std::min(1.0f, 0.25f + std::exp(-40.0f * (r - 0.62f) * (r - 0.62f))) * Rim(r);
        default: {
            const float sharpness = 2.0f + 2.0f * static_cast<float>(slice - 6);
            return std::exp(-sharpness * r * r) * Rim(r);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolRun run;
    const int answered = platform::AnswerHelpOrUnknownOption(
        argc, argv,
        "usage: particletexture <output file>\n  writes the particle effects' volume texture: 16 images of 16 x 16 "
        "pixels, round shapes clear along their borders\n",
        {});
    if (answered != platform::kToolGoesOn) return answered;
    if (argc != 2) {
        std::fprintf(stderr, "usage: particletexture <output file>\n");
        return 2;
    }
    platform::gfx::Image image;
    image.width = image.height = kSize;
    image.depth = kSlices;
    for (uint32_t slice = 0; slice < kSlices; ++slice)
        for (uint32_t row = 0; row < kSize; ++row)
            for (uint32_t column = 0; column < kSize; ++column) {
                const float x = (static_cast<float>(column) + 0.5f) / kSize * 2.0f - 1.0f;
                const float y = (static_cast<float>(row) + 0.5f) / kSize * 2.0f - 1.0f;
                const float a = std::clamp(Shape(slice, x, y), 0.0f, 1.0f);
                const uint8_t alpha = static_cast<uint8_t>(std::lround(a * 255.0f));
                image.pixels.insert(image.pixels.end(), {255, 255, 255, alpha});
            }
    const std::vector<uint8_t> file = platform::gfx::EncodeRawImage(image);
    return tools::WriteOutput("particletexture", argv[1], file.data(), file.size(), nullptr, 0) ? 0 : 1;
}
