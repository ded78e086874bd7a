// The setup program's build: 24- and 32-bpp only, its own blend rules, no
// cross-fade table, and only the corner-aligned scaler and 2x zoom.
#include <gtest/gtest.h>

#include "image/XBitmap.h"

namespace {

// One pixel's channels as ints. a is −1 for a 3-byte pixel, so the defaulted comparison tells
// 24-bpp results apart from 32-bpp ones.
struct Px {
    int b, g, r, a;
    bool operator==(const Px&) const = default;
};
// Lets gtest print a Px when an EXPECT_EQ on pixels fails.
std::ostream& operator<<(std::ostream& o, const Px& p) {
    return o << "(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

// Writes B, G, R at x · bytesPerPixel in row y. Alpha is written only for 4-byte pixels, so p.a is
// ignored on 24-bpp bitmaps.
void Put(XBitmap& bmp, int x, int y, Px p) {
    uint8_t* d = bmp.Row(y) + x * bmp.bytesPerPixel;
    d[0] = static_cast<uint8_t>(p.b);
    d[1] = static_cast<uint8_t>(p.g);
    d[2] = static_cast<uint8_t>(p.r);
    if (bmp.bytesPerPixel == 4) d[3] = static_cast<uint8_t>(p.a);
}

// Reads the same layout back, with alpha −1 for 3-byte pixels.
Px Get(const XBitmap& bmp, int x, int y) {
    const uint8_t* d = bmp.Row(y) + x * bmp.bytesPerPixel;
    return {d[0], d[1], d[2], bmp.bytesPerPixel == 4 ? d[3] : -1};
}

// Builds a 1 x 1 32-bpp source and a 1 x 1 destination of dstBpp, runs the blend, and returns the
// destination pixel. It uses EXPECT because gtest's ASSERT only works in void functions.
template <typename Blend>
Px BlendOne(Px src, Px dst, uint32_t dstBpp, Blend blend) {
    XBitmap s, d;
    EXPECT_TRUE(s.Create(1, 1, 32));
    EXPECT_TRUE(d.Create(1, 1, dstBpp));
    Put(s, 0, 0, src);
    Put(d, 0, 0, dst);
    blend(s, d);
    return Get(d, 0, 0);
}

// Each lambda wraps one blend call and checks that it reports success.
TEST(SetupBlend, OwnPixelRules) {
    auto drawTo = [](XBitmap& s, XBitmap& d) { EXPECT_TRUE(s.DrawTo(d, 0, 0)); };
    auto color = [](XBitmap& s, XBitmap& d) { EXPECT_TRUE(s.BlendColor(d, 0, 0)); };
    auto over = [](XBitmap& s, XBitmap& d) { EXPECT_TRUE(s.BlendOver(d, 0, 0)); };
    auto opacity = [](XBitmap& s, XBitmap& d) { EXPECT_TRUE(s.BlendOverOpacity(128, d, 0, 0)); };

    // 32 -> 24: (d * 127 + s * 128) >> 8; opaque copies, transparent skips.
    EXPECT_EQ(BlendOne({200, 100, 0, 128}, {100, 100, 100, 0}, 24, drawTo), (Px{149, 99, 49, -1}));
    EXPECT_EQ(BlendOne({200, 100, 0, 255}, {100, 100, 100, 0}, 24, drawTo), (Px{200, 100, 0, -1}));
    EXPECT_EQ(BlendOne({200, 100, 0, 0}, {100, 100, 100, 0}, 24, drawTo), (Px{100, 100, 100, -1}));
    // An opaque source pixel is copied with its alpha.
    EXPECT_EQ(BlendOne({9, 8, 7, 255}, {1, 2, 3, 40}, 32, color), (Px{9, 8, 7, 255}));
    // Over: (s * 128 + d * 127) >> 8, alpha min(255, 200 + 128).
    EXPECT_EQ(BlendOne({255, 0, 0, 128}, {0, 0, 0, 200}, 32, over), (Px{127, 0, 0, 255}));
    // With alpha 100 the destination weight is 155: (255 · 100 + 0) >> 8 = 99. The alpha becomes
    // 50 + 100 = 150.
    EXPECT_EQ(BlendOne({255, 0, 0, 100}, {0, 0, 0, 50}, 32, over), (Px{99, 0, 0, 150}));
    // Opacity: o = 255 * 128 >> 8 = 127; colour only.
    EXPECT_EQ(BlendOne({255, 0, 0, 255}, {0, 0, 0, 9}, 32, opacity), (Px{126, 0, 0, 9}));
    // An invisible pixel leaves the destination as it was.
    EXPECT_EQ(BlendOne({255, 0, 0, 1}, {100, 100, 100, 9}, 32, opacity), (Px{100, 100, 100, 9}));
}

TEST(SetupBlend, EmptyClipFailsAndCrossFadeUsesShifts) {
    XBitmap a, b, out;
    ASSERT_TRUE(a.Create(2, 2, 32));
    ASSERT_TRUE(b.Create(2, 2, 32));
    ASSERT_TRUE(out.Create(2, 2, 32));
    // Offset (5, 5) lies outside the 2 x 2 destination, so the clipped area is empty and both
    // calls return false.
    EXPECT_FALSE(a.BlendOver(b, 5, 5));
    EXPECT_FALSE(a.BlendOverOpacity(100, b, 5, 5));

    ASSERT_TRUE(a.Fill(0xFFFFFFFF));
    ASSERT_TRUE(b.Fill(0xFF000000));
    ASSERT_TRUE(out.CrossFade(a, b, 128));
    EXPECT_EQ(Get(out, 1, 1), (Px{127, 127, 127, 254}));  // (128 * 255 + 127 * 0) >> 8, (255 * 255) >> 8
}

TEST(SetupScale, DrawScaledAndZoomWork) {
    XBitmap src, dst;
    ASSERT_TRUE(src.Create(3, 3, 32));
    // A uniform fill makes every destination pixel the same whichever source pixel the scaler
    // samples.
    ASSERT_TRUE(src.Fill(0xC8643296));
    ASSERT_TRUE(dst.Create(7, 5, 32));
    ASSERT_TRUE(src.DrawScaled(dst, 0, 0, -1, -1, 0, 0, -1, -1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(dst.GetPixel(x, y), 0xC8643296u);

    // Zoom2x maps source (2, 1) to the destination block x 4 to 5, y 2 to 3. Two corners of that
    // block are checked.
    Put(src, 2, 1, {1, 2, 3, 4});
    ASSERT_TRUE(src.Zoom2x(dst));
    EXPECT_EQ(Get(dst, 5, 3), (Px{1, 2, 3, 4}));
    EXPECT_EQ(Get(dst, 4, 2), (Px{1, 2, 3, 4}));
}

}  // namespace
