/*
 * Loads SVG text through the bitmap front end from memory and checks the decoded bitmap. The tests
 * cover the sizes taken from the root element or its fallback, refusal of text that is no SVG
 * document, straight (not premultiplied) colour bytes, and gradients under non-uniform stretching.
 * They also cover depths other than 32 bpp, absolute length parsing, dropping of non-finite
 * gradients and geometry, and a work budget that scales with output size. LoadSvg sets the
 * requested size and depth on the load options and returns the bitmap with the format the load
 * wrote back into them. Bgra reads a pixel as one little-endian word for exact colour checks.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "foundation/XMemoryReadStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XNanoSvg.h"
#include "image/XSvgRoot.h"

namespace {

// Result of one load: success flag, the decoded bitmap (whose error field holds the failure code)
// and the detected format.
struct Loaded {
    bool ok = false;
    XBitmap bitmap;
    int32_t format = 0;
};

// Loads SVG text through the front end (no file name, so detection goes by
// the bytes alone).
Loaded LoadSvg(const std::string& text, int32_t requestW = 0, int32_t requestH = 0, int32_t bpp = 32) {
    Loaded r;
    XBitmapLoadOptions options;
    options.requestedWidth = requestW;
    options.requestedHeight = requestH;
    options.requestedBpp = bpp;
    r.ok = r.bitmap.LoadFromMemory(options, text.data(), text.size());
    // The format is read from options after the call, so the load reports detection through the
    // options it was given.
    r.format = options.format;
    return r;
}

// B, G, R, A bytes of a pixel.
uint32_t Bgra(const XBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + x * b.bytesPerPixel;
    // A 3-byte pixel gets alpha 0xFF, so kRed also matches in 24-bpp bitmaps.
    return p[0] | p[1] << 8 | p[2] << 16 | (b.bytesPerPixel == 4 ? p[3] << 24 : 0xFF000000u);
}

constexpr uint32_t kRed = 0xFFFF0000;   // as B, G, R, A bytes read little-endian: A R G B
constexpr uint32_t kClear = 0;

// A 100 x 50 document whose left half, a 50 x 50 square, is red and whose right half is empty.
const char kHalfRed[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
    "<rect x='0' y='0' width='50' height='50' fill='#ff0000'/></svg>";

}  // namespace

TEST(SvgDecoder, RendersAtTheDocumentSizeOrStretchedToTheRequestedSize) {
    Loaded natural = LoadSvg(kHalfRed);
    ASSERT_TRUE(natural.ok) << std::hex << natural.bitmap.error.code;
    EXPECT_EQ(natural.format, XIMG_SVG);
    EXPECT_EQ(natural.bitmap.width, 100);
    EXPECT_EQ(natural.bitmap.height, 50);
    EXPECT_EQ(natural.bitmap.bpp, 32u);
    EXPECT_EQ(Bgra(natural.bitmap, 10, 10), kRed);
    EXPECT_EQ(Bgra(natural.bitmap, 75, 25), kClear);

    // 200 x 200 scales x by 2 and y by 4, so the square spans x 0 to 99 and y 0 to 199.
    Loaded stretched = LoadSvg(kHalfRed, 200, 200);
    ASSERT_TRUE(stretched.ok);
    EXPECT_EQ(stretched.bitmap.width, 200);
    EXPECT_EQ(stretched.bitmap.height, 200);
    EXPECT_EQ(Bgra(stretched.bitmap, 90, 195), kRed);   // the square became 100 x 200
    EXPECT_EQ(Bgra(stretched.bitmap, 110, 5), kClear);
}

TEST(SvgDecoder, SizeComesFromTheRootOrFallsBackTo1024) {
    struct Case {
        const char* root;
        int32_t width, height;
    } cases[] = {
        {"<svg width='100' height='50'>", 100, 50},
        {"<svg width='1in' height='72pt'>", 96, 96},
        {"<svg width='10.9px' height='20'>", 10, 20},                        // truncated
        {"<svg viewBox='0 0 300 150'>", 300, 150},                           // no width/height
        {"<svg width='50%' height='50%' viewBox='0,0,40,30'>", 40, 30},      // relative: the viewBox
        {"<svg>", 1024, 1024},                                               // no size at all
        {"<svg width='50%' height='50%'>", 1024, 1024},                      // relative, nothing to resolve
        {"<svg width='0' height='10'>", 1024, 1024},                         // not positive
        {"<svg width='100' height='-5'>", 1024, 1024},
        {"<svg width='100'>", 1024, 1024},                                   // only one side
        {"<svg width='1e12' height='10'>", 0, 0},                            // beyond the limits: fails
    };
    for (const Case& c : cases) {
        // Each root gets a small blue rect and a closing tag, so only the root's size attributes
        // differ between cases.
        const std::string text = std::string(c.root) + "<rect x='2' y='3' width='8' height='7' fill='blue'/></svg>";
        Loaded r = LoadSvg(text);
        // A width of 0 in the table marks a document that must fail with this error code.
        if (c.width == 0) {
            EXPECT_FALSE(r.ok) << c.root;
            EXPECT_EQ(r.bitmap.error.code, 0xBAD2002Eu) << c.root;
            continue;
        }
        ASSERT_TRUE(r.ok) << c.root << std::hex << " 0x" << r.bitmap.error.code;
        EXPECT_EQ(r.bitmap.width, c.width) << c.root;
        EXPECT_EQ(r.bitmap.height, c.height) << c.root;
    }
}

TEST(SvgDecoder, DocumentWithoutASizeIsFittedKeepingItsProportions) {
    // The parser places such a drawing by its shapes' bounds (here 20 x 10).
    Loaded r = LoadSvg("<svg><rect x='10' y='10' width='20' height='10' fill='#ff0000'/></svg>");
    ASSERT_TRUE(r.ok);
    // The 20 x 10 drawing is scaled by 1024 / 20 = 51.2, so its height fills 512 rows. Row 500 is
    // red and row 530 is empty.
    ASSERT_EQ(r.bitmap.width, 1024);
    EXPECT_EQ(Bgra(r.bitmap, 1000, 500), kRed);
    EXPECT_EQ(Bgra(r.bitmap, 500, 530), kClear);
}

TEST(SvgDecoder, TextThatIsNoSvgDocumentFails) {
    struct Case {
        const char* text;
        uint32_t code;
    } cases[] = {
        {"hello, this text mentions <svg width='10' height='10'> in passing", XSVG_E_NODOC},
        {"<html><body><svg width='10' height='10'></svg></body></html>", XSVG_E_NODOC},
        {"<svg width='10' height='10' and the tag never ends ......", XSVG_E_NODOC},
        {"<svgfoo width='10' height='10'/> <svg>", XSVG_E_NODOC},
        {"<svg width='10 height=10></svg> ............................", XSVG_E_NODOC},
    };
    // Every text is still detected as SVG (format XIMG_SVG) but fails with XSVG_E_NODOC. The cases
    // are prose that mentions the tag, an HTML wrapper, a tag that never closes, a longer name
    // starting with "svg", and an unbalanced quote.
    for (const Case& c : cases) {
        Loaded r = LoadSvg(c.text);
        EXPECT_EQ(r.format, XIMG_SVG) << c.text;
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.bitmap.error.code, c.code) << c.text;
    }
    // A prolog with a declaration, comments and a DOCTYPE whose subset holds ">".
    Loaded prolog = LoadSvg("\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- a > b -->\n"
                            "<!DOCTYPE svg [<!ENTITY e '>'>]>\n<svg width='12' height='8'/>");
    ASSERT_TRUE(prolog.ok) << std::hex << prolog.bitmap.error.code;
    EXPECT_EQ(prolog.bitmap.width, 12);
}

TEST(SvgDecoder, SemiTransparentFillHasStraightColourBytes) {
    Loaded r = LoadSvg("<svg width='20' height='20'><rect width='20' height='20' fill='#2080f0' "
                       "fill-opacity='0.5'/></svg>");
    ASSERT_TRUE(r.ok);
    const uint8_t* p = r.bitmap.Row(10) + 10 * 4;
    EXPECT_NEAR(p[3], 128, 1);
    // Byte 0 is blue, byte 1 green, byte 2 red.
    EXPECT_NEAR(p[0], 0xF0, 2);  // blue, not premultiplied (that would be about 0x78)
    EXPECT_NEAR(p[1], 0x80, 2);
    EXPECT_NEAR(p[2], 0x20, 2);
}

TEST(SvgDecoder, GradientFollowsAStretchedRender) {
    const std::string text =
        "<svg width='100' height='100'><defs><linearGradient id='g' x1='0' y1='0' x2='100%' y2='0'>"
        "<stop offset='0' stop-color='#ff0000'/><stop offset='1' stop-color='#0000ff'/></linearGradient></defs>"
        "<rect width='100' height='100' fill='url(#g)'/></svg>";
    // A 400 x 50 render stretches only horizontally. The gradient's 0 to 100% follows the width:
    // red at x 2, blue at x 397, about half of each at x 200.
    Loaded r = LoadSvg(text, 400, 50);
    ASSERT_TRUE(r.ok);
    const uint8_t* left = r.bitmap.Row(25) + 2 * 4;
    const uint8_t* middle = r.bitmap.Row(25) + 200 * 4;
    const uint8_t* right = r.bitmap.Row(25) + 397 * 4;
    EXPECT_GT(left[2], 240);   // red at the left edge
    EXPECT_LT(left[0], 15);
    EXPECT_GT(right[0], 240);  // blue at the right edge
    EXPECT_LT(right[2], 15);
    EXPECT_NEAR(middle[0], 128, 8);
    EXPECT_NEAR(middle[2], 128, 8);

    // A gradient of one stop is that stop's colour; one of no stops paints nothing.
    Loaded single = LoadSvg("<svg width='20' height='20'><linearGradient id='g'><stop offset='0.3' "
                            "stop-color='#ff0000'/></linearGradient><rect width='10' height='20' fill='url(#g)'/>"
                            "<linearGradient id='e'/><rect x='10' width='10' height='20' fill='url(#e)'/></svg>");
    ASSERT_TRUE(single.ok);
    EXPECT_EQ(Bgra(single.bitmap, 5, 10), kRed);
    EXPECT_EQ(Bgra(single.bitmap, 15, 10), kClear);
}

TEST(SvgDecoder, DepthOtherThan32GoesThroughATemporaryOrFails) {
    Loaded r = LoadSvg(kHalfRed, 0, 0, 24);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bitmap.bpp, 24u);
    EXPECT_EQ(Bgra(r.bitmap, 10, 10), kRed);
    // The red square is copied at full alpha. The clear half becomes colour bytes 0.
    EXPECT_EQ(Bgra(r.bitmap, 75, 10) & 0xFFFFFF, 0u);  // transparent laid over black

    // The decoder itself only writes 4 bytes per pixel.
    XMemoryReadStream stream(kHalfRed, sizeof(kHalfRed) - 1);
    XBitmapLoadOptions options;
    XNanoSvg decoder;
    ASSERT_TRUE(decoder.Open(stream, options));
    // Open has filled options.width and height. The buffer holds only 3 bytes per pixel, which
    // Decode must refuse with XSVG_E_PARSE.
    std::string buffer(static_cast<size_t>(options.width) * 3 * options.height, '\0');
    EXPECT_FALSE(decoder.Decode(stream, options, reinterpret_cast<uint8_t*>(buffer.data()), options.width * 3, 0, 3));
    EXPECT_EQ(decoder.LastError().code, XSVG_E_PARSE);
}

TEST(SvgRoot, AbsoluteLengths) {
    struct Case {
        const char* text;
        bool ok;
        float pixels;
    } cases[] = {
        {"12", true, 12}, {" 12px ", true, 12}, {"+3.5", true, 3.5f}, {"2cm", true, 96 / 2.54f * 2},
        {"10mm", true, 96 / 25.4f * 10}, {"1pc", true, 16}, {"50%", false, 0}, {"2em", false, 0},
        {"abc", false, 0}, {"", false, 0}, {"1e40", false, 0},
    };
    for (const Case& c : cases) {
        // v starts at −1 and is checked only when parsing succeeds.
        float v = -1;
        EXPECT_EQ(ParseSvgAbsoluteLength(c.text, v), c.ok) << c.text;
        if (c.ok) { EXPECT_NEAR(v, c.pixels, 0.01f) << c.text; }
    }
}

TEST(SvgDecoder, GradientsAndStrokesThatAreNotFiniteAreLeftOut) {
    // Each gradient below once made the rasteriser's colour index INT_MIN.
    // The gradient shape paints nothing; the red square beside it is drawn.
    const char* gradients[] = {
        "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='1e39' y2='0'>",
        "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='-1e39' y1='0' x2='1e39' y2='1e39'>",
        "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='10' cy='10' r='1e39'>",
        "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='1e39' cy='10' r='5' fx='-1e39'>",
        "<linearGradient id='g' gradientTransform='matrix(1e38 0 0 1e38 1e38 0)'>",
        "<linearGradient id='g' gradientTransform='scale(1e-30) translate(1e38)'>",
    };
    for (const char* gradient : gradients) {
        const std::string text = std::string("<svg width='20' height='20'>") + gradient +
                                 "<stop offset='0' stop-color='#00ff00'/><stop offset='1' stop-color='#0000ff'/>" +
                                 (std::strstr(gradient, "radial") ? "</radialGradient>" : "</linearGradient>") +
                                 "<rect width='10' height='20' fill='url(#g)' stroke='url(#g)'/>"
                                 "<rect x='10' width='10' height='20' fill='#ff0000'/></svg>";
        // Size 0 requests nothing, so the document's own 20 x 20 is used. 1000 forces a large
        // render of the same extreme values.
        for (int32_t size : {0, 1000}) {
            Loaded r = LoadSvg(text, size, size);
            ASSERT_TRUE(r.ok) << gradient << std::hex << " 0x" << r.bitmap.error.code;
            const int32_t w = r.bitmap.width;
            // The bitmap is square, so w also gives the row. The red rect must appear at three
            // quarters of the width.
            EXPECT_EQ(Bgra(r.bitmap, w * 3 / 4, w / 2), kRed) << gradient;
            const uint32_t left = Bgra(r.bitmap, w / 4, w / 2);
            // The gradient side may be clear or fully opaque, but never partly covered.
            EXPECT_TRUE(left == kClear || (left & 0xFF000000u) == 0xFF000000u) << gradient;
        }
    }
    // Geometry and stroke widths beyond float range: that shape or stroke is dropped.
    Loaded r = LoadSvg("<svg width='20' height='20'><path d='M0 0 L1e39 0 L0 20 z' fill='#00ff00'/>"
                       "<rect width='10' height='20' fill='#ff0000' stroke='#00ff00' stroke-width='1e39'/></svg>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Bgra(r.bitmap, 5, 10), kRed);
    EXPECT_EQ(Bgra(r.bitmap, 15, 10), kClear);
}

TEST(SvgDecoder, DrawingsThatNeedTooMuchWorkForTheirSizeAreRefused) {
    struct Case {
        const char* what;
        std::string shapes;
    } cases[] = {
        {"dashes a hundred-thousandth of a pixel long",
         "<path d='M0 0 L1000 1000' stroke='#000' stroke-dasharray='0.00001'/>"},
        {"a million-pixel line of short dashes in one row",
         "<path d='M0 10 L1000000 10' stroke='#000' stroke-dasharray='1,2,3'/>"},
        {"a long zigzag within two rows",
         "<polyline fill='none' stroke='#000' points='" + [] { std::string p; for (int i = 0; i < 20000; ++i) p += std::to_string(i % 64) + (i % 2 ? ",10 " : ",11 "); return p; }() + "'/>"},
        {"round joins of a stroke a million pixels wide",
         "<polyline points='" + [] { std::string p; for (int i = 0; i < 2000; ++i) p += std::to_string(i % 7) + ',' + std::to_string(i % 5) + ' '; return p; }() +
             "' fill='none' stroke='#000' stroke-width='1e6' stroke-linejoin='round'/>"},
        {"many full-size shapes",
         [] { std::string s; for (int i = 0; i < 20000; ++i) s += "<rect width='64' height='64'/>"; return s; }()},
    };
    // Each drawing is put in a 64 x 64 root with no requested size, and must fail with
    // XSVG_E_TOOCOMPLEX.
    for (const Case& c : cases) {
        Loaded r = LoadSvg("<svg width='64' height='64'>" + c.shapes + "</svg>");
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.bitmap.error.code, XSVG_E_TOOCOMPLEX) << c.what;
    }
    // The same budget grows with the output: a large render of a few shapes passes.
    Loaded fine = LoadSvg("<svg width='64' height='64'><rect width='64' height='64' fill='#ff0000' "
                          "stroke='#000' stroke-dasharray='2 1' stroke-linejoin='round'/></svg>", 2000, 2000);
    ASSERT_TRUE(fine.ok) << std::hex << fine.bitmap.error.code;
    EXPECT_EQ(Bgra(fine.bitmap, 1000, 1000), kRed);
}
