// The small lights as drawn: a sprite nearer the eye than its size allows is drawn narrower, a
// colour past the peak keeps its hue at the peak, the opacity is scaled and held within 0..1, and
// a colour that is no number is drawn dark.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "graphics/photon/LightSprites.h"

namespace {

using Aperture::Photon::LightLimits;
using Aperture::Photon::LimitedLight;
using Aperture::Photon::Particle;

TEST(LightSprites, ASpriteIsDrawnNoWiderThanItsAngleAndNoBrighterThanItsPeak) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LightLimits limits{0.03f, 1.0f, 0.5f};
    const struct {
        const char* what;
        float distance, size;
        SD::Vec4 color;
        float drawnSize;
        SD::Vec4 drawnColor;
    } cases[] = {
        {"far and dim: as it is", 1000.0f, 10.0f, {0.5f, 0.4f, 0.1f, 0.8f}, 10.0f, {0.5f, 0.4f, 0.1f, 0.4f}},
        {"near: narrower", 10.0f, 37.5f, {0.5f, 0.4f, 0.1f, 0.8f}, 0.3f, {0.5f, 0.4f, 0.1f, 0.4f}},
        {"at the eye: nothing", 0.0f, 5.0f, {0.5f, 0.4f, 0.1f, 0.8f}, 0.0f, {0.5f, 0.4f, 0.1f, 0.4f}},
        {"fifteen times bright: the hue at the peak",
         1000.0f,
         1.0f,
         {15.0f, 12.0f, 3.0f, 1.0f},
         1.0f,
         {1.0f, 0.8f, 0.2f, 0.5f}},
        {"opaque past one: held", 1000.0f, 1.0f, {0.2f, 0.2f, 0.2f, 7.0f}, 1.0f, {0.2f, 0.2f, 0.2f, 1.0f}},
        {"negative: dark and clear", 1000.0f, -2.0f, {-1.0f, 0.5f, -0.5f, -1.0f}, 0.0f, {0.0f, 0.5f, 0.0f, 0.0f}},
        {"no number: dark", 1000.0f, nan, {nan, 1.0f, 1.0f, nan}, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    const SD::Vec3 eye(1.0f, 2.0f, 3.0f);
    for (const auto& c : cases) {
        Particle particle;
        particle.position = eye + SD::Vec3(0.0f, 0.6f, 0.8f) * c.distance;
        particle.size = c.size;
        particle.color = c.color;
        particle.slice = 3.0f;
        const Particle drawn = LimitedLight(particle, limits, eye);
        EXPECT_NEAR(drawn.size, c.drawnSize, 1e-3f) << c.what;
        EXPECT_NEAR(drawn.color.x, c.drawnColor.x, 1e-5f) << c.what;
        EXPECT_NEAR(drawn.color.y, c.drawnColor.y, 1e-5f) << c.what;
        EXPECT_NEAR(drawn.color.z, c.drawnColor.z, 1e-5f) << c.what;
        EXPECT_NEAR(drawn.color.w, c.drawnColor.w, 1e-5f) << c.what;
        EXPECT_EQ(drawn.position, particle.position) << c.what;
        EXPECT_EQ(drawn.slice, 3.0f) << c.what;
    }
}

}  // namespace
