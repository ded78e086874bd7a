#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <algorithm>
#include <cstdlib>

#include "image/ColorTransform.h"
#include "image/XBitmap.h"
#include "image/XHalfFloat.h"

namespace {

// 80 nits (scRGB 1.0) as a 16-bit PQ code: trunc(0.4858568 · 65535).
constexpr uint16_t kPq80Nits = 31840;

void SetHalf(XBitmap& bmp, int x, int y, uint16_t r, uint16_t g, uint16_t b, uint16_t a = 0x3C00) {
    uint16_t* px = reinterpret_cast<uint16_t*>(bmp.Row(y)) + x * 4;
    px[0] = r, px[1] = g, px[2] = b, px[3] = a;
}

void SetFloat(XBitmap& bmp, int x, int y, float r, float g, float b, float a = 1.0f) {
    float* px = reinterpret_cast<float*>(bmp.Row(y)) + x * 4;
    px[0] = r, px[1] = g, px[2] = b, px[3] = a;
}

// B, G, R, A of pixel (x, y) in the converted buffer.
const uint16_t* Out(const std::vector<uint16_t>& buf, const XBitmap& bmp, int x, int y) {
    return buf.data() + (static_cast<size_t>(y) * bmp.width + x) * 4;
}

// The PQ code the transform gives a colour, for colours whose exact value
// depends on the primaries matrix.
std::array<uint16_t, 3> ExpectedCodes(float r, float g, float b) {
    gfx::ColorTransformBuildOptions o;
    o.srcBitDepth = 32;
    o.dstBitDepth = 16;
    const gfx::ColorTransformInternal t(gfx::ScrgbLinearSpec(), gfx::BT2020PQSpec(), o);
    float v[3] = {r, g, b};
    t.TransformDefault(v, 1);
    return {static_cast<uint16_t>(v[2] * 65535), static_cast<uint16_t>(v[1] * 65535),
            static_cast<uint16_t>(v[0] * 65535)};
}

}  // namespace

TEST(XBitmapPq16, HalfFloatPixelsBecomeBgraPqCodes) {
    XBitmap bmp;
    ASSERT_TRUE(bmp.CreateHeap(3, 2, 64));
    SetHalf(bmp, 0, 0, 0x3C00, 0x3C00, 0x3C00, 0x0000);  // white; alpha is not read
    SetHalf(bmp, 1, 0, 0x3C00, 0x0000, 0x0000);          // red
    SetHalf(bmp, 2, 0, 0x0000, 0xBC00, 0x0001);          // zero, -1, smallest denormal
    SetHalf(bmp, 0, 1, 0x7C00, 0x7E00, 0xFC00);          // +inf, NaN, -inf
    SetHalf(bmp, 1, 1, 0x57D0, 0x57D0, 0x57D0);          // 125: 10000 nits
    SetHalf(bmp, 2, 1, 0x3800, 0x3C00, 0x4000);          // 0.5, 1, 2

    std::vector<uint16_t> buf(5, 7);
    ASSERT_TRUE(XBitmap::ToPq16Rgba(bmp, buf));
    ASSERT_EQ(buf.size(), 3u * 2 * 4);

    const uint16_t* white = Out(buf, bmp, 0, 0);
    EXPECT_NEAR(white[0], kPq80Nits, 1);
    EXPECT_NEAR(white[1], kPq80Nits, 1);
    EXPECT_NEAR(white[2], kPq80Nits, 1);
    EXPECT_EQ(white[3], 65535);

    const auto red = ExpectedCodes(1, 0, 0);
    const uint16_t* redOut = Out(buf, bmp, 1, 0);
    EXPECT_NEAR(redOut[0], red[0], 1);  // B
    EXPECT_NEAR(redOut[1], red[1], 1);  // G
    EXPECT_NEAR(redOut[2], red[2], 1);  // R
    EXPECT_GT(redOut[2], redOut[1]);
    EXPECT_GT(redOut[1], redOut[0]);

    const uint16_t* dark = Out(buf, bmp, 2, 0);
    EXPECT_EQ(dark[0], 0);
    EXPECT_EQ(dark[1], 0);
    EXPECT_EQ(dark[2], 0);

    // Infinities and NaNs widen to large finite values: +inf and NaN clip to
    // the top code, -inf to the bottom.
    const uint16_t* special = Out(buf, bmp, 0, 1);
    EXPECT_EQ(special[2], 65535);
    EXPECT_EQ(special[1], 65535);
    EXPECT_EQ(special[0], 0);

    const uint16_t* peak = Out(buf, bmp, 1, 1);
    EXPECT_GE(peak[0], 65530);

    const auto mixed = ExpectedCodes(0.5f, 1, 2);
    const uint16_t* mixedOut = Out(buf, bmp, 2, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(mixedOut[i], mixed[i], 1) << i;
    for (size_t i = 3; i < buf.size(); i += 4)
        EXPECT_EQ(buf[i], 65535);
}

TEST(XBitmapPq16, FloatPixelsAndNaN) {
    XBitmap bmp;
    ASSERT_TRUE(bmp.CreateHeap(4, 1, 128));
    SetFloat(bmp, 0, 0, 1, 1, 1, 0.25f);
    SetFloat(bmp, 1, 0, std::numeric_limits<float>::quiet_NaN(), 1, 1);
    SetFloat(bmp, 2, 0, 1000, 1000, 1000);  // 80000 nits
    SetFloat(bmp, 3, 0, -3, -3, -3);
    std::vector<uint16_t> buf;
    ASSERT_TRUE(XBitmap::ToPq16Rgba(bmp, buf));
    ASSERT_EQ(buf.size(), 16u);
    EXPECT_NEAR(buf[0], kPq80Nits, 1);
    EXPECT_NEAR(buf[2], kPq80Nits, 1);
    EXPECT_EQ(buf[3], 65535);
    // A float NaN spreads through the primaries matrix to the whole pixel and
    // is stored as 0, not as an undefined conversion.
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(buf[5], 0);
    EXPECT_EQ(buf[6], 0);
    EXPECT_EQ(buf[7], 65535);
    for (int i = 8; i < 11; ++i)
        EXPECT_EQ(buf[i], 65535) << i;
    for (int i = 12; i < 15; ++i)
        EXPECT_EQ(buf[i], 0) << i;
}

TEST(XBitmapPq16, OtherDepthsLeaveAZeroBuffer) {
    XBitmap bmp;
    ASSERT_TRUE(bmp.CreateHeap(3, 2, 32));
    bmp.Fill(0xFFFFFFFF);
    std::vector<uint16_t> buf(4, 9);
    EXPECT_FALSE(XBitmap::ToPq16Rgba(bmp, buf));
    ASSERT_EQ(buf.size(), 24u);
    for (uint16_t v : buf)
        EXPECT_EQ(v, 0);

    XBitmap empty;
    EXPECT_FALSE(XBitmap::ToPq16Rgba(empty, buf));
    EXPECT_TRUE(buf.empty());
}

TEST(XBitmapPq16, EveryPixelMatchesTheTransformWithinOneCode) {
    // Random halves over the whole range (negative, tiny, HDR peaks, the
    // largest finite ones and the patterns of infinity and NaN), at a width
    // that leaves a ragged end for the four-pixel steps; and the same
    // through 128 bpp with a few values that are not finite.
    std::mt19937 rng(1612);
    for (uint32_t bpp : {64u, 128u}) {
        XBitmap bmp;
        ASSERT_TRUE(bmp.CreateHeap(1027, 5, bpp));
        std::vector<float> inputs;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                uint16_t h[3];
                for (uint16_t& v : h) v = static_cast<uint16_t>(rng() % 4 == 0 ? rng() : (rng() % 0x4400));
                if (bpp == 64) {
                    SetHalf(bmp, x, y, h[0], h[1], h[2]);
                } else {
                    float f[3] = {HalfToFloat(h[0]), HalfToFloat(h[1]), HalfToFloat(h[2])};
                    if (x % 97 == 5) f[x % 3] = std::numeric_limits<float>::infinity();
                    if (x % 89 == 7) f[x % 3] = std::numeric_limits<float>::quiet_NaN();
                    if (x % 83 == 3) f[x % 3] = 3e38f;
                    SetFloat(bmp, x, y, f[0], f[1], f[2]);
                }
                const uint16_t* px = reinterpret_cast<const uint16_t*>(bmp.Row(y)) + x * 4;
                const float* pf = reinterpret_cast<const float*>(bmp.Row(y)) + x * 4;
                for (int c = 0; c < 3; ++c) inputs.push_back(bpp == 64 ? HalfToFloat(px[c]) : pf[c]);
            }
        }
        std::vector<uint16_t> buf;
        ASSERT_TRUE(XBitmap::ToPq16Rgba(bmp, buf));

        gfx::ColorTransformBuildOptions o;
        o.srcBitDepth = 32;
        o.dstBitDepth = 16;
        o.toneMapPqAndHlg = false;
        const gfx::ColorTransformInternal t(gfx::ScrgbLinearSpec(), gfx::BT2020PQSpec(), o);
        gfx::ColorTransformOptions options;
        options.sdrWhiteNits = 203.0f;
        options.dstMaxLuminanceRelative = 1.0f;
        t.Transform(inputs.data(), inputs.size() / 3, options);
        auto code = [](float v) -> int {
            const float s = v * 65535.0f;
            return !(s > 0.0f) ? 0 : s >= 65535.0f ? 65535 : static_cast<int>(s);
        };
        int worst = 0;
        for (size_t i = 0; i < inputs.size() / 3; ++i) {
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(buf[i * 4 + c] - code(inputs[i * 3 + 2 - c])));
            ASSERT_EQ(buf[i * 4 + 3], 65535);
        }
        EXPECT_LE(worst, 1) << bpp;
    }
}
