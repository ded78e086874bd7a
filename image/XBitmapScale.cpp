// Scaling of both builds: the clipping of a scaled draw, the corner-aligned
// bilinear scaler of skin images and the 2x zoom (the main program's filters,
// larger zooms and the rotation are in XBitmapResample.cpp).
#include "image/XBitmapScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace xscale;

// Each of up to rows source rows is written once as its first destination row, with each pixel
// repeated n times, and that row is then copied to the n - 1 rows beneath it. Example: n = 2, sw =
// 3, dw = 7 gives cols = 3, so six destination columns are filled and the seventh is left as it
// was.
bool xscale::Replicate(const XBitmap& src, XBitmap& dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                       int n) {
    const int cols = std::min(sw, dw / n);
    const int rows = std::min(sh, dh / n);
    if (cols <= 0 || rows <= 0) return false;
    const int bpp = src.bytesPerPixel;
    const size_t rowBytes = static_cast<size_t>(cols) * n * bpp;
    for (int k = 0; k < rows; ++k) {
        const uint8_t* s = src.Row(sy + k) + static_cast<ptrdiff_t>(sx) * bpp;
        uint8_t* first = dst.Row(dy + k * n) + static_cast<ptrdiff_t>(dx) * bpp;
        uint8_t* d = first;
        for (int i = 0; i < cols; ++i, s += bpp)
            for (int r = 0; r < n; ++r, d += bpp) std::memcpy(d, s, bpp);
        for (int r = 1; r < n; ++r)
            std::memcpy(dst.Row(dy + k * n + r) + static_cast<ptrdiff_t>(dx) * bpp, first, rowBytes);
    }
    return true;
}

std::optional<bool> xscale::StartBilinear(const XBitmap& src, XBitmap& dest, int& dx, int& dy, int& dw, int& dh,
                                          int& sx, int& sy, int& sw, int& sh) {
    if (src.bpp != dest.bpp || !src.pixels || !dest.pixels) return false;
    if (dw < 0) dw = dest.width;
    if (dh < 0) dh = dest.height;
    if (sw < 0) sw = src.width;
    if (sh < 0) sh = src.height;
    if (sw < 2 || sh < 2 || dw < 1 || dh < 1) return false;
    if (!src.ClipRects(dest.width, dest.height, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    // A clipped part whose size already matches needs no filter, so the result is that of a plain
    // copy through DrawTo.
    if (dw == sw && dh == sh) return src.DrawTo(dest, dx, dy, sx, sy, sw, sh, false);
    return std::nullopt;
}

bool XBitmap::ClipRects(int destW, int destH, int& dx, int& dy, int& dw, int& dh, int& sx, int& sy, int& sw,
                        int& sh) const {
    if (sw == -1) sw = width;
    if (sh == -1) sh = height;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
    // The ratios are fixed from the unclipped rectangles, so a clip on one side moves the other
    // side by the same proportion. Example: dx = -10, dw = 100, sw = 50 gives rx = 0.5, so the
    // destination starts at 0 and the source start moves 5 pixels right.
    const double rx = static_cast<double>(sw) / dw;
    const double ry = static_cast<double>(sh) / dh;
    auto trunc64 = [](double v) { return static_cast<int64_t>(std::trunc(v)); };

    // Clip the destination and move the source with it.
    int64_t nx = std::clamp<int64_t>(dx, 0, destW);
    int64_t ny = std::clamp<int64_t>(dy, 0, destH);
    int64_t right = std::min<int64_t>(static_cast<int64_t>(dx) + dw, destW);
    int64_t bottom = std::min<int64_t>(static_cast<int64_t>(dy) + dh, destH);
    const int64_t sx1 = sx + trunc64((nx - dx) * rx);
    const int64_t sy1 = sy + trunc64((ny - dy) * ry);
    // right - dx - dw is zero or negative, so this pulls the source end in by the cut-off
    // destination width times rx, truncated toward zero.
    const int64_t sr = static_cast<int64_t>(sx) + sw + trunc64((right - dx - dw) * rx);
    const int64_t sb = static_cast<int64_t>(sy) + sh + trunc64((bottom - dy - dh) * ry);

    // Clip the source and move the destination with it.
    const int64_t cx = std::clamp<int64_t>(sx1, 0, width);
    const int64_t cy = std::clamp<int64_t>(sy1, 0, height);
    // Dividing by the ratio turns source pixels cut off at the source edge back into destination
    // pixels.
    nx += trunc64((cx - sx1) / rx);
    ny += trunc64((cy - sy1) / ry);
    const int64_t cr = std::min<int64_t>(sr, width);
    const int64_t cb = std::min<int64_t>(sb, height);
    right += trunc64((cr - sr) / rx);
    bottom += trunc64((cb - sb) / ry);

    // The final clamps keep the destination inside destW x destH after the source-driven moves; a
    // width or height that ends up zero or negative makes the call return false.
    const int64_t ndx = std::clamp<int64_t>(nx, 0, destW);
    const int64_t ndy = std::clamp<int64_t>(ny, 0, destH);
    const int64_t ndw = std::clamp<int64_t>(right, 0, destW) - ndx;
    const int64_t ndh = std::clamp<int64_t>(bottom, 0, destH) - ndy;
    dx = static_cast<int>(ndx);
    dy = static_cast<int>(ndy);
    dw = static_cast<int>(ndw);
    dh = static_cast<int>(ndh);
    sx = static_cast<int>(cx);
    sy = static_cast<int>(cy);
    // The lower bound keeps a very negative source size within int range before the cast.
    sw = static_cast<int>(std::max<int64_t>(cr - cx, INT32_MIN));
    sh = static_cast<int>(std::max<int64_t>(cb - cy, INT32_MIN));
    return dw > 0 && dh > 0 && sw > 0 && sh > 0;
}

bool XBitmap::DrawScaled(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    if (const std::optional<bool> done = StartBilinear(*this, dest, dx, dy, dw, dh, sx, sy, sw, sh)) return *done;
    // The depth check comes after StartBilinear, so an unscaled copy still succeeds at other
    // depths.
    if (!Is24Or32(bpp)) return false;

    // First and last destination pixels sit on the first and last source pixels.
    const float fx = dw == 1 ? static_cast<float>(sw) : static_cast<float>(sw - 1) / static_cast<float>(dw - 1);
    const float fy = dh == 1 ? static_cast<float>(sh) : static_cast<float>(sh - 1) / static_cast<float>(dh - 1);
    const int lastCol = sx + sw - 1, lastRow = sy + sh - 1;
    // Neighbours past the source rectangle repeat its edge (their weight is 0 there).
    BilinearFloat(
        *this, dest, dx, dy, dw, dh,
        [&](int j) {
            const float y = static_cast<float>(j) * fy;
            const int r = sy + std::min(sh - 1, static_cast<int>(y));
            // The weight is the fraction of y beyond row r; where r is held at the last row, the
            // second tap is that same row.
            return BilinearTaps{r, std::min(r + 1, lastRow), y + static_cast<float>(sy - r)};
        },
        [&](int i) {
            const float x = static_cast<float>(i) * fx;
            // At i = 4 in that example, x = 2 and c = lastCol, so both taps are lastCol and the
            // weight is 0.
            const int c = std::min(sx + static_cast<int>(x), lastCol);
            return BilinearTaps{c, std::min(c + 1, lastCol), x + static_cast<float>(sx - c)};
        });
    return true;
}

bool XBitmap::Zoom2x(XBitmap& dest) const {
    if (bpp != dest.bpp || !pixels || !dest.pixels || !Is24Or32(bpp)) return false;
    int dx = 0, dy = 0, dw = 2 * width, dh = 2 * height, sx = 0, sy = 0, sw = width, sh = height;
    if (!ClipRects(dest.width, dest.height, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    // Only whole 2 x 2 blocks are drawn: halving the clipped destination size drops a trailing odd
    // column or row, which stays untouched, and the second ClipRects clips again for that source
    // size.
    sw = dw / 2;
    sh = dh / 2;
    if (!ClipRects(dest.width, dest.height, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    return Replicate(*this, dest, dx, dy, dw, dh, sx, sy, sw, sh, 2);
}
