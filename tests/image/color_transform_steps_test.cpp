// Each step of a colour transform on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/ColorMath.h"
#include "image/ColorTransformSteps.h"

using namespace gfx;

namespace {

// A default options object for the steps that ignore options; ApplyOne falls back to it when a
// test passes none.
const ColorTransformOptions kDefaults;

// Applies a step to one triple.
std::vector<float> ApplyOne(const ColorTransformStep& step, float r, float g, float b,
                       const ColorTransformOptions& options = kDefaults) {
    std::vector<float> v = {r, g, b};
    // The step works in place on interleaved RGB floats, and the count is in triples, so 1 here
    // means three floats.
    step.Apply(v.data(), 1, options);
    return v;
}

// Feeds x to all three channels and reads back only red; for a per-channel curve every channel
// gets the same value, so red stands for the curve at x.
float Eval(const ColorTransformPerChannelTransferFn& step, float x) {
    return ApplyOne(step, x, x, x)[0];
}

// The default tolerance is absolute, which suits values near 1; callers pass a looser one for
// large values or steep curves.
void ExpectTriple(const std::vector<float>& v, float r, float g, float b, float tol = 1e-6f) {
    EXPECT_NEAR(v[0], r, tol);
    EXPECT_NEAR(v[1], g, tol);
    EXPECT_NEAR(v[2], b, tol);
}

// The parametric sRGB decode curve, used both to build steps and as the reference those steps are
// checked against.
TransferFn Srgb() {
    TransferFn fn;
    GetTransferFunction(kTransferSRGB, &fn);
    return fn;
}

}  // namespace

TEST(ColorTransformSteps, MatrixAppliesAffinelyAndMergesInOrder) {
    ColorTransformMatrix scale(Matrix44::Scale(2, 3, 4));
    ExpectTriple(ApplyOne(scale, 1, 1, 1), 2, 3, 4);
    Matrix44 offset;
    offset.postTranslate(0.5f, 0, 0);
    ColorTransformMatrix add(offset);
    ExpectTriple(ApplyOne(add, 1, 1, 1), 1.5f, 1, 1);

    // The absorbing step is applied first: (1 + 0.5) · 2, not 1 · 2 + 0.5.
    ASSERT_TRUE(add.MergeNext(&scale));
    // After the merge, (1,1,1) first gets the offset, giving (1.5,1,1), and is then scaled by
    // (2,3,4), giving (3,3,4).
    ExpectTriple(ApplyOne(add, 1, 1, 1), 3, 3, 4);

    ColorTransformPQFromLinear pq;
    // A matrix merges only with a step it can fold into one affine map; a PQ curve is refused and
    // MergeNext returns false.
    EXPECT_FALSE(add.MergeNext(&pq));
}

// The bound is 1/256 ≈ 0.0039 per entry: 1.0038 and 0.9962 are 0.0038 from 1 and pass, 1.005 is
// outside it, and an offset of 0.01 on blue also fails.
TEST(ColorTransformSteps, MatrixIdentityWithinOneIn256) {
    EXPECT_TRUE(ColorTransformMatrix(Matrix44()).IsIdentity());
    EXPECT_TRUE(ColorTransformMatrix(Matrix44::Scale(1.0038f, 0.9962f, 1)).IsIdentity());
    EXPECT_FALSE(ColorTransformMatrix(Matrix44::Scale(1.005f, 1, 1)).IsIdentity());
    Matrix44 offset;
    offset.postTranslate(0, 0, 0.01f);
    EXPECT_FALSE(ColorTransformMatrix(offset).IsIdentity());
}

TEST(ColorTransformSteps, BT2020ConstantLuminanceToRYB) {
    // Five triples: the four-at-a-time loop and its remainder.
    std::vector<float> v;
    // Each input is read as (Y, Cb+0.5, Cr+0.5), so (0.4, 0.6, 0.3) means Y 0.4, Cb 0.1 and Cr
    // -0.2.
    for (int i = 0; i < 5; ++i)
        v.insert(v.end(), {0.4f, 0.6f, 0.3f});
    v[12] = 0.5f, v[13] = 0.5f, v[14] = 0.5f;  // neutral
    // The output order is (R, Y, B): green keeps Y. Each chroma factor depends on the sign:
    // negative Cr uses 1.7182, positive Cr uses 0.9938, positive Cb uses 1.582 and negative Cb
    // uses 1.9404.
    ColorTransformFromBT2020CL().Apply(v.data(), 5, kDefaults);
    for (int i = 0; i < 4; ++i) {
        // Cr' = -0.2 takes 1.7182, Cb' = 0.1 takes 1.582; Y stays in the middle.
        EXPECT_NEAR(v[i * 3 + 0], 0.4f - 0.2f * 1.7182f, 1e-6f);
        // Y is copied through, so a tighter tolerance applies.
        EXPECT_NEAR(v[i * 3 + 1], 0.4f, 1e-7f);
        EXPECT_NEAR(v[i * 3 + 2], 0.4f + 0.1f * 1.582f, 1e-6f);
    }
    // Chroma codes of 0.5 mean zero Cb and Cr, so the neutral fifth triple stays at 0.5.
    ExpectTriple({v[12], v[13], v[14]}, 0.5f, 0.5f, 0.5f);
    ExpectTriple(ApplyOne(ColorTransformFromBT2020CL(), 0.5f, 0.8f, 0.9f), 0.5f + 0.4f * 0.9938f, 0.5f,
                 0.5f + 0.3f * 1.582f);
    ExpectTriple(ApplyOne(ColorTransformFromBT2020CL(), 0.5f, 0.1f, 0.2f), 0.5f - 0.3f * 1.7182f, 0.5f,
                 0.5f - 0.4f * 1.9404f);
}

TEST(ColorTransformSteps, HlgReferenceOotf) {
    // BT.2020 luminance of (0.5, 0.25, 0.125) is 0.1314 + 0.1695 + 0.0074 ≈ 0.308, so the gain
    // l^0.2 is about 0.79.
    const float l = 0.2627f * 0.5f + 0.678f * 0.25f + 0.0593f * 0.125f;
    const float k = std::pow(l, 0.2f);
    // Every channel is scaled by the same gain. In the next call the luminance is -0.1314 + 0.0678
    // < 0, so the triple is left as it was.
    ExpectTriple(ApplyOne(ColorTransformHLG_RefOOTF(), 0.5f, 0.25f, 0.125f), 0.5f * k, 0.25f * k, 0.125f * k);
    // No luminance: unchanged, negatives included.
    ExpectTriple(ApplyOne(ColorTransformHLG_RefOOTF(), -0.5f, 0.1f, 0.0f), -0.5f, 0.1f, 0.0f);
}

// ComputeConstants yields a = dst / peak² and b = 1 / dst, or zero for both when no tone map is
// needed. PQ falls back to a 10000-nit peak and HLG always uses 1000. PQ takes maxCLL when it is
// non-zero, otherwise the mastering maximum, and a zero mastering maximum also falls back to
// 10000.
TEST(ColorTransformSteps, ToneMapConstants) {
    struct Case {
        bool hlg;
        std::optional<HdrMetadata> metadata;
        float dst;
        float expectedPeak;  // in units of 203 nits; 0: no tone map
    };
    HdrMetadata mastering;
    mastering.masteringDisplay = HdrMasteringDisplay{};
    mastering.masteringDisplay->maxLuminance = 1000;
    HdrMetadata cll = mastering;
    cll.contentLightLevel = HdrContentLightLevel{600, 200};
    HdrMetadata zeroCll = mastering;
    zeroCll.contentLightLevel = HdrContentLightLevel{0, 0};
    HdrMetadata zeroMastering;
    zeroMastering.masteringDisplay = HdrMasteringDisplay{};
    HdrMetadata bright;
    bright.contentLightLevel = HdrContentLightLevel{150, 100};
    const Case cases[] = {
        {false, std::nullopt, 1.0f, 10000 / 203.0f},
        {true, std::nullopt, 1.0f, 1000 / 203.0f},
        {true, cll, 1.0f, 1000 / 203.0f},  // HLG ignores metadata
        {false, mastering, 1.0f, 1000 / 203.0f},
        {false, cll, 1.0f, 600 / 203.0f},
        {false, zeroCll, 1.0f, 1000 / 203.0f},
        {false, zeroMastering, 1.0f, 10000 / 203.0f},
        {false, HdrMetadata{}, 1.0f, 10000 / 203.0f},
        {false, std::nullopt, 4.0f, 10000 / 203.0f},
        {false, bright, 1.0f, 0},        // 150 nits is below SDR white
        {false, std::nullopt, 60.0f, 0},  // the destination holds the whole range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedPeak);
        ColorTransformOptions options;
        options.hdrMetadata = c.metadata;
        options.dstMaxLuminanceRelative = c.dst;
        options.sdrWhiteNits = 100;  // not used: the peak is always over 203
        // The -1 starting values make a call that writes nothing fail both branches.
        float a = -1, b = -1;
        ColorTransformToneMapInRec2020Linear(c.hlg).ComputeConstants(options, &a, &b);
        // A peak of 0 marks the no-tone-map cases: 150/203 is below 1, and a destination of 60 is
        // above 10000/203 ≈ 49.3.
        if (c.expectedPeak == 0) {
            EXPECT_EQ(a, 0.0f);
            EXPECT_EQ(b, 0.0f);
        } else {
            // Example: PQ with no metadata and dst 1 gives a = 1 / 49.26² ≈ 0.000412.
            EXPECT_NEAR(a, c.dst / (c.expectedPeak * c.expectedPeak), 1e-7f);
            EXPECT_NEAR(b, 1.0f / c.dst, 1e-7f);
        }
    }
}

TEST(ColorTransformSteps, ToneMapScalesByTheLargestChannel) {
    const ColorTransformToneMapInRec2020Linear pq(false);
    const float peak = 10000 / 203.0f;
    // The source peak lands exactly on the destination peak, hue kept.
    ExpectTriple(ApplyOne(pq, peak, peak / 2, 0), 1.0f, 0.5f, 0.0f, 1e-5f);
    // Here m = 2, a = 1/peak² and b = 1; the negative blue channel gets the same gain, so it
    // becomes -k.
    const float k = (1 + 2 / (peak * peak)) / (1 + 2.0f);
    ExpectTriple(ApplyOne(pq, 1.0f, 2.0f, -1.0f), k, 2 * k, -k);
    // Zero and a negative maximum are left alone.
    ExpectTriple(ApplyOne(pq, 0, 0, 0), 0, 0, 0);
    // The largest channel is -0.5, which is not positive, so no gain is applied.
    ExpectTriple(ApplyOne(pq, -0.5f, -1.0f, -2.0f), -0.5f, -1.0f, -2.0f);
}

TEST(ColorTransformSteps, NitsScaling) {
    ColorTransformOptions options;
    options.sdrWhiteNits = 100;
    // Seven triples: the four-at-a-time loop and its remainder.
    std::vector<float> v(21, 1.0f);
    // A source white of 80 nits over an SDR white of 100 gives 0.8 per channel.
    ColorTransformSrcNitsToSdrRelative(80, false).Apply(v.data(), 7, options);
    for (float x : v)
        EXPECT_FLOAT_EQ(x, 0.8f);
    // Scaling by the SDR white of 100 over the 10000-nit destination gives 0.8 · 100 / 10000 =
    // 0.008.
    ColorTransformSdrToDstNitsRelative(10000).Apply(v.data(), 7, options);
    for (float x : v)
        EXPECT_FLOAT_EQ(x, 0.8f * 100 / 10000);

    // The metadata white ignores the SDR white: 203 without a nominal white.
    const ColorTransformSrcNitsToSdrRelative hdr(10000, true);
    // With the metadata flag set, the SDR white of 100 is ignored and 203 is used, giving
    // 10000/203 ≈ 49.26.
    EXPECT_FLOAT_EQ(ApplyOne(hdr, 1, 1, 1, options)[0], 10000 / 203.0f);
    options.hdrMetadata = HdrMetadata{};
    EXPECT_FLOAT_EQ(ApplyOne(hdr, 1, 1, 1, options)[0], 10000 / 203.0f);
    options.hdrMetadata->nominalDiffuseWhite = 250.0f;
    // A nominal diffuse white of 250 replaces 203: 10000 / 250 = 40.
    EXPECT_FLOAT_EQ(ApplyOne(hdr, 1, 1, 1, options)[0], 40.0f);
}

TEST(ColorTransformSteps, ParametricCurveAndExtendedRange) {
    const ColorTransformSkTransferFn plain(Srgb(), false);
    const ColorTransformSkTransferFn extended(Srgb(), true);
    // sRGB decode at 0.5, the reference for both variants on the positive side.
    const float half = Srgb().Eval(0.5f);
    EXPECT_FLOAT_EQ(Eval(plain, 0.5f), half);
    EXPECT_FLOAT_EQ(Eval(extended, 0.5f), half);
    // Below the joint d the plain curve is its linear segment; the extended
    // one mirrors the curve.
    EXPECT_FLOAT_EQ(Eval(plain, -0.5f), -0.5f * 0.0773994f);
    // The extended curve is odd, f(-x) = -f(x); the plain one stays on its linear segment for
    // every negative input.
    EXPECT_FLOAT_EQ(Eval(extended, -0.5f), -half);
    EXPECT_FLOAT_EQ(Eval(extended, 2.0f), Srgb().Eval(2.0f));
    // Zero must stay exactly zero, whatever the sign handling does.
    EXPECT_EQ(Eval(extended, 0.0f), 0.0f);
}

TEST(ColorTransformSteps, ParametricCurvesMergeWhenTheyCancel) {
    ColorTransformSkTransferFn decode(Srgb(), false);
    ColorTransformSkTransferFn encode(InvertTransferFunction(Srgb()), true);
    EXPECT_FALSE(decode.IsIdentity());
    // The sRGB decode followed by its inverse encode cancels, so the merged step becomes the
    // identity.
    ASSERT_TRUE(decode.MergeNext(&encode));
    EXPECT_TRUE(decode.IsIdentity());
    EXPECT_FLOAT_EQ(Eval(decode, 0.3f), 0.3f);

    TransferFn g24, g22;
    GetTransferFunction(kTransferGamma24, &g24);
    GetTransferFunction(kTransferGamma22, &g22);
    ColorTransformSkTransferFn a(g24, false), b(InvertTransferFunction(g22), false);
    // Gamma 2.4 followed by the inverse of gamma 2.2 does not cancel; the merge is refused and a
    // keeps its own curve.
    EXPECT_FALSE(a.MergeNext(&b));
    EXPECT_FLOAT_EQ(Eval(a, 0.5f), std::pow(0.5f, 2.4f));  // unchanged

    ColorTransformMatrix m{Matrix44()};
    // A curve step does not absorb a matrix.
    EXPECT_FALSE(a.MergeNext(&m));
    TransferFn linear;
    GetTransferFunction(kTransferLinear, &linear);
    EXPECT_TRUE(ColorTransformSkTransferFn(linear, false).IsIdentity());
}

TEST(ColorTransformSteps, DedicatedCurves) {
    struct Case { uint8_t id; float in, toLinear; };
    // Entries are (transfer id, input, expected output); ids 17 and 9 have no dedicated curve here
    // and yield 0. Id 10 decodes 0 to 0.01, not 0; ids 12 and 13 mirror negatives and stay linear,
    // at x/4.5, near zero.
    const Case decode[] = {
        {10, 0.5f, 0.1f},        {10, -0.1f, 0.0f},          {10, 0.0f, 0.01f},
        {11, 0.5f, 0.0562341f},  {11, -0.1f, 0.0f},
        {12, 0.5f, 0.2597194f},  {12, -0.5f, -0.2597194f},   {12, 0.05f, 0.05f / 4.5f},
        {13, 0.5f, 0.2595894f},  {13, -0.025f, -0.0056070f}, {13, 0.05f, 0.05f / 4.5f},
        {17, 0.5f, 0.0f},        {9, 0.5f, 0.0f},  // no dedicated curve
    };
    for (const Case& c : decode)
        EXPECT_NEAR(Eval(ColorTransformToLinear(c.id), c.in), c.toLinear, 2e-6f) << int(c.id) << " " << c.in;

    // Encoding clips below a floor: id 10 maps 0.009 to 0 and id 11 maps 0.003 to 0, while ids 12
    // and 13 map 0.01 to 0.045 on their linear segment.
    const Case encode[] = {
        {10, 0.1f, 0.5f},   {10, 0.009f, 0.0f}, {11, 0.1f, 0.6f}, {11, 0.003f, 0.0f},
        {12, 0.01f, 0.045f}, {13, 0.01f, 0.045f}, {40, 0.5f, 0.0f},
    };
    for (const Case& c : encode)
        EXPECT_NEAR(Eval(ColorTransformFromLinear(c.id), c.in), c.toLinear, 2e-6f) << int(c.id) << " " << c.in;

    // The extended-gamut curves are odd and invert each other.
    for (uint8_t id : {12, 13})
        for (float x : {-0.6f, -0.3f, -0.01f, 0.005f, 0.3f, 0.9f, 1.2f})
            EXPECT_NEAR(Eval(ColorTransformFromLinear(id), Eval(ColorTransformToLinear(id), x)), x, 2e-5f)
                << int(id) << " " << x;
}

TEST(ColorTransformSteps, Bt1361NegativeSegmentMeetsTheLinearOne) {
    const ColorTransformToLinear bt1361(kTransferBT1361ECG);
    // Just below this joint the negative segment must give joint/4.5, the value of the linear
    // segment, within 2e-5.
    const float joint = -0.02025f;
    EXPECT_NEAR(Eval(bt1361, std::nextafter(joint, -1.0f)), joint / 4.5f, 2e-5f);
    // Sweeps from -0.025 to the joint in steps of 0.0005, checking that each output is a number
    // and is negative.
    for (float x = -0.025f; x <= joint; x += 0.0005f) {
        const float y = Eval(bt1361, x);
        EXPECT_FALSE(std::isnan(y)) << x;
        EXPECT_LT(y, 0.0f) << x;
    }
}

TEST(ColorTransformSteps, ToLinearAbsorbsTheMatchingFromLinear) {
    ColorTransformToLinear log(kTransferLog);
    ColorTransformFromLinear otherLog(kTransferLogSqrt);
    // ToLinear absorbs only a FromLinear of the same transfer; a different log variant is refused.
    EXPECT_FALSE(log.MergeNext(&otherLog));
    ColorTransformFromLinear sameLog(kTransferLog);
    EXPECT_FALSE(log.IsIdentity());
    ASSERT_TRUE(log.MergeNext(&sameLog));
    // After a successful merge the step's transfer becomes linear, which makes it an identity.
    EXPECT_EQ(log.transfer(), kTransferLinear);
    EXPECT_TRUE(log.IsIdentity());
    EXPECT_TRUE(ColorTransformFromLinear(kTransferLinear).IsIdentity());
}

TEST(ColorTransformSteps, PqCurves) {
    const ColorTransformPQToLinear toLinear;
    const ColorTransformPQFromLinear fromLinear;
    EXPECT_NEAR(Eval(toLinear, 0.5f), 0.0092246f, 5e-7f);  // float pow on a steep curve
    EXPECT_NEAR(Eval(toLinear, 0.75f), 0.0983378f, 2e-6f);
    EXPECT_NEAR(Eval(toLinear, 1.0f), 1.0f, 1e-5f);
    EXPECT_EQ(Eval(toLinear, 0.0f), 0.0f);
    // Negative codes decode to 0.
    EXPECT_EQ(Eval(toLinear, -0.3f), 0.0f);
    EXPECT_NEAR(Eval(fromLinear, 0.008f), 0.4858568f, 2e-6f);  // 80 nits
    EXPECT_NEAR(Eval(fromLinear, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(Eval(fromLinear, -1.0f), 7.3e-7f, 1e-7f);    // clipped to 0, whose code is c1^m2
    // Round trips through decode and then encode return x within 2e-5.
    for (float x : {0.01f, 0.2f, 0.58f, 0.9f})
        EXPECT_NEAR(Eval(fromLinear, Eval(toLinear, x)), x, 2e-5f) << x;

    // Whole arrays (taken four channels at a time) give Evaluate's results
    // exactly, special values included, and the tail is handled.
    std::vector<float> in = {0.0f, -0.0f, -1.0f, NAN, HUGE_VALF, 1e-30f, 1e-6f, 0.008f, 0.5f, 1.0f, 3.0f, 1e30f};
    // 12 special values plus 200 ramp values from -0.1 to 1.3527 plus one more make 213 floats: 71
    // triples, or 53 groups of four channels with one left over.
    for (int i = 0; i < 200; ++i)
        in.push_back(i * 0.0073f - 0.1f);
    in.push_back(0.25f);  // 213 values: a tail of one
    ASSERT_EQ(in.size() % 3, 0u);
    for (const ColorTransformPerChannelTransferFn* step :
         std::initializer_list<const ColorTransformPerChannelTransferFn*>{&toLinear, &fromLinear}) {
        std::vector<float> out = in;
        // Apply must equal the scalar Evaluate bit for bit. NaN is checked with isnan because NaN
        // never compares equal.
        step->Apply(out.data(), out.size() / 3, kDefaults);
        for (size_t i = 0; i < in.size(); ++i) {
            const float expected = step->Evaluate(in[i]);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(out[i])) << in[i];
            else
                EXPECT_EQ(out[i], expected) << in[i];
        }
    }
}

TEST(ColorTransformSteps, HlgCurves) {
    const ColorTransformHLG_InvOETF toLinear;
    const ColorTransformHLG_OETF fromLinear;
    // Below 0.5 the decode is x²/3: 0.25 gives 0.0625/3 ≈ 0.0208.
    EXPECT_NEAR(Eval(toLinear, 0.25f), 0.25f * 0.25f / 3, 1e-7f);
    EXPECT_NEAR(Eval(toLinear, 0.75f), 0.2649626f, 1e-6f);
    // Decode maps 1 to 1, but encode reaches 1 only at 12, so the two curves use different linear
    // scales.
    EXPECT_NEAR(Eval(toLinear, 1.0f), 1.0f, 1e-6f);
    EXPECT_EQ(Eval(toLinear, -0.5f), 0.0f);
    EXPECT_NEAR(Eval(fromLinear, 0.5f), 0.3535534f, 1e-6f);
    EXPECT_NEAR(Eval(fromLinear, 3.0f), 0.7385493f, 1e-6f);
    EXPECT_NEAR(Eval(fromLinear, 12.0f), 1.0f, 1e-6f);
    EXPECT_EQ(Eval(fromLinear, -2.0f), 0.0f);
}

TEST(ColorTransformSteps, PiecewiseHdrCurve) {
    ColorSpec spec(1, kTransferPiecewiseHDR, 1, 2);
    spec.customTransfer[0] = 0.5f;  // SDR joint
    spec.customTransfer[1] = 2.0f;  // HDR level at 1.0
    // A joint of 0.5 rescales the sRGB parameters so that input 0.5 reaches 1: d is halved, while
    // a and c are doubled.
    const PiecewiseHdrParams p = GetPiecewiseHdrParams(spec);
    EXPECT_FLOAT_EQ(p.p, 0.5f);
    EXPECT_FLOAT_EQ(p.q, 2.0f);
    EXPECT_FLOAT_EQ(p.r, 0.0f);
    EXPECT_FLOAT_EQ(p.fn.d, 0.04045f * 0.5f);
    EXPECT_FLOAT_EQ(p.fn.a, 0.9478673f / 0.5f);
    EXPECT_FLOAT_EQ(p.fn.c, 0.0773994f / 0.5f);

    const ColorTransformPiecewiseHDR curve(p.fn, p.p, p.q, p.r);
    EXPECT_EQ(Eval(curve, -0.1f), 0.0f);
    EXPECT_FLOAT_EQ(Eval(curve, 0.01f), 0.01f * 0.0773994f / 0.5f);
    // Inputs below the joint evaluate sRGB at x/0.5, so 0.3 reads sRGB at 0.6.
    EXPECT_NEAR(Eval(curve, 0.3f), Srgb().Eval(0.6f), 1e-6f);
    EXPECT_NEAR(Eval(curve, 0.5f), 1.0f, 1e-5f);  // SDR white at the joint
    // At input 1 the curve reaches the HDR level q = 2.
    EXPECT_FLOAT_EQ(Eval(curve, 1.0f), 2.0f);

    const PiecewiseHdrParams inv = InvertPiecewiseHdrParams(p);
    EXPECT_FLOAT_EQ(inv.p, 1.0f);
    EXPECT_FLOAT_EQ(inv.q, 0.5f);
    EXPECT_FLOAT_EQ(inv.r, 0.0f);
    // The inverse parameters must undo the curve, checked by round trips within 1e-5.
    const ColorTransformPiecewiseHDR back(inv.fn, inv.p, inv.q, inv.r);
    for (float x : {0.005f, 0.3f, 0.75f, 1.0f})
        EXPECT_NEAR(Eval(back, Eval(curve, x)), x, 1e-5f) << x;

    // Without transfer 24 the curve is plain sRGB up to 1 and the line is flat.
    const PiecewiseHdrParams sdr = GetPiecewiseHdrParams(ColorSpec(1, 14, 1, 2));
    EXPECT_FLOAT_EQ(sdr.p, 1.0f);
    EXPECT_FLOAT_EQ(sdr.q, 0.0f);
    EXPECT_FLOAT_EQ(sdr.r, 1.0f);
    const PiecewiseHdrParams sdrInv = InvertPiecewiseHdrParams(sdr);
    EXPECT_FLOAT_EQ(sdrInv.q, 0.0f);
    EXPECT_FLOAT_EQ(sdrInv.r, 1.0f);
}

TEST(ColorTransformSteps, FastPowMatchesPow) {
    const float exponents[] = {0.1593017578125f, 78.84375f, 1 / 78.84375f, 6.2773946f, 2.4f, 1 / 2.4f,
                               0.45f, 1 / 0.45f, 0.2f, 1.0f, 2.6f, -1.5f};
    for (float y : exponents) {
        // x is multiplied by 1.37 from 1e-44 upward, so float(x) starts among denormals. Results
        // beyond float range or below 1e-37 are skipped.
        for (double x = 1e-44; x < 1e6; x *= 1.37) {  // float denormals too
            const double expected = std::pow(double(float(x)), double(y));
            if (expected > 3e38 || expected < 1e-37)
                continue;
            // This checks relative error, so tiny and huge results are held to the same 2e-7.
            EXPECT_NEAR(PowF(float(x), y) / expected, 1.0, 2e-7) << x << "^" << y;
        }
    }
    // The edge cases: 0 to a positive power is 0, anything to the power 0 is 1, a negative base or
    // a NaN gives NaN, overflow gives infinity and underflow gives 0.
    EXPECT_EQ(PowF(0.0f, 0.45f), 0.0f);
    EXPECT_EQ(PowF(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(PowF(2.0f, 0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(PowF(-0.5f, 0.45f)));
    EXPECT_TRUE(std::isnan(PowF(NAN, 2.0f)));
    EXPECT_EQ(PowF(HUGE_VALF, 0.5f), HUGE_VALF);
    EXPECT_EQ(PowF(1e30f, 78.84375f), HUGE_VALF);
    EXPECT_EQ(PowF(1e-30f, 78.84375f), 0.0f);
}
