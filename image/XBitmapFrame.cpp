// The frame drawings of skin images (nine-grid, horizontal and vertical
// three-part) and the region of an image's fully transparent pixels.
#include "image/XBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Part sizes of a nine-grid drawing: the pieces cut from the source and the
// widths and heights of the border bands in the target.
struct FrameSplit {
    int64_t lw, mw, rw, th, mh, bh;  // source pieces
    int64_t dl, dr, dt, db;          // target bands: left, right, top, bottom
};

#ifndef NF_SETUP_BUILD
// Splits a length into first, middle and last parts; the middle and the
// last part get the floor shares, the first part the rest (31 -> 11, 10, 10).
void Split3(int64_t n, int64_t& first, int64_t& middle, int64_t& last) {
    middle = n / 3;
    last = (n - middle) / 2;
    first = n - last - middle;
}

// Source and target are each split three ways (the target from at most the
// source's size); the pieces are cut to the smaller of both splits.
bool SplitFrame(int64_t sw, int64_t sh, int64_t dw, int64_t dh, FrameSplit& f) {
    int64_t sl, sm, sr, st, smh, sb;
    Split3(sw, sl, sm, sr);
    Split3(sh, st, smh, sb);
    if (sl <= 0 || st <= 0) return false;
    int64_t dlw, dmw, drw, dth, dmh, dbh;
    Split3(std::min(dw, sw), dlw, dmw, drw);
    Split3(std::min(dh, sh), dth, dmh, dbh);
    if (dlw <= 0 || dth <= 0) return false;
    f = {std::min(sl, dlw), std::min(sm, dmw), std::min(sr, drw), std::min(st, dth), std::min(smh, dmh),
         std::min(sb, dbh), dlw, drw, dth, dbh};
    return true;
}
#else
// The setup program splits evenly: every piece is a third of the smaller of
// source and target, and so is every border band.
bool SplitFrame(int64_t sw, int64_t sh, int64_t dw, int64_t dh, FrameSplit& f) {
    const int64_t w = std::min(dw, sw) / 3, h = std::min(dh, sh) / 3;
    if (w <= 0 || h <= 0) return false;
    f = {w, w, w, h, h, h, w, w, h, h};
    return true;
}
#endif

// Repeats the source piece (px, py, pw x ph) over the band.
void TilePiece(const XBitmap& src, XBitmap& dest, int64_t px, int64_t py, int64_t pw, int64_t ph, int64_t left,
               int64_t top, int64_t right, int64_t bottom, bool blend) {
    if (pw <= 0 || ph <= 0 || right <= left || bottom <= top) return;
    RECT band = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                 static_cast<LONG>(bottom)};
    src.TileTo(dest, band, static_cast<int>(px), static_cast<int>(py), static_cast<int>(pw),
               static_cast<int>(ph), blend);
}

// DrawTo for computed sizes: nothing when a size is not positive (DrawTo
// would read -1 as "to the source's edge").
void DrawPart(const XBitmap& src, XBitmap& dest, int64_t dx, int64_t dy, int64_t sx, int64_t sy, int64_t w,
              int64_t h, bool blend) {
    if (w <= 0 || h <= 0) return;
    src.DrawTo(dest, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx), static_cast<int>(sy),
               static_cast<int>(w), static_cast<int>(h), blend);
}

}  // namespace

void XBitmap::DrawFrame(XBitmap& dest, const RECT& s, const RECT& d, bool fillCentre, bool blend) const {
    const int64_t sw = int64_t{s.right} - s.left, sh = int64_t{s.bottom} - s.top;
    const int64_t dw = int64_t{d.right} - d.left, dh = int64_t{d.bottom} - d.top;
    if (fillCentre && sh == dh) {
        DrawHFrame(dest, s, d, blend);
        return;
    }
    FrameSplit f;
    if (!SplitFrame(sw, sh, dw, dh, f)) return;

    // Edges first, then the corners over their ends, then the centre.
    TilePiece(*this, dest, s.left + f.lw, s.top, f.mw, f.th, d.left + f.dl, d.top, d.right - f.dr, d.top + f.dt,
              blend);
    TilePiece(*this, dest, s.left + f.lw, s.bottom - f.bh, f.mw, f.bh, d.left + f.dl, d.bottom - f.db,
              d.right - f.dr, d.bottom, blend);
    TilePiece(*this, dest, s.left, s.top + f.th, f.lw, f.mh, d.left, d.top + f.dt, d.left + f.dl, d.bottom - f.db,
              blend);
    TilePiece(*this, dest, s.right - f.rw, s.top + f.th, f.rw, f.mh, d.right - f.dr, d.top + f.dt, d.right,
              d.bottom - f.db, blend);
    TilePiece(*this, dest, s.left, s.top, f.lw, f.th, d.left, d.top, d.left + f.dl, d.top + f.dt, blend);
    TilePiece(*this, dest, s.left, s.bottom - f.bh, f.lw, f.bh, d.left, d.bottom - f.db, d.left + f.dl, d.bottom,
              blend);
    TilePiece(*this, dest, s.right - f.rw, s.top, f.rw, f.th, d.right - f.dr, d.top, d.right, d.top + f.dt, blend);
    TilePiece(*this, dest, s.right - f.rw, s.bottom - f.bh, f.rw, f.bh, d.right - f.dr, d.bottom - f.db, d.right,
              d.bottom, blend);
    if (fillCentre)
        TilePiece(*this, dest, s.left + f.lw, s.top + f.th, f.mw, f.mh, d.left + f.dl, d.top + f.dt,
                  d.right - f.dr, d.bottom - f.db, blend);
}

void XBitmap::DrawHFrame(XBitmap& dest, const RECT& s, const RECT& d, bool blend) const {
    const int64_t sw = int64_t{s.right} - s.left, sh = int64_t{s.bottom} - s.top;
    const int64_t dw = int64_t{d.right} - d.left;
    if (sw <= 0 || sh <= 0 || dw <= 0) return;
    if (sw / 2 >= dw) {
        // At most half as wide: the two outer parts meet (and may overlap).
        const int64_t g = dw / 2 + 1;
        DrawPart(*this, dest, d.left, d.top, s.left, s.top, g, sh, blend);
        DrawPart(*this, dest, d.right - g, d.top, s.right - g, s.top, g, sh, blend);
        return;
    }
    const int64_t e = (sw + 1) / 3;
    DrawPart(*this, dest, d.left, d.top, s.left, s.top, e, sh, blend);
    DrawPart(*this, dest, d.right - e, d.top, s.right - e, s.top, e, sh, blend);
    TilePiece(*this, dest, s.left + e, s.top, e, sh, d.left + e, d.top, d.right - e,
              std::min<int64_t>(d.bottom, d.top + sh), blend);
}

void XBitmap::DrawVFrame(XBitmap& dest, const RECT& s, const RECT& d, bool blend) const {
    const int64_t sw = int64_t{s.right} - s.left, sh = int64_t{s.bottom} - s.top;
    const int64_t dh = int64_t{d.bottom} - d.top;
    if (sw <= 0 || sh <= 0 || dh <= 0) return;
    if (sh / 2 >= dh) {
        const int64_t g = dh / 2 + 1;
        DrawPart(*this, dest, d.left, d.top, s.left, s.top, sw, g, blend);
        DrawPart(*this, dest, d.left, d.bottom - g, s.left, s.bottom - g, sw, g, blend);
        return;
    }
    // The vertical ends are a third rounded down (the horizontal ones round up).
    const int64_t e = sh / 3;
    TilePiece(*this, dest, s.left, s.top, sw, e, d.left, d.top, d.right, d.top + e, blend);
    TilePiece(*this, dest, s.left, s.bottom - e, sw, e, d.left, d.bottom - e, d.right, d.bottom, blend);
    TilePiece(*this, dest, s.left, s.top + e, sw, e, d.left, d.top + e, d.right, d.bottom - e, blend);
}

namespace {

// Rectangles reach GDI in blocks of this many. Some systems (Wine among
// them) add a region's rectangles one at a time, each addition costing the
// size of the region so far, so small blocks combined as a tree are the
// quickest there and cost little anywhere else. Measured on a noisy
// 1920 x 1080 mask, 12 to 16 rectangles a block is the best balance between
// the calls per block and the additions inside one (8 and 32 cost 15-30 %
// more, 64 nearly twice as much).
constexpr size_t kRegionBlock = 16;

// One block of rectangles as a region; null when GDI fails.
HRGN BlockRegion(const RECT* rects, size_t count, LONG width, LONG height) {
    struct {
        RGNDATAHEADER header;
        RECT rects[kRegionBlock];
    } data{};
    data.header.dwSize = sizeof(RGNDATAHEADER);
    data.header.iType = RDH_RECTANGLES;
    data.header.nCount = static_cast<DWORD>(count);
    data.header.nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
    data.header.rcBound = {0, 0, width, height};
    std::memcpy(data.rects, rects, count * sizeof(RECT));
    return ::ExtCreateRegion(nullptr, static_cast<DWORD>(sizeof(RGNDATAHEADER) + count * sizeof(RECT)),
                             reinterpret_cast<const RGNDATA*>(&data));
}

// ORs the blocks of rectangles into one region as a balanced tree: a stack
// of partial regions, each twice the blocks of the one above it, so every
// rectangle is copied about log2(blocks) times. Null when GDI fails.
HRGN RegionOfRects(const std::vector<RECT>& rects, LONG width, LONG height) {
    if (rects.empty()) return ::CreateRectRgn(0, 0, 0, 0);
    struct Part {
        HRGN region;
        int level;
    };
    std::vector<Part> stack;
    auto release = [&stack] {
        for (const Part& p : stack) ::DeleteObject(p.region);
        return static_cast<HRGN>(nullptr);
    };
    // Merges b into a (a lies above b); false when GDI fails.
    auto merge = [](HRGN a, HRGN b) {
        const bool ok = ::CombineRgn(a, a, b, RGN_OR) != ERROR;
        ::DeleteObject(b);
        return ok;
    };
    for (size_t at = 0; at < rects.size(); at += kRegionBlock) {
        HRGN part = BlockRegion(rects.data() + at, std::min(kRegionBlock, rects.size() - at), width, height);
        if (!part) return release();
        int level = 0;
        while (!stack.empty() && stack.back().level == level) {
            HRGN above = stack.back().region;
            stack.pop_back();
            if (!merge(above, part)) return release();
            part = above;
            ++level;
        }
        stack.push_back({part, level});
    }
    HRGN result = stack.back().region;
    stack.pop_back();
    while (!stack.empty()) {
        HRGN above = stack.back().region;
        stack.pop_back();
        if (!merge(above, result)) return release();
        result = above;
    }
    return result;
}

// Sets bit x of `bits` for every fully transparent pixel of one row of
// 32-bit pixels; the bits past the row's width stay clear.
void ClearPixelBits(const uint8_t* p, int32_t width, uint64_t* bits, size_t words) {
    std::fill_n(bits, words, 0);
    int32_t x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        const uint8_t* q = p + static_cast<size_t>(x) * 4;
        // The alpha bytes of 16 pixels, packed in order (255 saturates to 127, still not zero).
        const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), 24);
        const __m128i a1 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)), 24);
        const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32)), 24);
        const __m128i a3 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)), 24);
        const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
        const uint64_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(packed, zero)));
        bits[static_cast<size_t>(x) >> 6] |= mask << (x & 63);
    }
#endif
    for (; x < width; ++x)
        if (p[static_cast<size_t>(x) * 4 + 3] == 0) bits[static_cast<size_t>(x) >> 6] |= uint64_t{1} << (x & 63);
}

// The first x at or after `from` whose bit equals `set` (`limit` when none).
int32_t NextBit(const uint64_t* bits, size_t words, int32_t from, int32_t limit, bool set) {
    if (from >= limit) return limit;
    size_t w = static_cast<size_t>(from) >> 6;
    uint64_t word = (set ? bits[w] : ~bits[w]) & (~uint64_t{0} << (from & 63));
    while (word == 0) {
        if (++w == words) return limit;
        word = set ? bits[w] : ~bits[w];
    }
    return std::min<int32_t>(limit, static_cast<int32_t>(w * 64 + __builtin_ctzll(word)));
}

}  // namespace

HRGN XBitmap::CreateAlphaRegion() const {
    if (bpp != 32 || !pixels || width <= 0 || height <= 0) return nullptr;
    // Runs of fully transparent pixels, top row first; a run that repeats
    // exactly on the next row makes its rectangle taller. Rectangles come out
    // ordered by their top edge, then their left edge.
    std::vector<RECT> rects;
    std::vector<size_t> open, next;  // rectangles reaching the previous (this) row, left to right
    try {
        // The transparent pixels of all rows as bits, and their number of runs:
        // room for every rectangle is taken once, not grown step by step.
        const size_t words = (static_cast<size_t>(width) + 63) / 64;
        std::vector<uint64_t> mask(words * static_cast<size_t>(height));
        size_t runs = 0;
        for (int32_t y = 0; y < height; ++y) {
            // A bottom-up DIB holds the bottom row first.
            const uint8_t* row = Row(allocKind == XBMP_DIB_BOTTOMUP ? height - 1 - y : y);
            ClearPixelBits(row, width, mask.data() + words * y, words);
            uint64_t carry = 0;  // the last bit of the previous word
            for (size_t w = words * y; w < words * (y + 1); ++w) {
                runs += static_cast<size_t>(__builtin_popcountll(mask[w] & ~((mask[w] << 1) | carry)));
                carry = mask[w] >> 63;
            }
        }
        // Runs that repeat on the next row share a rectangle, so this is an
        // upper bound; a huge one is left to grow as needed.
        try {
            rects.reserve(std::min<size_t>(runs, size_t{1} << 22));
        } catch (const std::bad_alloc&) {
        }
        for (int32_t y = 0; y < height; ++y) {
            const uint64_t* bits = mask.data() + words * y;
            next.clear();
            size_t k = 0;
            for (int32_t x = NextBit(bits, words, 0, width, true); x < width;
                 x = NextBit(bits, words, x, width, true)) {
                const int32_t start = x;
                x = NextBit(bits, words, x, width, false);
                while (k < open.size() && rects[open[k]].left < start) ++k;
                if (k < open.size() && rects[open[k]].left == start && rects[open[k]].right == x) {
                    rects[open[k]].bottom = y + 1;
                    next.push_back(open[k++]);
                } else {
                    next.push_back(rects.size());
                    rects.push_back({start, y, x, y + 1});
                }
            }
            open.swap(next);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return RegionOfRects(rects, width, height);
}
