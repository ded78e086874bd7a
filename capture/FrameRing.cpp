#include "capture/FrameRing.h"

#include "foundation/XOwners.h"

void ApplyFrameRingRegion(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    XRegionHandle ring(::CreateRectRgnIndirect(&client));
    if (!ring) return;
    RECT hole = client;
    ::InflateRect(&hole, -kFrameRingWidth, -kFrameRingWidth);
    // CreateRectRgn would swap an inverted hole into a real one.
    if (hole.right > hole.left && hole.bottom > hole.top) {
        XRegionHandle inner(::CreateRectRgnIndirect(&hole));
        if (inner) ::CombineRgn(ring, ring, inner, RGN_DIFF);
    }
    // The system owns the region once it is set.
    if (::SetWindowRgn(window, ring, TRUE)) ring.release();
}

void PaintFrameRing(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window, &client);
    XBrushHandle red(::CreateSolidBrush(RGB(255, 0, 0)));
    if (red) ::FillRect(dc, &client, red);
    ::EndPaint(window, &ps);
}
