/*
 * Tests for XBitmap compositing: DrawTo copies and blends between depths, and BlendOver,
 * BlendOverOpacity, BlendColor and BlendColorExact follow per-pixel rules. TileTo tiles with
 * clipping and phase, and CrossFade uses a shared lookup table. Pixels are written and read as raw
 * B, G, R, A bytes through Put and Get, so expectations do not depend on GetPixel's colour layout.
 * BlendOne runs a blend on two 1 x 1 32-bpp bitmaps to isolate the per-pixel arithmetic. The
 * larger tests recompute that arithmetic for every pixel of whole images.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "image/XBitmap.h"

namespace {

// B, G, R, A bytes of a 32-bpp pixel (or B, G, R of a 24-bpp one).
struct Px {
    // a is -1 when read from a 24-bpp bitmap, so 24-bpp expectations must use -1 there.
    int b, g, r, a;
};

// Each value is truncated to its low 8 bits; the alpha byte is written only when the bitmap has 4
// bytes per pixel.
void Put(XBitmap& bmp, int x, int y, Px p) {
    uint8_t* d = bmp.Row(y) + x * bmp.bytesPerPixel;
    d[0] = static_cast<uint8_t>(p.b);
    d[1] = static_cast<uint8_t>(p.g);
    d[2] = static_cast<uint8_t>(p.r);
    if (bmp.bytesPerPixel == 4) d[3] = static_cast<uint8_t>(p.a);
}

Px Get(const XBitmap& bmp, int x, int y) {
    const uint8_t* d = bmp.Row(y) + x * bmp.bytesPerPixel;
    // Bytes widen to int, so values stay 0 to 255 and the -1 marker cannot collide with them.
    return {d[0], d[1], d[2], bmp.bytesPerPixel == 4 ? d[3] : -1};
}

void FillPx(XBitmap& bmp, Px p) {
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) Put(bmp, x, y, p);
}

// Compares all four fields, alpha included, so a 24-bpp read only equals a Px whose alpha is -1.
bool operator==(const Px& a, const Px& b) { return a.b == b.b && a.g == b.g && a.r == b.r && a.a == b.a; }
// Lets gtest print both sides of a failed comparison.
std::ostream& operator<<(std::ostream& o, const Px& p) {
    return o << "(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

// One source pixel over one destination pixel with a 1 x 1 blend.
template <typename Blend>
Px BlendOne(Px src, Px dst, Blend blend) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    XBitmap s, d;
    EXPECT_TRUE(s.Create(1, 1, 32));
    EXPECT_TRUE(d.Create(1, 1, 32));
    Put(s, 0, 0, src);
    Put(d, 0, 0, dst);
    blend(s, d);
    return Get(d, 0, 0);
}

// A 24-bpp strip whose blue byte is the column index.
void ColumnRamp(XBitmap& bmp, int w, int h, int bpp) {
    // The bitmap is created at the given depth, despite the comment. Blue is the column, green the
    // row, red 7 and alpha 255, so a pixel's origin can be read back after a copy.
    ASSERT_TRUE(bmp.Create(w, h, bpp));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put(bmp, x, y, {x, y, 7, 255});
}

TEST(DrawTo, NegativeDestinationOrSourceStartShiftsTheOtherSide) {
    XBitmap src, dst;
    ColumnRamp(src, 30, 2, 24);
    ASSERT_TRUE(dst.Create(30, 2, 24));

    // A destination start of -10 skips the first 10 source columns: source column 10 lands at
    // column 0, and column 29 at 19.
    ASSERT_TRUE(src.DrawTo(dst, -10, 0));
    EXPECT_EQ(Get(dst, 0, 0).b, 10);  // source column 10 lands at column 0
    EXPECT_EQ(Get(dst, 19, 1).b, 29);

    dst.Fill(0);
    // A source start of -5 shifts the copy right by 5. Destination columns 5 to 29 take source
    // columns 0 to 24, so column 29 gets 24.
    ASSERT_TRUE(src.DrawTo(dst, 0, 0, -5, 0));
    EXPECT_EQ(Get(dst, 4, 0).b, 0);  // untouched
    EXPECT_EQ(Get(dst, 5, 0).b, 0);  // source column 0 lands at column 5
    EXPECT_EQ(Get(dst, 6, 0).b, 1);
    EXPECT_EQ(Get(dst, 29, 0).b, 24);

    EXPECT_FALSE(src.DrawTo(dst, 30, 0));      // nothing left after clipping
    // -2 is neither a size nor -1, so the call fails.
    EXPECT_FALSE(src.DrawTo(dst, 0, 0, 0, 0, -2, -1));  // only -1 means "to the edge"
}

// A 32-bpp source over a 24-bpp target blends by alpha: blue 200 at alpha 128 gives 200 * 128 >> 8
// = 100, and green gives 50. Alpha 255 copies the pixel and 0 skips it. 24 to 32 bpp adds alpha
// 255, 64-bpp pairs fail and 128-bpp pairs copy raw bytes.
TEST(DrawTo, DepthPairs) {
    XBitmap s32, d24, s24, d32;
    ASSERT_TRUE(s32.Create(3, 1, 32));
    ASSERT_TRUE(d24.Create(3, 1, 24));
    Put(s32, 0, 0, {200, 100, 0, 128});
    Put(s32, 1, 0, {9, 8, 7, 255});
    Put(s32, 2, 0, {9, 8, 7, 0});
    Put(d24, 0, 0, {0, 0, 0, 0});
    Put(d24, 1, 0, {1, 2, 3, 0});
    Put(d24, 2, 0, {1, 2, 3, 0});
    ASSERT_TRUE(s32.DrawTo(d24, 0, 0));
    EXPECT_EQ(Get(d24, 0, 0), (Px{100, 50, 0, -1}));
    EXPECT_EQ(Get(d24, 1, 0), (Px{9, 8, 7, -1}));  // opaque: copied
    EXPECT_EQ(Get(d24, 2, 0), (Px{1, 2, 3, -1}));  // transparent: skipped

    ASSERT_TRUE(s24.Create(1, 1, 24));
    ASSERT_TRUE(d32.Create(1, 1, 32));
    Put(s24, 0, 0, {4, 5, 6, 0});
    ASSERT_TRUE(s24.DrawTo(d32, 0, 0));
    EXPECT_EQ(Get(d32, 0, 0), (Px{4, 5, 6, 255}));

    XBitmap h1, h2, f1, f2;
    ASSERT_TRUE(h1.CreateHeap(2, 2, 64));
    ASSERT_TRUE(h2.CreateHeap(2, 2, 64));
    EXPECT_FALSE(h1.DrawTo(h2, 0, 0));

    ASSERT_TRUE(f1.CreateHeap(2, 2, 128));
    ASSERT_TRUE(f2.CreateHeap(2, 2, 128));
    const float v = 2.5f;
    // Pixel (1, 1) of a 128-bpp bitmap starts 16 bytes into row 1.
    std::memcpy(f1.Row(1) + 16, &v, 4);
    ASSERT_TRUE(f1.DrawTo(f2, 0, 0));
    float got = 0;
    std::memcpy(&got, f2.Row(1) + 16, 4);
    EXPECT_EQ(got, 2.5f);
}

TEST(DrawTo, BlendFlagComposesOver32BitDestinations) {
    const Px out = BlendOne({0, 0, 200, 128}, {0, 0, 0, 0}, [](XBitmap& s, XBitmap& d) {
        // With the blend flag, a half-transparent source over an empty 32-bit destination keeps
        // its colour and alpha; without it, all four bytes are copied as they are.
        EXPECT_TRUE(s.DrawTo(d, 0, 0, 0, 0, -1, -1, true));
    });
    EXPECT_EQ(out, (Px{0, 0, 200, 128}));
    const Px copied = BlendOne({1, 2, 3, 128}, {9, 9, 9, 9}, [](XBitmap& s, XBitmap& d) {
        EXPECT_TRUE(s.DrawTo(d, 0, 0, 0, 0, -1, -1, false));
    });
    EXPECT_EQ(copied, (Px{1, 2, 3, 128}));
}

TEST(BlendOver, PixelCases) {
    struct Case {
        const char* name;
        Px src, dst, want;
    };
    const Case cases[] = {
        {"transparent source", {50, 60, 70, 0}, {1, 2, 3, 100}, {1, 2, 3, 100}},
        {"opaque source", {50, 60, 70, 255}, {1, 2, 3, 100}, {50, 60, 70, 255}},
        {"empty destination", {50, 60, 70, 128}, {1, 2, 3, 0}, {50, 60, 70, 128}},
        // d + (s - d) * 128 / 256
        {"opaque destination", {200, 0, 100, 128}, {0, 200, 100, 255}, {100, 100, 100, 255}},
        // G = 128 * 256 / (128 + (128 * 128 >> 8)) = 170; alpha 128 + (128 * 128 >> 8) = 192
        {"both partial", {255, 0, 0, 128}, {0, 0, 0, 128}, {169, 0, 0, 192}},
    };
    // Each case runs on fresh 1 x 1 bitmaps, so cases cannot affect one another.
    for (const Case& c : cases) {
        const Px out = BlendOne(c.src, c.dst, [](XBitmap& s, XBitmap& d) { EXPECT_TRUE(s.BlendOver(d, 0, 0)); });
        EXPECT_EQ(out, c.want) << c.name;
    }
}

// A source placed wholly outside the destination clips to nothing. BlendOver and BlendOverOpacity
// report that as done, and BlendColor returns false. A 24-bpp destination makes BlendOver fail.
TEST(BlendOver, EmptyClipIsDoneAndOtherDepthsFail) {
    XBitmap s, d, d24;
    ASSERT_TRUE(s.Create(2, 2, 32));
    ASSERT_TRUE(d.Create(2, 2, 32));
    ASSERT_TRUE(d24.Create(2, 2, 24));
    EXPECT_TRUE(s.BlendOver(d, 5, 5));
    EXPECT_TRUE(s.BlendOverOpacity(100, d, 5, 5));
    EXPECT_FALSE(s.BlendColor(d, 5, 5));
    EXPECT_FALSE(s.BlendOver(d24, 0, 0));
}

TEST(BlendOverOpacity, PixelCases) {
    struct Case {
        const char* name;
        int opacity;
        Px src, dst, want;
    };
    // The effective alpha is opacity times source alpha shifted right by 8. Opacity 1 on alpha 255
    // gives 0 and leaves the destination unchanged, while 128 on 255 gives 127.
    const Case cases[] = {
        {"opacity 1 of opaque is not above 255", 1, {9, 9, 9, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {"empty destination takes effective alpha", 128, {9, 8, 7, 255}, {1, 2, 3, 0}, {9, 8, 7, 127}},
        // E = 128 * 200 >> 8 = 100; d + (s - d) * 100 / 256
        {"opaque destination", 128, {0, 255, 0, 200}, {255, 0, 0, 255}, {155, 99, 0, 255}},
        {"opacity 255 is plain over", 255, {50, 60, 70, 128}, {1, 2, 3, 0}, {50, 60, 70, 128}},
        {"opacity above 255 counts as 255", 1000, {50, 60, 70, 255}, {1, 2, 3, 9}, {50, 60, 70, 255}},
    };
    for (const Case& c : cases) {
        const Px out = BlendOne(c.src, c.dst, [&](XBitmap& s, XBitmap& d) {
            EXPECT_TRUE(s.BlendOverOpacity(c.opacity, d, 0, 0));
        });
        EXPECT_EQ(out, c.want) << c.name;
    }
}

TEST(BlendColor, ColourOnlyAndExactVariant) {
    // BlendColor mixes colour by source alpha and keeps the destination's alpha. BlendColorExact
    // divides by 255 instead of shifting, and takes the larger of the two alphas.
    auto color = [](XBitmap& s, XBitmap& d) { EXPECT_TRUE(s.BlendColor(d, 0, 0)); };
    auto exact = [](XBitmap& s, XBitmap& d) { EXPECT_TRUE(s.BlendColorExact(d, 0, 0)); };
    EXPECT_EQ(BlendOne({9, 9, 9, 0}, {1, 2, 3, 40}, color), (Px{1, 2, 3, 40}));
    EXPECT_EQ(BlendOne({9, 8, 7, 255}, {1, 2, 3, 40}, color), (Px{9, 8, 7, 40}));  // alpha kept
    // (255 * 128 + 0 * 127) >> 8
    EXPECT_EQ(BlendOne({255, 0, 0, 128}, {0, 0, 0, 40}, color), (Px{127, 0, 0, 40}));

    EXPECT_EQ(BlendOne({9, 9, 9, 0}, {1, 2, 3, 40}, exact), (Px{1, 2, 3, 40}));
    // (255 * 128) / 255 = 128; alpha max(40, 128)
    EXPECT_EQ(BlendOne({255, 0, 0, 128}, {0, 0, 0, 40}, exact), (Px{128, 0, 0, 128}));
    EXPECT_EQ(BlendOne({255, 255, 255, 255}, {0, 0, 0, 40}, exact), (Px{255, 255, 255, 255}));
}

// Rows of every width mod 4, runs of invisible and opaque pixels and mixed
// alphas, at an offset: each pixel follows the one-pixel rule.
TEST(BlendColor, WholeRowsMatchThePixelRule) {
    // The fixed seed makes the random image the same on every run.
    std::mt19937 rng(7);
    XBitmap src, dst, before;
    ASSERT_TRUE(src.Create(37, 9, 32));
    ASSERT_TRUE(dst.Create(40, 9, 32));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* d = dst.Row(y) + x * 4;
            for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(rng());
            if (x >= 37) continue;
            uint8_t* s = src.Row(y) + x * 4;
            for (int c = 0; c < 3; ++c) s[c] = static_cast<uint8_t>(rng());
            const int kind = (x / 4 + y) % 4;  // whole groups of one kind, and mixed ones
            // Groups of four columns take one kind per row: 0 all transparent, 1 all opaque, and 2
            // or 3 mixed. In the mixed kinds about a third of the pixels are forced to 0 or 255.
            s[3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng() % 3 == 0 ? 255 * (rng() % 2) : rng());
        }
    ASSERT_TRUE(before.Create(40, 9, 32));
    // Snapshot of the destination, restored before each width so every run starts from the same
    // pixels.
    ASSERT_TRUE(dst.DrawTo(before, 0, 0));
    // The widths cover every remainder mod 4, both short and near the full 37-pixel source.
    for (int w : {1, 2, 3, 4, 5, 33, 34, 35, 36}) {
        ASSERT_TRUE(before.DrawTo(dst, 0, 0));
        // The destination starts at column 3 and the source at column 1, so destination column x
        // reads source column x - 2.
        ASSERT_TRUE(src.BlendColor(dst, 3, 0, 1, 0, w, 9));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint8_t* d0 = before.Row(y) + x * 4;
                Px want{d0[0], d0[1], d0[2], d0[3]};
                if (x >= 3 && x < 3 + w) {
                    const uint8_t* s = src.Row(y) + (x - 2) * 4;
                    const int a = s[3];
                    if (a == 255) want = Px{s[0], s[1], s[2], d0[3]};
                    else if (a != 0)
                        want = Px{(s[0] * a + d0[0] * (255 - a)) >> 8, (s[1] * a + d0[1] * (255 - a)) >> 8,
                                  (s[2] * a + d0[2] * (255 - a)) >> 8, d0[3]};
                }
                ASSERT_EQ(Get(dst, x, y), want) << "width " << w << " at " << x << "," << y;
            }
    }
}

TEST(TileTo, RepeatsTheSourceAndCutsTheLastTiles) {
    XBitmap src, dst;
    ColumnRamp(src, 10, 10, 24);
    ASSERT_TRUE(dst.Create(30, 15, 24));
    FillPx(dst, {99, 99, 99, 0});
    // A 10 x 10 source tiles RECT{0, 0, 25, 12}. The third column of tiles, 20 to 24, is 5 wide,
    // and the last row of tiles, 10 to 11, is 2 high. Destination (24, 11) shows source (4, 1).
    ASSERT_TRUE(src.TileTo(dst, RECT{0, 0, 25, 12}));
    EXPECT_EQ(Get(dst, 9, 9), (Px{9, 9, 7, -1}));
    EXPECT_EQ(Get(dst, 10, 0), (Px{0, 0, 7, -1}));
    EXPECT_EQ(Get(dst, 24, 11), (Px{4, 1, 7, -1}));  // third column of tiles: 5 wide, last row: 2 high
    EXPECT_EQ(Get(dst, 25, 0).b, 99);
    EXPECT_EQ(Get(dst, 0, 12).b, 99);
}

TEST(TileTo, HugeRectangleKeepsItsPhaseAndEnds) {
    XBitmap src, dst;
    ColumnRamp(src, 7, 3, 24);
    ASSERT_TRUE(dst.Create(20, 6, 24));
    // Tiles start at INT_MIN + 1: the destination's column 0 is tile column (2^31 - 1) mod 7 = 1.
    ASSERT_TRUE(src.TileTo(dst, RECT{INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX}));
    // Computed in 64 bits so the test's own arithmetic cannot overflow.
    const int phaseX = static_cast<int>((static_cast<int64_t>(INT_MAX)) % 7);
    const int phaseY = static_cast<int>((static_cast<int64_t>(INT_MAX)) % 3);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(Get(dst, x, 0).b, (x + phaseX) % 7) << x;
    for (int y = 0; y < 6; ++y) EXPECT_EQ(Get(dst, 0, y).g, (y + phaseY) % 3) << y;
}

// A copy of a piece of the source (every pixel different) tiled over a
// rectangle that starts before, inside or past the destination, cut by its
// edges, in both pixel sizes: every pixel inside is the piece's pixel at its
// offset modulo the piece, every pixel outside keeps its colour.
TEST(TileTo, PieceCopiesMatchThePixelAtTheOffsetModuloThePiece) {
    // Each case is a destination area and a piece of the source at (sx, sy) of size w x h. The
    // areas start before, inside or past the 37 x 30 destination, and the pieces range from 1 x 1
    // to the full 16 x 16.
    struct Case {
        RECT area;
        int sx, sy, w, h;
    };
    const Case cases[] = {
        {{0, 0, 37, 23}, 0, 0, 13, 11},     {{-5, -3, 40, 30}, 2, 1, 7, 5},  {{4, 6, 9, 8}, 3, 4, 13, 11},
        {{1, 2, 37, 30}, 12, 10, 1, 1},     {{-29, 0, 38, 30}, 0, 0, 16, 16}, {{3, -17, 20, 29}, 5, 0, 11, 16},
        {{10, 10, 100, 100}, 1, 2, 3, 14},
    };
    for (const int bpp : {24, 32}) {
        XBitmap src;
        ASSERT_TRUE(src.Create(16, 16, bpp));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) Put(src, x, y, {x, y, x * 16 + y, 255 - x});
        for (const Case& c : cases) {
            XBitmap dst;
            ASSERT_TRUE(dst.Create(37, 30, bpp));
            FillPx(dst, {1, 2, 3, 4});
            ASSERT_TRUE(src.TileTo(dst, c.area, c.sx, c.sy, c.w, c.h));
            for (int y = 0; y < dst.height; ++y)
                for (int x = 0; x < dst.width; ++x) {
                    const bool inside = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                    // Tiles are anchored at the area's left and top even where the area is
                    // clipped. x - left is never negative inside, so % gives the offset within the
                    // piece.
                    const Px want = inside ? Get(src, c.sx + (x - c.area.left) % c.w, c.sy + (y - c.area.top) % c.h)
                                           : Px{1, 2, 3, bpp == 32 ? 4 : -1};
                    ASSERT_EQ(Get(dst, x, y), want) << bpp << " bpp, area from " << c.area.left << "," << c.area.top
                                                    << ", pixel " << x << "," << y;
                }
        }
    }
}

// The result is (second * (255 - alpha) + first * alpha) / 255, so alpha 0 gives the black second
// image and 255 the white first. 300 is clamped to 255, and a 24-bpp input makes the call fail.
TEST(CrossFade, TableValuesAndEdgeAlphas) {
    XBitmap white, black, out;
    ASSERT_TRUE(white.Create(4, 4, 32));
    ASSERT_TRUE(black.Create(4, 4, 32));
    ASSERT_TRUE(out.Create(4, 4, 32));
    FillPx(white, {255, 255, 255, 255});
    FillPx(black, {0, 0, 0, 255});
    ASSERT_TRUE(out.CrossFade(white, black, 128));
    EXPECT_EQ(Get(out, 3, 3), (Px{128, 128, 128, 255}));  // (0 * 127 + 255 * 128) / 255
    ASSERT_TRUE(out.CrossFade(white, black, 0));
    EXPECT_EQ(Get(out, 0, 0), (Px{0, 0, 0, 255}));
    ASSERT_TRUE(out.CrossFade(white, black, 255));
    EXPECT_EQ(Get(out, 0, 0), (Px{255, 255, 255, 255}));
    ASSERT_TRUE(out.CrossFade(white, black, 300));  // clamped to 255, not past the table
    EXPECT_EQ(Get(out, 0, 0), (Px{255, 255, 255, 255}));

    XBitmap rgb;
    ASSERT_TRUE(rgb.Create(4, 4, 24));
    EXPECT_FALSE(out.CrossFade(white, rgb, 128));

    // The table is indexed by first * 65536 + second * 256 + alpha and is built once, so both
    // calls return the same pointer.
    const uint8_t* table = XBitmap::BuildBlendTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, XBitmap::BuildBlendTable());  // built once
    EXPECT_EQ(table[255 * 65536 + 0 * 256 + 128], 128);
    // (200 * 178 + 10 * 77) / 255 = 36,370 / 255 = 142.
    EXPECT_EQ(table[10 * 65536 + 200 * 256 + 77], (200 * (255 - 77) + 10 * 77) / 255);
}

// Small areas look the table up directly, large ones through one plane of
// it: both must give the table's values for all three pixel cases.
TEST(CrossFade, SmallAndLargeAreasAgreeWithTheTable) {
    // The cross-faded area is the smallest of the three sizes: 8 x 8 for inputs of 8 x 8, 8 x 11
    // and 9 x 8.
    for (int size : {8, 300}) {
        XBitmap a, b, out;
        ASSERT_TRUE(a.Create(size, size, 32));
        ASSERT_TRUE(b.Create(size, size + 3, 32));  // area: the smallest height
        ASSERT_TRUE(out.Create(size + 1, size, 32));
        std::mt19937 rng(size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint32_t r1 = rng(), r2 = rng();
                Px pa{int(r1 & 255), int(r1 >> 8 & 255), int(r1 >> 16 & 255), int(r1 >> 24 & 255)};
                Px pb{int(r2 & 255), int(r2 >> 8 & 255), int(r2 >> 16 & 255), int(r2 >> 24 & 255)};
                // Columns x % 5 == 0 force the first image transparent and rows y % 7 == 0 the
                // second, so all four transparency combinations occur.
                if (x % 5 == 0) pa.a = 0;
                if (y % 7 == 0) pb.a = 0;
                Put(a, x, y, pa);
                Put(b, x, y, pb);
            }
        const int alpha = 77;
        ASSERT_TRUE(out.CrossFade(a, b, alpha));
        // t(first, second) is the table's rule for one channel.
        auto t = [&](int f, int s) { return (s * (255 - alpha) + f * alpha) / 255; };
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const Px pa = Get(a, x, y), pb = Get(b, x, y);
                Px want;
                // When the second image is transparent, the first image's colour is kept and only
                // its alpha is faded toward 0. The reverse holds when the first is transparent,
                // and when both are set, every channel uses the rule.
                if (pb.a == 0) want = {pa.b, pa.g, pa.r, t(pa.a, 0)};
                else if (pa.a == 0) want = {pb.b, pb.g, pb.r, t(0, pb.a)};
                else want = {t(pa.b, pb.b), t(pa.g, pb.g), t(pa.r, pb.r), t(pa.a, pb.a)};
                ASSERT_EQ(Get(out, x, y), want) << size << " at " << x << "," << y;
            }
    }
}

}  // namespace
