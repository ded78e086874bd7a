// Gaussian blur approximated by three successive box blurs with running
// sums, so each pass costs the same per pixel whatever the radius. Only the
// three colour bytes are written; alpha keeps its value.
#include "image/XBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct GaussRadii {
    int r[3];
};

// The three box radii that approximate a Gaussian of standard deviation sigma.
GaussRadii RadiiFor(int sigma) {
    const double s2 = 12.0 * static_cast<double>(sigma) * sigma;
    const double wIdeal = std::sqrt(s2 / 3 + 1);
    int64_t wl = static_cast<int64_t>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    const int64_t wu = wl + 2;
    const double wld = static_cast<double>(wl);
    const int64_t m = static_cast<int64_t>(std::trunc((s2 - 3 * wld * wld - 12 * wld - 9) / (-4 * wld - 4) + 0.5));
    GaussRadii radii;
    for (int i = 0; i < 3; ++i) {
        const int64_t w = i < m ? wl : wu;
        // sigma below INT_MAX / 2 keeps this in range; larger ones fail the fit check.
        radii.r[i] = static_cast<int>(std::min<int64_t>((w - 1) / 2, INT32_MAX / 2));
    }
    return radii;
}

// A box of radius r reads r pixels on each side of the centre: the line
// must hold the whole window for the end-pixel repetition to stay inside.
bool BoxFits(int r, int width, int height) {
    return r >= 0 && 2 * static_cast<int64_t>(r) + 1 <= width && 2 * static_cast<int64_t>(r) + 1 <= height;
}

inline uint8_t BoxOut(int v, float k) {
    return static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * k + 0.5f));
}

// Scratch for the passes: one source line and the column sums.
struct BoxScratch {
    std::unique_ptr<uint8_t[]> line;
    std::unique_ptr<int[]> sums;
    bool Allocate(int width, int bpp) {
        line.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * bpp]);
        sums.reset(new (std::nothrow) int[static_cast<size_t>(width) * 3]);
        return line && sums;
    }
};

// Horizontal pass in place: each row is read from a copy of itself.
void HorizontalPass(uint8_t* buf, int width, int height, int r, int bpp, int stride, uint8_t* line) {
    const float k = 1.0f / static_cast<float>(2 * r + 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buf + static_cast<ptrdiff_t>(y) * stride;
        std::memcpy(line, row, static_cast<size_t>(width) * bpp);
        for (int c = 0; c < 3; ++c) {
            const uint8_t* p = line + c;
            uint8_t* out = row + c;
            const int f = p[0];
            const int l = p[static_cast<ptrdiff_t>(width - 1) * bpp];
            int v = (r + 1) * f;
            for (int i = 0; i < r; ++i) v += p[i * bpp];
            int j = 0;
            for (; j <= r; ++j) {
                v += p[(j + r) * bpp] - f;
                out[j * bpp] = BoxOut(v, k);
            }
            for (; j < width - r; ++j) {
                v += p[(j + r) * bpp] - p[(j - r - 1) * bpp];
                out[j * bpp] = BoxOut(v, k);
            }
            for (; j < width; ++j) {
                v += l - p[(j - r - 1) * bpp];
                out[j * bpp] = BoxOut(v, k);
            }
        }
    }
}

// Vertical pass from src into dst, row by row with one running sum per
// column and channel (memory is read in row order).
void VerticalPass(const uint8_t* src, uint8_t* dst, int width, int height, int r, int bpp, int stride,
                  int* sums) {
    const float k = 1.0f / static_cast<float>(2 * r + 1);
    auto row = [&](int y) { return src + static_cast<ptrdiff_t>(y) * stride; };
    const uint8_t* first = row(0);
    const uint8_t* last = row(height - 1);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) sums[x * 3 + c] = (r + 1) * first[x * bpp + c];
    for (int i = 0; i < r; ++i) {
        const uint8_t* p = row(i);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) sums[x * 3 + c] += p[x * bpp + c];
    }
    for (int j = 0; j < height; ++j) {
        const uint8_t* in = j + r < height ? row(j + r) : last;
        const uint8_t* outgoing = j - r - 1 >= 0 ? row(j - r - 1) : first;
        uint8_t* out = dst + static_cast<ptrdiff_t>(j) * stride;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int i = x * bpp + c;
                int& v = sums[x * 3 + c];
                v += in[i] - outgoing[i];
                out[i] = BoxOut(v, k);
            }
        }
    }
}

// The three boxes, a -> b, b -> a, a -> b. The colour bytes of both buffers
// are scratch; their other bytes (alpha, padding) must already be equal.
bool GaussPasses(uint8_t* a, uint8_t* b, int width, int height, const GaussRadii& radii, int bpp, int stride) {
    BoxScratch scratch;
    if (!scratch.Allocate(width, bpp)) return false;
    uint8_t* from = a;
    uint8_t* to = b;
    for (int r : radii.r) {
        HorizontalPass(from, width, height, r, bpp, stride, scratch.line.get());
        VerticalPass(from, to, width, height, r, bpp, stride, scratch.sums.get());
        std::swap(from, to);
    }
    return true;
}

bool ValidBuffers(const uint8_t* a, const uint8_t* b, int width, int height, int bpp, int stride) {
    return a && b && width > 0 && height > 0 && (bpp == 3 || bpp == 4) &&
           static_cast<int64_t>(width) * bpp <= stride;
}

bool RadiiFit(const GaussRadii& radii, int width, int height) {
    for (int r : radii.r)
        if (!BoxFits(r, width, height)) return false;
    return true;
}

}  // namespace

bool XBitmap::BoxBlur(uint8_t* source, uint8_t* dest, int width, int height, int r, int bytesPerPixel,
                      int stride) {
    if (!ValidBuffers(source, dest, width, height, bytesPerPixel, stride) || !BoxFits(r, width, height))
        return false;
    BoxScratch scratch;
    if (!scratch.Allocate(width, bytesPerPixel)) return false;
    std::memcpy(dest, source, static_cast<size_t>(height) * stride);
    HorizontalPass(source, width, height, r, bytesPerPixel, stride, scratch.line.get());
    VerticalPass(source, dest, width, height, r, bytesPerPixel, stride, scratch.sums.get());
    return true;
}

bool XBitmap::BoxBlurGauss(uint8_t* a, uint8_t* b, int width, int height, int sigma, int bytesPerPixel,
                           int stride) {
    if (sigma < 0 || !ValidBuffers(a, b, width, height, bytesPerPixel, stride)) return false;
    const GaussRadii radii = RadiiFor(sigma);
    if (!RadiiFit(radii, width, height)) return false;
    std::memcpy(b, a, static_cast<size_t>(height) * stride);
    return GaussPasses(a, b, width, height, radii, bytesPerPixel, stride);
}

bool XBitmap::BlurAll(int sigma) {
    if (sigma == 0) return true;
    if (sigma < 0 || !pixels || (bpp != 24 && bpp != 32)) return false;
    if (sigma >= width / 2 || sigma >= height / 2) return false;
    XBitmap temp;
    if (!temp.CreateHeap(width, height, bpp)) return false;
    // The passes end in their second buffer: blur from the copy straight
    // back into this bitmap.
    std::memcpy(temp.pixels, pixels, static_cast<size_t>(height) * stride);
    return GaussPasses(temp.pixels, pixels, width, height, RadiiFor(sigma), bytesPerPixel, stride);
}

bool XBitmap::BlurRect(int sigma, int x, int y, int w, int h) {
    if (sigma == 0) return true;
    if (sigma < 0 || !pixels || (bpp != 24 && bpp != 32)) return false;
    // Only the part inside the bitmap is blurred, so both temporaries are
    // filled completely and nothing outside the bitmap is touched.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + w, width);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + h, height);
    if (right <= left || bottom <= top) return false;
    x = static_cast<int>(left);
    y = static_cast<int>(top);
    w = static_cast<int>(right - left);
    h = static_cast<int>(bottom - top);
    if (sigma >= w / 2 || sigma >= h / 2) return false;

    XBitmap first, second;
    if (!first.CreateHeap(w, h, bpp) || !second.CreateHeap(w, h, bpp)) return false;
    DrawTo(first, 0, 0, x, y, w, h, false);
    if (!BoxBlurGauss(first.pixels, second.pixels, w, h, sigma, bytesPerPixel, first.stride)) return false;
    second.DrawTo(*this, x, y, 0, 0, w, h, false);
    return true;
}
