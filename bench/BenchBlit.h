#pragma once
// The floor a full window repaint is compared with: a bare BitBlt of a
// same-size opaque DIB to the window.
#include <windows.h>
#include "BenchUtil.h"
#include "image/XBitmap.h"

namespace bench {

// Shortest of 20 blits of a w x h grey 32-bpp bitmap to the window, in seconds.
inline double BareBlitSeconds(HWND host, int w, int h) {
    XBitmap plain;
    plain.Create(w, h, 32);
    plain.Fill(0xFF808080u);
    return BestOf(20, [&] {
        HDC dc = ::GetDC(host);
        plain.BltToDC(dc, 0, 0, 0, 0);
        ::ReleaseDC(host, dc);
    });
}

}  // namespace bench
