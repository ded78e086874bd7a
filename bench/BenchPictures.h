#pragma once
// The 1920x1080 screenshot-like picture of the image benchmarks (text, flat
// areas, a photo region) and bare libpng writing a picture, to set the
// program's encoders against.
#include <windows.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchUtil.h"
#include "image/XBitmap.h"

namespace bench {

inline void MakeScreenshot(XBitmap& b) {
    b.Create(1920, 1080, 32);
    b.Fill(0xFFF3F3F3);
    RECT titleBar = {0, 0, 1920, 32};
    b.FillRect(titleBar, 0xFF7A4A1E);
    RECT sidebar = {0, 32, 260, 1080};
    b.FillRect(sidebar, 0xFFE6E1DC);
    RECT panel = {1000, 400, 1880, 1040};
    b.FillRect(panel, 0xFFFFFFFF);

    HDC dc = b.GetDC();
    HFONT font = CreateFontW(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const wchar_t* words[] = {L"capture", L"window ", L"settings", L"folder ", L"format ", L"quality", L"screen ",
                              L"region ", L"preview", L"history"};
    std::mt19937 rng(5);
    for (int line = 0; line < 55; ++line) {
        std::wstring text;
        for (int w = 0; w < 14; ++w) text += std::wstring(words[rng() % 10]) + L" ";
        SetTextColor(dc, line % 9 == 0 ? RGB(0, 90, 180) : RGB(20, 20, 20));
        TextOutW(dc, 280, 48 + line * 18, text.c_str(), static_cast<int>(text.size()));
        if (line < 40) TextOutW(dc, 12, 48 + line * 24, words[line % 10], 7);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    b.ReleaseDC();

    // A photo: smooth light and colour with sensor noise.
    std::normal_distribution<float> noise(0.0f, 4.0f);
    for (int y = 0; y < 560; ++y) {
        uint8_t* p = b.Row(460 + y) + 1040 * 4;
        for (int x = 0; x < 800; ++x, p += 4) {
            const float s = 0.5f + 0.5f * std::sin(x * 0.013f) * std::cos(y * 0.021f);
            const float t = 0.5f + 0.5f * std::sin((x + y) * 0.007f);
            auto clamp = [](float v) { return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v))); };
            p[0] = clamp(60 + 120 * t + noise(rng));
            p[1] = clamp(80 + 140 * s + noise(rng));
            p[2] = clamp(40 + 180 * s * t + noise(rng));
        }
    }
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.Row(y)[x * 4 + 3] = 0xFF;  // GDI text leaves alpha 0
}

namespace detail {
inline void PngAppend(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}
inline void PngFlush(png_structp) {}
}  // namespace detail

// Bare libpng at compression level 9 and its default filters, into memory,
// then the file written: RGB from BGRX rows (filler stripped by libpng), or
// palette indices.
inline bool BarePngWrite(const std::wstring& path, int width, int height, uint8_t* const* rows, bool bgrx,
                         const png_color* palette = nullptr, int entries = 0, const png_byte* alpha = nullptr,
                         int alphaCount = 0) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string out;
    out.reserve(4 << 20);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_compression_level(png, 9);
    png_set_write_fn(png, &out, detail::PngAppend, detail::PngFlush);
    png_set_IHDR(png, info, width, height, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, entries);
    if (alphaCount > 0) png_set_tRNS(png, info, alpha, alphaCount, nullptr);
    png_write_info(png, info);
    if (bgrx) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < height; ++y) png_write_row(png, rows[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return WriteBytes(path, out);
}

// A 32-bpp picture as an RGB PNG.
inline bool BarePngSave(const XBitmap& b, const std::wstring& path) {
    std::vector<uint8_t*> rows(b.height);
    for (int y = 0; y < b.height; ++y) rows[y] = b.Row(y);
    return BarePngWrite(path, b.width, b.height, rows.data(), true);
}

}  // namespace bench
