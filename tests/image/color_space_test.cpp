/*
 * Tests the colour-space tables and matrix builders: ColorSpec ids and validity, primaries and
 * their adapted RGB-to-XYZ matrices, and parametric transfer curves and their inverses. It also
 * covers the YUV transfer and range-adjust matrices and the mapping from CICP code points to ids.
 * Matrices are affine 4 x 4 transforms: the top three rows are compared within a tolerance and the
 * bottom row must be exactly 0 0 0 1. Unknown ids are expected to give zeros, identity or a false
 * return rather than partial data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "image/ColorSpace.h"

using namespace gfx;

namespace {

ColorSpec Spec(uint8_t p, uint8_t t, uint8_t m, uint8_t r) {
    return ColorSpec(p, t, m, r);
}

// The last row is compared exactly, so no builder may put anything but 0, 0, 0, 1 there.
void ExpectMatrix(const Matrix44& m, const float (&rows)[3][4], float tol = 1e-6f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.rc(r, c), rows[r][c], tol) << "row " << r << " col " << c;
    EXPECT_EQ(m.rc(3, 0), 0.0f);
    EXPECT_EQ(m.rc(3, 1), 0.0f);
    EXPECT_EQ(m.rc(3, 2), 0.0f);
    EXPECT_EQ(m.rc(3, 3), 1.0f);
}

// D50 white as XYZ with Y = 1, from chromaticity x = 0.34567, y = 0.3585: X = x / y ≈ 0.9642 and Z
// = (1 - x - y) / y ≈ 0.8252.
constexpr float kD50X = 0.34567f / 0.3585f;
constexpr float kD50Z = (1.0f - 0.34567f - 0.3585f) / 0.3585f;

}  // namespace

TEST(ColorSpec, ValidOnlyWithAllFourIds) {
    EXPECT_FALSE(ColorSpec().IsValid());
    EXPECT_TRUE(ScrgbLinearSpec().IsValid());
    EXPECT_FALSE(Spec(1, 1, 1, 0).IsValid());
    EXPECT_FALSE(Spec(0, 1, 1, 2).IsValid());
    const ColorSpec pq = BT2020PQSpec();
    EXPECT_EQ(pq.primaries, 7);
    EXPECT_EQ(pq.transfer, 17);
    EXPECT_EQ(pq.matrix, 1);
    EXPECT_EQ(pq.range, 2);
}

TEST(ColorSpec, PrimariesRows) {
    const Primaries bt2020 = GetPrimaries(7);
    EXPECT_FLOAT_EQ(bt2020.rx, 0.708f);
    EXPECT_FLOAT_EQ(bt2020.gy, 0.797f);
    EXPECT_FLOAT_EQ(bt2020.by, 0.046f);
    EXPECT_FLOAT_EQ(bt2020.wx, 0.3127f);
    const Primaries dci = GetPrimaries(9);
    EXPECT_FLOAT_EQ(dci.wx, 0.314f);
    EXPECT_FLOAT_EQ(dci.wy, 0.351f);
    const Primaries m = GetPrimaries(2);
    EXPECT_FLOAT_EQ(m.wx, 0.31f);
    EXPECT_FLOAT_EQ(m.wy, 0.316f);
    // Ids without a row, such as 0, 15, 16 and 200, give all-zero primaries rather than a default
    // set.
    for (uint8_t id : {0, 15, 16, 200}) {
        const Primaries none = GetPrimaries(id);
        EXPECT_EQ(none.rx + none.ry + none.gx + none.gy + none.bx + none.by + none.wx + none.wy, 0.0f)
            << int(id);
    }
}

TEST(ColorSpec, EveryPrimaryMatrixMapsRgbWhiteToD50) {
    // Bradford adaptation brings each white point onto D50, whatever the
    // primaries; this checks the whole table, including the axis-aligned
    // XYZ sets whose primaries have y = 0.
    for (uint8_t id = 1; id <= 14; ++id) {
        const Matrix3x3 m = GetPrimaryMatrix(Spec(id, 1, 1, 2));
        // Row sums are the XYZ of RGB (1, 1, 1), which is the matrix's white point.
        const float x = m.vals[0][0] + m.vals[0][1] + m.vals[0][2];
        const float y = m.vals[1][0] + m.vals[1][1] + m.vals[1][2];
        const float z = m.vals[2][0] + m.vals[2][1] + m.vals[2][2];
        EXPECT_NEAR(x, kD50X, 2e-4f) << int(id);
        EXPECT_NEAR(y, 1.0f, 2e-4f) << int(id);
        EXPECT_NEAR(z, kD50Z, 2e-4f) << int(id);
    }
    // The luminance row of BT.709 is the familiar one (after adaptation).
    const Matrix3x3 bt709 = GetPrimaryMatrix(Spec(1, 1, 1, 2));
    // These three sum to 1, the Y of D50 white.
    EXPECT_NEAR(bt709.vals[1][0], 0.2225f, 2e-4f);
    EXPECT_NEAR(bt709.vals[1][1], 0.7169f, 2e-4f);
    EXPECT_NEAR(bt709.vals[1][2], 0.0606f, 2e-4f);
}

TEST(ColorSpec, CustomInvalidAndUnknownPrimaryMatrices) {
    ColorSpec custom = Spec(15, 1, 1, 2);
    for (int i = 0; i < 9; ++i)
        custom.customPrimaryMatrix[i] = 0.1f * (i + 1);
    // Id 15 copies customPrimaryMatrix row by row into the 3 x 3 block with no translation.
    const Matrix44 m = GetPrimaryMatrix44(custom);
    ExpectMatrix(m, {{0.1f, 0.2f, 0.3f, 0}, {0.4f, 0.5f, 0.6f, 0}, {0.7f, 0.8f, 0.9f, 0}});
    for (uint8_t id : {0, 16}) {
        const Matrix44 identity = GetPrimaryMatrix44(Spec(id, 1, 1, 2));
        EXPECT_TRUE(identity == Matrix44()) << int(id);
    }
}

TEST(ColorSpec, TransferFunctionTable) {
    struct Row { uint8_t id; float g, a, b, c, d; };
    // sa = 1 / 1.055, sb = 0.055 / 1.055 and sc = 1 / 12.92 are the sRGB curve: (a x + b)^g from d
    // = 0.04045 up, c x below it. Rows with a = 1 and b = c = d = 0 are plain powers x^g, linear
    // when g = 1.
    const float sa = 0.9478673f, sb = 0.0521327f, sc = 0.0773994f, sd = 0.04045f;
    const Row rows[] = {
        {1, 2.4f, sa, sb, sc, sd},   {2, 1.961f, 1, 0, 0, 0}, {3, 1.801f, 1, 0, 0, 0},
        {4, 2.2f, 1, 0, 0, 0},       {5, 2.4f, 1, 0, 0, 0},   {6, 2.8f, 1, 0, 0, 0},
        {7, 2.4f, sa, sb, sc, sd},   {8, 2.222222f, 0.8996267f, 0.1003733f, 0.25f, 0.0912863f},
        {9, 1, 1, 0, 0, 0},          {14, 2.4f, sa, sb, sc, sd}, {15, 2.4f, sa, sb, sc, sd},
        {16, 2.4f, sa, sb, sc, sd},  {18, 2.6f, 1.0340805f, 0, 0, 0}, {20, 2.4f, sa, sb, sc, sd},
        {21, 1, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        TransferFn fn;
        ASSERT_TRUE(GetTransferFunction(r.id, &fn)) << int(r.id);
        EXPECT_FLOAT_EQ(fn.g, r.g) << int(r.id);
        EXPECT_FLOAT_EQ(fn.a, r.a) << int(r.id);
        EXPECT_FLOAT_EQ(fn.b, r.b) << int(r.id);
        EXPECT_FLOAT_EQ(fn.c, r.c) << int(r.id);
        EXPECT_FLOAT_EQ(fn.d, r.d) << int(r.id);
        EXPECT_EQ(fn.e, 0.0f);
        EXPECT_EQ(fn.f, 0.0f);
    }
    // Ids with no parametric curve return false, among them 17, the transfer of BT2020PQSpec.
    for (uint8_t id : {0, 10, 11, 12, 13, 17, 19, 22, 23, 24, 25, 26}) {
        TransferFn fn;
        EXPECT_FALSE(GetTransferFunction(id, &fn)) << int(id);
    }
    // The sRGB curve itself: the linear toe and the power segment.
    TransferFn srgb;
    GetTransferFunction(14, &srgb);
    EXPECT_NEAR(srgb.Eval(0.02f), 0.02f / 12.92f, 1e-7f);
    // 0.5 lies above d and takes the power segment: ((0.5 + 0.055) / 1.055)^2.4 = 0.5261^2.4 ≈
    // 0.2140. 0.02 lies below d and takes the toe 0.02 / 12.92.
    EXPECT_NEAR(srgb.Eval(0.5f), 0.2140411f, 1e-6f);
    EXPECT_NEAR(srgb.Eval(1.0f), 1.0f, 1e-6f);
}

TEST(ColorSpec, InvertingSrgbGivesTheEncodingCurve) {
    TransferFn srgb;
    ASSERT_TRUE(GetTransferFunction(14, &srgb));
    // Each segment is inverted on its own. The power part becomes 1.055 * x^(1/2.4) - 0.055,
    // written as (a x)^g + e with a = 1.055^2.4 and e = -0.055. The toe becomes slope 12.92, and
    // the breakpoint moves to the toe's output at d: 0.04045 / 12.92 ≈ 0.0031308.
    const TransferFn inv = InvertTransferFunction(srgb);
    EXPECT_FLOAT_EQ(inv.g, 1.0f / 2.4f);
    EXPECT_NEAR(inv.a, 1.1371189f, 1e-5f);  // 1.055^2.4
    EXPECT_EQ(inv.b, 0.0f);
    EXPECT_NEAR(inv.c, 12.92f, 1e-4f);
    EXPECT_NEAR(inv.d, 0.0031308f, 1e-7f);
    EXPECT_NEAR(inv.e, -0.055f, 1e-6f);
    EXPECT_EQ(inv.f, 0.0f);
    for (float x : {0.001f, 0.04f, 0.2f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(inv.Eval(srgb.Eval(x)), x, 2e-6f) << x;
}

TEST(ColorSpec, InverseTransferFunctionOfCustomScrgbAndMissing) {
    ColorSpec custom = Spec(1, 22, 1, 2);
    const float gamma2[7] = {1, 0, 0, 0, 0, 0, 2};  // a..f, then g
    std::copy(std::begin(gamma2), std::end(gamma2), custom.customTransfer);
    TransferFn fn;
    // A pure square inverts to power 0.5, so 0.25 maps back to 0.5; transfer 23 reads the same
    // custom values.
    ASSERT_TRUE(GetInverseTransferFunction(custom, std::nullopt, &fn));
    EXPECT_FLOAT_EQ(fn.g, 0.5f);
    EXPECT_FLOAT_EQ(fn.Eval(0.25f), 0.5f);
    custom.transfer = 23;
    ASSERT_TRUE(GetInverseTransferFunction(custom, std::nullopt, &fn));
    EXPECT_FLOAT_EQ(fn.g, 0.5f);

    // scRGB exists only with an SDR white: the inverse of slope 80/W.
    EXPECT_FALSE(GetInverseTransferFunction(ScrgbLinearSpec(), std::nullopt, &fn));
    // With W = 203, an input of 1.0 maps to 203 / 80 = 2.5375.
    ASSERT_TRUE(GetInverseTransferFunction(ScrgbLinearSpec(), 203.0f, &fn));
    EXPECT_FLOAT_EQ(fn.Eval(1.0f), 203.0f / 80.0f);

    // PQ has no parametric inverse here, while id 4's power 2.2 inverts to 1 / 2.2.
    EXPECT_FALSE(GetInverseTransferFunction(BT2020PQSpec(), std::nullopt, &fn));
    ASSERT_TRUE(GetInverseTransferFunction(Spec(1, 4, 1, 2), std::nullopt, &fn));
    EXPECT_FLOAT_EQ(fn.g, 1.0f / 2.2f);
}

TEST(ColorSpec, KrKbTransferMatrices) {
    struct Row { uint8_t id; float kr, kb; };
    const Row rows[] = {{2, 0.2126f, 0.0722f}, {3, 0.30f, 0.11f}, {4, 0.299f, 0.114f},
                        {5, 0.299f, 0.114f}, {6, 0.212f, 0.087f}, {8, 0.2627f, 0.0593f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.id));
        // kg makes the luma weights sum to 1, and u and v scale B - Y and R - Y into ±0.5 before
        // the 0.5 offset. For id 2, kg = 0.7152 and u = 0.5 / 0.9278 ≈ 0.5389.
        const float kg = 1 - r.kr - r.kb, u = 0.5f / (1 - r.kb), v = 0.5f / (1 - r.kr);
        ExpectMatrix(GetTransferMatrix(Spec(1, 1, r.id, 2), 8),
                     {{r.kr, kg, r.kb, 0}, {-u * r.kr, -u * kg, 0.5f, 0.5f}, {0.5f, -v * kg, -v * r.kb, 0.5f}});
        // White has no chroma; the matrix is the same at every depth.
        const auto w = GetTransferMatrix(Spec(1, 1, r.id, 2), 12).map(1, 1, 1, 1);
        // For white, Y = kr + kg + kb = 1 and both chroma rows cancel down to their 0.5 offset.
        EXPECT_NEAR(w[0], 1.0f, 1e-6f);
        EXPECT_NEAR(w[1], 0.5f, 1e-6f);
        EXPECT_NEAR(w[2], 0.5f, 1e-6f);
    }
}

TEST(ColorSpec, OtherTransferMatrices) {
    // YCgCo: the chroma offset depends on the depth; 16 counts as 10.
    const float h8 = 128.0f / 255.0f, h10 = 512.0f / 1023.0f;
    ExpectMatrix(GetTransferMatrix(Spec(1, 1, 7, 2), 8),
                 {{0.25f, 0.5f, 0.25f, 0}, {-0.25f, 0.5f, -0.25f, h8}, {0.5f, 0, -0.5f, h8}});
    ExpectMatrix(GetTransferMatrix(Spec(1, 1, 7, 2), 16),
                 {{0.25f, 0.5f, 0.25f, 0}, {-0.25f, 0.5f, -0.25f, h10}, {0.5f, 0, -0.5f, h10}});
    // Id 9's middle row uses the luma weights of id 8, while R and B pass straight through.
    ExpectMatrix(GetTransferMatrix(Spec(1, 1, 9, 2), 8),
                 {{1, 0, 0, 0}, {0.2627f, 0.678f, 0.0593f, 0}, {0, 0, 1, 0}});
    ExpectMatrix(GetTransferMatrix(Spec(1, 1, 10, 2), 8),
                 {{0, 1, 0, 0}, {0, -0.5f, 0.493283f, 0.5f}, {0.5f, -0.495951f, 0, 0.5f}});
    // GBR reorders R, G, B into G, B, R.
    const auto gbr = GetTransferMatrix(Spec(1, 1, 11, 2), 8).map(0.1f, 0.2f, 0.3f, 1);
    EXPECT_FLOAT_EQ(gbr[0], 0.2f);
    EXPECT_FLOAT_EQ(gbr[1], 0.3f);
    EXPECT_FLOAT_EQ(gbr[2], 0.1f);
    for (uint8_t id : {0, 1, 12, 40})
        EXPECT_TRUE(GetTransferMatrix(Spec(1, 1, id, 2), 8) == Matrix44()) << int(id);
}

TEST(ColorSpec, RangeAdjustMatrices) {
    // Limited range maps Y codes 16..235 onto 0..1: 16 / 255 * 255 / 219 - 16 / 219 = 0 and 235 /
    // 219 - 16 / 219 = 1. Chroma uses the 224-code span instead.
    const float sY8 = 255.0f / 219.0f, oY = -16.0f / 219.0f;
    const float sC8 = 255.0f / 224.0f, oC8 = (224.0f - 255.0f) / 448.0f;
    ExpectMatrix(GetRangeAdjustMatrix(Spec(1, 1, 2, 1), 8),
                 {{sY8, 0, 0, oY}, {0, sC8, 0, oC8}, {0, 0, sC8, oC8}});
    // Range 3 scales like limited range.
    EXPECT_TRUE(GetRangeAdjustMatrix(Spec(1, 1, 2, 3), 8) == GetRangeAdjustMatrix(Spec(1, 1, 2, 1), 8));
    // 8-bit codes 16 and 235 become 0 and 1.
    const auto black = GetRangeAdjustMatrix(Spec(1, 1, 5, 1), 8).map(16 / 255.0f, 0, 0, 1);
    const auto white = GetRangeAdjustMatrix(Spec(1, 1, 5, 1), 8).map(235 / 255.0f, 0, 0, 1);
    EXPECT_NEAR(black[0], 0.0f, 1e-6f);
    EXPECT_NEAR(white[0], 1.0f, 1e-6f);

    // 10 bits, and 16 treated as 10.
    const float sY10 = 1023.0f / 876.0f, sC10 = 1023.0f / 896.0f, oC10 = (896.0f - 1023.0f) / 1792.0f;
    ExpectMatrix(GetRangeAdjustMatrix(Spec(1, 1, 9, 1), 10),
                 {{sY10, 0, 0, oY}, {0, sC10, 0, oC10}, {0, 0, sC10, oC10}});
    EXPECT_TRUE(GetRangeAdjustMatrix(Spec(1, 1, 9, 1), 16) == GetRangeAdjustMatrix(Spec(1, 1, 9, 1), 10));

    // RGB-like matrices scale every channel like luma.
    for (uint8_t id : {0, 1, 7, 11}) {
        SCOPED_TRACE(int(id));
        // RGB-like ids give every channel the luma scale and offset, none the chroma ones.
        ExpectMatrix(GetRangeAdjustMatrix(Spec(1, 1, id, 1), 8), {{sY8, 0, 0, oY}, {0, sY8, 0, oY}, {0, 0, sY8, oY}});
    }
    // Full and invalid range, and unknown matrices: identity.
    EXPECT_TRUE(GetRangeAdjustMatrix(Spec(1, 1, 2, 2), 8) == Matrix44());
    EXPECT_TRUE(GetRangeAdjustMatrix(Spec(1, 1, 2, 0), 8) == Matrix44());
    EXPECT_TRUE(GetRangeAdjustMatrix(Spec(1, 1, 12, 1), 8) == Matrix44());
}

TEST(ColorSpec, CicpCodePointsMapToIds) {
    // Codes missing from these tables, 2 and 3 among them, must zero the whole spec, not just one
    // field.
    const std::map<int, int> primaries = {{1, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6},
                                          {9, 7}, {10, 8}, {11, 9}, {12, 10}};
    const std::map<int, int> transfers = {{1, 1},   {4, 4},   {5, 6},   {6, 7},   {7, 8},   {8, 9},
                                          {9, 10},  {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15},
                                          {15, 16}, {16, 17}, {17, 18}, {18, 19}};
    const std::map<int, int> matrices = {{0, 11}, {1, 2}, {4, 3}, {5, 4},  {6, 5},
                                         {7, 6},  {8, 7}, {9, 8}, {10, 9}, {11, 10}};
    auto expectInvalid = [](const ColorSpec& s) {
        EXPECT_EQ(s.primaries | s.transfer | s.matrix | s.range, 0);
    };
    // Each code is tried in one field while the other three hold valid codes, so only the field
    // under test decides validity.
    for (int code = 0; code <= 30; ++code) {
        SCOPED_TRACE(code);
        const ColorSpec p = ColorSpaceFromCicp(code, 1, 1, 2);
        if (primaries.count(code)) {
            EXPECT_EQ(p.primaries, primaries.at(code));
            EXPECT_EQ(p.transfer, 1);
            EXPECT_EQ(p.matrix, 2);
            EXPECT_EQ(p.range, 2);
        } else {
            expectInvalid(p);
        }
        const ColorSpec t = ColorSpaceFromCicp(1, code, 1, 1);
        if (transfers.count(code))
            EXPECT_EQ(t.transfer, transfers.at(code));
        else
            expectInvalid(t);
        const ColorSpec m = ColorSpaceFromCicp(1, 1, code, 1);
        if (matrices.count(code))
            EXPECT_EQ(m.matrix, matrices.at(code));
        else
            expectInvalid(m);
    }
    // The range id is taken as given; 0 makes the whole result invalid.
    EXPECT_EQ(ColorSpaceFromCicp(9, 16, 9, 1).range, 1);
    EXPECT_EQ(ColorSpaceFromCicp(9, 16, 9, 3).range, 3);
    expectInvalid(ColorSpaceFromCicp(9, 16, 9, 0));
    // Primaries 22 have no id: the colour space is invalid as a whole.
    expectInvalid(ColorSpaceFromCicp(22, 13, 6, 2));
    // The custom fields stay zero.
    const ColorSpec pq = ColorSpaceFromCicp(9, 16, 9, 2);
    for (float v : pq.customTransfer)
        EXPECT_EQ(v, 0.0f);
}
