/*
 * Reads a letterboxed RGBA frame the way a player with no knowledge of the world would.
 * PictureArea trims the black rows, and every other reader works inside that box and reports
 * positions through AcrossPicture and UpPicture. VehicleOnPicture averages the light-orange pixels
 * in the middle of the picture. OrangeOnPicture masks deep-orange pixels and flood-fills them into
 * patches, keeping the largest. HorizonOnPicture looks for the sharpest change between row colours
 * in two edge bands, and falls back to comparing the whole picture with the given sky colour.
 */
#include "display/PictureReading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace displaytest {

using qvdisplay::Box;
using qvdisplay::Colour;
using qvdisplay::Frame;

namespace {

// Hue in degrees, saturation and value from 0 to 1.
struct Hsv {
    float h = 0.0f, s = 0.0f, v = 0.0f;
};

// Standard RGB to HSV conversion. For example, (255,64,0) has red on top with a span of 1, so h =
// 60·(64/255) ≈ 15, s = 1 and v = 1, which counts as a gathering's colour.
Hsv HsvAt(const Frame& frame, int x, int y) {
    const uint8_t* p = &frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    const float top = std::max({r, g, b}), bottom = std::min({r, g, b}), span = top - bottom;
    Hsv hsv;
    hsv.v = top;
    hsv.s = top > 0.0f ? span / top : 0.0f;
    // A grey pixel keeps hue 0, but its saturation of 0 fails both colour tests anyway.
    if (span <= 0.0f) return hsv;
    if (top == r)
        hsv.h = 60.0f * std::fmod((g - b) / span + 6.0f, 6.0f);
    else if (top == g)
        hsv.h = 60.0f * ((b - r) / span + 2.0f);
    else
        hsv.h = 60.0f * ((r - g) / span + 4.0f);
    return hsv;
}

// The +0.5 takes the pixel's centre. With left 0 and width 100, pixel 0 maps to -0.99 and pixel 99
// maps to 0.99.
float AcrossPicture(const Box& picture, double px) {
    return static_cast<float>((px + 0.5 - picture.left) / picture.Width() * 2.0 - 1.0);
}
// Flipped so that up is positive: the top row maps near 1 and the bottom row near -1.
float UpPicture(const Box& picture, double py) {
    return static_cast<float>(1.0 - (py + 0.5 - picture.top) / picture.Height() * 2.0);
}

// The gauge in the lower left corner is no part of the world.
bool InGauge(const Box& picture, int x, int y) {
    // The gauge is the left quarter of the picture across its bottom 18% of rows.
    return x < picture.left + picture.Width() / 4 && y >= picture.top + picture.Height() * 82 / 100;
}

// Whether the pixel is within a small step of the colour on every channel.
bool LooksLike(const Frame& frame, int x, int y, const Colour& colour) {
    const uint8_t* p = &frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
    // The match uses the sum of the three channel differences, so being off by 10 on each channel
    // gives 30 and does not match.
    return std::fabs(p[0] - colour.r) + std::fabs(p[1] - colour.g) + std::fabs(p[2] - colour.b) < 30.0;
}

// The vehicle's body: a light orange, paler and yellower than a gathering's.
bool VehicleColour(const Hsv& c) { return c.h >= 22.0f && c.h < 36.0f && c.s >= 0.4f && c.s < 0.82f && c.v >= 0.6f; }

// A gathering's deep orange, lit or in shade.
bool GatheringColour(const Hsv& c) { return (c.h < 22.0f || c.h >= 345.0f) && c.s >= 0.65f && c.v >= 0.2f; }

}  // namespace

Box PictureArea(const Frame& frame) {
    // A row is lit if any colour byte exceeds 12. Alpha bytes (every fourth) are skipped.
    const auto lit = [&frame](int y) {
        const uint8_t* row = &frame.rgba[static_cast<size_t>(y) * frame.width * 4];
        for (int x = 0; x < frame.width * 4; ++x)
            if (x % 4 != 3 && row[x] > 12) return true;
        return false;
    };
    Box box{0, 0, frame.width, frame.height};
    while (box.top < box.bottom && !lit(box.top)) ++box.top;
    while (box.bottom > box.top && !lit(box.bottom - 1)) --box.bottom;
    // When every row is dark, the box collapses, and it is reset to a default Box so callers see
    // zero width.
    if (box.top == box.bottom) box = Box{};
    return box;
}

Spot VehicleOnPicture(const Frame& frame, const Box& picture, const Colour& sky) {
    Spot spot;
    if (picture.Width() <= 0 || picture.Height() <= 0) return spot;
    double sumX = 0.0, sumY = 0.0;
    int count = 0;
    // Only the middle is scanned: a fifth of the rows is dropped top and bottom, and a quarter of
    // the columns left and right.
    for (int y = picture.top + picture.Height() / 5; y < picture.bottom - picture.Height() / 5; ++y)
        for (int x = picture.left + picture.Width() / 4; x < picture.right - picture.Width() / 4; ++x)
            if (VehicleColour(HsvAt(frame, x, y)) && !LooksLike(frame, x, y, sky)) {
                sumX += x;
                sumY += y;
                ++count;
            }
    // Fewer than 6 matching pixels is treated as stray noise and reported as not seen.
    if (count < 6) return spot;
    spot.seen = true;
    spot.x = AcrossPicture(picture, sumX / count);
    spot.y = UpPicture(picture, sumY / count);
    // The share is taken over the whole picture, not just the scanned middle.
    spot.share = static_cast<float>(count) / (picture.Width() * picture.Height());
    return spot;
}

Spot OrangeOnPicture(const Frame& frame, const Box& picture) {
    Spot best;
    const int w = picture.Width(), h = picture.Height();
    if (w <= 0 || h <= 0) return best;
    // 1 where the colour is a gathering's, 2 once its patch has been counted.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!InGauge(picture, picture.left + x, picture.top + y) &&
                GatheringColour(HsvAt(frame, picture.left + x, picture.top + y)))
                mask[static_cast<size_t>(y) * w + x] = 1;
    std::vector<int> open;
    // Each pixel is marked 2 before it is pushed, so none enters the stack twice. Neighbours are
    // 8-connected.
    for (int start = 0; start < w * h; ++start) {
        if (mask[start] != 1) continue;
        mask[start] = 2;
        open.assign(1, start);
        double sumX = 0.0, sumY = 0.0;
        int count = 0;
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = at % w, y = at / w;
            sumX += x;
            sumY += y;
            ++count;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    uint8_t& next = mask[static_cast<size_t>(ny) * w + nx];
                    if (next == 1) {
                        next = 2;
                        open.push_back(ny * w + nx);
                    }
                }
        }
        const float share = static_cast<float>(count) / (w * h);
        // Patches under 3 pixels are ignored. On a tie the earlier patch in scan order wins,
        // because the comparison is strict.
        if (count >= 3 && share > best.share) {
            best.seen = true;
            best.share = share;
            // Mask coordinates are relative to the picture, so its origin is added back before
            // converting.
            best.x = AcrossPicture(picture, picture.left + sumX / count);
            best.y = UpPicture(picture, picture.top + sumY / count);
        }
    }
    return best;
}

Horizon HorizonOnPicture(const Frame& frame, const Box& picture, const Colour& sky) {
    Horizon horizon;
    const int w = picture.Width(), h = picture.Height();
    if (w <= 0 || h <= 0) return horizon;
    // Rows above the gauge, in a band at each edge.
    const int rows = h * 82 / 100, reach = 3;
    // Each band spans from 3% to 22% of the width, measured in from its edge.
    const int bands[2][2] = {{picture.left + w * 3 / 100, picture.left + w * 22 / 100},
                             {picture.right - w * 22 / 100, picture.right - w * 3 / 100}};
    double found = 0.0;
    int seen = 0;
    Colour above;
    for (const auto& band : bands) {
        std::vector<Colour> mean(rows);
        for (int y = 0; y < rows; ++y) {
            Colour& m = mean[y];
            for (int x = band[0]; x < band[1]; ++x) {
                const uint8_t* p = &frame.rgba[(static_cast<size_t>(picture.top + y) * frame.width + x) * 4];
                m.r += p[0];
                m.g += p[1];
                m.b += p[2];
            }
            const double n = band[1] - band[0];
            m = {m.r / n, m.g / n, m.b / n};
        }
        double strongest = 0.0;
        int at = -1;
        // For each row y, the mean of rows y-3 to y-1 is compared with the mean of rows y to y+2.
        // For example, sky (100,150,255) over ground (60,80,40) gives a change of 40+70+215 = 325.
        for (int y = reach; y + reach <= rows; ++y) {
            Colour up, down;
            for (int k = 1; k <= reach; ++k) {
                up = {up.r + mean[y - k].r, up.g + mean[y - k].g, up.b + mean[y - k].b};
                down = {down.r + mean[y + k - 1].r, down.g + mean[y + k - 1].g, down.b + mean[y + k - 1].b};
            }
            const double change =
                (std::fabs(up.r - down.r) + std::fabs(up.g - down.g) + std::fabs(up.b - down.b)) / reach;
            if (change > strongest) {
                strongest = change;
                at = y;
            }
        }
        // A band whose strongest change is below 40 has no horizon and adds nothing.
        if (strongest < 40.0) continue;
        found += at;
        ++seen;
        for (int y = 0; y < at; ++y)
            above = {above.r + mean[y].r / at, above.g + mean[y].g / at, above.b + mean[y].b / at};
    }
    if (seen > 0) {
        horizon.what = Horizon::What::kSeen;
        // The height is the average row across the bands that found a horizon.
        horizon.y = UpPicture(picture, picture.top + found / seen);
        horizon.above = {above.r / seen, above.g / seen, above.b / seen};
        return horizon;
    }
    // Only rows above the gauge are averaged, matching the rows searched for the horizon.
    const Colour all = qvdisplay::MeanColour(frame, Box{picture.left, picture.top, picture.right, picture.top + rows});
    horizon.what = qvdisplay::ChannelDistance(all, sky) < 40.0 ? Horizon::What::kOnlySky : Horizon::What::kOnlyGround;
    return horizon;
}

}  // namespace displaytest
