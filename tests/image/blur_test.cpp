/*
 * Checks the separable box blur and what is built on it. BoxBlur runs a horizontal and then a
 * vertical running-sum pass over each colour channel, from a source buffer into a destination.
 * BoxBlurGauss must equal three such boxes run one after another, and BlurAll and BlurRect blur a
 * whole bitmap or a clipped rectangle of it by a sigma. Results are compared byte for byte with a
 * plain float reference or with hand-chained passes, so a change in rounding, edge handling or
 * channel order shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "image/XBitmap.h"

namespace {

// Writes only the first width * bytesPerPixel bytes of each row, so stride padding keeps what
// Create left there; a fixed seed gives every run the same pixels.
void Randomise(XBitmap& bmp, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width * bmp.bytesPerPixel; ++x) bmp.Row(y)[x] = static_cast<uint8_t>(rng());
}

// Copies the full stride of every row, so comparisons also catch stray writes into the padding.
std::vector<uint8_t> Bytes(const XBitmap& bmp) {
    return std::vector<uint8_t>(bmp.pixels, bmp.pixels + static_cast<size_t>(bmp.stride) * bmp.height);
}

TEST(BoxBlur, WindowRepeatsTheEndPixels) {
    XBitmap src, dst;
    ASSERT_TRUE(src.Create(5, 3, 24));
    ASSERT_TRUE(dst.Create(5, 3, 24));
    // Blue: a spike in the middle; green: a bright first pixel.
    for (int y = 0; y < 3; ++y) {
        src.Row(y)[2 * 3] = 255;
        src.Row(y)[0 * 3 + 1] = 255;
    }
    ASSERT_TRUE(XBitmap::BoxBlur(src.pixels, dst.pixels, 5, 3, 1, 3, src.stride));
    // With radius 1 each value is the rounded mean of three neighbours, the end pixel repeated for
    // the missing one. Green 255 at x = 0 gives (255 + 255 + 0) / 3 = 170 there and 85 at x = 1,
    // and the blue spike spreads to 85 over x = 1..3. All rows are equal, so the vertical pass
    // keeps these values.
    const int blue[5] = {0, 85, 85, 85, 0};
    const int green[5] = {170, 85, 0, 0, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(dst.Row(y)[x * 3], blue[x]) << x << "," << y;
            EXPECT_EQ(dst.Row(y)[x * 3 + 1], green[x]) << x << "," << y;
        }
}

// The box pass written out plainly, one line of one channel at a time:
// running sum with the end pixels repeated, trunc(v * k + 0.5) in floats.
void ReferenceLine(const uint8_t* in, uint8_t* out, int n, ptrdiff_t step, int r) {
    const float k = 1.0f / static_cast<float>(2 * r + 1);
    for (int j = 0; j < n; ++j) {
        int v = 0;
        for (int i = j - r; i <= j + r; ++i) v += in[std::clamp(i, 0, n - 1) * step];
        // For r = 1 a sum of 510 gives 510 * (1/3) + 0.5 = 170.5, truncated to 170.
        out[j * step] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * k + 0.5f));
    }
}

// Horizontal pass from img into tmp, then vertical back into img, for channels 0..2 only. Because
// tmp starts as a copy, alpha and padding pass through unchanged, and BoxBlur must leave them
// alone too for the byte comparison to hold.
void ReferenceBoxBlur(std::vector<uint8_t>& img, int w, int h, int r, int bpp, int stride) {
    std::vector<uint8_t> tmp = img;
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < h; ++y) ReferenceLine(&img[y * stride + c], &tmp[y * stride + c], w, bpp, r);
        for (int x = 0; x < w; ++x) ReferenceLine(&tmp[x * bpp + c], &img[x * bpp + c], h, stride, r);
    }
}

// Wide rows take the vector path, the rest of a row the plain one.
TEST(BoxBlur, MatchesThePlainRunningSum) {
    for (int bpp : {3, 4})
        for (int w : {5, 37, 70})
            for (int r : {0, 1, 2, 11}) {
                const int h = 23;
                // BoxBlur refuses a window wider than the row, so width 5 runs radii 0, 1 and 2
                // but not 11. The height of 23 admits radius 11 exactly (2 * 11 + 1 = 23).
                if (2 * r + 1 > w) continue;
                XBitmap src, dst;
                ASSERT_TRUE(src.Create(w, h, bpp * 8));
                ASSERT_TRUE(dst.Create(w, h, bpp * 8));
                Randomise(src, w * 100 + r);
                std::vector<uint8_t> want = Bytes(src);
                ReferenceBoxBlur(want, w, h, r, bpp, src.stride);
                ASSERT_TRUE(XBitmap::BoxBlur(src.pixels, dst.pixels, w, h, r, bpp, src.stride));
                EXPECT_EQ(Bytes(dst), want) << "bpp " << bpp << " width " << w << " radius " << r;
            }
}

// The Gaussian is three boxes: sigma 1 -> radii 0, 0, 1; sigma 10 -> 9, 9, 10.
TEST(BoxBlurGauss, EqualsItsThreeBoxes) {
    struct Case {
        int sigma;
        int radii[3];
    };
    for (const Case& c : {Case{1, {0, 0, 1}}, Case{10, {9, 9, 10}}}) {
        XBitmap a, b, a2, b2;
        ASSERT_TRUE(a.Create(40, 30, 32));
        ASSERT_TRUE(b.Create(40, 30, 32));
        ASSERT_TRUE(a2.Create(40, 30, 32));
        ASSERT_TRUE(b2.Create(40, 30, 32));
        Randomise(a, c.sigma);
        ASSERT_TRUE(a2.Copy(a));

        ASSERT_TRUE(XBitmap::BoxBlurGauss(a.pixels, b.pixels, 40, 30, c.sigma, 4, a.stride));
        // a2 holds the same input as a, and the passes ping-pong a2 -> b2 -> a2 -> b2, so the
        // hand-made result ends in b2.
        ASSERT_TRUE(XBitmap::BoxBlur(a2.pixels, b2.pixels, 40, 30, c.radii[0], 4, a2.stride));
        ASSERT_TRUE(XBitmap::BoxBlur(b2.pixels, a2.pixels, 40, 30, c.radii[1], 4, a2.stride));
        ASSERT_TRUE(XBitmap::BoxBlur(a2.pixels, b2.pixels, 40, 30, c.radii[2], 4, a2.stride));
        EXPECT_EQ(Bytes(b), Bytes(b2)) << "sigma " << c.sigma;
    }
}

TEST(BlurAll, FlatStaysFlatAlphaIsKeptEdgesSoften) {
    for (uint32_t bpp : {24u, 32u}) {
        XBitmap flat;
        ASSERT_TRUE(flat.Create(33, 21, bpp));
        // One colour must survive unchanged: a window sums n equal values v, and n * v * (1 / n) +
        // 0.5 truncates back to v.
        ASSERT_TRUE(flat.Fill(0xC8643296));
        const std::vector<uint8_t> before = Bytes(flat);
        ASSERT_TRUE(flat.BlurAll(4));
        EXPECT_EQ(Bytes(flat), before) << bpp;
    }

    XBitmap img;
    ASSERT_TRUE(img.Create(40, 40, 32));
    Randomise(img, 7);
    // Blue is constant down each column, so only the horizontal passes change it.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) img.Row(y)[x * 4] = x < 20 ? 0 : 255;  // blue: a hard edge
    std::vector<uint8_t> alphaBefore;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) alphaBefore.push_back(img.Row(y)[x * 4 + 3]);
    ASSERT_TRUE(img.BlurAll(3));
    std::vector<uint8_t> alphaAfter;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) alphaAfter.push_back(img.Row(y)[x * 4 + 3]);
    EXPECT_EQ(alphaAfter, alphaBefore);
    const int left = img.Row(20)[18 * 4], right = img.Row(20)[21 * 4];
    EXPECT_GT(left, 0);
    EXPECT_LT(right, 255);
    EXPECT_LT(left, right);
    EXPECT_EQ(img.Row(20)[0], 0);
    EXPECT_EQ(img.Row(20)[39 * 4], 255);
}

// Sigmas that do not fit the image, or are negative, fail and touch nothing.
TEST(BlurAll, RefusedSigmasLeaveTheImageAlone) {
    struct Case {
        int sigma, w, h;
        bool ok;
    };
    // Sigma 10 needs a 21-pixel box (radius 10 above), more than width 20. Sigma 9 fits 20 but not
    // height 19, and both ends of the int range fail.
    const Case cases[] = {
        {10, 20, 40, false}, {9, 20, 40, true},    {9, 40, 19, false},
        {-3, 50, 50, false}, {INT_MAX, 50, 50, false}, {INT_MIN, 50, 50, false},
        {0, 50, 50, true},
    };
    for (const Case& c : cases) {
        XBitmap img;
        ASSERT_TRUE(img.Create(c.w, c.h, 32));
        Randomise(img, 3);
        const std::vector<uint8_t> before = Bytes(img);
        EXPECT_EQ(img.BlurAll(c.sigma), c.ok) << c.sigma;
        if (!c.ok || c.sigma == 0) {
            EXPECT_EQ(Bytes(img), before) << c.sigma;
        }
        // BlurRect over the full bitmap must accept and refuse the same sigmas as BlurAll. The
        // image may already be blurred here, so only the return value is checked.
        EXPECT_EQ(img.BlurRect(c.sigma, 0, 0, c.w, c.h), c.ok) << c.sigma;
    }
}

// A rectangle reaching outside the bitmap blurs the part inside it only,
// exactly as if that part had been given.
TEST(BlurRect, ClipsTheRectangleToTheBitmap) {
    XBitmap img, expected;
    ASSERT_TRUE(img.Create(40, 40, 24));
    Randomise(img, 11);
    ASSERT_TRUE(expected.Copy(img));
    // x 30..50, y -5..15 clipped to 40 x 40 is x 30..40, y 0..15, which is the (30, 0, 10, 15)
    // given to expected.
    ASSERT_TRUE(expected.BlurRect(2, 30, 0, 10, 15));
    ASSERT_TRUE(img.BlurRect(2, 30, -5, 20, 20));
    EXPECT_EQ(Bytes(img), Bytes(expected));

    XBitmap before;
    ASSERT_TRUE(before.Copy(img));
    EXPECT_FALSE(img.BlurRect(2, 50, 50, 20, 20));
    EXPECT_FALSE(img.BlurRect(2, 10, 10, -20, 20));
    EXPECT_FALSE(img.BlurRect(2, INT_MAX, INT_MAX, INT_MAX, INT_MAX));
    EXPECT_EQ(Bytes(img), Bytes(before));

    // Only the rectangle changes.
    ASSERT_TRUE(img.BlurRect(2, 10, 10, 10, 10));
    int changedInside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40 * 3; ++x) {
            // x counts bytes at 3 per pixel, so pixel columns 10..19 are bytes 30..59.
            const bool inside = y >= 10 && y < 20 && x >= 30 && x < 60;
            if (!inside) ASSERT_EQ(img.Row(y)[x], before.Row(y)[x]) << x << "," << y;
            else changedInside += img.Row(y)[x] != before.Row(y)[x];
        }
    EXPECT_GT(changedInside, 0);
}

// Called directly with a box larger than the buffers, the passes must not
// read or write past them.
TEST(BoxBlurGauss, BoxesThatDoNotFitAreRefused) {
    constexpr int kGuard = 64;
    const int stride = 16, h = 4;
    std::vector<uint8_t> a(h * stride + kGuard, 0xAB), b(h * stride + kGuard, 0xCD);
    const std::vector<uint8_t> a0 = a, b0 = b;
    EXPECT_FALSE(XBitmap::BoxBlurGauss(a.data(), b.data(), 4, h, 50, 4, stride));
    EXPECT_FALSE(XBitmap::BoxBlurGauss(a.data(), b.data(), 4, h, -1, 4, stride));
    EXPECT_FALSE(XBitmap::BoxBlur(a.data(), b.data(), 4, h, 2, 4, stride));   // 5 > 4
    EXPECT_FALSE(XBitmap::BoxBlur(a.data(), b.data(), 4, h, -1, 4, stride));
    EXPECT_FALSE(XBitmap::BoxBlur(a.data(), b.data(), 5, h, 0, 4, stride));   // rows wider than the stride
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);

    // The largest box that fits: 2r + 1 = 3 on a 3 x 3 image.
    EXPECT_TRUE(XBitmap::BoxBlur(a.data(), b.data(), 3, 3, 1, 4, stride));
    // Only the first 3 rows of b may be written, so from 3 * stride on b keeps its fill value, and
    // a's guard tail keeps its own.
    EXPECT_TRUE(std::equal(a.end() - kGuard, a.end(), a0.end() - kGuard));
    EXPECT_TRUE(std::equal(b.begin() + 3 * stride, b.end(), b0.begin() + 3 * stride));
}

}  // namespace
