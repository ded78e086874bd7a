// The setup program's "over" blends: colours mix by
// (s * a + d * (255 - a)) >> 8, and an empty clipped area fails.
#include <algorithm>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapBlit.h"

using namespace xblit;

bool XBitmap::BlendOver(XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return false;
    ForEachPixelUp(*this, dest, r, [](uint8_t* d, const uint8_t* s) {
        const int as = s[3];
        if (as == 0) return;
        const int ad = d[3];
        if (as == 255) {
            std::memcpy(d, s, 4);
            return;
        }
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * as + d[c] * (255 - as)) >> 8);
        d[3] = static_cast<uint8_t>(std::min(255, ad + as));
    });
    return true;
}

bool XBitmap::BlendOverOpacity(int opacity, XBitmap& dest, int dx, int dy, int sx, int sy, int w, int h) const {
    if (!Both32(*this, dest)) return false;
    // An opacity outside 0..255 would push the effective alpha past a byte.
    opacity = std::clamp(opacity, 0, 255);
    BlitRect r;
    if (!ClipBlit(*this, dest, dx, dy, sx, sy, w, h, r)) return false;
    ForEachPixelUp(*this, dest, r, [opacity](uint8_t* d, const uint8_t* s) {
        const int o = (s[3] * opacity) >> 8;
        // An invisible pixel draws nothing (the blend below would darken by one step).
        if (o == 0) return;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * o + d[c] * (255 - o)) >> 8);
    });
    return true;
}
