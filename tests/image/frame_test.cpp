// Nine-grid and three-part frame drawings, and the region of the transparent
// pixels of an image.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>
#include "FrameTestImages.h"

using frametest::ExpectMapped;
using frametest::kUntouched;
using frametest::NineGrid;

namespace {

TEST(DrawFrame, CornersKeepTheirSizeAndEdgesRepeat) {
    const struct {
        const char* what;
        int n, size;
        int a, m, a0, c;  // left part, middle piece, its source start, right part
        bool centre;
    } cases[] = {
        {"31 splits 11/10/10", 31, 62, 11, 10, 11, 10, true},
        {"32 splits 11/10/11", 32, 64, 11, 10, 11, 11, true},
        {"30 into 60, each edge 4 times", 30, 60, 10, 10, 10, 10, false},
        {"30 into 12 shrinks to 4/4/4", 30, 12, 4, 4, 4, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap source, target;
        frametest::MakeUnique(source, c.n, c.n);
        ASSERT_TRUE(target.Create(c.size, c.size, 32));
        target.Fill(kUntouched);
        source.DrawFrame(target, RECT{0, 0, c.n, c.n}, RECT{0, 0, c.size, c.size}, c.centre, false);
        const auto grid = NineGrid(c.size, c.n, c.a, c.m, c.a0, c.c);
        const int inner0 = c.a, inner1 = c.size - c.c;
        // Without the centre, the middle of the target stays as it was.
        const auto column = [&](int x) { return grid(x); };
        const auto row = [&](int y) { return grid(y); };
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                const bool centre = x >= inner0 && x < inner1 && y >= inner0 && y < inner1;
                const uint32_t expected =
                    centre && !c.centre ? kUntouched : frametest::Unique(column(x), row(y));
                ASSERT_EQ(target.GetPixel(x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

TEST(DrawFrame, FillFrameAsHighAsTheTargetIsAHorizontalFrame) {
    XBitmap source, framed, horizontal;
    frametest::MakeUnique(source, 30, 10);
    ASSERT_TRUE(framed.Create(70, 10, 32));
    ASSERT_TRUE(horizontal.Create(70, 10, 32));
    framed.Fill(kUntouched);
    horizontal.Fill(kUntouched);
    source.DrawFrame(framed, RECT{0, 0, 30, 10}, RECT{0, 0, 70, 10}, true, false);
    source.DrawHFrame(horizontal, RECT{0, 0, 30, 10}, RECT{0, 0, 70, 10}, false);
    // Ends of (30 + 1) / 3 = 10 pixels, the middle 10 pixels repeated.
    ExpectMapped(horizontal, NineGrid(70, 30, 10, 10, 10, 10), [](int y) { return y; });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 70; ++x) ASSERT_EQ(framed.GetPixel(x, y), horizontal.GetPixel(x, y));
}

TEST(DrawFrame, NarrowTargetsShowBothEndsOverlapping) {
    XBitmap source, target;
    frametest::MakeUnique(source, 30, 4);
    ASSERT_TRUE(target.Create(12, 4, 32));
    target.Fill(kUntouched);
    source.DrawHFrame(target, RECT{0, 0, 30, 4}, RECT{0, 0, 12, 4}, false);
    // The left and right 7 pixels, overlapping by 2 (the right end is drawn last).
    ExpectMapped(target, [](int x) { return x < 5 ? x : x - 5 + 23; }, [](int y) { return y; });

    XBitmap tall, low;
    frametest::MakeUnique(tall, 3, 20);
    ASSERT_TRUE(low.Create(3, 6, 32));
    low.Fill(kUntouched);
    tall.DrawVFrame(low, RECT{0, 0, 3, 20}, RECT{0, 0, 3, 6}, false);
    ExpectMapped(low, [](int x) { return x; }, [](int y) { return y < 2 ? y : y - 2 + 16; });
}

TEST(DrawFrame, VerticalFrameTilesAThirdAtEachEnd) {
    XBitmap source, target;
    frametest::MakeUnique(source, 4, 9);
    ASSERT_TRUE(target.Create(6, 20, 32));
    target.Fill(kUntouched);
    source.DrawVFrame(target, RECT{0, 0, 4, 9}, RECT{0, 0, 6, 20}, false);
    // Each band is tiled across the target's width with the 4-pixel piece.
    ExpectMapped(target, [](int x) { return x % 4; }, NineGrid(20, 9, 3, 3, 3, 3));
}

TEST(DrawFrame, SizesThatLeaveAPartEmptyDrawNothing) {
    XBitmap source, target;
    frametest::MakeUnique(source, 30, 30);
    ASSERT_TRUE(target.Create(20, 20, 32));
    target.Fill(kUntouched);
    source.DrawFrame(target, RECT{0, 0, 0, 5}, RECT{0, 0, 20, 20}, true, false);   // an empty source
    source.DrawFrame(target, RECT{0, 0, 30, 30}, RECT{5, 5, 5, 20}, true, false);  // an empty target
    source.DrawHFrame(target, RECT{0, 0, 30, 30}, RECT{0, 0, 0, 10}, false);
    source.DrawVFrame(target, RECT{0, 0, 30, 30}, RECT{0, 0, 10, 0}, false);
    ExpectMapped(target, [](int) { return -1; }, [](int) { return -1; });
}

// The region's rectangles, read back from GDI.
std::vector<RECT> RegionRects(HRGN region) {
    const DWORD size = ::GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> data(size);
    auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
    if (!::GetRegionData(region, size, rgn)) return {};
    const RECT* r = reinterpret_cast<const RECT*>(rgn->Buffer);
    return std::vector<RECT>(r, r + rgn->rdh.nCount);
}

TEST(AlphaRegion, CoversExactlyTheFullyTransparentPixels) {
    XBitmap opaque, clear;
    ASSERT_TRUE(opaque.Create(10, 10, 32));
    opaque.Fill(0xFF102030);
    HRGN none = opaque.CreateAlphaRegion();
    ASSERT_TRUE(none);
    RECT box;
    EXPECT_EQ(::GetRgnBox(none, &box), NULLREGION);
    ::DeleteObject(none);

    ASSERT_TRUE(clear.Create(10, 10, 32));
    clear.Fill(0x00FFFFFF);
    HRGN all = clear.CreateAlphaRegion();
    HRGN square = ::CreateRectRgn(0, 0, 10, 10);
    EXPECT_TRUE(::EqualRgn(all, square));
    ::DeleteObject(all);
    ::DeleteObject(square);

    XBitmap rgb;
    ASSERT_TRUE(rgb.Create(10, 10, 24));
    EXPECT_EQ(rgb.CreateAlphaRegion(), nullptr);
}

TEST(AlphaRegion, NoisyImageGivesOneRectanglePerRun) {
    // Some 6000 runs: the region is made of many strips, built on the thread pool.
    XBitmap noisy;
    ASSERT_TRUE(noisy.Create(600, 40, 32));
    std::mt19937 random(7);
    int runs = 0;
    for (int y = 0; y < noisy.height; ++y) {
        bool previousClear = false;
        for (int x = 0; x < noisy.width; ++x) {
            const uint32_t alpha = random() % 2 ? 0 : (random() % 2 ? 255 : 1);  // alpha 1 is not transparent
            noisy.SetPixel(x, y, (alpha << 24) | 0x336699);
            const bool isClear = alpha == 0;
            runs += isClear && !previousClear;
            previousClear = isClear;
        }
    }
    ASSERT_GT(runs, 1000);
    HRGN region = noisy.CreateAlphaRegion();
    ASSERT_TRUE(region);
    EXPECT_EQ(RegionRects(region).size(), static_cast<size_t>(runs));
    for (int y = 0; y < noisy.height; ++y)
        for (int x = 0; x < noisy.width; ++x)
            ASSERT_EQ(::PtInRegion(region, x, y) != 0, (noisy.GetPixel(x, y) >> 24) == 0) << x << "," << y;
    ::DeleteObject(region);
}

// The region as GDI gives it for one rectangle per run, OR-ed one by one
// (memory row y of a bottom-up DIB is picture row height - 1 - y).
HRGN ReferenceRegion(const XBitmap& b) {
    HRGN result = ::CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width;) {
            const int top = b.allocKind == XBMP_DIB_BOTTOMUP ? b.height - 1 - y : y;
            if (b.GetPixel(x, y) >> 24) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < b.width && (b.GetPixel(x, y) >> 24) == 0) ++x;
            HRGN run = ::CreateRectRgn(start, top, x, top + 1);
            ::CombineRgn(result, result, run, RGN_OR);
            ::DeleteObject(run);
        }
    return result;
}

// Masks whose runs repeat over many rows (merged into tall rectangles),
// noise, both at once, and the cases at the edges of the vertical strips
// the region is built from, top-down and bottom-up: the same region as one
// rectangle per run.
TEST(AlphaRegion, SameRegionAsOneRectanglePerRun) {
    struct Case {
        const char* name;
        int w, h;
        std::function<bool(int, int, std::mt19937&)> clear;
    };
    const Case cases[] = {
        {"columns", 300, 200, [](int x, int, std::mt19937&) { return x % 7 < 3; }},
        {"steps", 120, 90, [](int x, int y, std::mt19937&) { return x > y / 3 && x < 40 + y / 2; }},
        {"noise", 257, 61, [](int, int, std::mt19937& r) { return r() % 3 == 0; }},
        {"noise over blocks", 200, 150,
         [](int x, int y, std::mt19937& r) { return ((x / 20 + y / 30) % 2 == 0) ? r() % 5 == 0 : x % 9 == 0; }},
        {"one clear pixel", 40, 40, [](int x, int y, std::mt19937&) { return x == 17 && y == 39; }},
        {"all clear", 130, 40, [](int, int, std::mt19937&) { return true; }},
        // Every 16-pixel column full of runs: each strip is one column wide.
        {"one-pixel columns", 97, 40, [](int x, int, std::mt19937&) { return x % 2 == 0; }},
        // Runs and a clear block cut at strip edges must join up again.
        {"long runs across strips", 230, 60,
         [](int x, int y, std::mt19937& r) { return y % 4 == 0 ? x > 2 && x < 227 : r() % 3 == 0; }},
        // A run cut at a strip edge on every row, with nothing that joins rows up.
        {"a run cut on every row", 64, 20,
         [](int x, int y, std::mt19937&) {
             return (x >= 14 && x < 20 + y % 2) || ((x < 14 || x >= 22) && (x + y) % 2 == 0);
         }},
        {"noise above a clear block", 200, 60,
         [](int, int y, std::mt19937& r) { return y >= 30 || r() % 3 == 0; }},
        // Strips without a single run between the noisy ones.
        {"noise beside opaque columns", 300, 40,
         [](int x, int, std::mt19937& r) { return (x / 48) % 2 == 0 && r() % 3 == 0; }},
        {"one pixel wide", 1, 50, [](int, int y, std::mt19937&) { return y % 3 != 0; }},
        {"odd width", 65, 30, [](int, int, std::mt19937& r) { return r() % 2 == 0; }},
    };
    for (const Case& c : cases) {
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (bottomUp ? ", bottom-up" : ""));
            XBitmap b;
            XBitmapAllocSpec spec;
            spec.kind = bottomUp ? XBMP_DIB_BOTTOMUP : XBMP_DIB_TOPDOWN;
            ASSERT_TRUE(b.CreateEx(c.w, c.h, 32, spec));
            std::mt19937 random(5);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    b.SetPixel(x, y, c.clear(x, y, random) ? 0x00FFFFFFu : (random() % 2 ? 0xFF000000u : 0x01000000u));
            HRGN region = b.CreateAlphaRegion();
            HRGN reference = ReferenceRegion(b);
            ASSERT_TRUE(region);
            EXPECT_TRUE(::EqualRgn(region, reference));
            ::DeleteObject(region);
            ::DeleteObject(reference);
        }
    }
}

}  // namespace
