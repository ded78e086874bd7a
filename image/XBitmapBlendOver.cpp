// The main program's straight-alpha "over" blends (the setup program's are in
// XBitmapBlendOverSetup.cpp). An empty clipped area counts as done.
#include <algorithm>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapBlit.h"

using namespace xblit;

bool XBitmap::BlendOver(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return true;
    ForEachPixelUp(*this, dest, r, [](uint8_t* d, const uint8_t* s) {
        const int as = s[3];
        if (as == 0) return;
        const int ad = d[3];
        if (as == 255 || ad == 0) {
            std::memcpy(d, s, 4);
        } else if (ad == 255) {
            for (int c = 0; c < 3; ++c) d[c] = Mix256(d[c], s[c], as);
        } else {
            const int g = as * 256 / (as + (((256 - as) * ad) >> 8));
            for (int c = 0; c < 3; ++c) d[c] = Mix256(d[c], s[c], g);
            d[3] = static_cast<uint8_t>(ad + (((256 - ad) * as) >> 8));
        }
    });
    return true;
}

bool XBitmap::BlendOverOpacity(int opacity, XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    // An opacity outside 0..255 would push the effective alpha past a byte.
    opacity = std::clamp(opacity, 0, 255);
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
}
