// Copying between depths, colour-only blends, tiling and the cross-fade of
// two images. The "over" blends are in XBitmapBlendOver.cpp (the setup
// program's in XBitmapBlendOverSetup.cpp), the exact colour blend of the main
// program in XBitmapBlendExact.cpp.
#include "image/XBitmap.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "image/BuildTraits.h"
#include "image/XBitmapBlit.h"
#include "image/XCodecConfig.h"

using namespace xblit;

namespace {

void CopyRows(const XBitmap& src, XBitmap& dst, const BlitRect& r) {
    const size_t bytes = static_cast<size_t>(r.w) * src.bytesPerPixel;
    for (int row = 0; row < r.h; ++row)
        std::memmove(dst.Row(r.dy + row) + static_cast<ptrdiff_t>(r.dx) * dst.bytesPerPixel,
                     src.Row(r.sy + row) + static_cast<ptrdiff_t>(r.sx) * src.bytesPerPixel, bytes);
}

// A colour channel of a partly transparent source pixel (alpha a) drawn over
// an opaque one.
inline uint8_t MixOver(int d, int s, int a) {
    if (xbuild::kPlainBlendRules) return static_cast<uint8_t>((d * (255 - a) + s * a) >> 8);
    return Mix256(d, s, a);
}

}  // namespace

bool XBitmap::DrawTo(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h, bool blend) const {
    if (!pixels || !dest.pixels) return false;
    if (bpp == 32 && dest.bpp == 32 && blend) return BlendOver(dest, dx, dy, sx, sy, w, h);

    const bool rowCopy =
        (bpp == dest.bpp && (bpp == 24 || bpp == 32)) || (xbuild::kHdrCopies && bpp == 128 && dest.bpp == 128);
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
            for (int c = 0; c < 3; ++c) d[c] = MixOver(d[c], s[c], a);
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
// destination keeps its alpha (the setup program's takes an opaque one's).
inline void BlendColorPixel(uint8_t* d, const uint8_t* s) {
    const int a = s[3];
    if (a == 0) return;
    if (a == 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        if (xbuild::kPlainBlendRules) d[3] = s[3];
        return;
    }
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) >> 8);
}

#ifdef __SSE2__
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
            const __m128i lo =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), aLo),
                                             _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(full, aLo))),
                               8);
            const __m128i hi =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), aHi),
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
#ifdef __SSE2__
    // The vector rows keep the destination's alpha.
    if (!xbuild::kPlainBlendRules) {
        for (int row = r.h - 1; row >= 0; --row)
            BlendColorRow(dest.Row(r.dy + row) + static_cast<ptrdiff_t>(r.dx) * 4,
                          Row(r.sy + row) + static_cast<ptrdiff_t>(r.sx) * 4, r.w);
        return true;
    }
#endif
    ForEachPixelUp(*this, dest, r, BlendColorPixel);
    return true;
}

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

    if (const uint8_t* table = xbuild::kCrossFadeTable ? BuildBlendTable() : nullptr) {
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
            CrossFadeRows(
                first, second, *this, w, h, [p](uint8_t f, uint8_t s) { return p[f * 256 + s]; }, secondOnly,
                firstOnly);
        } else {
            CrossFadeRows(
                first, second, *this, w, h, [slice](uint8_t f, uint8_t s) { return slice[f * 65536 + s * 256]; },
                secondOnly, firstOnly);
        }
        return true;
    }
    const int inv = 255 - alpha;
    CrossFadeRows(
        first, second, *this, w, h,
        [alpha, inv](uint8_t f, uint8_t s) { return static_cast<uint8_t>((alpha * f + inv * s) >> 8); },
        [inv](uint8_t sa) { return static_cast<uint8_t>((sa * inv) >> 8); },
        [alpha](uint8_t fa) { return static_cast<uint8_t>((alpha * fa) >> 8); });
    return true;
}
