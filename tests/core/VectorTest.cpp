/*
 * Checks the Vec2, Vec3 and Vec4 types and the MathUtil helpers: cross and dot products, mixed
 * operators, normalising a copy or in place, the per-component IsZero bound, AngleBetween at its
 * clamped ends, type names, and IsEqual's tolerance. Most tests hold a table of cases in a local
 * struct and check each case against its expected value.
 */
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MathUtil.h"

namespace {

using SD::Vec2;
using SD::Vec3;
using SD::Vec4;

TEST(Vec3, ArithmeticFollowsTheRightHandedRule) {
    Vec3 x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(x.Cross(y), Vec3(0, 0, 1));
    EXPECT_EQ(y.Cross(x), Vec3(0, 0, -1));
    // 1*4 + 2*(-5) + 3*6 = 4 - 10 + 18 = 12.
    EXPECT_EQ(Vec3(1, 2, 3).Dot(Vec3(4, -5, 6)), 12.0f);
    // (1,2,3) + (2,2,2) - (0,0,5) = (3,4,0).
    EXPECT_EQ(Vec3(1, 2, 3) + Vec3(1, 1, 1) * 2.0f - Vec3(0, 0, 5), Vec3(3, 4, 0));
    EXPECT_EQ(2.0f * -Vec3(1, 2, 3), Vec3(-2, -4, -6));
    EXPECT_EQ(Vec3(3, 0, 4).Length(), 5.0f);
}

TEST(Vec3, NormalisingGivesAUnitCopyOrChangesInPlace) {
    Vec3 v(0, 3, 4);
    // A 3-4-5 triangle: the length is 5, so the unit copy is (0, 0.6, 0.8), and the next check
    // shows v itself is untouched.
    EXPECT_EQ(v.GetNormalized(), Vec3(0, 0.6f, 0.8f));
    EXPECT_EQ(v, Vec3(0, 3, 4));
    v.NormalizeThis();
    EXPECT_EQ(v, Vec3(0, 0.6f, 0.8f));
    // The zero vector has length 0, and normalising it gives a non-finite x rather than any
    // fallback value.
    EXPECT_FALSE(std::isfinite(Vec3().GetNormalized().x));
    EXPECT_EQ(Vec2(3, 4).GetNormalized(), Vec2(0.6f, 0.8f));
    EXPECT_EQ(Vec4(0, 0, 0, 2).GetNormalized(), Vec4(0, 0, 0, 1));
}

TEST(Vec3, IsZeroBelowOneTenThousandthPerComponent) {
    struct Case {
        Vec4 v;
        bool zero;
    } cases[] = {
        {{0, 0, 0, 0}, true},         {{0.00009f, -0.00009f, 0, 0}, true}, {{0.0001f, 0, 0, 0}, false},
        {{0, 0, -0.0002f, 0}, false}, {{0, 0, 0, 0.0002f}, false},
    };
    // 0.00009 on two axes still counts as zero, but 0.0001 on one axis does not, so every
    // component must lie strictly below one ten-thousandth in magnitude.
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.IsZero(), c.zero) << c.v.x << ' ' << c.v.y << ' ' << c.v.z << ' ' << c.v.w;
        // XYZ drops w, so the three-component answer is expected to match only when w is 0.
        if (c.v.w == 0) {
            EXPECT_EQ(c.v.XYZ().IsZero(), c.zero);
        }
    }
}

// The cosine is clamped at both ends, so opposite vectors give pi as a float exactly and a
// vector with itself 0, even where rounding pushes the cosine past +-1.
TEST(Vec3, AngleBetweenClampsAtTheEnds) {
    struct Case {
        const char* name;
        Vec3 a, b;
        float angle;
    } cases[] = {
        {"opposite unit vectors", {1, 0, 0}, {-1, 0, 0}, 3.1415927f},
        {"opposite of different lengths", {1, 0, 0}, {-3, 0, 0}, 3.1415927f},
        {"a vector and itself", {2, 3, 4}, {2, 3, 4}, 0.0f},
        {"a long vector and itself", {0.1f, 0.7f, 0.3f}, {0.1f, 0.7f, 0.3f}, 0.0f},
        {"same way, different lengths", {1, 1, 1}, {5, 5, 5}, 0.0f},
        {"at right angles", {1, 0, 0}, {0, 5, 0}, static_cast<float>(std::acos(0.0))},
        {"a quarter turn's half", {1, 1, 0}, {1, 0, 0}, std::acos(1.0f / std::sqrt(2.0f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clamped ends are compared exactly, because acos of exactly 1 or -1 gives 0 or pi.
        // Other angles allow float rounding.
        if (c.angle == 0.0f || c.angle == 3.1415927f)
            EXPECT_EQ(Vec3::AngleBetween(c.a, c.b), c.angle);
        else
            EXPECT_FLOAT_EQ(Vec3::AngleBetween(c.a, c.b), c.angle);
    }
}

TEST(Vectors, TypeNamesAndZero) {
    EXPECT_STREQ(Vec2::TypeName(), "Vec2");
    EXPECT_STREQ(Vec3::TypeName(), "Vec3");
    EXPECT_STREQ(Vec4::TypeName(), "Vec4");
    EXPECT_EQ(Vec4::Zero(), Vec4(0, 0, 0, 0));
    EXPECT_EQ(Vec3(), Vec3(0, 0, 0));
}

TEST(MathUtil, IsEqualIsRelativeAboveOne) {
    struct Case {
        float a, b;
        bool equal;
    } cases[] = {
        {1.0f, 1.00005f, true},  {1.0f, 1.0002f, false},    {0.0f, 0.00009f, true}, {0.0f, -0.0002f, false},
        {1e6f, 1e6f + 50, true}, {1e6f, 1e6f + 200, false}, {-3.0f, -3.0f, true},   {-3.0f, 3.0f, false},
    };
    // At 1e6 a gap of 50 is equal and a gap of 200 is not, while near 0 the bound lies between
    // 0.00009 and 0.0002. So the tolerance grows with the size of the values.
    for (const Case& c : cases) EXPECT_EQ(IsEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(SD::Abs(-2.5f), 2.5f);
}

}  // namespace
