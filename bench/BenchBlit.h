#pragma once
// The floor a full window repaint is compared with: a bare BitBlt of a
// same-size opaque DIB to the window.
#include <windows.h>
#include <cstdio>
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

// Best and median of `rounds` bare blits of a w x h grey bitmap to the
// window through GetDC.
inline Figure GetDcBlit(HWND window, int w, int h, int rounds) {
    XBitmap plain;
    plain.Create(w, h, 32);
    plain.Fill(0xFF808080u);
    plain.GetDC();  // one memory DC, as the skin's buffers keep
    return Rounds(rounds, [&] {
        HDC dc = ::GetDC(window);
        plain.BltToDC(dc, 0, 0, 0, 0);
        ::ReleaseDC(window, dc);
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
    plain.GetDC();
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

// One repaint's figures against both floors, each ratio best to best and
// median to median; the goal is a ratio to the WM_PAINT blit (the way a
// skin paints), the GetDC ratio stands beside it.
inline void PrintAgainstBlits(const char* what, const Figure& repaint, const Figure& fromDc, const Figure& painted,
                              double goal = 0) {
    char goalText[32] = "";
    if (goal > 0) std::snprintf(goalText, sizeof(goalText), " (goal %.0f)", goal);
    std::printf("%s: best %.2f ms, median %.2f ms\n"
                "    bare BitBlt in WM_PAINT best %.2f ms, median %.2f ms: ratio best %.1f, median %.1f%s\n"
                "    bare BitBlt from GetDC best %.2f ms, median %.2f ms: ratio best %.1f, median %.1f\n",
                what, repaint.best * 1e3, repaint.median * 1e3, painted.best * 1e3, painted.median * 1e3,
                repaint.best / painted.best, repaint.median / painted.median, goalText, fromDc.best * 1e3,
                fromDc.median * 1e3, repaint.best / fromDc.best, repaint.median / fromDc.median);
}

}  // namespace bench
