/*
 * Converts rows from the JPEG XR decoder's pixel layouts into float or 8-bit bitmap rows. Every
 * converter finds each row's start as base plus `y` times its byte stride, then walks the pixels
 * with fixed source and target steps. Pixel values are loaded and stored byte-wise, so rows need
 * no particular alignment. Float targets keep R, G, B, A order, while 8-bit targets are written as
 * B, G, R with an optional alpha byte.
 */
#include "image/JxrRows.h"

#include <bit>
#include <cmath>
#include <cstring>
#include "image/XBitmap.h"

namespace jxr {

namespace {

// memcpy keeps unaligned addresses inside byte buffers well-defined and avoids type-punning
// through pointer casts.
void StoreFloat(uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }

int16_t LoadI16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint16_t LoadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Zero, negatives and NaN all fail `v > 0` and give 0. For example, 0.5 follows the power branch:
// (0.555 / 1.055)^2.4 ≈ 0.214.
float SrgbToLinear(float v) {
    if (!(v > 0)) return 0.0f;
    if (v >= 1) return 1.0f;
    if (v < 0.04045f) return v / 12.92f;
    return static_cast<float>(std::pow((v + 0.055) / 1.055, 2.4));
}

// A raw value of 8192 reads as 1.0 and -4096 as -0.5, so int16 covers about -4 to just under 4.
constexpr float kFixedOne = 8192.0f;  // 13 fraction bits

}  // namespace

// Rebias from the half's exponent bias of 15 to the float's 127, hence +112, and widen the 10-bit
// mantissa to 23 bits with << 13. For example, 0x3C00 has exponent 15, becomes 127 and gives 1.0.
float HalfToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    if (exponent == 0) return std::bit_cast<float>(sign);
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

void HalfRowsToFloat(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                     ptrdiff_t targetStride) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = target + y * targetStride;
        // Each pixel holds four halves, so a row has width × 4 values, read as 2 bytes and written
        // as 4.
        for (int i = 0; i < width * 4; ++i) StoreFloat(d + i * 4, HalfToFloat(LoadU16(s + i * 2)));
    }
}

void FixedRowsToFloat(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                      ptrdiff_t targetStride) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = target + y * targetStride;
        // Each pixel is three int16 values (6 bytes) in and four floats (16 bytes) out.
        for (int x = 0; x < width; ++x, s += 6, d += 16) {
            for (int c = 0; c < 3; ++c) StoreFloat(d + c * 4, LoadI16(s + c * 2) / kFixedOne);
            StoreFloat(d + 12, 1.0f);
        }
    }
}

void FixedRowsToSrgb8(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                      ptrdiff_t targetStride, int targetBytesPerPixel) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = target + y * targetStride;
        for (int x = 0; x < width; ++x, s += 6, d += targetBytesPerPixel) {
            // The source is R, G, B at offsets 0, 2 and 4, so the B, G, R target reads them in
            // reverse.
            d[0] = XBitmap::LinearToSrgb8(LoadI16(s + 4) / kFixedOne);
            d[1] = XBitmap::LinearToSrgb8(LoadI16(s + 2) / kFixedOne);
            d[2] = XBitmap::LinearToSrgb8(LoadI16(s) / kFixedOne);
            if (targetBytesPerPixel == 4) d[3] = 255;
        }
    }
}

void Rgb101010RowsToFloat(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                          ptrdiff_t targetStride) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = target + y * targetStride;
        for (int x = 0; x < width; ++x, s += 4, d += 16) {
            // Dividing by 1024 means the maximum field, 1023, decodes from 0.999 rather than 1.0.
            const uint32_t p = LoadU32(s);
            StoreFloat(d, SrgbToLinear(((p >> 20) & 0x3FF) / 1024.0f));
            StoreFloat(d + 4, SrgbToLinear(((p >> 10) & 0x3FF) / 1024.0f));
            StoreFloat(d + 8, SrgbToLinear((p & 0x3FF) / 1024.0f));
            StoreFloat(d + 12, 1.0f);
        }
    }
}

void Rgb101010RowsTo8(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                      ptrdiff_t targetStride, int targetBytesPerPixel) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = target + y * targetStride;
        for (int x = 0; x < width; ++x, s += 4, d += targetBytesPerPixel) {
            const uint32_t p = LoadU32(s);
            // The uint8_t cast keeps the low 8 bits of each shift, which are the top 8 bits of a
            // 10-bit field. For example, B = 1023 gives 255.
            d[0] = static_cast<uint8_t>(p >> 2);
            d[1] = static_cast<uint8_t>(p >> 12);
            d[2] = static_cast<uint8_t>(p >> 22);
            if (targetBytesPerPixel == 4) d[3] = 255;
        }
    }
}

void Bgr8Rows(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, int sourceBytesPerPixel,
              uint8_t* target, ptrdiff_t targetStride, int targetBytesPerPixel) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = target + y * targetStride;
        for (int x = 0; x < width; ++x, s += sourceBytesPerPixel, d += targetBytesPerPixel) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            // Alpha is copied only when both sides have 4 bytes per pixel.
            if (targetBytesPerPixel == 4) d[3] = sourceBytesPerPixel == 4 ? s[3] : 255;
        }
    }
}

void GrayRowsToBgr(int width, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
                   ptrdiff_t targetStride, int targetBytesPerPixel) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = target + y * targetStride;
        for (int x = 0; x < width; ++x, d += targetBytesPerPixel) {
            // The source has one byte per pixel, indexed directly by x.
            d[0] = d[1] = d[2] = s[x];
            if (targetBytesPerPixel == 4) d[3] = 255;
        }
    }
}

void CopyRows(size_t rowBytes, int rows, const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target,
              ptrdiff_t targetStride) {
    for (int y = 0; y < rows; ++y) std::memcpy(target + y * targetStride, source + y * sourceStride, rowBytes);
}

}  // namespace jxr
