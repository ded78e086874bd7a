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

// The same floor delivered the way a window repaints: a w x h window
// invalidated whole and updated, its WM_PAINT blitting a grey bitmap of its
// size between BeginPaint and EndPaint. The system's paint round trip is in
// it (on Wine about as much again as the blit).
inline Figure PaintedBlit(int w, int h, int rounds) {
    static XBitmap plain;
    plain.Create(w, h, 32);
    plain.Fill(0xFF808080u);
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_PAINT) return ::DefWindowProcW(hwnd, message, wParam, lParam);
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(hwnd, &ps);
        plain.BltToDC(dc, 0, 0, 0, 0);
        ::EndPaint(hwnd, &ps);
        return 0;
    };
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NfBenchPaintedBlit";
    ::RegisterClassExW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"painted", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                                    nullptr, wc.hInstance, nullptr);
    DrainMessages();
    const Figure figure = Rounds(rounds, [&] {
        ::InvalidateRect(window, nullptr, FALSE);
        ::UpdateWindow(window);
    });
    ::DestroyWindow(window);
    plain.Destroy();
    return figure;
}

}  // namespace bench
