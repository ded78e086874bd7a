/*
 * Wraps one top-down GDI DIB section and its geometry. Create deletes any earlier section,
 * computes the 4-byte-aligned row size, and records the stride, padding and bits pointer. Clear
 * zeroes the pixel bytes of each row, and the destructor deletes the handle.
 */
#include "image/XDibSection.h"

#include <cstring>

XDibSection::~XDibSection() {
    if (hBitmap) ::DeleteObject(hBitmap);
}

void XDibSection::ClearFields() {
    heldObject = nullptr;
    stride = padding = width = height = bytesPerPixel = 0;
    bpp = 0;
    bits = nullptr;
}

bool XDibSection::Create(int32_t w, int32_t h, uint32_t bitsPerPixel) {
    if (hBitmap) ::DeleteObject(hBitmap);
    hBitmap = nullptr;
    // Rows round up to 32 bits: 24 bpp at width 5 needs 120 bits, giving a 16-byte stride, so
    // padding is 1.
    const int64_t rowBytes = ((static_cast<int64_t>(bitsPerPixel) * w + 31) / 32) * 4;
    // The image size must fit the 32-bit biSizeImage field.
    if (w <= 0 || h <= 0 || bitsPerPixel == 0 || rowBytes * h > 0xFFFFFFFFll) {
        ClearFields();
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the section top-down, so row 0 starts at bits.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(rowBytes * h);
    void* memory = nullptr;
    hBitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!hBitmap || !memory) {
        if (hBitmap) ::DeleteObject(hBitmap);
        hBitmap = nullptr;
        ClearFields();
        return false;
    }
    heldObject = nullptr;
    stride = static_cast<int32_t>(rowBytes);
    bytesPerPixel = static_cast<int32_t>(bitsPerPixel / 8);
    padding = stride - w * bytesPerPixel;
    width = w;
    height = h;
    bpp = bitsPerPixel;
    bits = static_cast<uint8_t*>(memory);
    return true;
}

bool XDibSection::Clear() {
    if (!bits) return false;
    const size_t pixelBytes = static_cast<size_t>(width) * bytesPerPixel;
    for (int32_t y = 0; y < height; ++y)
        std::memset(bits + static_cast<ptrdiff_t>(y) * stride, 0, pixelBytes);
    return true;
}
