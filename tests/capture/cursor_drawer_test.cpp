// Drawing the cursor into 8-bit buffers: blending, AND/XOR masks, clipping,
// scaling, and refusing half-float pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capture/XCursorDrawer.h"
#include "foundation/XOwners.h"

namespace {

// Test-owned pixel buffer whose stride is rounded up to a multiple of 4 bytes, as in bitmap rows:
// width 3 at 3 bytes per pixel gives 9, rounded to 12. Every byte starts at one fill value, so any
// byte that a draw did not touch can be recognised afterwards.
struct Buffer {
    int width, height, bpp, stride;
    std::vector<uint8_t> bytes;
    // The member initialisers run in declaration order, so stride is already computed when bytes
    // is sized from it; reordering the fields would size the vector from an unset stride.
    Buffer(int w, int h, int bytesPerPixel, uint8_t fill)
        : width(w), height(h), bpp(bytesPerPixel), stride((w * bytesPerPixel + 3) & ~3),
          bytes(static_cast<size_t>(stride) * h, fill) {}
    // Top-down addressing: row y starts y strides into the vector. No bounds check, so callers
    // keep x and y inside the buffer.
    uint8_t* at(int x, int y) { return bytes.data() + y * stride + x * bpp; }
};

// Builds a CURSORINFO with its size field set and the showing flag on, so each test only changes
// the handle or the flags it is about.
CURSORINFO Showing(HCURSOR cursor) {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    info.flags = CURSOR_SHOWING;
    info.hCursor = cursor;
    return info;
}

// ---- The blit ----

TEST(BlitCursorImage, ModesCombineColourBytesAndKeepTargetAlpha) {
    // Source pixels B,G,R,A.
    const uint8_t source[4 * 4] = {10, 20, 30, 255,   // copied
                                   10, 20, 30, 0,     // leaves the target
                                   200, 100, 0, 128,  // blended
                                   0x0F, 0xF0, 0x55, 7};
    // One row of the table: the blit mode, the target's bytes per pixel, and the bytes the first
    // four target pixels must hold afterwards.
    struct Case {
        int mode;
        int targetBpp;
        std::vector<uint8_t> expected;  // the four target pixels after the blit
    };
    // Target: every byte 0x99 (alpha too).
    const uint8_t b = 0x99;
    // Expected blend of source pixel 2 (alpha 128) as (src * a + dst * (255 - a)) >> 8. For blue:
    // 200 * 128 + 153 * 127 = 45031, and 45031 >> 8 = 175.
    const uint8_t m0 = static_cast<uint8_t>((200 * 128 + b * 127) >> 8), m1 = static_cast<uint8_t>((100 * 128 + b * 127) >> 8),
                  m2 = static_cast<uint8_t>((0 * 128 + b * 127) >> 8);
    // The same formula for pixel 3 with alpha 7, weight 248 on the target: 0x0F * 7 + 153 * 248 =
    // 38049, and 38049 >> 8 = 148.
    const uint8_t a3[3] = {static_cast<uint8_t>((0x0F * 7 + b * 248) >> 8), static_cast<uint8_t>((0xF0 * 7 + b * 248) >> 8),
                           static_cast<uint8_t>((0x55 * 7 + b * 248) >> 8)};
    // Blend copies alpha 255, skips alpha 0 and mixes in between, at both 4 and 3 bytes per pixel.
    // AND and XOR ignore source alpha and apply to the colour bytes of every pixel, including the
    // transparent one. At 4 bytes the target's alpha byte stays 0x99 in every mode.
    const std::vector<Case> cases = {
        {XCURSOR_BLEND, 4, {10, 20, 30, b, b, b, b, b, m0, m1, m2, b, a3[0], a3[1], a3[2], b}},
        {XCURSOR_BLEND, 3, {10, 20, 30, b, b, b, m0, m1, m2, a3[0], a3[1], a3[2]}},
        {XCURSOR_AND, 4, {10 & b, 20 & b, 30 & b, b, 10 & b, 20 & b, 30 & b, b, 200 & b, 100 & b, 0, b, 0x0F & b, 0xF0 & b, 0x55 & b, b}},
        {XCURSOR_XOR, 4, {10 ^ b, 20 ^ b, 30 ^ b, b, 10 ^ b, 20 ^ b, 30 ^ b, b, 200 ^ b, 100 ^ b, b, b, 0x0F ^ b, 0xF0 ^ b, 0x55 ^ b, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " bpp " << c.targetBpp);
        Buffer target(4, 1, c.targetBpp, b);
        // Argument order as used here: source, source x and y, copy width and height, source bytes
        // per pixel and stride, target, target x and y, target width and height, target bytes per
        // pixel and stride, mode.
        BlitCursorImage(source, 0, 0, 4, 1, 4, 16, target.bytes.data(), 0, 0, 4, 1, c.targetBpp, target.stride, c.mode);
        // Only the four pixels are compared; at 3 bytes per pixel those are 12 bytes, which
        // already fill the aligned row.
        EXPECT_EQ(std::vector<uint8_t>(target.bytes.begin(), target.bytes.begin() + 4 * c.targetBpp), c.expected);
    }
}

TEST(BlitCursorImage, ClipsToTheTargetAndHonoursBottomUpRows) {
    // A 4x4 opaque source whose pixel (x, y) has blue = 16 * y + x.
    uint8_t source[4 * 4 * 4];
    // Each source pixel's blue byte encodes its own coordinates, so the target pixel it lands on
    // shows which source pixel was copied there.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = source + (y * 4 + x) * 4;
            p[0] = static_cast<uint8_t>(16 * y + x), p[1] = 1, p[2] = 2, p[3] = 255;
        }
    {
        SCOPED_TRACE("partly outside: only the inside part lands");
        Buffer t(3, 3, 4, 0xEE);
        // Placed at (-2, -1), target (0, 0) receives source (2, 1), blue 18, and target (1, 2)
        // receives source (3, 3), blue 51. Target x = 2 would need source x = 4, past the source
        // width, so it stays 0xEE. The alpha byte is untouched even though the source is opaque.
        BlitCursorImage(source, 0, 0, 4, 4, 4, 16, t.bytes.data(), -2, -1, 3, 3, 4, t.stride, XCURSOR_BLEND);
        EXPECT_EQ(t.at(0, 0)[0], 16 * 1 + 2);
        EXPECT_EQ(t.at(1, 2)[0], 16 * 3 + 3);
        EXPECT_EQ(t.at(2, 0)[0], 0xEE);  // right of the source
        EXPECT_EQ(t.at(0, 0)[3], 0xEE);
    }
    {
        SCOPED_TRACE("wholly outside changes nothing");
        // Each position puts the 4x4 source wholly beside, above, below or far past the 3x3
        // target. XOR mode is used, so any byte the blit touched would differ from 0xEE.
        for (POINT at : {POINT{-4, 0}, POINT{3, 0}, POINT{0, -4}, POINT{0, 3}, POINT{100, 100}}) {
            Buffer t(3, 3, 4, 0xEE);
            BlitCursorImage(source, 0, 0, 4, 4, 4, 16, t.bytes.data(), at.x, at.y, 3, 3, 4, t.stride, XCURSOR_XOR);
            EXPECT_EQ(t.bytes, std::vector<uint8_t>(t.bytes.size(), 0xEE));
        }
    }
    {
        SCOPED_TRACE("source offset and bottom-up target");
        Buffer t(4, 4, 3, 0);
        // A height of -4 makes the target bottom-up: target row 0 is memory row 3. The 2x2 copy
        // from source (1, 2) puts source (1, 2), blue 33, at memory (0, 3) and source (2, 3), blue
        // 50, at memory (1, 2). Memory row 0 is target row 3, outside the copy, so it keeps 0.
        BlitCursorImage(source, 1, 2, 2, 2, 4, 16, t.bytes.data(), 0, 0, 4, -4, 3, t.stride, XCURSOR_BLEND);
        EXPECT_EQ(t.at(0, 3)[0], 16 * 2 + 1);  // row 0 is the last in memory
        EXPECT_EQ(t.at(1, 2)[0], 16 * 3 + 2);
        EXPECT_EQ(t.at(0, 0)[0], 0);
    }
}

// ---- Drawing real cursors ----

TEST(XCursorDrawer, HiddenCursorDrawsNothing) {
    XCursorDrawer drawer;
    Buffer t(40, 40, 4, 0x55);
    CURSORINFO info = Showing(::LoadCursorW(nullptr, IDC_ARROW));
    info.flags = 0;
    // DrawCursor takes the cursor info, the buffer, a position, the buffer's width and height,
    // bytes per pixel and stride. It returns false both when the showing flag is off and when the
    // handle is null, and leaves every byte as it was.
    EXPECT_FALSE(drawer.DrawCursor(info, t.bytes.data(), 5, 5, 40, 40, 4, t.stride));
    info.flags = CURSOR_SHOWING;
    info.hCursor = nullptr;
    EXPECT_FALSE(drawer.DrawCursor(info, t.bytes.data(), 5, 5, 40, 40, 4, t.stride));
    EXPECT_EQ(t.bytes, std::vector<uint8_t>(t.bytes.size(), 0x55));
}

TEST(XCursorDrawer, ArrowIsAlphaBlendedAndLeavesTransparentPixelsAndAlpha) {
    XCursorDrawer drawer;
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    Buffer t(64, 64, 4, 0x80);
    // Position (10, 12) in a 64x64 buffer of 0x80. After the draw the drawer keeps its built
    // colour image, its alpha flag and the handle it last drew.
    ASSERT_TRUE(drawer.DrawCursor(Showing(arrow), t.bytes.data(), 10, 12, 64, 64, 4, t.stride));
    ASSERT_TRUE(drawer.colorImage.bits);
    EXPECT_FALSE(drawer.noUsableAlpha);
    EXPECT_EQ(drawer.lastCursor, arrow);

    // GetIconInfo returns new bitmaps that the caller owns; they are held by the two handles for
    // the rest of the test.
    ICONINFO icon{};
    ASSERT_TRUE(::GetIconInfo(arrow, &icon));
    XBitmapHandle color(icon.hbmColor), mask(icon.hbmMask);
    // The cursor image's top-left lands at the draw position minus the hotspot.
    const int ox = 10 - static_cast<int>(icon.xHotspot), oy = 12 - static_cast<int>(icon.yHotspot);

    int changed = 0, transparentTouched = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = t.at(x, y);
            EXPECT_EQ(p[3], 0x80) << x << "," << y;  // never the target's alpha
            const bool differs = p[0] != 0x80 || p[1] != 0x80 || p[2] != 0x80;
            const int cx = x - ox, cy = y - oy;
            const bool inside = cx >= 0 && cy >= 0 && cx < drawer.colorImage.width && cy < drawer.colorImage.height;
            // The colour image is read as 4 bytes per pixel with alpha in byte 3 of each pixel;
            // pixels outside the image count as alpha 0.
            const uint8_t alpha = inside ? drawer.colorImage.bits[cy * drawer.colorImage.stride + cx * 4 + 3] : 0;
            if (differs) ++changed;
            if (differs && alpha == 0) ++transparentTouched;
        }
    // More than 20 changed pixels shows the arrow was drawn, and none of them may lie where the
    // cursor image is fully transparent.
    EXPECT_GT(changed, 20);  // the arrow is there
    EXPECT_EQ(transparentTouched, 0);
}

// At scale 1.5 the 32-pixel arrow becomes 48, and a border of 2 on each side makes 52. The hotspot
// is scaled and truncated by the int cast.
TEST(XCursorDrawer, ImagesFollowScaleAndBorderAndAreCachedPerCursor) {
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    ICONINFO icon{};
    ASSERT_TRUE(::GetIconInfo(arrow, &icon));
    XBitmapHandle color(icon.hbmColor), mask(icon.hbmMask);
    BITMAP bm{};
    ASSERT_TRUE(::GetObjectW(icon.hbmColor ? icon.hbmColor : icon.hbmMask, sizeof(bm), &bm));
    // The expected sizes below hold only for a 32-pixel-wide system arrow, so the test stops if
    // this system's arrow differs.
    ASSERT_EQ(bm.bmWidth, 32);

    XCursorDrawer drawer;
    drawer.scaleX = drawer.scaleY = 1.5f;
    drawer.border = 2;
    Buffer t(64, 64, 4, 0);
    ASSERT_TRUE(drawer.DrawCursor(Showing(arrow), t.bytes.data(), 30, 30, 64, 64, 4, t.stride));
    EXPECT_EQ(drawer.colorImage.width, 48 + 4);
    EXPECT_EQ(drawer.colorImage.height, 48 + 4);
    EXPECT_EQ(drawer.hotspotX, static_cast<int>(icon.xHotspot * 1.5f));
    // The border is 2 pixels, so the first two rows of the colour image must be all zero.
    for (int x = 0; x < drawer.colorImage.width; ++x) {  // the border stays clear
        EXPECT_EQ(*reinterpret_cast<uint32_t*>(drawer.colorImage.bits + x * 4), 0u);
        EXPECT_EQ(*reinterpret_cast<uint32_t*>(drawer.colorImage.bits + drawer.colorImage.stride + x * 4), 0u);
    }
    // Expected inner sizes: 32 at scale 1 gives 32, 31 at scale 1 also gives 32, and 32 at scale
    // 1.25 gives 40.
    EXPECT_EQ(XCursorDrawer::InnerSize(32, 1.0f), 32);
    EXPECT_EQ(XCursorDrawer::InnerSize(31, 1.0f), 32);
    EXPECT_EQ(XCursorDrawer::InnerSize(32, 1.25f), 40);

    // The same cursor reuses its images; another cursor rebuilds them.
    drawer.scaleX = drawer.scaleY = 1.0f;
    // Same cursor after the scale drops to 1: the width is still 52, so the images built at 1.5
    // are reused rather than rebuilt for the new scale.
    ASSERT_TRUE(drawer.DrawCursor(Showing(arrow), t.bytes.data(), 30, 30, 64, 64, 4, t.stride));
    EXPECT_EQ(drawer.colorImage.width, 52);
    ASSERT_TRUE(drawer.DrawCursor(Showing(::LoadCursorW(nullptr, IDC_CROSS)), t.bytes.data(), 30, 30, 64, 64, 4,
                                  t.stride));
    // A different cursor is rebuilt at scale 1 with the same border: 32 + 2 * 2 = 36.
    EXPECT_EQ(drawer.maskImage.width, 32 + 4);
    // Release frees both images; the next draw of the arrow must build them again, not draw with
    // no image.
    drawer.Release();
    EXPECT_FALSE(drawer.colorImage.bits);
    EXPECT_FALSE(drawer.maskImage.bits);
    // After a release the same cursor is built again, not drawn from nothing.
    ASSERT_TRUE(drawer.DrawCursor(Showing(arrow), t.bytes.data(), 30, 30, 64, 64, 4, t.stride));
    EXPECT_TRUE(drawer.colorImage.bits || drawer.maskImage.bits);
}

// A 32x32 monochrome cursor, hotspot (0, 0): rows 0-7 white (AND 0, XOR 1),
// rows 8-15 inverted (AND 1, XOR 1), rows 16-23 black (AND 0, XOR 0), the
// rest transparent (AND 1, XOR 0).
TEST(XCursorDrawer, MonochromeCursorAppliesAndThenXor) {
    // 32 rows of 32 mask bits, 4 bytes per row, one array for the AND plane and one for the XOR
    // plane.
    uint8_t andBits[32 * 4], xorBits[32 * 4];
    for (int y = 0; y < 32; ++y) {
        // AND bits are set on rows 8-15 and 24-31; XOR bits are set on rows 0-15, which gives the
        // four bands described above.
        const uint8_t a = (y >= 8 && y < 16) || y >= 24 ? 0xFF : 0x00;
        const uint8_t x = y < 16 ? 0xFF : 0x00;
        std::memset(andBits + y * 4, a, 4);
        std::memset(xorBits + y * 4, x, 4);
    }
    XIcon cursor(::CreateCursor(::GetModuleHandleW(nullptr), 0, 0, 32, 32, andBits, xorBits));
    ASSERT_TRUE(cursor);
    XCursorDrawer drawer;
    Buffer t(40, 40, 3, 0x80);
    ASSERT_TRUE(drawer.DrawCursor(Showing(cursor.get()), t.bytes.data(), 4, 4, 40, 40, 3, t.stride));
    // A monochrome cursor has no colour bitmap. Its single mask is 64 rows high, the AND half
    // stacked over the XOR half, and the drawer marks it as having no usable alpha.
    EXPECT_FALSE(drawer.colorImage.bits);
    EXPECT_EQ(drawer.maskImage.height, 64);
    EXPECT_TRUE(drawer.noUsableAlpha);
    struct Probe {
        int y;
        uint8_t value;
    };
    // Column 10 lies inside the cursor, which starts at x = 4. Row 7 is cursor row 3 (white,
    // 0xFF), row 14 is row 10 (inverted, 0x80 ^ 0xFF = 0x7F), row 24 is row 20 (black, 0), row 32
    // is row 28 (transparent, 0x80), and row 39 lies below the 32 cursor rows.
    for (Probe p : {Probe{2, 0xFF}, Probe{4 + 3, 0xFF}, Probe{4 + 10, 0x7F}, Probe{4 + 20, 0x00},
                    Probe{4 + 28, 0x80}, Probe{39, 0x80}}) {
        SCOPED_TRACE(p.y);
        if (p.y < 4) {
            EXPECT_EQ(t.at(10, p.y)[0], 0x80);  // above the cursor
            continue;
        }
        EXPECT_EQ(t.at(10, p.y)[0], p.value);
        EXPECT_EQ(t.at(10, p.y)[2], p.value);
        // Column 2 is left of x = 4, where the cursor starts, so the target byte there keeps its
        // fill.
        EXPECT_EQ(t.at(2, p.y)[0], 0x80);  // left of the cursor
    }
}

// A colour cursor whose alpha is all zero: drawn with its AND mask and XOR
// colour, not blended (which would draw nothing).
TEST(XCursorDrawer, ColourCursorWithoutAlphaUsesItsMask) {
    // A 16x16 32-bit DIB; the negative height makes it top-down, so px[y * 16 + x] is pixel (x,
    // y).
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    XBitmapHandle color(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(color);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px[y * 16 + x] = x < 8 ? 0x000000FF : 0x00000000;  // blue left, alpha 0
    uint8_t maskBits[16 * 2];
    // Each mask row is 2 bytes (16 bits, word-aligned): 0x00 clears the AND bits of the left 8
    // pixels and 0xFF sets those of the right 8.
    for (int y = 0; y < 16; ++y) maskBits[y * 2] = 0x00, maskBits[y * 2 + 1] = 0xFF;  // left opaque
    XBitmapHandle mask(::CreateBitmap(16, 16, 1, 1, maskBits));
    // fIcon FALSE makes a cursor with hotspot (0, 0), the mask above and the colour bitmap.
    ICONINFO ii{FALSE, 0, 0, mask.get(), color.get()};
    XIcon cursor(::CreateIconIndirect(&ii));
    ASSERT_TRUE(cursor);

    XCursorDrawer drawer;
    Buffer t(20, 20, 4, 0x40);
    ASSERT_TRUE(drawer.DrawCursor(Showing(cursor.get()), t.bytes.data(), 0, 0, 20, 20, 4, t.stride));
    EXPECT_TRUE(drawer.noUsableAlpha);
    // Left pixel: AND 0 clears the target and XOR writes the blue colour, giving 0xFF and 0x00.
    // Right pixel: AND 1 with XOR colour 0 leaves 0x40. The alpha byte is kept in both.
    EXPECT_EQ(t.at(3, 5)[0], 0xFF);  // blue where the mask is opaque
    EXPECT_EQ(t.at(3, 5)[1], 0x00);
    EXPECT_EQ(t.at(12, 5)[0], 0x40);  // untouched where it is transparent
    EXPECT_EQ(t.at(3, 5)[3], 0x40);
}

// Half-float HDR pixels must not get 8-bit cursor bytes.
TEST(XCursorDrawer, RefusesHalfFloatPixels) {
    XCursorDrawer drawer;
    // 8 bytes per pixel, the half-float layout: DrawCursor must return false and leave every byte
    // at 0x3C.
    Buffer t(40, 40, 8, 0x3C);
    EXPECT_FALSE(drawer.DrawCursor(Showing(::LoadCursorW(nullptr, IDC_ARROW)), t.bytes.data(), 5, 5, 40, 40, 8,
                                   t.stride));
    EXPECT_EQ(t.bytes, std::vector<uint8_t>(t.bytes.size(), 0x3C));
}

}  // namespace
