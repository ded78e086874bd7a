// The palette PNG writer quantises and remaps from one working copy: the
// file is byte for byte the one libimagequant and libpng give when the
// histogram and the remap each get a copy of their own.
#include <gtest/gtest.h>
#include <libimagequant.h>
#include <png.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XPng8Writer.h"

namespace {

// libpng write callback: appends each block to the std::string registered as io pointer, so the
// whole file collects in memory.
void PngToString(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

// Builds a tightly packed RGBA copy of a 32-bpp bitmap, swapping bytes 0 and 2 of each pixel;
// going through Row(y) makes the bitmap's row layout irrelevant.
std::vector<uint8_t> RgbaCopy(const XBitmap& b) {
    std::vector<uint8_t> rgba(static_cast<size_t>(b.width) * b.height * 4);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint8_t* s = b.Row(y) + x * 4;
            uint8_t* d = rgba.data() + (static_cast<size_t>(y) * b.width + x) * 4;
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
        }
    return rgba;
}

// Fills rows with pointers into rgba; both vectors must outlive the returned image, which reads
// pixels through them.
liq_image* Image(liq_attr* attr, std::vector<uint8_t>& rgba, std::vector<void*>& rows, int w, int h) {
    rows.resize(h);
    for (int y = 0; y < h; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * w * 4;
    return liq_image_create_rgba_rows(attr, rows.data(), w, h, 0);
}

// The palette file with the writer's settings, the histogram taken from one
// copy of the picture and the remap done on another.
std::vector<uint8_t> TwoCopiesFile(const XBitmap& b) {
    // Any change to these attributes, or in the writer's own, breaks the byte-for-byte comparison.
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, 4);
    liq_set_quality(attr, 0, 80);
    std::vector<uint8_t> first = RgbaCopy(b), second = RgbaCopy(b);
    std::vector<void*> firstRows, secondRows;
    liq_image* counted = Image(attr, first, firstRows, b.width, b.height);
    liq_histogram* histogram = liq_histogram_create(attr);
    EXPECT_EQ(liq_histogram_add_image(histogram, attr, counted), LIQ_OK);
    // The first copy is freed once counted; only the second copy is remapped.
    liq_image_destroy(counted);
    liq_result* result = nullptr;
    EXPECT_EQ(liq_histogram_quantize(histogram, attr, &result), LIQ_OK);
    liq_image* remapped = Image(attr, second, secondRows, b.width, b.height);
    // Full dithering is set on the result after quantising and before the remap, where it shapes
    // the indices.
    liq_set_dithering_level(result, 1.0f);
    std::vector<uint8_t> indices(static_cast<size_t>(b.width) * b.height);
    EXPECT_EQ(liq_write_remapped_image(result, remapped, indices.data(), indices.size()), LIQ_OK);
    const liq_palette* palette = liq_get_palette(result);

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Compression level and default filters fix the compressed bytes, so both sides must agree on
    // them.
    png_set_compression_level(png, 9);
    png_set_write_fn(png, &out, PngToString, nullptr);
    png_set_IHDR(png, info, b.width, b.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    png_byte alpha[256];
    int alphaCount = 0;
    for (unsigned i = 0; i < palette->count; ++i) {
        colours[i] = {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
        alpha[i] = palette->entries[i].a;
        // alphaCount ends one past the last entry below 255: alphas 255, 128, 255 give a two-entry
        // tRNS, an all-opaque palette none.
        if (alpha[i] < 255) alphaCount = static_cast<int>(i) + 1;
    }
    png_set_PLTE(png, info, colours, static_cast<int>(palette->count));
    if (alphaCount > 0) png_set_tRNS(png, info, alpha, alphaCount, nullptr);
    png_write_info(png, info);
    // Each index row is width bytes, one palette index per pixel, unpadded.
    for (int y = 0; y < b.height; ++y) png_write_row(png, indices.data() + static_cast<size_t>(y) * b.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    liq_image_destroy(remapped);
    liq_result_destroy(result);
    liq_histogram_destroy(histogram);
    liq_attr_destroy(attr);
    return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace

TEST(Png8OneCopy, FileIsTheOneOfSeparateCopiesForHistogramAndRemap) {
    // Smooth light with noise (dithered), flat text-like bands and, in the
    // second picture, soft alpha (a tRNS chunk).
    for (bool soft : {false, true}) {
        SCOPED_TRACE(soft ? "with alpha" : "opaque");
        XBitmap b;
        ASSERT_TRUE(b.CreateHeap(320, 200, 32));
        // A fixed seed makes the noise, and so both files, the same on every run.
        std::mt19937 rng(7);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                uint8_t* p = b.Row(y) + x * 4;
                // s runs 0 to 1: byte 0 spans 40 to 198 with noise, byte 1 is 20 on 3 of every 20
                // rows, byte 2 is 250 on 2 of every 40 columns, soft alpha spans 128 to 255.
                const double s = 0.5 + 0.5 * std::sin(x * 0.03) * std::cos(y * 0.05);
                p[0] = uint8_t(40 + 150 * s + rng() % 9);
                p[1] = uint8_t(y % 20 < 3 ? 20 : 90 + 100 * s);
                p[2] = uint8_t(x % 40 < 2 ? 250 : 200 - 120 * s);
                p[3] = soft ? uint8_t(128 + 127 * s) : 255;
            }
        Png8WriteState state;
        XMemoryWriteStream out;
        ASSERT_TRUE(WritePng8(state, b, out, {})) << std::hex << state.error.code;
        EXPECT_EQ(std::vector<uint8_t>(out.Data(), out.Data() + out.GetSize()), TwoCopiesFile(b));
    }
}
