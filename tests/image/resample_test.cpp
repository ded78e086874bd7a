/*
 * Checks XBitmap's scaling and turning: Resample choosing bilinear, bicubic or box by scale, each
 * path's exactness on flat colour and on very wide sources, ClipRects keeping source and
 * destination in step, DrawScaled, the pixel-replicating zooms, and Rotate90 on heap and external
 * buffers. Pictures come from seeded mt19937, so each run sees the same bytes. Results are
 * compared through Pixels, which drops row padding so that two bitmaps compare by content alone.
 * Each filter's direct call serves as the reference for what Resample picked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "image/XBitmap.h"

namespace {

// Writes only the width × bytesPerPixel bytes of each row. A fixed seed repeats the same picture,
// so two filters run on it can be compared.
void Randomise(XBitmap& bmp, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width * bmp.bytesPerPixel; ++x) bmp.Row(y)[x] = static_cast<uint8_t>(rng());
}

// Pixel bytes without row padding.
std::vector<uint8_t> Pixels(const XBitmap& bmp) {
    // Copies row by row, so the stride never enters a comparison: bitmaps of equal size and depth
    // compare equal exactly when their pixels do.
    std::vector<uint8_t> out;
    for (int y = 0; y < bmp.height; ++y)
        out.insert(out.end(), bmp.Row(y), bmp.Row(y) + bmp.width * bmp.bytesPerPixel);
    return out;
}

// Returns bytesPerPixel bytes, so a 24-bpp pixel gives three and a 128-bpp pixel sixteen.
std::vector<uint8_t> PixelAt(const XBitmap& bmp, int x, int y) {
    const uint8_t* p = bmp.Row(y) + x * bmp.bytesPerPixel;
    return std::vector<uint8_t>(p, p + bmp.bytesPerPixel);
}

using Filter = std::function<bool(const XBitmap&, XBitmap&)>;

// Each of these runs one named filter from the whole source onto the whole destination.
Filter Bilinear() {
    return [](const XBitmap& s, XBitmap& d) {
        return s.ResampleBilinear(d, 0, 0, d.width, d.height, 0, 0, s.width, s.height);
    };
}
Filter Bicubic() {
    return [](const XBitmap& s, XBitmap& d) {
        return s.ResampleBicubic(d, 0, 0, d.width, d.height, 0, 0, s.width, s.height);
    };
}
Filter Box() {
    return [](const XBitmap& s, XBitmap& d) { return s.ResampleBox(d, 0, 0, d.width, d.height, 0, 0, s.width, s.height); };
}

// The destination takes the source's depth, so its bytes line up one to one with Resample's
// output.
std::vector<uint8_t> RunFilter(const Filter& f, const XBitmap& src, int dw, int dh) {
    XBitmap dst;
    EXPECT_TRUE(dst.Create(dw, dh, src.bpp));
    EXPECT_TRUE(f(src, dst));
    return Pixels(dst);
}

TEST(Resample, PicksTheFilterByScale) {
    struct Case {
        int sw, sh, dw, dh;
        Filter chosen, other;
        const char* name;
    };
    // 300 to 200 is a factor of 2/3, above one half. 300 to 100 is one third. The last case
    // shrinks the width but enlarges the height (100 to 150), and an enlarged side makes it
    // bicubic.
    const Case cases[] = {
        {300, 300, 200, 200, Bilinear(), Bicubic(), "reduced by less than half: bilinear"},
        {300, 300, 100, 100, Box(), Bilinear(), "reduced below half: box"},
        {100, 100, 300, 300, Bicubic(), Bilinear(), "enlarged: bicubic"},
        {300, 100, 200, 150, Bicubic(), Bilinear(), "one side enlarged: bicubic"},
    };
    for (const Case& c : cases) {
        XBitmap src, dst;
        ASSERT_TRUE(src.Create(c.sw, c.sh, 32));
        // The seed varies by case as sw + dw, for example 500 for the first.
        Randomise(src, c.sw + c.dw);
        ASSERT_TRUE(dst.Create(c.dw, c.dh, 32));
        ASSERT_TRUE(src.Resample(dst)) << c.name;
        const std::vector<uint8_t> got = Pixels(dst);
        EXPECT_EQ(got, RunFilter(c.chosen, src, c.dw, c.dh)) << c.name;
        // Differing from the other filter shows the match with the chosen one is no accident of
        // the random bytes.
        EXPECT_NE(got, RunFilter(c.other, src, c.dw, c.dh)) << c.name;
    }

    // At equal size the result is a byte-for-byte copy of the source.
    XBitmap src, same;
    ASSERT_TRUE(src.Create(30, 20, 24));
    Randomise(src, 5);
    ASSERT_TRUE(same.Create(30, 20, 24));
    ASSERT_TRUE(src.Resample(same));
    EXPECT_EQ(Pixels(same), Pixels(src));

    // A source rectangle of the same size as the destination is copied.
    XBitmap part;
    ASSERT_TRUE(part.Create(4, 3, 24));
    // A 4 × 3 source rectangle at (2,5) fills the 4 × 3 destination, so destination (3,2) reads
    // source (2+3, 5+2) = (5,7).
    ASSERT_TRUE(src.Resample(part, 0, 0, -1, -1, 2, 5, 4, 3));
    EXPECT_EQ(PixelAt(part, 3, 2), PixelAt(src, 5, 7));
}

TEST(ResampleBilinear, InterpolatesBetweenNeighbours) {
    XBitmap src, dst;
    ASSERT_TRUE(src.Create(4, 4, 24));
    // Only the first byte of each pixel is set, to 60x + 10y. That is linear, so whole-pixel steps
    // reproduce it; destination (2,1) must hold 130.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.Row(y)[x * 3] = static_cast<uint8_t>(60 * x + 10 * y);
    ASSERT_TRUE(dst.Create(3, 3, 24));
    ASSERT_TRUE(src.Resample(dst));  // steps of exactly one source pixel
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Row(y)[x * 3], 60 * x + 10 * y) << x << "," << y;

    // A two-pixel-wide source leaves bilinear no room, so the call is refused rather than drawn.
    XBitmap narrow;
    ASSERT_TRUE(narrow.Create(2, 10, 24));
    ASSERT_TRUE(dst.Create(1, 5, 24));
    EXPECT_FALSE(narrow.ResampleBilinear(dst, 0, 0, 1, 5, 0, 0, -1, -1));  // sw - 1 <= 1
}

// Every path must map a flat colour onto the same flat colour: the weights
// sum to exactly one and the result is rounded once.
TEST(Resample, FlatColourStaysExact) {
    struct Case {
        const char* name;
        uint32_t bpp;
        int sw, sh, dw, dh;
        std::function<bool(const XBitmap&, XBitmap&)> run;
    };
    // resample lets Resample pick by scale. scaled sends the whole bitmaps through DrawScaled.
    auto resample = [](const XBitmap& s, XBitmap& d) { return s.Resample(d); };
    auto scaled = [](const XBitmap& s, XBitmap& d) { return s.DrawScaled(d, 0, 0, -1, -1, 0, 0, -1, -1); };
    // The 8200-wide case passes the 8192 width beyond which positions no longer fit 31 bits.
    const Case cases[] = {
        {"bicubic enlarge", 32, 37, 23, 100, 70, resample},
        {"bicubic enlarge 24 bpp", 24, 37, 23, 101, 71, resample},
        {"bicubic reduce one side", 32, 90, 23, 31, 70, resample},
        {"bilinear", 32, 300, 200, 201, 133, resample},
        {"bilinear with float positions", 32, 8200, 3, 5000, 1, resample},
        {"box", 32, 300, 250, 97, 61, resample},
        {"box large", 32, 640, 10, 5, 4, resample},
        {"draw scaled up", 32, 3, 3, 5, 7, scaled},
        {"draw scaled down", 24, 50, 40, 23, 17, scaled},
    };
    for (const Case& c : cases) {
        XBitmap src, dst;
        ASSERT_TRUE(src.Create(c.sw, c.sh, c.bpp));
        ASSERT_TRUE(src.Fill(0xC8643296));  // B 100, G 50, R 150, A 200: all distinct
        ASSERT_TRUE(dst.Create(c.dw, c.dh, c.bpp));
        ASSERT_TRUE(c.run(src, dst)) << c.name;
        // want holds bytesPerPixel bytes of the fill, so 24-bpp cases compare only B, G and R.
        const std::vector<uint8_t> want = PixelAt(src, 0, 0);
        // ASSERT_EQ stops at the first wrong pixel instead of reporting thousands.
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) ASSERT_EQ(PixelAt(dst, x, y), want) << c.name << " at " << x << "," << y;
    }
}

// Positions of sources wider than 8192 pixels no longer fit 31 bits.
TEST(Resample, BicubicOnVeryWideSourcesKeepsColumnsInPlace) {
    XBitmap src, dst;
    ASSERT_TRUE(src.Create(9000, 2, 32));
    Randomise(src, 9);
    ASSERT_TRUE(dst.Create(9000, 4, 32));
    // Row 0 of this enlargement must equal source row 0 exactly. A column that drifted anywhere in
    // 9000 pixels would put a byte out of place.
    ASSERT_TRUE(src.Resample(dst));  // width kept, height enlarged: bicubic
    EXPECT_EQ(std::vector<uint8_t>(dst.Row(0), dst.Row(0) + 9000 * 4),
              std::vector<uint8_t>(src.Row(0), src.Row(0) + 9000 * 4));
}

TEST(Resample, HalfFloatImagesAreRefusedNotReportedDrawn) {
    XBitmap src, dst;
    // A 64-bpp pair must make Resample return false, not report a drawing it never made.
    ASSERT_TRUE(src.CreateHeap(2, 2, 64));
    ASSERT_TRUE(dst.CreateHeap(4, 4, 64));
    EXPECT_FALSE(src.Resample(dst));
}

TEST(ClipRects, MovesTheSourceWithTheDestination) {
    XBitmap src;
    ASSERT_TRUE(src.Create(50, 10, 24));
    // The source is half as wide as the destination (50 against 100). The 10 pixels clipped left
    // of 0 therefore move the source by 10 × 0.5 = 5, and the widths shrink to 90 and 45.
    int dx = -10, dy = 0, dw = 100, dh = 10, sx = 0, sy = 0, sw = 50, sh = 10;
    ASSERT_TRUE(src.ClipRects(200, 10, dx, dy, dw, dh, sx, sy, sw, sh));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(sx, 5);  // trunc(10 * 0.5)
    EXPECT_EQ(dw, 90);
    EXPECT_EQ(sw, 45);

    // A zero source height is refused, and so is a destination at x 300, which lies wholly outside
    // the 200-wide target.
    dx = 0, dy = 0, dw = 100, dh = 10, sx = 0, sy = 0, sw = 50, sh = 0;
    EXPECT_FALSE(src.ClipRects(200, 10, dx, dy, dw, dh, sx, sy, sw, sh));
    dx = 300, dy = 0, dw = 100, dh = 10, sx = 0, sy = 0, sw = 50, sh = 10;
    EXPECT_FALSE(src.ClipRects(200, 10, dx, dy, dw, dh, sx, sy, sw, sh));
}

TEST(DrawScaled, CornersMapOntoCorners) {
    XBitmap src, dst;
    ASSERT_TRUE(src.Create(3, 3, 32));
    Randomise(src, 13);
    ASSERT_TRUE(dst.Create(5, 5, 32));
    // From 3 to 5 pixels with the ends aligned, destination 4 lands on source 2 and the middle 2
    // on source 1, each exactly, so no blending alters them.
    ASSERT_TRUE(src.DrawScaled(dst, 0, 0, 5, 5, 0, 0, 3, 3));
    EXPECT_EQ(PixelAt(dst, 0, 0), PixelAt(src, 0, 0));
    EXPECT_EQ(PixelAt(dst, 4, 0), PixelAt(src, 2, 0));
    EXPECT_EQ(PixelAt(dst, 4, 4), PixelAt(src, 2, 2));
    EXPECT_EQ(PixelAt(dst, 2, 2), PixelAt(src, 1, 1));
}

TEST(Zoom, ReplicatesPixelsIntoBlocks) {
    XBitmap src, dst;
    ASSERT_TRUE(src.Create(10, 10, 24));
    Randomise(src, 17);

    ASSERT_TRUE(dst.Create(20, 20, 24));
    dst.Fill(0);
    ASSERT_TRUE(src.Zoom3x(dst));  // 6 x 6 source pixels fit as 18 x 18
    // Destination (17,15) lies in block (17/3, 15/3) = (5,5).
    EXPECT_EQ(PixelAt(dst, 17, 15), PixelAt(src, 5, 5));
    EXPECT_EQ(PixelAt(dst, 0, 2), PixelAt(src, 0, 0));
    // Column 18 and row 19 lie past the 18 × 18 block and keep the zero fill.
    EXPECT_EQ(PixelAt(dst, 18, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(PixelAt(dst, 0, 19), (std::vector<uint8_t>{0, 0, 0}));

    ASSERT_TRUE(src.Zoom3x(dst, 4, 4, 2, 2));
    EXPECT_EQ(PixelAt(dst, 5, 3), PixelAt(src, 5, 5));

    // 20/2 = 10, so the whole source fits: (19,18) maps to (9,9) and (3,0) to (1,0).
    ASSERT_TRUE(src.Zoom2x(dst));
    EXPECT_EQ(PixelAt(dst, 19, 18), PixelAt(src, 9, 9));
    EXPECT_EQ(PixelAt(dst, 3, 0), PixelAt(src, 1, 0));

    ASSERT_TRUE(dst.Create(50, 50, 24));
    // 50/5 = 10, so destination (49,45) comes from source (9,9).
    ASSERT_TRUE(src.Zoom5x(dst));
    EXPECT_EQ(PixelAt(dst, 49, 45), PixelAt(src, 9, 9));

    XBitmap thin;
    ASSERT_TRUE(thin.Create(1, 20, 24));
    EXPECT_FALSE(src.Zoom2x(thin));  // half of one pixel is no source column
    ASSERT_TRUE(thin.Create(2, 2, 24));
    EXPECT_FALSE(src.Zoom3x(thin));  // no whole block fits
}

TEST(Rotate90, TurnsClockwise) {
    // 128 bpp is turned like the byte formats. Only the half-float depth below is refused.
    for (uint32_t bpp : {24u, 32u, 128u}) {
        XBitmap img, old;
        ASSERT_TRUE(img.CreateHeap(3, 2, bpp));
        Randomise(img, bpp);
        ASSERT_TRUE(old.Copy(img));
        ASSERT_TRUE(img.Rotate90()) << bpp;
        ASSERT_EQ(img.width, 2);
        ASSERT_EQ(img.height, 3);
        EXPECT_EQ(img.allocKind, XBMP_HEAP);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(img, 1 - y, x), PixelAt(old, x, y)) << bpp;
        EXPECT_EQ(PixelAt(img, 0, 0), PixelAt(old, 0, 1));  // top row: old left column, bottom up
    }
    XBitmap half;
    ASSERT_TRUE(half.CreateHeap(3, 2, 64));
    // A refused turn reports 0xBAD2000E and leaves the size as it was.
    EXPECT_FALSE(half.Rotate90());
    EXPECT_EQ(half.error.code, 0xBAD2000Eu);
    EXPECT_EQ(half.width, 3);
}

// An external buffer is both the old and the new pixel block.
TEST(Rotate90, ExternalBufferIsTurnedFromACopy) {
    // 24 bytes: 3 × 2 pixels of 4 bytes, each given a distinct value so misplaced pixels show.
    std::vector<uint8_t> buffer(4 * 3 * 2);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::vector<uint8_t> original = buffer;
    XBitmapAllocSpec spec;
    spec.kind = XBMP_EXTERNAL;
    spec.externalPixels = buffer.data();
    XBitmap img;
    ASSERT_TRUE(img.CreateEx(3, 2, 32, spec));
    ASSERT_TRUE(img.Rotate90());
    // The pixels stay in the caller's buffer yet match the saved original, so the turn read from a
    // copy, not from bytes it was overwriting.
    EXPECT_EQ(img.pixels, buffer.data());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(img, 1 - y, x), std::vector<uint8_t>(&original[(y * 3 + x) * 4], &original[(y * 3 + x) * 4 + 4]));

    // 5 x 1 at 24 bpp holds 16 bytes; turned it would need 5 rows of 4.
    std::vector<uint8_t> small(16, 0x5A);
    spec.externalPixels = small.data();
    XBitmap narrow;
    ASSERT_TRUE(narrow.CreateEx(5, 1, 24, spec));
    // The refusal leaves the width and every buffer byte untouched.
    EXPECT_FALSE(narrow.Rotate90());
    EXPECT_EQ(narrow.error.code, 0xBAD2000Eu);
    EXPECT_EQ(narrow.width, 5);
    EXPECT_EQ(small, std::vector<uint8_t>(16, 0x5A));
}

}  // namespace
