#pragma once
// Plain one-thread libpng writing a picture row by row at a compression
// level: the reference the program's own PNG writer is held to.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/XBitmap.h"

namespace pngtest {

inline void PngToString(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

// Rows in BGR(A) order; a 32-bpp picture is written as RGBA, or as RGB with
// its fourth byte stripped when dropAlpha is set.
inline std::vector<uint8_t> LibpngFile(XBitmap& b, int level, bool dropAlpha = false) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed";
        return {};
    }
    const bool rgba = b.bpp == 32 && !dropAlpha;
    png_set_write_fn(png, &out, PngToString, nullptr);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, b.width, b.height, 8, rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (b.bpp == 32 && dropAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < b.height; ++y) png_write_row(png, b.Row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace pngtest
