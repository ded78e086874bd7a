// The main program's colour blend by exact division (the setup program has
// none).
#include <algorithm>

#include "image/XBitmap.h"
#include "image/XBitmapBlit.h"

using namespace xblit;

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
