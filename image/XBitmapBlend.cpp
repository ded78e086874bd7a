// Copying between depths, straight-alpha composition, colour-only blends,
// tiling and the cross-fade of two images.
#include "image/XBitmap.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SSE2__) && !defined(NF_SETUP_BUILD)
#include <emmintrin.h>
#endif

#ifndef NF_SETUP_BUILD
#include "image/XCodecConfig.h"
#endif

namespace {

// A blit rectangle after clipping: destination and source origin and size.
struct BlitRect {
    int dx, dy, sx, sy, w, h;
};

// Clips one axis: n = -1 means the source's extent; a negative destination
// start moves the source start with it, a negative source start moves the
// destination start. False when nothing is left.
bool ClipAxis(int64_t d, int64_t s, int64_t n, int64_t srcSize, int64_t dstSize, int& outD, int& outS,
              int& outN) {
    if (n == -1) n = srcSize;
    if (d < 0) {
        s -= d;
        n += d;
        d = 0;
    }
    if (s < 0) {
        n += s;
        d -= s;
        s = 0;
    }
    n = std::min({n, srcSize - s, dstSize - d});
    if (n <= 0) return false;
    outD = static_cast<int>(d);
    outS = static_cast<int>(s);
    outN = static_cast<int>(n);
    return true;
}

bool ClipBlit(const XBitmap& src, const XBitmap& dst, int dx, int dy, int sx, int sy, int w, int h,
              BlitRect& r) {
    return ClipAxis(dx, sx, w, src.width, dst.width, r.dx, r.sx, r.w) &&
           ClipAxis(dy, sy, h, src.height, dst.height, r.dy, r.sy, r.h);
}

// Calls op(destPixel, sourcePixel) for every pixel of the clipped rectangle,
// rows from the last up to the first.
template <typename Op>
void ForEachPixelUp(const XBitmap& src, XBitmap& dst, const BlitRect& r, Op op) {
    const int sb = src.bytesPerPixel;
    const int db = dst.bytesPerPixel;
    for (int row = r.h - 1; row >= 0; --row) {
        const uint8_t* s = src.Row(r.sy + row) + static_cast<ptrdiff_t>(r.sx) * sb;
        uint8_t* d = dst.Row(r.dy + row) + static_cast<ptrdiff_t>(r.dx) * db;
        for (int i = 0; i < r.w; ++i, s += sb, d += db) op(d, s);
    }
}

void CopyRows(const XBitmap& src, XBitmap& dst, const BlitRect& r) {
    const size_t bytes = static_cast<size_t>(r.w) * src.bytesPerPixel;
    for (int row = 0; row < r.h; ++row)
        std::memmove(dst.Row(r.dy + row) + static_cast<ptrdiff_t>(r.dx) * dst.bytesPerPixel,
                     src.Row(r.sy + row) + static_cast<ptrdiff_t>(r.sx) * src.bytesPerPixel, bytes);
}

bool Both32(const XBitmap& a, const XBitmap& b) {
    return a.pixels && b.pixels && a.bpp == 32 && b.bpp == 32;
}

// d + (s - d) * weight / 256, the blend step shared by the "over" paths.
inline uint8_t Mix256(int d, int s, int weight) {
    return static_cast<uint8_t>((d * 256 + (s - d) * weight) >> 8);
}

// An empty clipped area: "over" blends count it as done in the main program.
#ifdef NF_SETUP_BUILD
constexpr bool kEmptyOverResult = false;
#else
constexpr bool kEmptyOverResult = true;
#endif

}  // namespace

bool XBitmap::DrawTo(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h, bool blend) const {
    if (!pixels || !dest.pixels) return false;
    if (bpp == 32 && dest.bpp == 32 && blend) return BlendOver(dest, dx, dy, sx, sy, w, h);

    const bool rowCopy = (bpp == dest.bpp && (bpp == 24 || bpp == 32))
#ifndef NF_SETUP_BUILD
                         || (bpp == 128 && dest.bpp == 128)
#endif
        ;
    if (!rowCopy && !(bpp == 32 && dest.bpp == 24) && !(bpp == 24 && dest.bpp == 32)) return false;

    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return false;
    if (rowCopy) {
        CopyRows(*this, dest, r);
        return true;
    }
    if (bpp == 24) {  // 24 -> 32: opaque
        ForEachPixelUp(*this, dest, r, [](uint8_t* d, const uint8_t* s) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        });
        return true;
    }
    // 32 -> 24: blended by the source alpha.
    ForEachPixelUp(*this, dest, r, [](uint8_t* d, const uint8_t* s) {
        const int a = s[3];
        if (a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        } else if (a != 0) {
#ifdef NF_SETUP_BUILD
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((d[c] * (255 - a) + s[c] * a) >> 8);
#else
            for (int c = 0; c < 3; ++c) d[c] = Mix256(d[c], s[c], a);
#endif
        }
    });
    return true;
}

namespace {

// TileTo of a plain copy whose piece lies wholly inside the source: every
// destination pixel takes the piece's pixel at its offset modulo the piece,
// as tile-by-tile copies give it. The first row of each band of piece rows
// is built from one period doubled in place; the rows below repeat the row
// one piece height up. Whole rows cost a few long copies instead of one
// short copy per tile and row.
void TileCopy(const XBitmap& src, XBitmap& dest, int64_t left, int64_t top, int64_t right, int64_t bottom, int sx,
              int sy, int w, int h) {
    const size_t bpp = static_cast<size_t>(src.bytesPerPixel);
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(right, dest.width), y1 = std::min<int64_t>(bottom, dest.height);
    if (x1 <= x0 || y1 <= y0) return;
    const size_t span = static_cast<size_t>(x1 - x0);
    const int phaseX = static_cast<int>((x0 - left) % w);
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* row = dest.Row(static_cast<int>(y)) + static_cast<size_t>(x0) * bpp;
        if (y - h >= y0) {
            std::memcpy(row, dest.Row(static_cast<int>(y - h)) + static_cast<size_t>(x0) * bpp, span * bpp);
            continue;
        }
        const uint8_t* piece = src.Row(sy + static_cast<int>((y - top) % h)) + static_cast<size_t>(sx) * bpp;
        // One period from the phase: the piece's tail, then its head.
        const size_t tail = std::min(span, static_cast<size_t>(w - phaseX));
        std::memcpy(row, piece + static_cast<size_t>(phaseX) * bpp, tail * bpp);
        size_t done = tail;
        if (done < span) {
            const size_t head = std::min(span - done, static_cast<size_t>(phaseX));
            std::memcpy(row + done * bpp, piece, head * bpp);
            done += head;
        }
        // Whole periods doubled: a copy of the first n pixels continues the pattern at n.
        while (done < span) {
            const size_t n = std::min(done, span - done);
            std::memcpy(row + done * bpp, row, n * bpp);
            done += n;
        }
    }
}

}  // namespace

bool XBitmap::TileTo(XBitmap& dest, const RECT& destRect, int sx, int sy, int w, int h, bool blend) const {
    if (w == -1) w = width;
    if (h == -1) h = height;
    if (sx == -1) sx = 0;
    if (sy == -1) sy = 0;
    if (w <= 0 || h <= 0) return true;
    if (!blend && pixels && dest.pixels && &dest != this && bpp == dest.bpp && (bpp == 24 || bpp == 32) && sx >= 0 &&
        sy >= 0 && int64_t{sx} + w <= width && int64_t{sy} + h <= height) {
        TileCopy(*this, dest, destRect.left, destRect.top, destRect.right, destRect.bottom, sx, sy, w, h);
        return true;
    }
    // Tiles wholly outside the destination would draw nothing: start at the
    // first one that can reach column (row) 0 and stop at its edge, which
    // keeps the tile phase and bounds the loop for any rectangle.
    const int64_t left = destRect.left, top = destRect.top;
    const int64_t right = std::min<int64_t>(destRect.right, dest.width);
    const int64_t bottom = std::min<int64_t>(destRect.bottom, dest.height);
    const int64_t firstX = left < 0 ? left + (-left / w) * w : left;
    const int64_t firstY = top < 0 ? top + (-top / h) * h : top;
    for (int64_t x = firstX; x < right; x += w) {
        const int tw = static_cast<int>(std::min<int64_t>(w, destRect.right - x));
        for (int64_t y = firstY; y < bottom; y += h) {
            const int th = static_cast<int>(std::min<int64_t>(h, destRect.bottom - y));
            DrawTo(dest, static_cast<int>(x), static_cast<int>(y), sx, sy, tw, th, blend);
        }
    }
    return true;
}

namespace {

// One pixel of BlendColor: an invisible source leaves the pixel, an opaque
// one replaces its colour, others mix by (s * a + d * (255 - a)) >> 8; the
// destination keeps its alpha (the setup build takes an opaque one's).
inline void BlendColorPixel(uint8_t* d, const uint8_t* s) {
    const int a = s[3];
    if (a == 0) return;
    if (a == 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
#ifdef NF_SETUP_BUILD
        d[3] = s[3];
#endif
        return;
    }
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) >> 8);
}

#if defined(__SSE2__) && !defined(NF_SETUP_BUILD)
// BlendColorPixel four pixels at a time, with the same integer results.
void BlendColorRow(uint8_t* d, const uint8_t* s, int w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i full = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 4 <= w; i += 4, s += 16, d += 16) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i sa = _mm_and_si128(sv, alphaBits);
        const __m128i invisible = _mm_cmpeq_epi32(sa, zero);
        if (_mm_movemask_epi8(invisible) == 0xFFFF) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i opaque = _mm_cmpeq_epi32(sa, alphaBits);
        __m128i colour = sv;
        if (_mm_movemask_epi8(opaque) != 0xFFFF) {
            __m128i a = _mm_srli_epi32(sv, 24);
            a = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // the alpha in both 16-bit halves
            const __m128i aLo = _mm_unpacklo_epi32(a, a), aHi = _mm_unpackhi_epi32(a, a);
            const __m128i lo = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), aLo),
                              _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(full, aLo))),
                8);
            const __m128i hi = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), aHi),
                              _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(full, aHi))),
                8);
            const __m128i mixed = _mm_packus_epi16(lo, hi);
            colour = _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, mixed));
            colour = _mm_or_si128(_mm_and_si128(invisible, dv), _mm_andnot_si128(invisible, colour));
        }
        const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaBits, colour), _mm_and_si128(dv, alphaBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
    for (; i < w; ++i, s += 4, d += 4) BlendColorPixel(d, s);
}
#endif

}  // namespace

bool XBitmap::BlendColor(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return false;
#if defined(__SSE2__) && !defined(NF_SETUP_BUILD)
    for (int row = r.h - 1; row >= 0; --row)
        BlendColorRow(dest.Row(r.dy + row) + static_cast<ptrdiff_t>(r.dx) * 4,
                      Row(r.sy + row) + static_cast<ptrdiff_t>(r.sx) * 4, r.w);
#else
    ForEachPixelUp(*this, dest, r, BlendColorPixel);
#endif
    return true;
}

#ifndef NF_SETUP_BUILD
bool XBitmap::BlendColorExact(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return false;
    ForEachPixelUp(*this, dest, r, [](uint8_t* d, const uint8_t* s) {
        const int a = s[3];
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) / 255);
        d[3] = std::max(d[3], s[3]);
    });
    return true;
}
#endif

bool XBitmap::BlendOver(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return kEmptyOverResult;
    ForEachPixelUp(*this, dest, r, [](uint8_t* d, const uint8_t* s) {
        const int as = s[3];
        if (as == 0) return;
        const int ad = d[3];
#ifdef NF_SETUP_BUILD
        if (as == 255) {
            std::memcpy(d, s, 4);
            return;
        }
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * as + d[c] * (255 - as)) >> 8);
        d[3] = static_cast<uint8_t>(std::min(255, ad + as));
#else
        if (as == 255 || ad == 0) {
            std::memcpy(d, s, 4);
        } else if (ad == 255) {
            for (int c = 0; c < 3; ++c) d[c] = Mix256(d[c], s[c], as);
        } else {
            const int g = as * 256 / (as + (((256 - as) * ad) >> 8));
            for (int c = 0; c < 3; ++c) d[c] = Mix256(d[c], s[c], g);
            d[3] = static_cast<uint8_t>(ad + (((256 - ad) * as) >> 8));
        }
#endif
    });
    return true;
}

bool XBitmap::BlendOverOpacity(int opacity, XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    // An opacity outside 0..255 would push the effective alpha past a byte.
    opacity = std::clamp(opacity, 0, 255);
#ifdef NF_SETUP_BUILD
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return false;
    ForEachPixelUp(*this, dest, r, [opacity](uint8_t* d, const uint8_t* s) {
        const int o = (s[3] * opacity) >> 8;
        // An invisible pixel draws nothing (the blend below would darken by one step).
        if (o == 0) return;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * o + d[c] * (255 - o)) >> 8);
    });
    return true;
#else
    if (opacity == 255) return BlendOver(dest, dx, dy, sx, sy, w, h);
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return true;
    ForEachPixelUp(*this, dest, r, [opacity](uint8_t* d, const uint8_t* s) {
        const int c = opacity * s[3];
        if (c <= 255) return;
        const int e = c >> 8;  // effective alpha
        const int ad = d[3];
        if (ad == 0) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = static_cast<uint8_t>(e);
        } else if (ad == 255) {
            for (int k = 0; k < 3; ++k) d[k] = Mix256(d[k], s[k], e);
        } else {
            const int g = e * 256 / (e + (((256 - e) * ad) >> 8));
            for (int k = 0; k < 3; ++k) d[k] = Mix256(d[k], s[k], g);
            d[3] = static_cast<uint8_t>(ad + (((256 - ad) * e) >> 8));
        }
    });
    return true;
#endif
}

#ifndef NF_SETUP_BUILD
const uint8_t* XBitmap::BuildBlendTable() {
    // Two threads may cross-fade at once (UI and worker); the table is
    // built once and never replaced until exit.
    static std::mutex buildLock;
    std::lock_guard<std::mutex> guard(buildLock);
    XCodecGlobal& global = GetCodecConfig();
    if (!global.blendTable) {
        std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[XCODEC_BLEND_TABLE_SIZE]);
        if (!table) return nullptr;
        uint8_t* p = table.get();
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y)
                for (int t = 0; t < 256; ++t) *p++ = static_cast<uint8_t>((y * (255 - t) + x * t) / 255);
        global.blendTable = std::move(table);
    }
    return global.blendTable.get();
}
#endif

namespace {

// The cross-fade's three pixel cases, with `mix(f, s)` for a channel where
// both are visible and `alphaOnly*` for the alpha where one is invisible.
template <typename Mix, typename FirstGone, typename SecondGone>
void CrossFadeRows(const XBitmap& first, const XBitmap& second, XBitmap& out, int w, int h, Mix mix,
                   FirstGone alphaSecondOnly, SecondGone alphaFirstOnly) {
    for (int row = h - 1; row >= 0; --row) {
        const uint8_t* f = first.Row(row);
        const uint8_t* s = second.Row(row);
        uint8_t* o = out.Row(row);
        for (int i = 0; i < w; ++i, f += 4, s += 4, o += 4) {
            const uint8_t fa = f[3], sa = s[3];
            if (sa == 0) {
                o[0] = f[0];
                o[1] = f[1];
                o[2] = f[2];
                o[3] = alphaFirstOnly(fa);
            } else if (fa == 0) {
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                o[3] = alphaSecondOnly(sa);
            } else {
                o[0] = mix(f[0], s[0]);
                o[1] = mix(f[1], s[1]);
                o[2] = mix(f[2], s[2]);
                o[3] = mix(fa, sa);
            }
        }
    }
}

}  // namespace

bool XBitmap::CrossFade(const XBitmap& first, const XBitmap& second, int alpha) {
    if (!Both32(*this, first) || !Both32(*this, second)) return false;
    // Outside 0..255 the table index would leave the table.
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == 0) return second.DrawTo(*this, 0, 0, 0, 0, -1, -1, false);
    if (alpha == 255) return first.DrawTo(*this, 0, 0, 0, 0, -1, -1, false);
    const int w = std::min({width, first.width, second.width});
    const int h = std::min({height, first.height, second.height});
    if (w <= 0 || h <= 0) return false;

#ifndef NF_SETUP_BUILD
    if (const uint8_t* table = BuildBlendTable()) {
        const uint8_t* slice = table + alpha;  // [x][y] at x * 65536 + y * 256
        auto secondOnly = [slice](uint8_t sa) { return slice[sa * 256]; };
        auto firstOnly = [slice](uint8_t fa) { return slice[fa * 65536]; };
        // For a large area gather this alpha's 64 KB plane once: lookups then
        // stay in cache instead of striding over 16 MB.
        if (static_cast<int64_t>(w) * h >= 65536) {
            uint8_t plane[65536];
            for (int x = 0; x < 256; ++x)
                for (int y = 0; y < 256; ++y) plane[x * 256 + y] = slice[x * 65536 + y * 256];
            const uint8_t* p = plane;
            CrossFadeRows(first, second, *this, w, h, [p](uint8_t f, uint8_t s) { return p[f * 256 + s]; },
                          secondOnly, firstOnly);
        } else {
            CrossFadeRows(first, second, *this, w, h,
                          [slice](uint8_t f, uint8_t s) { return slice[f * 65536 + s * 256]; }, secondOnly,
                          firstOnly);
        }
        return true;
    }
#endif
    const int inv = 255 - alpha;
    CrossFadeRows(
        first, second, *this, w, h,
        [alpha, inv](uint8_t f, uint8_t s) { return static_cast<uint8_t>((alpha * f + inv * s) >> 8); },
        [inv](uint8_t sa) { return static_cast<uint8_t>((sa * inv) >> 8); },
        [alpha](uint8_t fa) { return static_cast<uint8_t>((alpha * fa) >> 8); });
    return true;
}
