#pragma once
// Clipping, pixel walks and the mixing step shared by the blending files
// (XBitmapBlend.cpp and the files of the "over" blends and the exact blend).
#include <algorithm>
#include <cstdint>

#include "image/XBitmap.h"

namespace xblit {

// A blit rectangle after clipping: destination and source origin and size.
struct BlitRect {
    int dx, dy, sx, sy, w, h;
};

// Clips one axis: n = -1 means the source's extent; a negative destination
// start moves the source start with it, a negative source start moves the
// destination start. False when nothing is left.
inline bool ClipAxis(int64_t d, int64_t s, int64_t n, int64_t srcSize, int64_t dstSize, int& outD, int& outS,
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

inline bool ClipBlit(const XBitmap& src, const XBitmap& dst, int dx, int dy, int sx, int sy, int w, int h,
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

// d + (s - d) * weight / 256, the main program's blend step.
inline uint8_t Mix256(int d, int s, int weight) { return static_cast<uint8_t>((d * 256 + (s - d) * weight) >> 8); }

inline bool Both32(const XBitmap& a, const XBitmap& b) { return a.pixels && b.pixels && a.bpp == 32 && b.bpp == 32; }

}  // namespace xblit
