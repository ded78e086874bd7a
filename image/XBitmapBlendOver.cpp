// The main program's straight-alpha "over" blends (the setup program's are in
// XBitmapBlendOverSetup.cpp). An empty clipped area counts as done.
#include <algorithm>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapBlit.h"

using namespace xblit;

namespace {

// A source pixel drawn with alpha a (its own, or that times an opacity): a
// transparent destination takes its colour and a, an opaque one mixes by a,
// any other mixes by the share a has of the combined alpha, which grows.
void OverPixel(uint8_t* d, const uint8_t* s, int a) {
    const int ad = d[3];
    if (ad == 0) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = static_cast<uint8_t>(a);
    } else if (ad == 255) {
        for (int c = 0; c < 3; ++c) d[c] = Mix256(d[c], s[c], a);
    } else {
        const int g = a * 256 / (a + (((256 - a) * ad) >> 8));
        for (int c = 0; c < 3; ++c) d[c] = Mix256(d[c], s[c], g);
        d[3] = static_cast<uint8_t>(ad + (((256 - ad) * a) >> 8));
    }
}

}  // namespace

bool XBitmap::BlendOver(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return true;
    ForEachPixelUp(*this, dest, r, [](uint8_t* d, const uint8_t* s) {
        const int as = s[3];
        if (as == 0) return;
        if (as == 255) {
            std::memcpy(d, s, 4);
            return;
        }
        OverPixel(d, s, as);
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
        OverPixel(d, s, c >> 8);  // the effective alpha
    });
    return true;
}
