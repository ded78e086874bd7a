// The "ImageType" names and drawing an image by mode into a control's area.
#include <gtest/gtest.h>

#include <functional>
#include "SkinImageFiles.h"
#include "skin/image/XSkinDrawMode.h"

namespace {

// Fill colour that marks target pixels a draw did not touch.
constexpr uint32_t kUntouched = 0x00ABCDEF;

TEST(ImageDrawMode, ExactNamesOnly) {
    const struct {
        const wchar_t* text;
        int mode;  // -1: refused
    } cases[] = {{L"default", 0}, {L"center", 1},    {L"tile", 2},      {L"stretch", 3},  {L"frame", 4},
                 {L"hframe", 5},  {L"vframe", 6},    {L"fillframe", 7}, {L"left_center", 8},
                 {L"Frame", -1},  {L"frame ", -1},   {L"", -1},         {L"leftcenter", -1}};
    for (const auto& c : cases) {
        // 77 is a sentinel, so a refused text can be seen not to change the mode.
        int mode = 77;
        EXPECT_EQ(ParseImageDrawMode(c.text, &mode), c.mode >= 0) << c.text;
        EXPECT_EQ(mode, c.mode >= 0 ? c.mode : 77) << c.text;  // a refused text leaves the mode
    }
    // Frame and fillframe share kind 2, hframe is 3 and vframe is 4. Tile, like the other modes,
    // gives 0.
    EXPECT_EQ(ImageKindForDrawMode(kDrawFrame), 2);
    EXPECT_EQ(ImageKindForDrawMode(kDrawFillFrame), 2);
    EXPECT_EQ(ImageKindForDrawMode(kDrawHFrame), 3);
    EXPECT_EQ(ImageKindForDrawMode(kDrawVFrame), 4);
    EXPECT_EQ(ImageKindForDrawMode(kDrawTile), 0);
}

// Source column (row) of a 6-pixel nine-grid or three-part side drawn over
// `size` pixels: 2-pixel ends, the 2-pixel middle repeated.
int FramePart(int v, int size) {
    // For size 10: v=0,1 gives 0,1; v=2..7 gives 2,3,2,3,2,3; v=8,9 gives 4,5.
    if (v < 2) return v;
    if (v >= size - 2) return v - (size - 2) + 4;
    return 2 + (v - 2) % 2;
}

TEST(ImageDrawMode, EveryModeMapsTargetPixelsToTheirSource) {
    XBitmap source;
    ASSERT_TRUE(skintest::MakeUniqueImage(source, 6, 6));
    // The 10x8 area is larger than the 6x6 source in both directions, so modes that do not scale
    // leave gaps or repeat.
    constexpr int W = 10, H = 8;
    using Expect = std::function<bool(int x, int y, int& sx, int& sy)>;  // false: untouched
    // True when a source coordinate falls within the 6x6 image.
    const auto inside = [](int x, int y) { return x >= 0 && x < 6 && y >= 0 && y < 6; };
    const struct {
        int mode;
        Expect expect;
    } cases[] = {
        {kDrawDefault, [&](int x, int y, int& sx, int& sy) { sx = x, sy = y; return inside(x, y); }},
        {kDrawCenter, [&](int x, int y, int& sx, int& sy) { sx = x - 2, sy = y - 1; return inside(sx, sy); }},
        {kDrawTile, [](int x, int y, int& sx, int& sy) { sx = x % 6, sy = y % 6; return true; }},
        {kDrawFrame,
         [](int x, int y, int& sx, int& sy) {
             sx = FramePart(x, W), sy = FramePart(y, H);
             // The middle of the nine-grid, x 2..7 and y 2..5, is not drawn in frame mode;
             // fillframe below draws it.
             return !(x >= 2 && x < 8 && y >= 2 && y < 6);
         }},
        {kDrawFillFrame, [](int x, int y, int& sx, int& sy) { sx = FramePart(x, W), sy = FramePart(y, H); return true; }},
        {kDrawHFrame, [](int x, int y, int& sx, int& sy) { sx = FramePart(x, W), sy = y; return y < 6; }},
        {kDrawVFrame, [](int x, int y, int& sx, int& sy) { sx = x, sy = FramePart(y, H); return x < 6; }},
        {kDrawLeftCenter, [&](int x, int y, int& sx, int& sy) { sx = x, sy = y - 1; return inside(sx, sy); }},
    };
    for (const auto& c : cases) {
        XBitmap target;
        ASSERT_TRUE(target.Create(W, H, 32));
        target.Fill(kUntouched);
        // The last two arguments are the area's width and height. Here they equal the target's
        // size.
        ASSERT_TRUE(DrawBitmapByMode(c.mode, source, target, W, H));
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int sx = 0, sy = 0;
                // UniqueColour gives each source pixel its own colour, so a wrong pixel shows
                // which source it came from.
                const uint32_t expected = c.expect(x, y, sx, sy) ? skintest::UniqueColour(sx, sy) : kUntouched;
                ASSERT_EQ(target.GetPixel(x, y), expected) << "mode " << c.mode << " at " << x << "," << y;
            }
        }
    }
}

TEST(ImageDrawMode, StretchCoversTheAreaCornerToCorner) {
    XBitmap source, target;
    ASSERT_TRUE(skintest::MakeUniqueImage(source, 6, 6));
    // The target is larger than the 10x8 area, so pixels past the area must stay untouched.
    ASSERT_TRUE(target.Create(12, 9, 32));
    target.Fill(kUntouched);
    ASSERT_TRUE(DrawBitmapByMode(kDrawStretch, source, target, 10, 8));
    EXPECT_EQ(target.GetPixel(0, 0), skintest::UniqueColour(0, 0));
    // The last area pixel (9,7) takes the last source pixel (5,5).
    EXPECT_EQ(target.GetPixel(9, 7), skintest::UniqueColour(5, 5));
    EXPECT_EQ(target.GetPixel(10, 0), kUntouched);
    EXPECT_EQ(target.GetPixel(0, 8), kUntouched);
}

TEST(ImageDrawMode, UnknownModeAndEmptyAreaDrawNothing) {
    XBitmap source, target;
    ASSERT_TRUE(skintest::MakeUniqueImage(source, 6, 6));
    ASSERT_TRUE(target.Create(10, 8, 32));
    target.Fill(kUntouched);
    // Modes outside 0..8 return false.
    EXPECT_FALSE(DrawBitmapByMode(9, source, target, 10, 8));
    EXPECT_FALSE(DrawBitmapByMode(-1, source, target, 10, 8));
    // A zero width is accepted (true) but draws nothing in any mode, as does a negative size
    // below.
    for (int mode = 0; mode <= 8; ++mode) EXPECT_TRUE(DrawBitmapByMode(mode, source, target, 0, 8));
    EXPECT_TRUE(DrawBitmapByMode(kDrawDefault, source, target, -1, -1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(target.GetPixel(x, y), kUntouched);
}

}  // namespace
