// The main program's resampling: drawing a rectangle of one bitmap into a
// rectangle of another of a different size (bicubic, bilinear and box
// filters), the 3x and 5x pixel-replicating zooms and the 90-degree rotation.
//
// Every filter keeps its weights summing to exactly one and rounds once at
// the end, so a flat colour stays the same colour at any scale.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "image/XBitmapScale.h"

using namespace xscale;

namespace {

constexpr int64_t kOne18 = 1 << 18;  // 1.0 in the filters' 18-bit fixed point

template <typename T>
std::unique_ptr<T[]> TryAlloc(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Is the rectangle wholly inside the bitmap?
bool Inside(const XBitmap& b, int x, int y, int w, int h) {
    return w > 0 && h > 0 && x >= 0 && y >= 0 && static_cast<int64_t>(x) + w <= b.width &&
           static_cast<int64_t>(y) + h <= b.height;
}

// Cubic convolution kernel (a = -1) on an 18-bit fixed-point distance.
int64_t CubicWeight(int64_t distance) {
    const int64_t t = distance >> 6;  // 12 fractional bits
    const int64_t q = (t * t) >> 12;
    if (distance < kOne18) return ((t * q) >> 6) - ((q << 13) >> 6) + 0x40000;  // |x|^3 - 2|x|^2 + 1
    if (distance < 2 * kOne18) return (((5 * q) << 12) >> 6) - ((t * q) >> 6) - ((t << 15) >> 6) + 0x100000;
    return 0;
}

// The four tap weights of one output position (fraction f, 18 bits),
// corrected to sum to exactly 1.0: the rounding remainder goes to the
// largest tap.
void CubicTaps(int64_t f, int32_t w[4]) {
    int64_t sum = 0;
    int largest = 0;
    for (int k = 0; k < 4; ++k) {
        w[k] = static_cast<int32_t>(CubicWeight(std::llabs((k - 1) * kOne18 - f)));
        sum += w[k];
        if (w[k] > w[largest]) largest = k;
    }
    w[largest] += static_cast<int32_t>(kOne18 - sum);
}

// v[n] = sum of the four rows' bytes times their weights, exactly. With
// SSE2, 16 bytes at a time: each weight is split into w = hi * 512 + lo so
// that pairs of rows multiply in 16 bits (pmaddwd) without losing a bit.
void VerticalTaps(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, const int32_t w[4],
                  int32_t* v, int count) {
    int n = 0;
#ifdef __SSE2__
    auto pair = [](int32_t a, int32_t b) {  // two int16 weights per 32-bit lane
        return _mm_set1_epi32(
            static_cast<int32_t>((static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) & 0xFFFF)));
    };
    const __m128i hi01 = pair(w[0] >> 9, w[1] >> 9), lo01 = pair(w[0] & 511, w[1] & 511);
    const __m128i hi23 = pair(w[2] >> 9, w[3] >> 9), lo23 = pair(w[2] & 511, w[3] & 511);
    const __m128i zero = _mm_setzero_si128();
    for (; n + 16 <= count; n += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + n));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + n));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + n));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r3 + n));
        const __m128i ab[2] = {_mm_unpacklo_epi8(a, b), _mm_unpackhi_epi8(a, b)};
        const __m128i cd[2] = {_mm_unpacklo_epi8(c, d), _mm_unpackhi_epi8(c, d)};
        for (int half = 0; half < 2; ++half) {
            const __m128i p01[2] = {_mm_unpacklo_epi8(ab[half], zero), _mm_unpackhi_epi8(ab[half], zero)};
            const __m128i p23[2] = {_mm_unpacklo_epi8(cd[half], zero), _mm_unpackhi_epi8(cd[half], zero)};
            for (int q = 0; q < 2; ++q) {
                const __m128i high = _mm_add_epi32(_mm_madd_epi16(p01[q], hi01), _mm_madd_epi16(p23[q], hi23));
                const __m128i low = _mm_add_epi32(_mm_madd_epi16(p01[q], lo01), _mm_madd_epi16(p23[q], lo23));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(v + n + half * 8 + q * 4),
                                 _mm_add_epi32(_mm_slli_epi32(high, 9), low));
            }
        }
    }
#endif
    for (; n < count; ++n) v[n] = w[0] * r0[n] + w[1] * r1[n] + w[2] * r2[n] + w[3] * r3[n];
}

// Writes one pixel's channels from 64-bit sums over a weight total.
inline uint8_t RoundedShare(uint64_t sum, uint64_t total) {
    return static_cast<uint8_t>(std::min<uint64_t>((sum + total / 2) / total, 255));
}

}  // namespace

bool XBitmap::Resample(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    if (bpp != dest.bpp || !pixels || !dest.pixels) return false;
    if (dw < 0) dw = dest.width;
    if (dh < 0) dh = dest.height;
    if (sw < 0) sw = width;
    if (sh < 0) sh = height;
    if (!ClipRects(dest.width, dest.height, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    if (dw == sw && dh == sh) return DrawTo(dest, dx, dy, sx, sy, sw, sh, false);
    if (dw < sw && dh < sh) {
        if (2 * dw >= sw || 2 * dh >= sh) return ResampleBilinear(dest, dx, dy, dw, dh, sx, sy, sw, sh);
        if (!ClipRects(dest.width, dest.height, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
        if (dw == sw && dh == sh) return DrawTo(dest, dx, dy, sx, sy, sw, sh, false);
        if (dw > 0 && dh > 0 && dw < sw && dh < sh) {
            if (sw / dw >= 64 || sh / dh >= 64) return ResampleBoxLarge(dest, dx, dy, dw, dh, sx, sy, sw, sh);
            return ResampleBox(dest, dx, dy, dw, dh, sx, sy, sw, sh);
        }
        return false;
    }
    return ResampleBicubic(dest, dx, dy, dw, dh, sx, sy, sw, sh);
}

bool XBitmap::ResampleBicubic(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    // Only 8-bit channels have a bicubic path; other depths are refused
    // rather than reported as drawn.
    if (bpp != dest.bpp || !pixels || !dest.pixels || !Is24Or32(bpp)) return false;
    if (!Inside(*this, sx, sy, sw, sh) || !Inside(dest, dx, dy, dw, dh)) return false;

    const int channels = bytesPerPixel;
    const int64_t ux = static_cast<int64_t>(static_cast<double>(sw) / dw * kOne18);
    const int64_t uy = static_cast<int64_t>(static_cast<double>(sh) / dh * kOne18);
    const int lastCol = sx + sw - 1, lastRow = sy + sh - 1;
    // Taps left of and above the rectangle may read the bitmap beyond it.
    const int firstCol = std::max(sx - 1, 0);
    const int spanCols = lastCol - firstCol + 1;

    // Column taps and weights, once per call.
    auto colIndex = TryAlloc<int32_t>(static_cast<size_t>(dw) * 4);
    auto colWeight = TryAlloc<int32_t>(static_cast<size_t>(dw) * 4);
    // One row of vertically filtered source values (18-bit weights applied).
    auto vertical = TryAlloc<int32_t>(static_cast<size_t>(spanCols) * channels);
    if (!colIndex || !colWeight || !vertical) return false;
    for (int i = 0; i < dw; ++i) {
        const int64_t x = i * ux;
        const int64_t base = sx + (x >> 18);
        CubicTaps(x & (kOne18 - 1), &colWeight[i * 4]);
        for (int k = 0; k < 4; ++k)
            colIndex[i * 4 + k] = static_cast<int32_t>(std::clamp<int64_t>(base + k - 1, 0, lastCol) - firstCol);
    }

    for (int j = 0; j < dh; ++j) {
        const int64_t y = j * uy;
        const int64_t base = sy + (y >> 18);
        int32_t wy[4];
        CubicTaps(y & (kOne18 - 1), wy);
        const uint8_t* rows[4];
        for (int k = 0; k < 4; ++k) rows[k] = Row(static_cast<int>(std::clamp<int64_t>(base + k - 1, 0, lastRow)));

        // Vertical taps first: |value| <= 255 * 1.25 * 2^18 fits 32 bits.
        const ptrdiff_t offset = static_cast<ptrdiff_t>(firstCol) * channels;
        const int count = spanCols * channels;
        const uint8_t* r0 = rows[0] + offset;
        const uint8_t* r1 = rows[1] + offset;
        const uint8_t* r2 = rows[2] + offset;
        const uint8_t* r3 = rows[3] + offset;
        int32_t* v = vertical.get();
        VerticalTaps(r0, r1, r2, r3, wy, v, count);

        // Horizontal taps at full precision: the weights multiply to 2^36.
        uint8_t* out = dest.Row(dy + j) + static_cast<ptrdiff_t>(dx) * channels;
        for (int i = 0; i < dw; ++i, out += channels) {
            const int32_t* ci = &colIndex[i * 4];
            const int32_t* cw = &colWeight[i * 4];
            for (int ch = 0; ch < channels; ++ch) {
                const int64_t sum = static_cast<int64_t>(cw[0]) * v[ci[0] * channels + ch] +
                                    static_cast<int64_t>(cw[1]) * v[ci[1] * channels + ch] +
                                    static_cast<int64_t>(cw[2]) * v[ci[2] * channels + ch] +
                                    static_cast<int64_t>(cw[3]) * v[ci[3] * channels + ch];
                out[ch] = static_cast<uint8_t>(std::clamp<int64_t>((sum + (int64_t{1} << 35)) >> 36, 0, 255));
            }
        }
    }
    return true;
}

bool XBitmap::ResampleBilinear(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    if (const std::optional<bool> done = StartBilinear(*this, dest, dx, dy, dw, dh, sx, sy, sw, sh)) return *done;
    if (sw - 1 <= 1 || sh - 1 <= 1) return false;
    if (!Is24Or32(bpp)) return false;

    const int channels = bytesPerPixel;
    const int lastPairCol = sx + sw - 2;  // a pair (c, c + 1) never leaves the rectangle
    const int64_t vx = static_cast<int64_t>(static_cast<double>(sw - 1) / dw * kOne18);
    const int64_t vy = static_cast<int64_t>(static_cast<double>(sh - 1) / dh * kOne18);

    auto col = TryAlloc<int32_t>(static_cast<size_t>(dw));
    auto right = TryAlloc<int32_t>(static_cast<size_t>(dw));  // weight of column c + 1, of 512
    if (!col || !right) return false;

    if (sx + vx * dw <= INT32_MAX && sy + vy * dh <= INT32_MAX) {
        // 9-bit weights: each pair sums to 512, the four products to 2^18.
        for (int i = 0; i < dw; ++i) {
            const int64_t x = i * vx;
            col[i] = static_cast<int32_t>(std::min<int64_t>(sx + (x >> 18), lastPairCol));
            right[i] = static_cast<int32_t>((x & (kOne18 - 1)) >> 9);
        }
        for (int j = 0; j < dh; ++j) {
            const int64_t y = j * vy;
            const int r = static_cast<int>(std::min<int64_t>(sh - 2, y >> 18));
            const int64_t g = std::clamp<int64_t>(y - r * kOne18, 0, kOne18);
            const int wB = static_cast<int>(std::min<int64_t>(g >> 9, 512)), wT = 512 - wB;
            const uint8_t* top = Row(sy + r);
            const uint8_t* bottom = Row(sy + r + 1);
            uint8_t* out = dest.Row(dy + j) + static_cast<ptrdiff_t>(dx) * channels;
            for (int i = 0; i < dw; ++i, out += channels) {
                const ptrdiff_t o = static_cast<ptrdiff_t>(col[i]) * channels;
                const int wR = right[i], wL = 512 - wR;
                for (int ch = 0; ch < channels; ++ch) {
                    const int sum = (top[o + ch] * wL + top[o + channels + ch] * wR) * wT +
                                    (bottom[o + ch] * wL + bottom[o + channels + ch] * wR) * wB;
                    out[ch] = static_cast<uint8_t>((sum + (1 << 17)) >> 18);
                }
            }
        }
        return true;
    }

    // Positions past 31 bits: single-precision positions instead.
    const float stepX = static_cast<float>(sw - 1) / static_cast<float>(dw);
    const float stepY = static_cast<float>(sh - 1) / static_cast<float>(dh);
    BilinearFloat(
        *this, dest, dx, dy, dw, dh,
        [&](int j) {
            const float y = static_cast<float>(j) * stepY;
            const int r = std::min(sh - 2, static_cast<int>(y));
            return BilinearTaps{sy + r, sy + r + 1, std::clamp(y - static_cast<float>(r), 0.0f, 1.0f)};
        },
        [&](int i) {
            const float x = static_cast<float>(i) * stepX;
            const int c = std::min(sx + static_cast<int>(x), lastPairCol);
            return BilinearTaps{c, c + 1, std::clamp(x + static_cast<float>(sx - c), 0.0f, 1.0f)};
        });
    return true;
}

namespace {

// The box filter: destination pixel i covers source columns from i * gx to
// (i + 1) * gx (12-bit fixed point); the end columns weigh their covered
// fraction, the inner ones 4096, rows likewise. Each output is the weighted
// mean over the weights actually used, rounded once (64-bit sums).
bool BoxFilter(const XBitmap& src, XBitmap& dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    if (src.bpp != dst.bpp || !src.pixels || !dst.pixels || !Is24Or32(src.bpp)) return false;
    if (!Inside(src, sx, sy, sw, sh) || !Inside(dst, dx, dy, dw, dh) || dw >= sw || dh >= sh) return false;
    const int channels = src.bytesPerPixel;
    const int64_t gx = (static_cast<int64_t>(sw - 1) * 4096) / dw;
    const int64_t gy = (static_cast<int64_t>(sh - 1) * 4096) / dh;

    // Per source column: its weight within its box, for each destination column.
    auto columnSums = TryAlloc<uint64_t>(static_cast<size_t>(sw) * channels);
    if (!columnSums) return false;

    for (int j = 0; j < dh; ++j) {
        const int64_t y0 = j * gy, y1 = (j + 1) * gy;
        const int r0 = static_cast<int>(y0 >> 12), r1 = static_cast<int>(y1 >> 12);
        const int64_t b0 = 4096 - (y0 & 4095), b1 = y1 & 4095;
        // Vertical weights first, for every column the boxes use.
        std::fill_n(columnSums.get(), static_cast<size_t>(sw) * channels, uint64_t{0});
        uint64_t rowTotal = 0;
        for (int r = r0; r <= r1; ++r) {
            const uint64_t wr = r == r0 ? b0 : (r == r1 ? b1 : 4096);
            if (wr == 0) continue;
            rowTotal += wr;
            const uint8_t* p = src.Row(sy + r) + static_cast<ptrdiff_t>(sx) * channels;
            uint64_t* s = columnSums.get();
            for (int n = 0; n < sw * channels; ++n) s[n] += wr * p[n];
        }
        uint8_t* out = dst.Row(dy + j) + static_cast<ptrdiff_t>(dx) * channels;
        for (int i = 0; i < dw; ++i, out += channels) {
            const int64_t x0 = i * gx, x1 = (i + 1) * gx;
            const int c0 = static_cast<int>(x0 >> 12), c1 = static_cast<int>(x1 >> 12);
            const uint64_t a0 = 4096 - (x0 & 4095), a1 = x1 & 4095;
            uint64_t sums[4] = {};
            uint64_t colTotal = 0;
            for (int c = c0; c <= c1; ++c) {
                const uint64_t wc = c == c0 ? a0 : (c == c1 ? a1 : 4096);
                if (wc == 0) continue;
                colTotal += wc;
                const uint64_t* s = &columnSums[static_cast<size_t>(c) * channels];
                for (int ch = 0; ch < channels; ++ch) sums[ch] += wc * s[ch];
            }
            const uint64_t total = colTotal * rowTotal;
            for (int ch = 0; ch < channels; ++ch) out[ch] = total ? RoundedShare(sums[ch], total) : 0;
        }
    }
    return true;
}

}  // namespace

bool XBitmap::ResampleBox(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    return BoxFilter(*this, dest, dx, dy, dw, dh, sx, sy, sw, sh);
}

bool XBitmap::ResampleBoxLarge(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    // The sums are 64-bit for every reduction, so both sizes share one filter.
    return BoxFilter(*this, dest, dx, dy, dw, dh, sx, sy, sw, sh);
}

bool XBitmap::Zoom3x(XBitmap& dest, int sx, int sy, int sw, int sh) const {
    if (bpp != dest.bpp || !pixels || !dest.pixels || !Is24Or32(bpp)) return false;
    if (sw == -1) sw = width;
    if (sh == -1) sh = height;
    int dx = 0, dy = 0;
    int dw = static_cast<int>(std::clamp<int64_t>(3 * static_cast<int64_t>(sw), INT32_MIN, INT32_MAX));
    int dh = static_cast<int>(std::clamp<int64_t>(3 * static_cast<int64_t>(sh), INT32_MIN, INT32_MAX));
    if (!ClipRects(dest.width, dest.height, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    return Replicate(*this, dest, dx, dy, dw, dh, sx, sy, sw, sh, 3);
}

bool XBitmap::Zoom5x(XBitmap& dest) const {
    if (bpp != dest.bpp || !pixels || !dest.pixels || !Is24Or32(bpp)) return false;
    int dx = 0, dy = 0, dw = 5 * width, dh = 5 * height, sx = 0, sy = 0, sw = width, sh = height;
    if (!ClipRects(dest.width, dest.height, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    return Replicate(*this, dest, dx, dy, dw, dh, sx, sy, sw, sh, 5);
}

bool XBitmap::Rotate90() {
    if (!pixels || (bpp != 24 && bpp != 32 && bpp != 128)) {
        error.set(0xBAD2000E);
        return false;
    }
    const int oldW = width, oldH = height, bppBytes = bytesPerPixel;
    const ptrdiff_t oldStride = stride;
    XBitmapAllocSpec spec;
    spec.kind = allocKind;
    spec.allocator = allocator;
    spec.allocatorOwner = allocatorOwner;
    spec.externalPixels = externalPixels;
    spec.maxWidth = maxWidth;
    spec.maxHeight = maxHeight;

    // An external buffer is both the old and the new block: rotate from a
    // copy, and only when the turned rows fit the caller's buffer.
    std::unique_ptr<uint8_t[]> copy;
    if (allocKind == XBMP_EXTERNAL) {
        const int64_t oldBytes = static_cast<int64_t>(oldH) * oldStride;
        if (StrideFor(oldH, bpp) * oldW > oldBytes) {
            error.set(0xBAD2000E);
            return false;
        }
        copy = TryAlloc<uint8_t>(static_cast<size_t>(oldBytes));
        if (!copy) {
            error.set(XBMP_E_NOMEMORY);
            return false;
        }
        std::memcpy(copy.get(), pixels, static_cast<size_t>(oldBytes));
    }

    XBitmap turned;
    if (!turned.CreateEx(oldH, oldW, bpp, spec)) {
        error = turned.error;
        return false;
    }
    Swap(turned);  // `turned` now holds the old pixels
    const uint8_t* oldPixels = copy ? copy.get() : turned.pixels;
    for (int y = 0; y < oldH; ++y) {
        const uint8_t* s = oldPixels + y * oldStride;
        const ptrdiff_t column = static_cast<ptrdiff_t>(oldH - 1 - y) * bppBytes;
        for (int x = 0; x < oldW; ++x, s += bppBytes) std::memcpy(Row(x) + column, s, bppBytes);
    }
    turned.Destroy();
    return true;
}
