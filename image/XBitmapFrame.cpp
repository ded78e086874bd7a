// The frame drawings of skin images (nine-grid, horizontal and vertical
// three-part) and the region of an image's fully transparent pixels.
#include "image/BuildTraits.h"
#include "image/XBitmap.h"
#include "image/XRowBands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>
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

// Splits a length into first, middle and last parts; the middle and the
// last part get the floor shares, the first part the rest (31 -> 11, 10, 10).
void Split3(int64_t n, int64_t& first, int64_t& middle, int64_t& last) {
    middle = n / 3;
    last = (n - middle) / 2;
    first = n - last - middle;
}

// The main program splits source and target each three ways (the target from
// at most the source's size) and cuts the pieces to the smaller of both
// splits. The setup program splits evenly: every piece is a third of the
// smaller of source and target, and so is every border band.
bool SplitFrame(int64_t sw, int64_t sh, int64_t dw, int64_t dh, FrameSplit& f) {
    if (xbuild::kEvenFrameSplit) {
        const int64_t w = std::min(dw, sw) / 3, h = std::min(dh, sh) / 3;
        if (w <= 0 || h <= 0) return false;
        f = {w, w, w, h, h, h, w, w, h, h};
        return true;
    }
    int64_t sl, sm, sr, st, smh, sb;
    Split3(sw, sl, sm, sr);
    Split3(sh, st, smh, sb);
    if (sl <= 0 || st <= 0) return false;
    int64_t dlw, dmw, drw, dth, dmh, dbh;
    Split3(std::min(dw, sw), dlw, dmw, drw);
    Split3(std::min(dh, sh), dth, dmh, dbh);
    if (dlw <= 0 || dth <= 0) return false;
    f = {std::min(sl, dlw),
         std::min(sm, dmw),
         std::min(sr, drw),
         std::min(st, dth),
         std::min(smh, dmh),
         std::min(sb, dbh),
         dlw,
         drw,
         dth,
         dbh};
    return true;
}

// Repeats the source piece (px, py, pw x ph) over the band.
void TilePiece(const XBitmap& src, XBitmap& dest, int64_t px, int64_t py, int64_t pw, int64_t ph, int64_t left,
               int64_t top, int64_t right, int64_t bottom, bool blend) {
    if (pw <= 0 || ph <= 0 || right <= left || bottom <= top) return;
    RECT band = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    src.TileTo(dest, band, static_cast<int>(px), static_cast<int>(py), static_cast<int>(pw), static_cast<int>(ph),
               blend);
}

// DrawTo for computed sizes: nothing when a size is not positive (DrawTo
// would read -1 as "to the source's edge").
void DrawPart(const XBitmap& src, XBitmap& dest, int64_t dx, int64_t dy, int64_t sx, int64_t sy, int64_t w, int64_t h,
              bool blend) {
    if (w <= 0 || h <= 0) return;
    src.DrawTo(dest, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx), static_cast<int>(sy),
               static_cast<int>(w), static_cast<int>(h), blend);
}

// A rectangle seen along the axis of a three-part image (x for the
// horizontal one, y for the vertical one): start and end along it, then
// across it.
struct AxisRect {
    int64_t a0, a1, c0, c1;
};

AxisRect Along(const RECT& r, bool vertical) {
    if (vertical) return {r.top, r.bottom, r.left, r.right};
    return {r.left, r.right, r.top, r.bottom};
}

// DrawPart and TilePiece with positions and sizes given along the axis first.
void DrawPartAlong(const XBitmap& src, XBitmap& dest, bool vertical, int64_t da, int64_t dc, int64_t sa, int64_t sc,
                   int64_t n, int64_t m, bool blend) {
    if (vertical) DrawPart(src, dest, dc, da, sc, sa, m, n, blend);
    else DrawPart(src, dest, da, dc, sa, sc, n, m, blend);
}

void TilePieceAlong(const XBitmap& src, XBitmap& dest, bool vertical, int64_t pa, int64_t pc, int64_t pn, int64_t pm,
                    int64_t a0, int64_t c0, int64_t a1, int64_t c1, bool blend) {
    if (vertical) TilePiece(src, dest, pc, pa, pm, pn, c0, a0, c1, a1, blend);
    else TilePiece(src, dest, pa, pc, pn, pm, a0, c0, a1, c1, blend);
}

// The horizontal and vertical three-part images: both ends at their size,
// the middle repeated between them. The horizontal image's ends are a third
// of the source rounded up and drawn once at the source's height, which also
// bounds its middle; the vertical image's ends are a third rounded down and
// every part is repeated across the whole target.
void DrawThreeParts(const XBitmap& src, XBitmap& dest, const RECT& source, const RECT& target, bool vertical,
                    bool blend) {
    const AxisRect s = Along(source, vertical), d = Along(target, vertical);
    const int64_t sn = s.a1 - s.a0, sm = s.c1 - s.c0, dn = d.a1 - d.a0;
    if (sn <= 0 || sm <= 0 || dn <= 0) return;
    if (sn / 2 >= dn) {
        // At most half as long: the two outer parts meet (and may overlap).
        const int64_t g = dn / 2 + 1;
        DrawPartAlong(src, dest, vertical, d.a0, d.c0, s.a0, s.c0, g, sm, blend);
        DrawPartAlong(src, dest, vertical, d.a1 - g, d.c0, s.a1 - g, s.c0, g, sm, blend);
        return;
    }
    if (!vertical) {
        const int64_t e = (sn + 1) / 3;
        DrawPartAlong(src, dest, vertical, d.a0, d.c0, s.a0, s.c0, e, sm, blend);
        DrawPartAlong(src, dest, vertical, d.a1 - e, d.c0, s.a1 - e, s.c0, e, sm, blend);
        TilePieceAlong(src, dest, vertical, s.a0 + e, s.c0, e, sm, d.a0 + e, d.c0, d.a1 - e,
                       std::min<int64_t>(d.c1, d.c0 + sm), blend);
        return;
    }
    const int64_t e = sn / 3;
    TilePieceAlong(src, dest, vertical, s.a0, s.c0, e, sm, d.a0, d.c0, d.a0 + e, d.c1, blend);
    TilePieceAlong(src, dest, vertical, s.a1 - e, s.c0, e, sm, d.a1 - e, d.c0, d.a1, d.c1, blend);
    TilePieceAlong(src, dest, vertical, s.a0 + e, s.c0, e, sm, d.a0 + e, d.c0, d.a1 - e, d.c1, blend);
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
    TilePiece(*this, dest, s.left + f.lw, s.top, f.mw, f.th, d.left + f.dl, d.top, d.right - f.dr, d.top + f.dt, blend);
    TilePiece(*this, dest, s.left + f.lw, s.bottom - f.bh, f.mw, f.bh, d.left + f.dl, d.bottom - f.db, d.right - f.dr,
              d.bottom, blend);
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
        TilePiece(*this, dest, s.left + f.lw, s.top + f.th, f.mw, f.mh, d.left + f.dl, d.top + f.dt, d.right - f.dr,
                  d.bottom - f.db, blend);
}

void XBitmap::DrawHFrame(XBitmap& dest, const RECT& source, const RECT& target, bool blend) const {
    DrawThreeParts(*this, dest, source, target, false, blend);
}

void XBitmap::DrawVFrame(XBitmap& dest, const RECT& source, const RECT& target, bool blend) const {
    DrawThreeParts(*this, dest, source, target, true, blend);
}

namespace {

// The region is built in vertical strips, each turned into a region by one
// CreatePolyPolygonRgn call (one rectangle polygon per run) on the process
// thread pool, and the strips are OR-ed together as a balanced tree. Why,
// as measured under Wine on a noisy 1920 x 1080 mask (346,000 rectangles):
// - ExtCreateRegion adds its rectangles to the region one at a time, each
//   addition copying the region built so far, so it only pays for a handful
//   of rectangles; a tree of 20,000 blocks of 16 spends most of its time
//   copying every rectangle once per tree level (14 levels).
// - A polygon region is scan-converted row by row, each row costing the
//   square of the polygon sides that cross it: a strip a few runs wide keeps
//   that small, and 60 strips leave 6 tree levels.
// - That scan converter files each side into a list per scanline, and each
//   scanline into a list, searching both from the front. Handed over from the
//   bottom row up and right to left, every side goes to the front; in reading
//   order the same call takes nearly 30 times as long.
// - The strips are made in parallel; GDI combines one pair at a time.
// Rectangle polygons cover exactly their rectangle (left and top edges in,
// right and bottom edges out), and the runs do not touch, so ALTERNATE fill
// gives their union.

// Strips are cut between columns of this many pixels, a quarter of a mask
// word (QuarterBitCounts counts the runs starting in each).
constexpr int32_t kColumn = 16;
// A strip takes whole columns while it has at most this many runs a row on
// average: 32 pixels of the noisy mask, where the cost of the rows and that
// of the tree levels balance (6 costs 20 % more, 10 to 16 up to 10 % more).
// A mask with few runs is one strip.
constexpr size_t kStripRunsPerRow = 8;
// Masks with fewer runs make their strips on this thread: handing a few
// small strips to the pool costs more than it saves (measured: 400 runs take
// 0.03 ms here and 0.1 ms on the pool).
constexpr size_t kPoolRuns = 2048;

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

// Calls found(start, end) for every run of set bits of a mask row between
// x = left and right, left to right; runs are cut at both.
template <typename Found>
void ForEachRun(const uint64_t* bits, int32_t left, int32_t right, Found found) {
    uint64_t carry = 0;  // the last bit of the previous word
    bool inRun = false;
    int32_t start = 0;
    for (int32_t base = left & ~63; base < right; base += 64) {
        uint64_t word = bits[base >> 6];
        if (base < left) word &= ~uint64_t{0} << (left - base);
        if (right - base < 64) word &= (uint64_t{1} << (right - base)) - 1;
        // A set bit where a run starts or where the one before ends.
        uint64_t changes = word ^ ((word << 1) | carry);
        carry = word >> 63;
        for (; changes; changes &= changes - 1) {
            const int32_t x = base + __builtin_ctzll(changes);
            if (inRun) found(start, x);
            start = x;
            inRun = !inRun;
        }
    }
    if (inRun) found(start, right);
}

// The number of set bits in each 16-bit quarter of v, each in its quarter.
uint64_t QuarterBitCounts(uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (v + (v >> 8)) & 0x00FF00FF00FF00FFu;
}

// The transparent pixels of a bitmap as bits, top row first, with the number
// of runs that start in each column summed over all rows.
struct AlphaMask {
    int32_t width = 0, height = 0;
    size_t words = 0;            // 64-bit words a row
    std::vector<uint64_t> bits;  // row y at words * y
    std::vector<size_t> columnRuns;

    const uint64_t* Row(int32_t y) const { return bits.data() + words * static_cast<size_t>(y); }
};

// The x where each strip starts, and the width last: whole columns, each
// strip as wide as its runs allow (at least one column).
std::vector<int32_t> StripEdges(const AlphaMask& m) {
    const size_t budget = kStripRunsPerRow * static_cast<size_t>(m.height);
    std::vector<int32_t> edges{0};
    size_t runs = 0;
    for (size_t c = 0; c < m.columnRuns.size(); ++c) {
        if (runs > 0 && runs + m.columnRuns[c] > budget) {
            edges.push_back(static_cast<int32_t>(c) * kColumn);
            runs = 0;
        }
        runs += m.columnRuns[c];
    }
    edges.push_back(m.width);
    return edges;
}

// True when two mask rows hold the same bits between x = from and to.
bool SameBits(const uint64_t* a, const uint64_t* b, int32_t from, int32_t to) {
    for (int32_t base = from & ~63; base < to; base += 64) {
        uint64_t diff = a[base >> 6] ^ b[base >> 6];
        if (base < from) diff &= ~uint64_t{0} << (from - base);
        if (to - base < 64) diff &= (uint64_t{1} << (to - base)) - 1;
        if (diff) return false;
    }
    return true;
}

// The region of the runs between x = left and right (cut there), at most
// maxRects of them: one rectangle polygon per run, where a run that repeats
// exactly on the next row makes its polygon taller. The polygons are written
// from the back of the buffer, so that they reach GDI bottom row first and
// right to left (see above). False when GDI fails; `region` stays null when
// the strip has no runs.
bool StripRegion(const AlphaMask& m, int32_t left, int32_t right, size_t maxRects, HRGN& region) {
    std::vector<POINT> points(maxRects * 4);
    std::vector<size_t> startedAt(static_cast<size_t>(right - left));  // polygon of the run starting at x
    size_t first = maxRects;                                           // the first polygon written
    for (int32_t y = 0; y < m.height; ++y) {
        const uint64_t* row = m.Row(y);
        ForEachRun(row, left, right, [&](int32_t start, int32_t end) {
            // The same run on the row above, with the same pixels on either side?
            if (y > 0 && SameBits(row, m.Row(y - 1), std::max(start - 1, left), std::min(end + 1, right))) {
                POINT* p = &points[startedAt[static_cast<size_t>(start - left)] * 4];
                p[1].y = p[2].y = y + 1;
                return;
            }
            startedAt[static_cast<size_t>(start - left)] = --first;
            // Right side first, so that the left one lands in front of it.
            POINT* p = &points[first * 4];
            p[0] = {end, y};
            p[1] = {end, y + 1};
            p[2] = {start, y + 1};
            p[3] = {start, y};
        });
    }
    const size_t count = maxRects - first;
    if (count == 0) return true;
    const std::vector<INT> counts(count, 4);
    region = ::CreatePolyPolygonRgn(points.data() + first * 4, counts.data(), static_cast<int>(count), ALTERNATE);
    return region != nullptr;
}

// ORs the strips' regions into one as a balanced tree while they are still
// being made, on whichever threads make them: the strips are the leaves, in
// order, and of the two halves under a node the one finished second merges
// them and carries on upward. Every rectangle is so copied about
// log2(strips) times, and merging overlaps building (GDI runs one
// combination at a time anyway). A failure anywhere fails the whole.
class RegionTree {
public:
    explicit RegionTree(size_t leaves) : slots_(leaves, nullptr) {
        for (size_t nodes = (leaves + 1) / 2; leaves > 1; leaves = nodes, nodes = (nodes + 1) / 2)
            arrivals_.emplace_back(nodes);
    }
    RegionTree(const RegionTree&) = delete;
    RegionTree& operator=(const RegionTree&) = delete;
    ~RegionTree() {
        for (HRGN r : slots_)
            if (r) ::DeleteObject(r);
    }

    // Leaf i is done: its region (null when it has none, or when making it
    // failed, then with ok false). Safe from any thread, once per leaf.
    void Finish(size_t i, HRGN region, bool ok) {
        if (!ok) failed_ = true;
        slots_[i] = region;
        // The region of node (level, i) stays in slots_[i << level].
        for (size_t level = 0; level < arrivals_.size(); ++level, i /= 2) {
            const size_t right = (i | 1) << level;
            if (right < slots_.size() && arrivals_[level][i / 2].fetch_add(1, std::memory_order_acq_rel) == 0)
                return;  // the other half is not done; it carries on from here
            if (right < slots_.size()) Merge(slots_[(i & ~size_t{1}) << level], slots_[right]);
        }
    }

    // The union, once every leaf is done: an empty region when no leaf had
    // one; null on failure.
    HRGN Take() {
        if (failed_) return nullptr;
        HRGN result = slots_.empty() || !slots_[0] ? ::CreateRectRgn(0, 0, 0, 0) : slots_[0];
        if (!slots_.empty()) slots_[0] = nullptr;
        return result;
    }

private:
    // ORs b into a (or moves it there when a is null); b ends null.
    void Merge(HRGN& a, HRGN& b) {
        if (!b) return;
        if (!a) {
            std::swap(a, b);
            return;
        }
        if (::CombineRgn(a, a, b, RGN_OR) == ERROR) failed_ = true;
        ::DeleteObject(b);
        b = nullptr;
    }

    std::vector<HRGN> slots_;
    std::vector<std::vector<std::atomic<int>>> arrivals_;  // per level above the leaves, per node
    std::atomic<bool> failed_{false};
};

}  // namespace

HRGN XBitmap::CreateAlphaRegion() const {
    if (bpp != 32 || !pixels || width <= 0 || height <= 0) return nullptr;
    try {
        AlphaMask m;
        m.width = width;
        m.height = height;
        m.words = (static_cast<size_t>(width) + 63) / 64;
        m.bits.resize(m.words * static_cast<size_t>(height));
        m.columnRuns.assign((static_cast<size_t>(width) + kColumn - 1) / kColumn, 0);
        // The mask, and the runs starting in each column (a set bit after a clear one).
        for (int32_t y = 0; y < height; ++y) {
            // A bottom-up DIB holds the bottom row first.
            const uint8_t* row = Row(allocKind == XBMP_DIB_BOTTOMUP ? height - 1 - y : y);
            uint64_t* bits = m.bits.data() + m.words * static_cast<size_t>(y);
            ClearPixelBits(row, width, bits, m.words);
            uint64_t carry = 0;  // the last bit of the previous word
            for (size_t w = 0; w < m.words; ++w) {
                const uint64_t starts = bits[w] & ~((bits[w] << 1) | carry);
                carry = bits[w] >> 63;
                if (!starts) continue;
                const uint64_t counts = QuarterBitCounts(starts);
                for (size_t q = 0; q < 4 && w * 4 + q < m.columnRuns.size(); ++q)
                    m.columnRuns[w * 4 + q] += (counts >> (16 * q)) & 0xFF;
            }
        }

        const std::vector<int32_t> edges = StripEdges(m);
        const int strips = static_cast<int>(edges.size()) - 1;
        RegionTree tree(static_cast<size_t>(strips));
        auto build = [&](int s) {
            // Every run starts in one of the strip's columns, or is cut at its left edge.
            size_t maxRects = static_cast<size_t>(height);
            for (int32_t c = edges[s] / kColumn; c * kColumn < edges[s + 1]; ++c) maxRects += m.columnRuns[c];
            HRGN region = nullptr;
            bool ok;
            try {
                ok = StripRegion(m, edges[s], edges[s + 1], maxRects, region);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            tree.Finish(static_cast<size_t>(s), region, ok);
        };
        size_t runs = 0;
        for (size_t r : m.columnRuns) runs += r;
        if (runs < kPoolRuns) {
            for (int s = 0; s < strips; ++s) build(s);
        } else {
            ForEachTask(strips, build);
        }
        return tree.Take();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
