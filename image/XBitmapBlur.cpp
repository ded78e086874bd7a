// Gaussian blur approximated by three successive box blurs with running
// sums, so each pass costs the same per pixel whatever the radius. Only the
// three colour bytes are written; alpha keeps its value.
#include "image/XBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// One box output: trunc(v * k + 0.5) with k = 1 / (2r + 1) in single
// precision. For the usual radii the outputs of every possible sum are
// tabulated once per pass, which keeps the exact float results without a
// conversion per byte.
class BoxOut {
public:
    explicit BoxOut(int r) : k_(1.0f / static_cast<float>(2 * r + 1)) {
        const int64_t sums = (2 * static_cast<int64_t>(r) + 1) * 255 + 1;
        if (sums <= kMaxTable) {
            table_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(sums)]);
            if (table_)
                for (int v = 0; v < sums; ++v) table_[v] = Compute(v);
        }
    }
    uint8_t operator()(int v) const { return table_ ? table_[v] : Compute(v); }
    float k() const { return k_; }

private:
    static constexpr int64_t kMaxTable = 1 << 20;
    uint8_t Compute(int v) const { return static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * k_ + 0.5f)); }
    float k_;
    std::unique_ptr<uint8_t[]> table_;
};

// Scratch for the passes: one source line and the column sums.
struct BoxScratch {
    std::unique_ptr<uint8_t[]> line;
    std::unique_ptr<int[]> sums;
    bool Allocate(int width, int bpp) {
        // The line has room for a 4-byte load at its last 3-byte pixel.
        line.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * bpp + 4]);
        sums.reset(new (std::nothrow) int[static_cast<size_t>(width) * bpp]);
        return line && sums;
    }
};

#ifdef __SSE2__
// The same single-precision steps as BoxOut, four lanes at a time: the
// results are identical.
inline __m128i BoxOut4(__m128i sums, __m128 k) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sums), k), _mm_set1_ps(0.5f)));
}

inline __m128i Load4Bytes(const uint8_t* p) {
    uint32_t u;
    std::memcpy(&u, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(u)), zero), zero);
}
#endif

// Horizontal pass in place: each row is read from a copy of itself. The
// window leaving the row on the left repeats the first pixel, on the right
// the last one.
void HorizontalPass(uint8_t* buf, int width, int height, int r, int bpp, int stride, uint8_t* line,
                    const BoxOut& out) {
    const ptrdiff_t step = bpp;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buf + static_cast<ptrdiff_t>(y) * stride;
        std::memcpy(line, row, static_cast<size_t>(width) * bpp);
        const uint8_t* first = line;
        const uint8_t* last = line + (width - 1) * step;
        int v0 = (r + 1) * first[0], v1 = (r + 1) * first[1], v2 = (r + 1) * first[2];
        for (int i = 0; i < r; ++i) {
            v0 += line[i * step];
            v1 += line[i * step + 1];
            v2 += line[i * step + 2];
        }
#ifdef __SSE2__
        // The three channels (and a fourth, unused lane) in one register.
        __m128i v = _mm_setr_epi32(v0, v1, v2, 0);
        const __m128 k = _mm_set1_ps(out.k());
        auto emit = [&](int j, const uint8_t* in, const uint8_t* outgoing) {
            v = _mm_add_epi32(v, _mm_sub_epi32(Load4Bytes(in), Load4Bytes(outgoing)));
            const __m128i q = BoxOut4(v, k);
            const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q)));
            uint8_t* o = row + j * step;
            o[0] = static_cast<uint8_t>(bytes);
            o[1] = static_cast<uint8_t>(bytes >> 8);
            o[2] = static_cast<uint8_t>(bytes >> 16);
        };
#else
        auto emit = [&](int j, const uint8_t* in, const uint8_t* outgoing) {
            v0 += in[0] - outgoing[0];
            v1 += in[1] - outgoing[1];
            v2 += in[2] - outgoing[2];
            uint8_t* o = row + j * step;
            o[0] = out(v0);
            o[1] = out(v1);
            o[2] = out(v2);
        };
#endif
        int j = 0;
        for (; j <= r; ++j) emit(j, line + (j + r) * step, first);
        for (; j < width - r; ++j) emit(j, line + (j + r) * step, line + (j - r - 1) * step);
        for (; j < width; ++j) emit(j, last, line + (j - r - 1) * step);
    }
}

// Vertical pass from src into dst, row by row with one running sum per
// byte of the row (memory is read in row order). Alpha bytes get sums too
// but are never written.
void VerticalPass(const uint8_t* src, uint8_t* dst, int width, int height, int r, int bpp, int stride, int* sums,
                  const BoxOut& out) {
    const int n = width * bpp;
    auto row = [&](int y) { return src + static_cast<ptrdiff_t>(y) * stride; };
    const uint8_t* first = row(0);
    const uint8_t* last = row(height - 1);
    for (int i = 0; i < n; ++i) sums[i] = (r + 1) * first[i];
    for (int y = 0; y < r; ++y) {
        const uint8_t* p = row(y);
        for (int i = 0; i < n; ++i) sums[i] += p[i];
    }
#ifdef __SSE2__
    const __m128 k = _mm_set1_ps(out.k());
    // Bytes to write: all of them at 24 bpp, B, G, R of each pixel at 32 bpp.
    const __m128i colour = bpp == 4 ? _mm_set1_epi32(0x00FFFFFF) : _mm_set1_epi32(-1);
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int j = 0; j < height; ++j) {
        const uint8_t* in = j + r < height ? row(j + r) : last;
        const uint8_t* outgoing = j - r - 1 >= 0 ? row(j - r - 1) : first;
        uint8_t* o = dst + static_cast<ptrdiff_t>(j) * stride;
        int i = 0;
#ifdef __SSE2__
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(outgoing + i));
            const __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            const __m128i d[4] = {_mm_srai_epi32(_mm_unpacklo_epi16(dlo, dlo), 16),
                                  _mm_srai_epi32(_mm_unpackhi_epi16(dlo, dlo), 16),
                                  _mm_srai_epi32(_mm_unpacklo_epi16(dhi, dhi), 16),
                                  _mm_srai_epi32(_mm_unpackhi_epi16(dhi, dhi), 16)};
            __m128i q[4];
            for (int lane = 0; lane < 4; ++lane) {
                __m128i* s = reinterpret_cast<__m128i*>(sums + i + lane * 4);
                const __m128i sum = _mm_add_epi32(_mm_loadu_si128(s), d[lane]);
                _mm_storeu_si128(s, sum);
                q[lane] = BoxOut4(sum, k);
            }
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
            __m128i* target = reinterpret_cast<__m128i*>(o + i);
            const __m128i old = _mm_loadu_si128(target);
            _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(packed, colour), _mm_andnot_si128(colour, old)));
        }
#endif
        for (; i < n; ++i) {
            sums[i] += in[i] - outgoing[i];
            if (bpp == 3 || (i & 3) != 3) o[i] = out(sums[i]);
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
        const BoxOut out(r);
        HorizontalPass(from, width, height, r, bpp, stride, scratch.line.get(), out);
        VerticalPass(from, to, width, height, r, bpp, stride, scratch.sums.get(), out);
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
    const BoxOut out(r);
    HorizontalPass(source, width, height, r, bytesPerPixel, stride, scratch.line.get(), out);
    VerticalPass(source, dest, width, height, r, bytesPerPixel, stride, scratch.sums.get(), out);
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
