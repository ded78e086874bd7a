#pragma once
// The 1920x1080 screenshot-like picture of the image benchmarks (text, flat
// areas, a photo region), bare libpng and libjpeg-turbo writing a picture and
// a bare GDI screen read, to set the program's steps against.
#include <windows.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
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

// Bare one-thread libpng at a compression level (9 unless given) and its
// default filters, into memory, then the file written: RGB from BGRX rows
// (filler stripped by libpng), or palette indices.
inline bool BarePngWrite(const std::wstring& path, int width, int height, uint8_t* const* rows, bool bgrx,
                         const png_color* palette = nullptr, int entries = 0, const png_byte* alpha = nullptr,
                         int alphaCount = 0, int level = 9) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string out;
    out.reserve(4 << 20);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_compression_level(png, level);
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

// A 32-bpp picture as an RGB PNG at a level.
inline bool BarePngSave(const XBitmap& b, const std::wstring& path, int level) {
    std::vector<uint8_t*> rows(b.height);
    for (int y = 0; y < b.height; ++y) rows[y] = b.Row(y);
    return BarePngWrite(path, b.width, b.height, rows.data(), true, nullptr, 0, nullptr, 0, level);
}
inline bool BarePngSave(const XBitmap& b, const std::wstring& path) { return BarePngSave(b, path, 9); }

namespace detail {
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
inline void JpegFail(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
}  // namespace detail

// Compresses the BGRX rows at quality 90, 4:4:4 (the program's settings)
// into the compress object's destination.
inline void BareJpegCompress(jpeg_compress_struct& c, const XBitmap& b) {
    c.image_width = b.width;
    c.image_height = b.height;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;  // 4:4:4 at q >= 75
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < b.height; ++y) {
        JSAMPROW row = b.Row(y);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
}

// Bare libjpeg-turbo from the BGRX rows straight into a stdio file.
inline bool BareJpegSave(const XBitmap& b, const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    jpeg_compress_struct c;
    detail::JpegError err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = detail::JpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        fclose(file);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    BareJpegCompress(c, b);
    jpeg_destroy_compress(&c);
    return fclose(file) == 0;
}

// The floor of a GDI capture: a bare BitBlt of a screen rectangle into a
// compatible bitmap and GetDIBits of it into 32-bpp rows (kept for the caller).
class BareScreenRead {
public:
    explicit BareScreenRead(const RECT& area)
        : area_(area), w_(area.right - area.left), h_(area.bottom - area.top) {
        screen_ = ::GetDC(nullptr);
        memory_ = ::CreateCompatibleDC(screen_);
        bitmap_ = ::CreateCompatibleBitmap(screen_, w_, h_);
        bits_.resize(static_cast<size_t>(w_) * h_ * 4);
    }
    ~BareScreenRead() {
        ::DeleteObject(bitmap_);
        ::DeleteDC(memory_);
        ::ReleaseDC(nullptr, screen_);
    }
    BareScreenRead(const BareScreenRead&) = delete;
    BareScreenRead& operator=(const BareScreenRead&) = delete;

    // One read; the picture as a 32-bpp bitmap over the rows.
    void Read() {
        HGDIOBJ old = ::SelectObject(memory_, bitmap_);
        ::BitBlt(memory_, 0, 0, w_, h_, screen_, area_.left, area_.top, SRCCOPY | CAPTUREBLT);
        ::SelectObject(memory_, old);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w_, -h_, 1, 32, BI_RGB};
        ::GetDIBits(memory_, bitmap_, 0, static_cast<UINT>(h_), bits_.data(), &bi, DIB_RGB_COLORS);
    }
    void Picture(XBitmap& out) {
        XBitmapAllocSpec spec;
        spec.kind = XBMP_EXTERNAL;
        spec.externalPixels = bits_.data();
        out.CreateEx(w_, h_, 32, spec);
    }

private:
    RECT area_;
    int w_, h_;
    HDC screen_ = nullptr, memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::vector<uint8_t> bits_;
};

}  // namespace bench
