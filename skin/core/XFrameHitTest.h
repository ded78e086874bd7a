#pragma once
// The frame hit test of a frameless skinned window: which resize band or
// corner a point of the skin is on. Pure arithmetic on the skin's size, its
// bands and the point; XXSkin::NcHitTest asks it.
#include <windows.h>

#include <algorithm>
#include <cstdint>

// The resize bands in device pixels.
struct XFrameBands {
    int side = 0;    // left and right bands, and the bottom band
    int bottom = 0;  // the bottom band, and the top band beside a corner
    int top = 0;     // the top band
    int corner = 0;  // how far a corner reaches along each edge
};

// The bands of a skin at a DPI: FrameWidth (left, right, bottom), FrameHeight
// (top) and CornerSize are in 96-DPI units, 0 when the skin does not set
// them. Without FrameWidth the bands are the system frame (at most 8 pixels
// each way) and the top band is as high as the bottom one; corners are 16
// units without CornerSize.
inline XFrameBands FrameBandsAt(int dpi, uint32_t frameWidth, uint32_t frameHeight, uint32_t cornerSize,
                                int systemFrameX, int systemFrameY) {
    XFrameBands b;
    b.side = std::min(systemFrameX, 8);
    b.bottom = std::min(systemFrameY, 8);
    b.top = b.bottom;
    b.corner = dpi * 16 / 96;
    if (frameWidth) {
        b.side = b.bottom = static_cast<int>(frameWidth) * dpi / 96;
        b.top = static_cast<int>(frameHeight) * dpi / 96;
    }
    if (cornerSize) b.corner = static_cast<int>(cornerSize) * dpi / 96;
    return b;
}

// The HT* code of a point of a skin `width` x `height` pixels (skin
// coordinates): a corner, then the top, bottom, left and right band; 0
// inside.
inline int FrameHitTest(int width, int height, POINT point, const XFrameBands& b) {
    const int w = width, h = height, x = point.x, y = point.y;
    if ((x <= b.side && y <= b.corner) || (x <= b.corner && y <= b.bottom)) return HTTOPLEFT;
    if ((x >= w - b.side && y <= b.corner) || (x >= w - b.corner && y <= b.bottom)) return HTTOPRIGHT;
    if (x >= w - b.corner && y >= h - b.corner) return HTBOTTOMRIGHT;
    if ((x <= b.side && y >= h - b.corner) || (x <= b.corner && y >= h - b.bottom)) return HTBOTTOMLEFT;
    if (y <= b.top) return HTTOP;
    if (y >= h - b.bottom) return HTBOTTOM;
    if (x <= b.side) return HTLEFT;
    if (x >= w - b.side) return HTRIGHT;
    return 0;
}
