// Building whole transforms: which steps they get and what they do to colours.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>
#include <vector>

#include "image/ColorTransform.h"

using namespace gfx;

namespace {

ColorTransformBuildOptions Build(int srcDepth, int dstDepth, bool toneMap) {
    ColorTransformBuildOptions o;
    o.disableSimplify = 0;
    o.srcBitDepth = srcDepth;
    o.dstBitDepth = dstDepth;
    o.toneMapPqAndHlg = toneMap;
    return o;
}

std::vector<float> Apply(const ColorTransform& t, std::vector<float> v,
                         const ColorTransformOptions& options = ColorTransformOptions()) {
    t.Transform(v.data(), v.size() / 3, options);
    return v;
}

void ExpectTriple(const std::vector<float>& v, float r, float g, float b, float tol) {
    ASSERT_GE(v.size(), 3u);
    EXPECT_NEAR(v[0], r, tol);
    EXPECT_NEAR(v[1], g, tol);
    EXPECT_NEAR(v[2], b, tol);
}

template <typename T>
bool Is(const ColorTransformStepPtr& step) {
    return typeid(*step) == typeid(T);
}

const ColorTransformBuildOptions kHdrSave = Build(32, 16, false);

}  // namespace

TEST(ColorTransform, HdrSaveSimplifiesToFourSteps) {
    const ColorTransformInternal t(ScrgbLinearSpec(), BT2020PQSpec(), kHdrSave);
    ASSERT_EQ(t.StepCount(), 4u);
    auto it = t.steps().begin();
    EXPECT_TRUE(Is<ColorTransformSrcNitsToSdrRelative>(*it++));
    ASSERT_TRUE(Is<ColorTransformMatrix>(*it));
    // BT.709 to BT.2020 primaries (through XYZ D50; both whites are D65).
    const Matrix44& m = static_cast<const ColorTransformMatrix&>(**it++).matrix();
    const float bt2087[3][3] = {{0.6274f, 0.3293f, 0.0433f}, {0.0691f, 0.9195f, 0.0114f}, {0.0164f, 0.0880f, 0.8956f}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.rc(r, c), bt2087[r][c], 1e-3f) << r << "," << c;
        EXPECT_NEAR(m.rc(r, 3), 0.0f, 1e-7f);
    }
    EXPECT_TRUE(Is<ColorTransformSdrToDstNitsRelative>(*it++));
    EXPECT_TRUE(Is<ColorTransformPQFromLinear>(*it++));
}

TEST(ColorTransform, HdrSaveEncodesScrgbAsPqOf80NitsPerUnit) {
    const ColorTransformInternal t(ScrgbLinearSpec(), BT2020PQSpec(), kHdrSave);
    const auto v = Apply(t, {1, 1, 1, 1, 0, 0, 0.25f, 0.5f, 2.0f, 125, 125, 125});
    ExpectTriple({v[0], v[1], v[2]}, 0.4858568f, 0.4858568f, 0.4858568f, 1e-5f);
    ExpectTriple({v[3], v[4], v[5]}, 0.4406460f, 0.2550046f, 0.1642357f, 5e-4f);
    ExpectTriple({v[6], v[7], v[8]}, 0.4005608f, 0.4192515f, 0.5473249f, 5e-4f);
    ExpectTriple({v[9], v[10], v[11]}, 1.0f, 1.0f, 1.0f, 1e-4f);  // 10000 nits

    // The same transform unsimplified gives the same colours.
    ColorTransformBuildOptions raw = kHdrSave;
    raw.disableSimplify = 1;
    const ColorTransformInternal full(ScrgbLinearSpec(), BT2020PQSpec(), raw);
    EXPECT_GT(full.StepCount(), t.StepCount());
    const auto w = Apply(full, {1, 1, 1, 1, 0, 0, 0.25f, 0.5f, 2.0f, 125, 125, 125});
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(w[i], v[i], 1e-5f) << i;

    std::vector<float> untouched = {0.5f, 0.5f, 0.5f};
    t.TransformDefault(untouched.data(), 0);
    EXPECT_EQ(untouched[0], 0.5f);
}

TEST(ColorTransform, SameSpaceSimplifiesToNothing) {
    const ColorSpec cases[] = {ColorSpec(1, 14, 1, 2), ColorSpec(1, 14, 2, 1), ColorSpec(7, 16, 8, 1),
                               ColorSpec(12, 4, 5, 2)};
    for (const ColorSpec& s : cases) {
        const ColorTransformInternal t(s, s, Build(10, 10, false));
        EXPECT_TRUE(t.IsIdentity()) << int(s.primaries) << "/" << int(s.transfer) << "/" << int(s.matrix);
        EXPECT_EQ(t.StepCount(), 0u);
    }
}

TEST(ColorTransform, InvalidSourceIsIdentityInvalidDestinationOnlyDecodesYuv) {
    const ColorTransformInternal none(ColorSpec(), BT2020PQSpec(), kHdrSave);
    EXPECT_TRUE(none.IsIdentity());
    const auto same = Apply(none, {0.1f, 0.2f, 0.3f});
    ExpectTriple(same, 0.1f, 0.2f, 0.3f, 0);

    // 8-bit limited BT.709: codes (235, 128, 128). The chroma offset of the
    // range step leaves 1/448 of chroma at code 128.
    const ColorTransformInternal yuv(ColorSpec(1, 1, 2, 1), ColorSpec(), Build(8, 8, false));
    ASSERT_EQ(yuv.StepCount(), 1u);
    const float d = 1.0f / 448;
    const float kr = 0.2126f, kb = 0.0722f, kg = 1 - kr - kb;
    ExpectTriple(Apply(yuv, {235 / 255.0f, 128 / 255.0f, 128 / 255.0f}), 1 + 2 * (1 - kr) * d,
                 1 - (2 * kr * (1 - kr) + 2 * kb * (1 - kb)) / kg * d, 1 + 2 * (1 - kb) * d, 1e-5f);
}

TEST(ColorTransform, GbrPutsTheRangeStepAfterTheReorder) {
    // Coded (G, B, R) = (235, 16, 16) in limited range is pure green.
    const ColorTransformInternal t(ColorSpaceFromCicp(1, 13, 0, 1), ColorSpec(1, 14, 1, 2), Build(8, 8, false));
    ExpectTriple(Apply(t, {235 / 255.0f, 16 / 255.0f, 16 / 255.0f}), 0, 1, 0, 1e-4f);
}

TEST(ColorTransform, PqSourceToneMapsPeakToSdrWhite) {
    const ColorSpec pq2020(7, 17, 1, 2);
    const ColorTransformInternal mapped(pq2020, BT2020LinearSpec(), Build(10, 32, true));
    ExpectTriple(Apply(mapped, {1, 1, 1}), 1, 1, 1, 1e-3f);
    ExpectTriple(Apply(mapped, {0, 0, 0}), 0, 0, 0, 1e-7f);
    // 0.75 is about 983 nits: 4.84 times SDR white, tone-mapped to 0.83.
    ExpectTriple(Apply(mapped, {0.75f, 0.75f, 0.75f}), 0.8305456f, 0.8305456f, 0.8305456f, 1e-3f);

    const ColorTransformInternal plain(pq2020, BT2020LinearSpec(), Build(10, 32, false));
    ExpectTriple(Apply(plain, {1, 1, 1}), 10000 / 203.0f, 10000 / 203.0f, 10000 / 203.0f, 0.05f);
}

TEST(ColorTransform, AvifDecodeTargets) {
    const ColorSpec pqYuv = ColorSpaceFromCicp(9, 16, 9, 2);
    const std::vector<float> white = {1.0f, 0.5f, 0.5f};

    // Half-float and float targets: scRGB, PQ 1.0 = 125 with SDR white 203.
    const ColorTransformInternal scrgb(pqYuv, ScrgbLinearSpec(), Build(10, 10, false));
    ExpectTriple(Apply(scrgb, white), 125, 125, 125, 0.05f);
    ColorTransformOptions dim;
    dim.sdrWhiteNits = 100;  // only the output scaling follows it
    ExpectTriple(Apply(scrgb, white, dim), 10000 / 203.0f * 100 / 80, 10000 / 203.0f * 100 / 80,
                 10000 / 203.0f * 100 / 80, 0.05f);

    // 8-bit targets: linear BT.709 relative to SDR white, tone-mapped; the
    // linear destination curve is removed.
    const ColorTransformInternal sdr(pqYuv, LinearExtendedBT709Spec(), Build(10, 8, true));
    for (const ColorTransformStepPtr& s : sdr.steps())
        EXPECT_FALSE(Is<ColorTransformSkTransferFn>(s));
    ExpectTriple(Apply(sdr, white), 1, 1, 1, 1e-3f);

    // HLG: 1.0 is 1000 nits, also tone-mapped onto SDR white.
    const ColorTransformInternal hlg(ColorSpaceFromCicp(9, 18, 9, 2), LinearExtendedBT709Spec(),
                                     Build(10, 8, true));
    ExpectTriple(Apply(hlg, white), 1, 1, 1, 1e-3f);
}

TEST(ColorTransform, ConstantLuminanceSourceBackToRgbAfterLinearising) {
    const ColorTransformInternal t(ColorSpec(7, 9, 9, 2), BT2020LinearSpec(), Build(10, 10, false));
    const float r = 0.4f - 0.2f * 1.7182f, b = 0.4f + 0.1f * 1.582f;
    ExpectTriple(Apply(t, {0.4f, 0.6f, 0.3f}), r, (0.4f - 0.2627f * r - 0.0593f * b) / 0.678f, b, 1e-5f);
}

TEST(ColorTransform, CustomAndDedicatedEncodings) {
    // A custom gamma-2 source with the RGB matrix is mirrored for negatives.
    ColorSpec custom(1, 22, 1, 2);
    const float gamma2[7] = {1, 0, 0, 0, 0, 0, 2};
    std::copy(std::begin(gamma2), std::end(gamma2), custom.customTransfer);
    const ColorTransformInternal fromCustom(custom, ColorSpec(1, 9, 1, 2), Build(8, 8, false));
    ExpectTriple(Apply(fromCustom, {0.5f, -0.5f, 1.0f}), 0.25f, -0.25f, 1.0f, 1e-6f);

    // HLG destination: SDR white encodes to 0.5.
    const ColorTransformInternal toHlg(BT2020LinearSpec(), ColorSpec(7, 19, 1, 2), Build(8, 10, false));
    ExpectTriple(Apply(toHlg, {1, 1, 1}), 0.5f, 0.5f, 0.5f, 1e-5f);

    // scRGB destination: SDR white is 203/80.
    const ColorTransformInternal toScrgb(ColorSpec(1, 14, 1, 2), ScrgbLinearSpec(), Build(8, 16, false));
    ExpectTriple(Apply(toScrgb, {1, 1, 1}), 203 / 80.0f, 203 / 80.0f, 203 / 80.0f, 1e-4f);

    // Logarithmic destination through its dedicated curve.
    const ColorTransformInternal toLog(ColorSpec(1, 9, 1, 2), ColorSpec(1, 10, 1, 2), Build(8, 8, false));
    ExpectTriple(Apply(toLog, {0.1f, 1.0f, 0.001f}), 0.5f, 1.0f, 0.0f, 1e-5f);
}

TEST(ColorTransform, SingularMatrixIsUsedUnchangedForItsInverse) {
    // Custom primaries whose matrix cannot be inverted: the XYZ-to-RGB step
    // is that matrix itself.
    ColorSpec singular(15, 9, 1, 2);
    std::fill(std::begin(singular.customPrimaryMatrix), std::end(singular.customPrimaryMatrix), 0.5f);
    const ColorTransformInternal t(ColorSpec(1, 9, 1, 2), singular, Build(8, 8, false));
    // RGB white is the D50 white in XYZ; each output is half the XYZ sum.
    const float half = 0.5f * (0.34567f / 0.3585f + 1.0f + (1.0f - 0.34567f - 0.3585f) / 0.3585f);
    ExpectTriple(Apply(t, {1, 1, 1}), half, half, half, 5e-4f);
}
