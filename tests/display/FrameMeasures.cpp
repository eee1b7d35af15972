/*
 * Measures frames read back from the window: a pixel-by-pixel difference of two frames, a count of
 * distinct colours, mean colours of a box or of a band around it, the share of a box near a colour
 * by chromaticity, the mean colour of a texture file, and PPM files of frames. The measures that
 * take a box clip it to the frame through Clipped before reading pixels with At, except Compare,
 * which walks the box as given.
 */
#include "display/FrameMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/gfx/ImageFile.h"

namespace qvdisplay {
namespace {

// Pixels are four bytes in rows from the top, so (2, 1) in a 320-wide frame starts at byte (1 *
// 320 + 2) * 4 = 1288.
Colour At(const Frame& frame, int x, int y) {
    const uint8_t* p = frame.rgba.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    return {double(p[0]), double(p[1]), double(p[2])};
}

Box Clipped(const Frame& frame, const Box& box) {
    return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, frame.width),
            std::min(box.bottom, frame.height)};
}

}  // namespace

Difference Compare(const Frame& a, const Frame& b, const Box& box, int by) {
    Difference d;
    // Frames of different sizes give no pixels and the rectangle's starting values, left and top 1
    // << 30, right and bottom -1.
    if (a.rgba.size() != b.rgba.size()) return d;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const size_t i = (size_t(y) * a.width + x) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
            // A pixel counts only when its largest channel difference exceeds `by`: with `by` 4,
            // differences (3, 5, 0) count.
            if (most <= by) continue;
            ++d.pixels;
            d.left = std::min(d.left, x), d.right = std::max(d.right, x + 1);
            d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y + 1);
            d.mean.r += a.rgba[i], d.mean.g += a.rgba[i + 1], d.mean.b += a.rgba[i + 2];
        }
    // The mean is summed over the counted pixels and divided once; it stays black when none
    // counted.
    if (d.pixels) d.mean = {d.mean.r / d.pixels, d.mean.g / d.pixels, d.mean.b / d.pixels};
    return d;
}

size_t DistinctColours(const Frame& frame, size_t cap) {
    std::set<uint32_t> colours;
    // Alpha is left out of the key, and counting stops at `cap`, so the result never exceeds it.
    for (size_t i = 0; i + 3 < frame.rgba.size() && colours.size() < cap; i += 4)
        colours.insert(frame.rgba[i] | frame.rgba[i + 1] << 8 | frame.rgba[i + 2] << 16);
    return colours.size();
}

Colour MeanColour(const Frame& frame, const Box& box) {
    const Box b = Clipped(frame, box);
    Colour sum;
    long count = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x, ++count) {
            const Colour c = At(frame, x, y);
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
        }
    // An empty or fully clipped box gives black.
    if (count == 0) return sum;
    return {sum.r / count, sum.g / count, sum.b / count};
}

Colour MeanAround(const Frame& frame, const Box& box, int gap, int width) {
    const Box outer = Clipped(
        frame, {box.left - gap - width, box.top - gap - width, box.right + gap + width, box.bottom + gap + width});
    // The inner box is only tested against, so it needs no clipping: box [10, 20), gap 2, width 3
    // gives outer [5, 25) less inner [8, 22), a band three pixels wide on each side.
    const Box inner{box.left - gap, box.top - gap, box.right + gap, box.bottom + gap};
    Colour sum;
    long count = 0;
    for (int y = outer.top; y < outer.bottom; ++y)
        for (int x = outer.left; x < outer.right; ++x) {
            if (x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom) continue;
            const Colour c = At(frame, x, y);
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
            ++count;
        }
    if (count == 0) return sum;
    return {sum.r / count, sum.g / count, sum.b / count};
}

double ChannelDistance(const Colour& a, const Colour& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

Colour Chromaticity(const Colour& c) {
    const double sum = c.r + c.g + c.b;
    if (sum <= 0.0) return {1.0 / 3, 1.0 / 3, 1.0 / 3};
    return {c.r / sum, c.g / sum, c.b / sum};
}

double ShareLike(const Frame& frame, const Box& box, const Colour& colour, double tolerance) {
    const Box b = Clipped(frame, box);
    const Colour wanted = Chromaticity(colour);
    long like = 0, count = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x, ++count)
            if (ChannelDistance(Chromaticity(At(frame, x, y)), wanted) <= tolerance) ++like;
    return count ? double(like) / count : 0.0;
}

Colour TextureMean(const std::string& path, std::string* error) {
    platform::gfx::Image image;
    error->clear();
    // On failure the reader's message is left in `error` and the colour is black.
    if (!platform::gfx::ReadImageFile(path, image, *error)) return {};
    Colour sum;
    const size_t pixels = image.pixels.size() / 4;
    for (size_t i = 0; i < pixels; ++i) {
        // Memory order blue, green, red, alpha.
        sum.b += image.pixels[i * 4];
        sum.g += image.pixels[i * 4 + 1];
        sum.r += image.pixels[i * 4 + 2];
    }
    if (pixels == 0) return sum;
    return {sum.r / pixels, sum.g / pixels, sum.b / pixels};
}

std::string Describe(const Colour& c) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
    return text;
}

bool SavePpm(const Frame& frame, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    // Each pixel's alpha byte is dropped to fit the P6 layout of three bytes per pixel.
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) out.write(reinterpret_cast<const char*>(&frame.rgba[i]), 3);
    return bool(out);
}

void KeepFrames(const std::vector<std::pair<const char*, const Frame*>>& frames) {
    const char* folder = std::getenv("QV_FRAMES");
    if (!folder) return;
    // A file that cannot be written is passed over.
    for (const auto& [name, frame] : frames) SavePpm(*frame, std::string(folder) + "/" + name + ".ppm");
}

}  // namespace qvdisplay
