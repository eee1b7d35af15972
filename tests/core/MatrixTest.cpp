/*
 * Checks the float Mtx33 and Mtx44 and the double Mtx33d. Elements are stored row by row in m, and
 * a matrix acts on column vectors (M * v), so a 4x4 translation sits in column 3 and a product
 * applies its right factor first. Tests build matrices from elements, columns, axes and camera
 * points, then compare them to hand-worked values. Within float or double tolerances they also
 * check that in-place, pre and post forms agree with value forms and with each other. Singular,
 * NaN and degenerate inputs are covered, and so is the text Print writes.
 */
#include "core/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/ExpectNear.h"

namespace {

using SD::Mtx33;
using SD::Mtx33d;
using SD::Mtx44;
using SD::Vec3;
using SD::Vec3d;
using SD::Vec4;

const float kHalfPi = 1.5707963f;
using qvtest::ExpectNear;
// kTolerance is for vectors, kMatrixTolerance for whole matrices, kDoubleTolerance for the double
// types.
constexpr float kTolerance = 1e-6f;
constexpr double kMatrixTolerance = 1e-6;
constexpr double kDoubleTolerance = 1e-12;

TEST(Matrix, DefaultsAndConversions) {
    // The defaults differ: a default Mtx33 is identity, a default Mtx44 is all zero.
    EXPECT_EQ(Mtx33(), Mtx33::Identity());
    EXPECT_EQ(Mtx44(), Mtx44::Zero());
    Mtx33 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The 3x3 fills the upper-left block, and the rest becomes an identity row and column.
    Mtx44 b(a);
    EXPECT_EQ(b, Mtx44(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
    // Going down keeps the upper-left 3x3, dropping column 3 and row 3.
    EXPECT_EQ(Mtx33(Mtx44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)), Mtx33(1, 2, 3, 5, 6, 7, 9, 10, 11));
    EXPECT_STREQ(Mtx33::TypeName(), "Mtx33");
    EXPECT_STREQ(Mtx44::TypeName(), "Mtx44");
}

TEST(Matrix, RowsAndColumnsFollowRowMajorStorage) {
    // Each vector becomes a column, so storage row 0 reads 1, 4, 7.
    Mtx33 a = Mtx33::FromColumns({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(a, Mtx33(1, 4, 7, 2, 5, 8, 3, 6, 9));
    EXPECT_EQ(a.GetRow(1), Vec3(2, 5, 8));
    // Element (row 2, column 1) is m[7], 6.
    EXPECT_EQ(a(2, 1), 6.0f);
    a.SetRow(0, {0, 0, 0});
    a.SetColumn(2, {-1, -2, -3});
    // Traced: SetRow zeroes row 0, then SetColumn writes -1, -2, -3 down column 2, including the
    // zeroed row.
    EXPECT_EQ(a, Mtx33(0, 0, -1, 2, 5, -2, 3, 6, -3));

    Mtx44 b = Mtx44::FromColumns({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    EXPECT_EQ(b.GetRow(0), Vec4(1, 5, 9, 13));
    EXPECT_EQ(b.GetColumn(3), Vec4(13, 14, 15, 16));
    EXPECT_EQ(b.GetColumn3(3), Vec3(13, 14, 15));
    EXPECT_EQ(b.GetTransposed().GetRow(0), Vec4(1, 2, 3, 4));
    // A Vec3 sets only rows 0 to 2 of the column, so element (3, 3) stays 16.
    b.SetColumn(3, Vec3(0, 0, 0));
    EXPECT_EQ(b.GetColumn(3), Vec4(0, 0, 0, 16));
}

TEST(Matrix, ElementWiseOperations) {
    Mtx33 a(1, -2, 3, -4, 5, -6, 7, -8, 9);
    EXPECT_EQ(a.GetAbs(), Mtx33(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(a + a, a * 2.0f);
    EXPECT_EQ(a - a, Mtx33::Zero());
    // A default Mtx33d is identity, so m[4] is 5 * 2 - 1 = 9.
    EXPECT_EQ((Mtx33d(1, 2, 3, 4, 5, 6, 7, 8, 9) * 2.0 - Mtx33d()).m[4], 9.0);
}

// The in-place forms land on the same values as the new-value forms and the static matrices.
TEST(Matrix, InPlaceFormsMatchTheirValueForms) {
    Mtx33 a(1, -2, 3, -4, 5, -6, 7, -8, 9);
    Mtx33 abs = a;
    abs.AbsThis();
    EXPECT_EQ(abs, a.GetAbs());
    abs.SetIdentity();
    EXPECT_EQ(abs, Mtx33::Identity());
    abs.SetZero();
    EXPECT_EQ(abs, Mtx33::Zero());

    Mtx44 b = Mtx44::FromColumns({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    Mtx44 transposed = b;
    transposed.Transpose();
    EXPECT_EQ(transposed, b.GetTransposed());
    EXPECT_EQ(transposed.GetRow(3), Vec4(13, 14, 15, 16));
    transposed.SetIdentity();
    EXPECT_EQ(transposed, Mtx44::Identity());
    transposed.SetZero();
    EXPECT_EQ(transposed, Mtx44::Zero());
}

// Row r takes component r of the scale; the 4x4's row 3 (0, 0, 0, 1) is left alone.
TEST(Matrix, ScaleRowsScalesEachRowByItsComponent) {
    Mtx33 rows(1, 1, 1, 1, 1, 1, 1, 1, 1);
    rows.ScaleRows({2, 3, 4});
    EXPECT_EQ(rows, Mtx33(2, 2, 2, 3, 3, 3, 4, 4, 4));
    Mtx44 t = Mtx44::Translation({1, 1, 1});
    t.ScaleRows({2, 3, 4});
    // Row 0 (1, 0, 0, 1) becomes (2, 0, 0, 2): the translation column is scaled with its row.
    EXPECT_EQ(t, Mtx44(2, 0, 0, 2, 0, 3, 0, 3, 0, 0, 4, 4, 0, 0, 0, 1));
}

TEST(Matrix, TranslationAndScaleTranslationPlaceTheirElements) {
    struct Case {
        const char* name;
        Mtx44 matrix;
        Mtx44 expected;
    } cases[] = {
        {"translation", Mtx44::Translation({7, -8, 9}), Mtx44(1, 0, 0, 7, 0, 1, 0, -8, 0, 0, 1, 9, 0, 0, 0, 1)},
        {"no translation", Mtx44::Translation({0, 0, 0}), Mtx44::Identity()},
        {"scale and translation", Mtx44::ScaleTranslation({2, 3, 4}, {5, 6, 7}),
         Mtx44(2, 0, 0, 5, 0, 3, 0, 6, 0, 0, 4, 7, 0, 0, 0, 1)},
        {"zero scale", Mtx44::ScaleTranslation({0, 0, 0}, {1, 2, 3}),
         Mtx44(0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.matrix, c.expected);
    }
    // Scale comes before translation: (1, 1, 1) scales to (2, 3, 4), then moves to (3, 4, 5).
    EXPECT_EQ(Mtx44::ScaleTranslation({2, 3, 4}, {1, 1, 1}).TransformPoint(Vec3(1, 1, 1)), Vec3(3, 4, 5));
}

// Translate is M = T * M: the move comes after what the matrix already did, so a rotated
// transform is moved along the world axes, not its own.
TEST(Matrix, TranslateMovesAfterTheTransform) {
    Mtx44 moved = Mtx44::RotationZ(kHalfPi);
    moved.Translate({0, 0, 5});
    // (1, 0, 0) turns to (0, 1, 0), then moves 5 along world Z.
    ExpectNear(moved.TransformPoint(Vec3(1, 0, 0)), {0, 1, 5}, kTolerance);
    Mtx44 twice = Mtx44::Identity();
    twice.Translate({1, 2, 3});
    twice.Translate({1, 2, 3});
    // Repeated translations add: (1, 2, 3) twice gives (2, 4, 6).
    EXPECT_EQ(twice, Mtx44::Translation({2, 4, 6}));
    Mtx44 turned = Mtx44::Translation({10, 0, 0});
    // PostRotateZ turns after the translation: the origin moves to (10, 0, 0), then turns to (0,
    // 10, 0).
    turned.PostRotateZ(kHalfPi);
    ExpectNear(turned.TransformPoint(Vec3(0, 0, 0)), {0, 10, 0}, kTolerance);
}

TEST(Matrix, ProductAppliesTheRightFactorFirst) {
    // Translate after rotating: (1, 0, 0) turns to (0, 1, 0), then moves by (10, 0, 0).
    Mtx44 m = Mtx44::Translation({10, 0, 0}) * Mtx44::RotationZ(kHalfPi);
    ExpectNear(m.TransformPoint(Vec3(1, 0, 0)), {10, 1, 0}, kTolerance);
    // Translation is applied first here: (1, 0, 0) moves to (11, 0, 0), then turns to (0, 11, 0).
    Mtx44 r = Mtx44::RotationZ(kHalfPi) * Mtx44::Translation({10, 0, 0});
    ExpectNear(r.TransformPoint(Vec3(1, 0, 0)), {0, 11, 0}, kTolerance);
    // A direction ignores the translation, so (1, 0, 0) only turns.
    ExpectNear(r.TransformDirection({1, 0, 0}), {0, 1, 0}, kTolerance);
    // The Vec4 form passes w through: 7 in, 7 out.
    Vec4 p = r.TransformPoint(Vec4(1, 0, 0, 7));
    EXPECT_EQ(p.w, 7.0f);
    // The full product with w = 0 likewise drops the translation.
    Vec4 full = r * Vec4(1, 0, 0, 0);
    ExpectNear(full.XYZ(), {0, 1, 0}, kTolerance);
}

// Y turns +Z to +X; 120 degrees (2.0943951 radians) about (1, 1, 1) carries X to Y. A rotation
// vector's length is its angle, so (0, 0, pi) sends +X to -X, and a zero vector leaves points
// alone; every rotation has determinant 1.
TEST(Matrix, RotationsAboutEachAxisAreRightHanded) {
    struct Case {
        const char* name;
        Mtx33 rotation;
        Vec3 in, out;
    } cases[] = {
        {"X", Mtx33::RotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"Y", Mtx33::RotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"Z", Mtx33::RotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"-Z", Mtx33::RotationZ(-kHalfPi), {1, 0, 0}, {0, -1, 0}},
        {"axis Z", Mtx33::RotationAxisAngle(kHalfPi, {0, 0, 1}), {1, 0, 0}, {0, 1, 0}},
        {"axis (1,1,1) 120 degrees",
         Mtx33::RotationAxisAngle(2.0943951f, Vec3(1, 1, 1).GetNormalized()),
         {1, 0, 0},
         {0, 1, 0}},
        {"rotation vector", Mtx33::RotationVector({0, kHalfPi, 0}), {0, 0, 1}, {1, 0, 0}},
        {"rotation vector with no unit length", Mtx33::RotationVector({0, 0, 2 * kHalfPi}), {1, 0, 0}, {-1, 0, 0}},
        {"zero rotation vector", Mtx33::RotationVector({0, 0, 0}), {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.rotation * c.in, c.out, kTolerance);
        EXPECT_NEAR(c.rotation.GetDeterminant(), 1.0f, 1e-6f);
    }
    // Tolerance 0: the 4x4 rotation equals the 3x3 one embedded exactly.
    ExpectNear(Mtx44::RotationX(kHalfPi), Mtx44(Mtx33::RotationX(kHalfPi)), 0);
    EXPECT_EQ(Mtx44::RotationY(1.0f).m[15], 1.0f);
    // The double type names this builder AxisAngle; acos(0) is pi/2 in double precision.
    ExpectNear(Mtx33d::AxisAngle(std::acos(0.0), {0, 0, 1}) * Vec3d(1, 0, 0), Vec3d(0, 1, 0), kDoubleTolerance);
}

TEST(Matrix, PreRotationIsAppliedFirstAndPostRotationLast) {
    Mtx33 pre = Mtx33::RotationX(kHalfPi);
    pre.PreRotateZ(kHalfPi);
    ExpectNear(pre * Vec3(1, 0, 0), {0, 0, 1}, kTolerance);  // Z: to +Y, then X: to +Z
    Mtx33 post = Mtx33::RotationX(kHalfPi);
    post.PostRotateZ(kHalfPi);
    ExpectNear(post * Vec3(1, 0, 0), {0, 1, 0}, kTolerance);  // X leaves +X, then Z: to +Y

    Mtx33 axis = Mtx33::RotationX(kHalfPi);
    // Neither SetRotationAxisAngle nor RotateByVector replaces the existing X rotation; each
    // applies Z after it, matching post.
    axis.SetRotationAxisAngle(kHalfPi, 0, 0, 1);
    ExpectNear(axis, post, kMatrixTolerance);
    Mtx33 byVector = Mtx33::RotationX(kHalfPi);
    byVector.RotateByVector({0, 0, kHalfPi});
    ExpectNear(byVector, post, kMatrixTolerance);
    Mtx44 pre44 = Mtx44::RotationX(kHalfPi);
    pre44.PreRotateZ(kHalfPi);
    // The 4x4 PreRotateZ gives the embedded 3x3 result.
    ExpectNear(Mtx44(pre), pre44, kMatrixTolerance);
}

TEST(Matrix, DeterminantAndInverse) {
    Mtx33 a(1, 2, 0, 0, 1, 0, 0, 0, 2);
    EXPECT_EQ(a.GetDeterminant(), 2.0f);
    // Traced: the determinant is 1 * 1 * 2 = 2, and undoing row 0's 2 * y gives -2 in the inverse,
    // with 1/2 for the z scale.
    EXPECT_EQ(a.GetInverse(), Mtx33(1, -2, 0, 0, 1, 0, 0, 0, 0.5f));

    // Rotation by +90 degrees about Z, then translation (1, 2, 3): the inverse undoes both.
    Mtx44 t(0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
    // The inverse transposes the rotation and moves by its negation of the rotated offset: R^T (1,
    // 2, 3) = (2, -1, 3), so (-2, 1, -3).
    EXPECT_EQ(t.GetInverse(), Mtx44(0, 1, 0, -2, -1, 0, 0, 1, 0, 0, 1, -3, 0, 0, 0, 1));
    // Row 3 lies below the diagonal, so the determinant is 2 * 3 * 4 = 24; swapping rows 0 and 1
    // gives -24.
    Mtx44 lower(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
    EXPECT_EQ(lower.GetDeterminant(), 24.0f);
    Mtx44 swapped(0, 3, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
    EXPECT_EQ(swapped.GetDeterminant(), -24.0f);

    Mtx44 dense(4, 7, 2, 3, 0, 5, 1, 8, 6, 2, 9, 1, 3, 3, 1, 5);
    // Both orders are checked, at the looser 1e-5 for float 4x4 rounding.
    ExpectNear(dense * dense.GetInverse(), Mtx44::Identity(), 1e-5);
    ExpectNear(dense.GetInverse() * dense, Mtx44::Identity(), 1e-5);
    Mtx33 dense3(4, 7, 2, 0, 5, 1, 6, 2, 9);
    ExpectNear(dense3 * dense3.GetInverse(), Mtx33::Identity(), 1e-6);
}

TEST(Matrix, SingularInverseIsTheZeroMatrix) {
    // Row 1 is twice row 0, so the determinant is 0 and the inverse comes back as the zero matrix.
    Mtx33 singular3(1, 2, 3, 2, 4, 6, 0, 0, 1);
    EXPECT_EQ(singular3.GetDeterminant(), 0.0f);
    EXPECT_EQ(singular3.GetInverse(), Mtx33::Zero());
    EXPECT_EQ(Mtx44::Zero().GetInverse(), Mtx44::Zero());
    Mtx44 singular4(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(singular4.GetInverse(), Mtx44::Zero());

    // A NaN element does not yield the zero matrix; it spreads into the result.
    Mtx33 nan = Mtx33::Identity();
    nan.m[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(nan.GetInverse().m[4]));
}

TEST(Matrix, OrthonormalizeKeepsTheThirdColumnsDirection) {
    // Orthonormalize keeps column 2's direction, rebuilds column 1 as column 2 cross column 0, and
    // yields a rotation.
    Mtx33 skewed = Mtx33::FromColumns({1, 0.1f, 0}, {0.2f, 1, 0.1f}, {0, 0.1f, 2});
    Mtx33 fixed = skewed;
    fixed.Orthonormalize();
    ExpectNear(fixed.GetTransposed() * fixed, Mtx33::Identity(), kMatrixTolerance);
    EXPECT_NEAR(fixed.GetDeterminant(), 1.0f, 1e-6f);
    ExpectNear(fixed.GetColumn(2), skewed.GetColumn(2).GetNormalized(), kTolerance);
    ExpectNear(fixed.GetColumn(1), skewed.GetColumn(2).Cross(skewed.GetColumn(0)).GetNormalized(), kTolerance);

    Mtx33d skewedD;
    for (int i = 0; i < 9; ++i) skewedD.m[i] = skewed.m[i];
    // The double version lands within 1e-6 of the float result.
    skewedD.Orthonormalize();
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(skewedD.m[i], fixed.m[i], 1e-6);

    // The second variant only scales each column to length 1: no column is rebuilt.
    Mtx33 columns = Mtx33::FromColumns({3, 0, 4}, {0, 2, 0}, {1, 1, 0});
    columns.NormalizeColumns();
    ExpectNear(columns, Mtx33::FromColumns({0.6f, 0, 0.8f}, {0, 1, 0}, Vec3(1, 1, 0).GetNormalized()),
               kMatrixTolerance);
    // Column 0 is (0, 0, 5) and column 1 (0, 2, 0), so m[6] and m[4] each become 1.
    Mtx33d columnsD(0, 0, 0, 0, 2, 0, 5, 0, 0);
    columnsD.NormalizeColumns();
    EXPECT_EQ(columnsD.m[6], 1.0);
    EXPECT_EQ(columnsD.m[4], 1.0);
}

TEST(Matrix, LookAtPointsLocalZAlongTheDirection) {
    // Direction length does not matter: (3, 0, 0) gives the same as a quarter turn about Y.
    EXPECT_EQ(Mtx33::LookAt({0, 0, 1}, {0, 1, 0}), Mtx33::Identity());
    ExpectNear(Mtx33::LookAt({3, 0, 0}, {0, 1, 0}), Mtx33::RotationY(kHalfPi), kMatrixTolerance);
    Mtx33 tilted = Mtx33::LookAt({0, -1, 1}, {0, 1, 0});
    ExpectNear(tilted.GetColumn(2), Vec3(0, -1, 1).GetNormalized(), kTolerance);
    ExpectNear(tilted.GetTransposed() * tilted, Mtx33::Identity(), kMatrixTolerance);
    // Up keeps a positive y even with the direction tilted down.
    EXPECT_GT(tilted.GetColumn(1).y, 0.0f);
    // A direction parallel to up gives non-finite elements.
    EXPECT_FALSE(std::isfinite(Mtx33::LookAt({0, 2, 0}, {0, 1, 0}).m[0]));

    Mtx33d d = Mtx33d::LookAt({3, 0, 0}, {0, 1, 0});
    ExpectNear(d * Vec3d(0, 0, 1), Vec3d(1, 0, 0), kDoubleTolerance);
}

TEST(Matrix, ViewMatrixLooksAlongLocalMinusZ) {
    // A camera at (0, 0, 5) looking at the origin puts the origin 5 units down its -Z.
    Mtx44 front = Mtx44::View({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(front.TransformPoint(Vec3(0, 0, 0)), Vec3(0, 0, -5));
    EXPECT_EQ(front.TransformPoint(Vec3(0, 0, 5)), Vec3(0, 0, 0));
    EXPECT_EQ(front.GetRow(3), Vec4(0, 0, 0, 1));

    // Camera on +X looking at the origin: world -Z is to its right.
    Mtx44 side = Mtx44::View(3, 0, 0, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(side, Mtx44(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -3, 0, 0, 0, 1));
    EXPECT_EQ(side.TransformPoint(Vec3(3, 0, -1)), Vec3(1, 0, 0));
}

TEST(Matrix, SkewIsTheCrossProduct) {
    Vec3 a(1, -2, 3), b(4, 5, -6);
    // Skew(a) is the matrix whose product with b is a cross b.
    EXPECT_EQ(Mtx33::Skew(a) * b, a.Cross(b));
}

TEST(Matrix, PrintWritesEightWideFields) {
    // Each element is printed with six decimals and a following space, one line per row.
    testing::internal::CaptureStdout();
    Mtx33::Identity().Print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1.000000 0.000000 0.000000 \n0.000000 1.000000 0.000000 \n0.000000 0.000000 1.000000 \n");
    testing::internal::CaptureStdout();
    // A 4x4 prints four lines, with a negative value taking one extra character.
    Mtx44::Diagonal(-1, 2, 3).Print();
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.substr(0, 40), "-1.000000 0.000000 0.000000 0.000000 \n0.");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

}  // namespace
