// XBitmap pixel operations on 24- and 32-bpp images: fills, single pixels,
// lines, the checkerboard, darkening and rounded frames. Colours are
// 0xAABBGGRR; alpha is written only into 32-bpp images.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/XBitmap.h"

namespace {

bool IsByteDepth(uint32_t bpp) { return bpp == 24 || bpp == 32; }

// Writes one pixel of a 24- or 32-bpp image.
inline void PutPixel(uint8_t* p, uint32_t bpp, uint32_t colour) {
    // Bytes are stored blue, green, red, so 0xFF0000FF writes 00 00 FF. A 32-bpp pixel also gets
    // alpha FF in its fourth byte; a 24-bpp pixel never gets alpha.
    p[0] = static_cast<uint8_t>(colour >> 16);  // blue
    p[1] = static_cast<uint8_t>(colour >> 8);   // green
    p[2] = static_cast<uint8_t>(colour);        // red
    if (bpp == 32) p[3] = static_cast<uint8_t>(colour >> 24);
}

// A corner type of 5, 6 or 7 is drawn as 4.
int MapCornerType(int t) { return (t >= 5 && t <= 7) ? 4 : t; }

// A distance inward from a corner. CornerPixels mirrors it onto all four corners.
struct Offset {
    int dx, dy;
};

}  // namespace

// There is no bounds check. The caller must make sure count pixels fit in the row and that bpp is
// 24 or 32.
void XBitmap::FillRowPattern(uint8_t* row, int32_t count, uint32_t colour) const {
    for (int32_t x = 0; x < count; ++x) PutPixel(row + static_cast<ptrdiff_t>(x) * bytesPerPixel, bpp, colour);
}

bool XBitmap::Fill(uint32_t colour) {
    if (!pixels) return false;
    // Zero clears the whole stride times height with memset, row padding included, so it works at
    // any depth.
    if (colour == 0) {
        std::memset(pixels, 0, static_cast<size_t>(static_cast<uint64_t>(stride) * height));
        return true;
    }
    if (!IsByteDepth(bpp)) return false;
    // Builds the pattern once in the first row at pixels, then copies that whole stride into every
    // other row.
    FillRowPattern(pixels, width, colour);
    for (int32_t y = 1; y < height; ++y) std::memcpy(Row(y), pixels, static_cast<size_t>(stride));
    return true;
}

bool XBitmap::FillRect(const RECT& rect, uint32_t colour) {
    if (!pixels) return false;
    const LONG left = std::max<LONG>(rect.left, 0);
    const LONG top = std::max<LONG>(rect.top, 0);
    const LONG right = std::min<LONG>(rect.right, width);
    const LONG bottom = std::min<LONG>(rect.bottom, height);
    // Clipped to the image with right and bottom exclusive. For example, {-5, 0, 10, 3} on an
    // 8-wide image fills columns 0 to 7 of rows 0 to 2. A rectangle that is empty after clipping
    // returns false.
    if (left >= right || top >= bottom) return false;
    // At other depths it reports success without writing anything.
    if (!IsByteDepth(bpp)) return true;
    uint8_t* first = Row(top) + static_cast<ptrdiff_t>(left) * bytesPerPixel;
    FillRowPattern(first, right - left, colour);
    const size_t rowBytes = static_cast<size_t>(right - left) * bytesPerPixel;
    for (LONG y = top + 1; y < bottom; ++y)
        std::memcpy(Row(y) + static_cast<ptrdiff_t>(left) * bytesPerPixel, first, rowBytes);
    return true;
}

bool XBitmap::SetPixel(int x, int y, uint32_t colour) {
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return false;
    if (!IsByteDepth(bpp)) return false;
    PutPixel(Row(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel, bpp, colour);
    return true;
}

// Works only at 32 bpp and returns 0 otherwise. A point outside the image gives 0xFFFFFFFF. It
// repacks the bytes into 0xAABBGGRR, the inverse of PutPixel.
uint32_t XBitmap::GetPixel(int x, int y) const {
    if (bpp != 32 || !pixels) return 0;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    const uint8_t* p = Row(y) + static_cast<ptrdiff_t>(x) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// Both ends are inclusive and clamped into the row. For example, x1 = -3 and x2 = 2 draws columns
// 0 to 2.
void XBitmap::HLine(int x1, int y, int x2, uint32_t colour) {
    if (!pixels || !IsByteDepth(bpp) || y < 0 || y >= height) return;
    x1 = std::clamp(x1, 0, width - 1);
    x2 = std::clamp(x2, 0, width - 1);
    if (x2 < x1) return;
    FillRowPattern(Row(y) + static_cast<ptrdiff_t>(x1) * bytesPerPixel, x2 - x1 + 1, colour);
}

// Both ends are inclusive after clamping. If y2 is less than y1, nothing is drawn.
void XBitmap::VLine(int x, int y1, int y2, uint32_t colour) {
    if (!pixels || !IsByteDepth(bpp) || x < 0 || x >= width) return;
    y1 = std::clamp(y1, 0, height - 1);
    y2 = std::clamp(y2, 0, height - 1);
    for (int y = y1; y <= y2; ++y) PutPixel(Row(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel, bpp, colour);
}

// XOR with 0xC8 on at most the first 201 rows (0 to 200). Alpha is left alone, and a second call
// restores the pixels.
void XBitmap::XorColumn(int x) {
    if (!pixels || !IsByteDepth(bpp) || x < 0 || x >= width) return;
    const int last = std::min(height - 1, 200);
    for (int y = 0; y <= last; ++y) {
        uint8_t* p = Row(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel;
        p[0] ^= 0xC8;
        p[1] ^= 0xC8;
        p[2] ^= 0xC8;
    }
}

// Squares are 8 pixels on a side. Two full-stride pattern rows are built, then row y copies
// pattern (y / 8) % 2. For example, row 10 copies pattern 1, which starts grey.
void XBitmap::FillCheckerboard() {
    if (!pixels || stride == 0 || !IsByteDepth(bpp)) return;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    constexpr uint32_t kGrey = 0xFFC8C8C8u;
    // Pattern row 0 starts white, pattern row 1 starts grey.
    std::vector<uint8_t> patterns(static_cast<size_t>(stride) * 2, 0);
    for (int band = 0; band < 2; ++band) {
        uint8_t* row = patterns.data() + static_cast<size_t>(band) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const bool white = ((x / 8) + band) % 2 == 0;
            PutPixel(row + static_cast<ptrdiff_t>(x) * bytesPerPixel, bpp, white ? kWhite : kGrey);
        }
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(Row(y), patterns.data() + static_cast<size_t>((y / 8) % 2) * stride,
                    static_cast<size_t>(stride));
}

// Subtracts 30 from blue, green and red, stopping at 0. Alpha is unchanged.
void XBitmap::Darken() {
    if (!pixels || !IsByteDepth(bpp)) return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = Row(y);
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel)
            for (int c = 0; c < 3; ++c) p[c] = p[c] > 30 ? static_cast<uint8_t>(p[c] - 30) : 0;
    }
}

// Sets the pixel at distance (dx, dy) from each of the four corners.
void XBitmap::CornerPixels(const RECT& r, int dx, int dy, uint32_t colour) {
    // Right and bottom are treated as inclusive coordinates. Pixels outside the image are dropped
    // by SetPixel.
    SetPixel(r.left + dx, r.top + dy, colour);
    SetPixel(r.right - dx, r.top + dy, colour);
    SetPixel(r.left + dx, r.bottom - dy, colour);
    SetPixel(r.right - dx, r.bottom - dy, colour);
}

void XBitmap::DrawRoundFrame(const RECT& r, uint32_t colour, int cornerType) {
    const int t = MapCornerType(cornerType);
    // With no rounding, or a rectangle narrower or shorter than twice the corner size, it draws a
    // plain square frame with inclusive ends.
    if (t <= 0 || r.right - r.left < 2 * t || r.bottom - r.top < 2 * t) {
        HLine(r.left, r.top, r.right, colour);
        HLine(r.left, r.bottom, r.right, colour);
        VLine(r.left, r.top, r.bottom, colour);
        VLine(r.right, r.top, r.bottom, colour);
        return;
    }
    // Each edge stops t pixels short of the corners. The offset tables then fill in the curve.
    // Type 1 has no table, so each exact corner pixel stays unset.
    HLine(r.left + t, r.top, r.right - t, colour);
    HLine(r.left + t, r.bottom, r.right - t, colour);
    VLine(r.left, r.top + t, r.bottom - t, colour);
    VLine(r.right, r.top + t, r.bottom - t, colour);

    static const Offset kT2[] = {{1, 1}};
    static const Offset kT3[] = {{1, 2}, {2, 1}};
    static const Offset kT4[] = {{1, 2}, {2, 1}, {1, 3}, {3, 1}};
    static const Offset kT8[] = {{5, 0}, {6, 0}, {7, 0}, {0, 5}, {0, 6}, {0, 7},
                                 {4, 1}, {1, 4}, {3, 2}, {2, 3}, {2, 2}};
    const Offset* begin = nullptr;
    const Offset* end = nullptr;
    // Types 8 and above all use the largest curve.
    if (t == 2) begin = std::begin(kT2), end = std::end(kT2);
    else if (t == 3) begin = std::begin(kT3), end = std::end(kT3);
    else if (t == 4) begin = std::begin(kT4), end = std::end(kT4);
    else if (t >= 8) begin = std::begin(kT8), end = std::end(kT8);
    for (const Offset* o = begin; o != end; ++o) CornerPixels(r, o->dx, o->dy, colour);
}

void XBitmap::ClearRoundCorners(const RECT& r, uint32_t /*colour*/, int cornerType) {
    const int t = MapCornerType(cornerType);
    // The colour argument is ignored and 0 is always written, which is transparent black at 32
    // bpp. Types above 8, and rectangles smaller than twice the type, are left untouched.
    if (t <= 0 || t > 8 || r.right - r.left < 2 * t || r.bottom - r.top < 2 * t) return;
    // Cumulative: type n clears its own offsets and those of every smaller type.
    static const Offset kOffsets[] = {
        {0, 0},                                          // 1
        {0, 1}, {1, 0},                                  // 2
        {0, 2}, {2, 0},                                  // 3
        {0, 3}, {3, 0}, {1, 1},                          // 4
        {0, 4}, {4, 0}, {1, 2}, {2, 1}, {1, 3}, {3, 1},  // 8
    };
    // Each type takes a prefix of the table. For example, type 3 clears the first 5 offsets:
    // {0,0}, {0,1}, {1,0}, {0,2} and {2,0}.
    size_t count = 0;
    switch (t) {
    case 1: count = 1; break;
    case 2: count = 3; break;
    case 3: count = 5; break;
    case 4: count = 8; break;
    case 8: count = 14; break;
    default: return;
    }
    for (size_t i = 0; i < count; ++i) CornerPixels(r, kOffsets[i].dx, kOffsets[i].dy, 0);
}
