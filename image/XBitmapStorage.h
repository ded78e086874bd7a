#pragma once
// Helpers of XBitmap's pixel storage, shared by XBitmap.cpp and the two
// builds' allocation files (XBitmapStorage.cpp, XBitmapStorageSetup.cpp).
#include <windows.h>
#include <cstdint>

namespace xstorage {

// DIB sections carry their image size in a 32-bit field.
inline constexpr uint64_t kMaxDibBytes = 0xFFFFFFFFull;

// A block size that this process can actually address, with every row offset
// representable; a size_t product computed in 32 bits would wrap and
// under-allocate.
inline bool Addressable(uint64_t bytes) { return bytes <= static_cast<uint64_t>(PTRDIFF_MAX); }

// The bytes of a bitmap's rows, and of a heap block for them (one spare row).
struct PixelBytes {
    uint64_t rows, block;
};
inline PixelBytes PixelBytesOf(int32_t stride, int32_t height) {
    const uint64_t rowBytes = static_cast<uint64_t>(stride);
    const uint64_t rows = rowBytes * static_cast<uint64_t>(height);
    return {rows, rows + rowBytes};
}

// A DIB section of w x h pixels (top-down or bottom-up) and its bits; null
// (and *bits null) when it cannot be made.
HBITMAP CreateDib(int32_t w, int32_t h, uint32_t bpp, bool topDown, uint64_t imageBytes, void** bits);

}  // namespace xstorage
