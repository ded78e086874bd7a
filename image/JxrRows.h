#pragma once
// Row conversions of the JPEG XR decoder's pixel formats into the bitmap
// formats (pure functions, no library types). Rows hold `width` pixels; the
// strides are in bytes.
#include <cstddef>
#include <cstdint>

#ifndef NF_SETUP_BUILD

namespace jxr {

// Half float to float. Subnormal halves become a signed zero; exponent 31
// gives infinity or NaN.
float HalfToFloat(uint16_t half);

// R, G, B, A halves to R, G, B, A floats.
void HalfRowsToFloat(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                     ptrdiff_t targetStride);

// R, G, B signed 16-bit values with 13 fraction bits to R, G, B, A floats
// (A = 1.0).
void FixedRowsToFloat(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                      ptrdiff_t targetStride);

// The same fixed-point rows to sRGB-encoded B, G, R bytes (with alpha 255
// when the target has 4 bytes per pixel).
void FixedRowsToSrgb8(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                      ptrdiff_t targetStride, int targetBytesPerPixel);

// 10-bit R (bits 20-29), G (10-19), B (0-9) to R, G, B, A floats: each value
// v / 1024 through the sRGB decoding curve, A = 1.0.
void Rgb101010RowsToFloat(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                          ptrdiff_t targetStride);

// The same pixels to B, G, R bytes (the top 8 bits of each field), alpha 255
// when the target has 4 bytes per pixel.
void Rgb101010RowsTo8(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                      ptrdiff_t targetStride, int targetBytesPerPixel);

// 8-bit B, G, R(, A) rows between 3 and 4 bytes per pixel: alpha is dropped
// or set to 255.
void Bgr8Rows(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, int sourceBytesPerPixel,
              uint8_t* target, ptrdiff_t targetStride, int targetBytesPerPixel);

// Grey bytes into B, G, R (alpha 255 with 4 bytes per pixel).
void GrayRowsToBgr(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                   ptrdiff_t targetStride, int targetBytesPerPixel);

// Plain copy of `rowBytes` bytes per row.
void CopyRows(size_t rowBytes, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
              ptrdiff_t targetStride);

}  // namespace jxr

#endif  // NF_SETUP_BUILD
