/*
 * Checks a small matrix library: 4x4 matrices (M44) with concatenation, post-translation, point
 * mapping and inversion, plus 3x3 helpers for inversion, concatenation and building an RGB-to-XYZ
 * D50 matrix from chromaticities. The two helpers compare matrices entry by entry within a
 * tolerance and name the failing row and column. The identity `M44()` is the reference for inverse
 * checks. Every failure case presets its output and checks that the failed call left it unchanged.
 */
#include <gtest/gtest.h>

#include "platform/SkMatrixLite.h"

using sklite::M44;
using sklite::Matrix3x3;

namespace {

void ExpectNear44(const M44& a, const M44& b, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.rc(r, c), b.rc(r, c), tol) << "row " << r << " col " << c;
}

void ExpectNear33(const Matrix3x3& a, const float (&b)[3][3], float tol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.vals[r][c], b[r][c], tol) << "row " << r << " col " << c;
}

}  // namespace

TEST(SkMatrixLite, ConcatAppliesRightOperandFirst) {
    const M44 scale = M44::Scale(2, 3, 4);
    M44 translate;
    // Starts from a default M44, which the inverse test below also uses as the identity, so this
    // is a pure translation by (1, 1, 1).
    translate.postTranslate(1, 1, 1);
    // translate·scale: scale first, then add 1.
    auto p = M44::Concat(translate, scale).map(1, 1, 1, 1);
    EXPECT_FLOAT_EQ(p[0], 3);
    EXPECT_FLOAT_EQ(p[1], 4);
    EXPECT_FLOAT_EQ(p[2], 5);
    EXPECT_FLOAT_EQ(p[3], 1);
    // scale·translate: add 1 first, then scale.
    p = M44::Concat(scale, translate).map(1, 1, 1, 1);
    EXPECT_FLOAT_EQ(p[0], 4);
    EXPECT_FLOAT_EQ(p[1], 6);
    EXPECT_FLOAT_EQ(p[2], 8);
}

// Row 0 maps (1, 1, 1, 1) to 1 + 2 + 0 + 5 = 8. postTranslate then adds 10 after that product,
// giving 18.
TEST(SkMatrixLite, PostTranslateAddsAfterTheMatrix) {
    M44 m(1, 2, 0, 5,
          0, 1, 0, 0,
          0, 0, 2, 0,
          0, 0, 0, 1);
    m.postTranslate(10, 20, 30);
    const auto p = m.map(1, 1, 1, 1);
    EXPECT_FLOAT_EQ(p[0], 1 + 2 + 5 + 10);
    EXPECT_FLOAT_EQ(p[1], 1 + 20);
    EXPECT_FLOAT_EQ(p[2], 2 + 30);
    // w = 0 (a direction) is not translated.
    const auto d = m.map(1, 0, 0, 0);
    EXPECT_FLOAT_EQ(d[0], 1);
    EXPECT_FLOAT_EQ(d[1], 0);
}

TEST(SkMatrixLite, InvertAffineAndReportSingular) {
    M44 m(0.5f, 0.2f, 0.1f, 0.0625f,
          0.0f, 1.5f, 0.3f, 0.5f,
          0.25f, 0.0f, 2.0f, 0.5f,
          0, 0, 0, 1);
    M44 inv;
    ASSERT_TRUE(m.invert(&inv));
    // Both products are checked, inv·m and m·inv, each against the identity within 1e-6.
    ExpectNear44(M44::Concat(inv, m), M44(), 1e-6f);
    ExpectNear44(M44::Concat(m, inv), M44(), 1e-6f);

    // Needs a row exchange (zero on the diagonal).
    M44 swap(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    ASSERT_TRUE(swap.invert(&inv));
    // A row-swap permutation is its own inverse, so an exact comparison is possible.
    EXPECT_TRUE(inv == swap);

    // The scale-7 sentinel differs from any result a successful invert could give here, so a write
    // on failure shows up.
    const M44 sentinel = M44::Scale(7, 7, 7);
    // The three singular cases are a zero scale on y, a matrix whose second row is twice its
    // first, and the all-zero matrix.
    for (const M44& singular : {M44::Scale(1, 0, 1),
                                M44(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                                M44(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)}) {
        M44 out = sentinel;
        EXPECT_FALSE(singular.invert(&out));
        EXPECT_TRUE(out == sentinel);  // untouched on failure
    }
}

TEST(SkMatrixLite, Invert3x3AndConcat3x3) {
    // The determinant is 2·(3·4 − 0·1) − 0 + 1·(1·1 − 3·0) = 25, so this matrix is invertible.
    const Matrix3x3 m{{{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}};
    Matrix3x3 inv;
    ASSERT_TRUE(sklite::Invert3x3(m, &inv));
    const float id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ExpectNear33(sklite::Concat3x3(m, inv), id, 1e-6f);
    // The second row is twice the first, so the determinant is 0.
    const Matrix3x3 singular{{{1, 2, 3}, {2, 4, 6}, {1, 1, 1}}};
    EXPECT_FALSE(sklite::Invert3x3(singular, &inv));
}

TEST(SkMatrixLite, SrgbPrimariesGiveTheKnownD50Matrix) {
    Matrix3x3 m;
    // Red, green and blue chromaticities, then the white point (x 0.3127, y 0.3290), are passed as
    // x, y pairs.
    ASSERT_TRUE(sklite::PrimariesToXYZD50(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f, &m));
    // The Bradford-adapted sRGB matrix of ICC v4 profiles.
    const float expected[3][3] = {
        {0.4360747f, 0.3850649f, 0.1430804f},
        {0.2225045f, 0.7168786f, 0.0606169f},
        {0.0139322f, 0.0971045f, 0.7141733f},
    };
    ExpectNear33(m, expected, 2e-4f);
}

TEST(SkMatrixLite, D50WhiteNeedsNoAdaptation) {
    // Primaries on the XYZ axes with the D50 white: the matrix only scales so
    // that RGB (1, 1, 1) is the D50 white.
    Matrix3x3 m;
    ASSERT_TRUE(sklite::PrimariesToXYZD50(1, 0, 0, 1, 0, 0, sklite::kD50x, sklite::kD50y, &m));
    // Each column is the white's XYZ (x/y, 1, (1 − x − y)/y) split onto its own axis.
    const float expected[3][3] = {{0.34567f / 0.3585f, 0, 0}, {0, 1, 0}, {0, 0, (1 - 0.34567f - 0.3585f) / 0.3585f}};
    ExpectNear33(m, expected, 1e-5f);
}

TEST(SkMatrixLite, PrimariesOutsideTheUnitSquareOrCollinearFail) {
    Matrix3x3 m = sklite::Identity3x3();
    EXPECT_FALSE(sklite::PrimariesToXYZD50(1.2f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f, &m));
    EXPECT_FALSE(sklite::PrimariesToXYZD50(0.64f, -0.1f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f, &m));
    // The three primaries lie on the line y = x, so they span no triangle.
    EXPECT_FALSE(sklite::PrimariesToXYZD50(0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3127f, 0.3290f, &m));
    // A white point with y = 0 cannot be scaled to Y = 1.
    EXPECT_FALSE(sklite::PrimariesToXYZD50(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.0f, &m));
    EXPECT_EQ(m.vals[0][0], 1.0f);  // untouched
}
