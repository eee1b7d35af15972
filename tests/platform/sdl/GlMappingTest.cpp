/*
 * Checks the pure translation functions of the SDL GL mapping against fixed tables: vertex element
 * usage and index pairs to attribute locations, element types to glVertexAttribPointer arguments,
 * primitive types and counts to draw modes and vertex counts, and engine compare, blend and
 * pixel-format values to GL enums. Each row holds the input, whether it is recognised, and the
 * expected outputs, and unrecognised rows check only the false result.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include "platform/gfx/Types.h"
#include "platform/sdl/GlMapping.h"

namespace {

using namespace platform::sdl;

TEST(GlMapping, VertexElementsFindTheirPreludeLocationsAndFormats) {
    struct Location {
        uint8_t usage, index;
        int location;
    };
    // Usage 5 takes location 6 plus the index (index 7 gives 13, 9 gives 15) and has none at index
    // 10. Usage 10 covers indices 0 and 1 only. Usages 1, 2, 4 and 12 read as -1.
    const Location locations[] = {
        {0, 0, 0},  {0, 1, -1}, {3, 0, 1},  {10, 0, 2},  {10, 1, 3}, {10, 2, -1}, {6, 0, 4},  {7, 0, 5},   {5, 0, 6},
        {5, 7, 13}, {5, 8, 14}, {5, 9, 15}, {5, 10, -1}, {1, 0, -1}, {2, 0, -1},  {4, 0, -1}, {12, 0, -1},
    };
    for (const Location& l : locations)
        EXPECT_EQ(AttributeLocation(l.usage, l.index), l.location) << int{l.usage} << "/" << int{l.index};

    struct Format {
        uint8_t type;
        bool known;
        int size;
        unsigned glType;
        bool normalized;
    };
    // Type 4 puts GL_BGRA in the size field instead of a component count, the form
    // glVertexAttribPointer accepts for four normalized unsigned bytes in reversed order.
    const Format formats[] = {
        {0, true, 1, GL_FLOAT, false},
        {3, true, 4, GL_FLOAT, false},
        {4, true, GL_BGRA, GL_UNSIGNED_BYTE, true},
        {5, true, 4, GL_UNSIGNED_BYTE, false},
        {8, true, 4, GL_UNSIGNED_BYTE, true},
        {6, true, 2, GL_SHORT, false},
        {10, true, 4, GL_SHORT, true},
        {15, true, 2, GL_HALF_FLOAT, false},
        {16, true, 4, GL_HALF_FLOAT, false},
        {13, false, 0, 0, false},
        {17, false, 0, 0, false},
    };
    for (const Format& f : formats) {
        AttributeFormat out{};
        // ASSERT ends the whole test on a wrong recognised answer, since the fields of the zeroed
        // out would then mean nothing.
        ASSERT_EQ(FormatOf(f.type, out), f.known) << int{f.type};
        if (!f.known) continue;
        EXPECT_EQ(out.size, f.size) << int{f.type};
        EXPECT_EQ(out.type, f.glType) << int{f.type};
        EXPECT_EQ(out.normalized, f.normalized) << int{f.type};
    }
}

TEST(GlMapping, PrimitiveCountsBecomeVertexCounts) {
    struct Case {
        uint32_t type, primitives;
        bool known;
        unsigned mode;
        int count;
    };
    // Vertex counts derive from 5 primitives: lists multiply by vertices per primitive (10 for
    // lines, 15 for triangles), a line strip adds one (6), and triangle strips and fans add two
    // (7). Types 0 and 7 return false.
    const Case cases[] = {
        {platform::gfx::kPointList, 5, true, GL_POINTS, 5},
        {platform::gfx::kLineList, 5, true, GL_LINES, 10},
        {3, 5, true, GL_LINE_STRIP, 6},
        {platform::gfx::kTriangleList, 5, true, GL_TRIANGLES, 15},
        {platform::gfx::kTriangleStrip, 5, true, GL_TRIANGLE_STRIP, 7},
        {6, 5, true, GL_TRIANGLE_FAN, 7},
        {0, 5, false, 0, 0},
        {7, 5, false, 0, 0},
    };
    for (const Case& c : cases) {
        unsigned mode = 0;
        int count = 0;
        ASSERT_EQ(PrimitiveOf(c.type, c.primitives, mode, count), c.known) << c.type;
        if (!c.known) continue;
        EXPECT_EQ(mode, c.mode) << c.type;
        EXPECT_EQ(count, c.count) << c.type;
    }
}

TEST(GlMapping, StateValuesAndFormatsReadAsTheirGlCounterparts) {
    using namespace platform::gfx;
    EXPECT_EQ(CompareOf(kCmpNever), unsigned{GL_NEVER});
    EXPECT_EQ(CompareOf(kCmpLessEqual), unsigned{GL_LEQUAL});
    EXPECT_EQ(CompareOf(kCmpAlways), unsigned{GL_ALWAYS});
    EXPECT_EQ(CompareOf(0), unsigned{GL_LEQUAL}) << "an unknown value reads as the default";
    EXPECT_EQ(BlendOf(kBlendZero, GL_ONE), unsigned{GL_ZERO});
    EXPECT_EQ(BlendOf(kBlendInvSrcAlpha, GL_ONE), unsigned{GL_ONE_MINUS_SRC_ALPHA});
    EXPECT_EQ(BlendOf(kBlendInvDestColor, GL_ONE), unsigned{GL_ONE_MINUS_DST_COLOR});
    // The second argument is the result for an unknown value, so 11 yields the GL_ZERO passed in,
    // while known values ignore it, as the GL_ONE calls above show.
    EXPECT_EQ(BlendOf(11, GL_ZERO), unsigned{GL_ZERO});
    EXPECT_EQ(BlendEquationOf(kBlendOpRevSubtract), unsigned{GL_FUNC_REVERSE_SUBTRACT});
    EXPECT_EQ(BlendEquationOf(kBlendOpMax), unsigned{GL_MAX});

    struct Case {
        uint32_t format;
        bool known;
        int internal;
        unsigned glFormat;
        bool opaque;
    };
    // 8-bit colour unsized, so the driver may keep it in the window's byte order.
    const Case cases[] = {
        {kFormatA8R8G8B8, true, GL_RGBA, GL_BGRA, false},
        {kFormatX8R8G8B8, true, GL_RGBA, GL_BGRA, true},
        {kFormatA16B16G16R16F, true, GL_RGBA16F, GL_RGBA, false},
        {kFormatR32F, true, GL_R32F, GL_RED, false},
        {kFormatG32R32F, true, GL_RG32F, GL_RG, false},
        {kFormatD32F, true, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, false},
        {kFormatD24S8, false, 0, 0, false},
        {kFormatNoColour, false, 0, 0, false},
        {kFormatIndex16, false, 0, 0, false},
    };
    // X8R8G8B8 differs from A8R8G8B8 only in opaque. The depth-stencil, no-colour and index
    // formats return false and leave out untouched for the check.
    for (const Case& c : cases) {
        PixelFormat out{};
        ASSERT_EQ(PixelFormatOf(c.format, out), c.known) << c.format;
        if (!c.known) continue;
        EXPECT_EQ(out.internal, c.internal) << c.format;
        EXPECT_EQ(out.format, c.glFormat) << c.format;
        EXPECT_EQ(out.opaque, c.opaque) << c.format;
    }
}

}  // namespace
