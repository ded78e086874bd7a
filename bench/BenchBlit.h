#pragma once
// The floor a full window repaint is compared with: a bare BitBlt of a
// same-size opaque DIB to the window.
#include <windows.h>
#include <cstdio>
#include "BenchUtil.h"
#include "image/XBitmap.h"

namespace bench {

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

// Shortest of 20 such blits, in seconds.
inline double BareBlitSeconds(HWND host, int w, int h) { return GetDcBlit(host, w, h, 20).best; }

namespace detail {

// A plain popup whose WM_PAINT blits the update rectangle of a grey bitmap
// between BeginPaint and EndPaint, and whose WM_MOUSEMOVE invalidates
// `g_moveRepaints` (the floor of a move that repaints a rectangle).
inline XBitmap g_plain;
inline RECT g_moveRepaints{};

inline LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        ::InvalidateRect(hwnd, &g_moveRepaints, FALSE);
        return 0;
    }
    if (message != WM_PAINT) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd, &ps);
    const RECT& r = ps.rcPaint;
    g_plain.BltToDC(dc, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top);
    ::EndPaint(hwnd, &ps);
    return 0;
}

inline HWND MakePlainWindow(int w, int h) {
    g_plain.Create(w, h, 32);
    g_plain.Fill(0xFF808080u);
    g_plain.GetDC();
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NfBenchPaintedBlit";
    ::RegisterClassExW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"painted", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                                    nullptr, wc.hInstance, nullptr);
    DrainMessages();
    return window;
}

inline void DestroyPlainWindow(HWND window) {
    ::DestroyWindow(window);
    g_plain.Destroy();
}

}  // namespace detail

// The same floor delivered the way a window repaints: a w x h window with
// `part` (the whole window when null) invalidated and updated, its WM_PAINT
// blitting that rectangle of a grey bitmap between BeginPaint and EndPaint.
// The system's paint round trip is in it (on Wine about 0.1 ms for a small
// rectangle, and about as much again as the blit for a full window).
inline Figure PaintedBlit(int w, int h, int rounds, const RECT* part = nullptr) {
    HWND window = detail::MakePlainWindow(w, h);
    const Figure figure = Rounds(rounds, [&] {
        ::InvalidateRect(window, part, FALSE);
        ::UpdateWindow(window);
    });
    detail::DestroyPlainWindow(window);
    return figure;
}

// A mouse move as the system delivers one: to a window without the capture
// the hit test and the cursor query sent first; then the move posted, and
// the thread's queue run empty (the WM_PAINT it leads to included).
inline void DeliverMove(HWND window, POINT client, WPARAM keys = 0) {
    if (::GetCapture() != window) {
        POINT screen = client;
        ::ClientToScreen(window, &screen);
        const LRESULT hit = ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hit, WM_MOUSEMOVE));
    }
    ::PostMessageW(window, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
    DrainMessages();
}

// A left click as the system delivers one to a window without the capture:
// the hit test and the cursor query sent, the press and the release posted,
// and the thread's queue run empty.
inline void DeliverClick(HWND window, POINT client) {
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    const LRESULT hit = ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hit, WM_LBUTTONDOWN));
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    DrainMessages();
}

// Puts the system's cursor at a client point the way the user's move does,
// before a move is timed (it is not the window's work), and drops the move
// messages the system makes of it.
inline void PlaceCursor(HWND window, POINT client) {
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    ::SetCursorPos(screen.x, screen.y);
    MSG m;
    while (::PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
}

// The floor of a move that repaints `part` of a w x h window: DeliverMove to
// a plain window (holding the capture for a drag) whose WM_MOUSEMOVE
// invalidates the rectangle and whose WM_PAINT blits it.
inline Figure MoveRepaintFloor(int w, int h, const RECT& part, int rounds, bool captured = false) {
    HWND window = detail::MakePlainWindow(w, h);
    detail::g_moveRepaints = part;
    const POINT at{(part.left + part.right) / 2, (part.top + part.bottom) / 2};
    PlaceCursor(window, at);
    if (captured) ::SetCapture(window);
    const Figure figure = Rounds(rounds, [&] { DeliverMove(window, at, captured ? MK_LBUTTON : 0); });
    if (captured) ::ReleaseCapture();
    detail::DestroyPlainWindow(window);
    return figure;
}

// A figure against its floor, best to best and median to median, with the
// goal for the median's ratio.
inline void PrintRatioToFloor(const char* what, const Figure& figure, const Figure& floor, double goal) {
    std::printf("%s: ratio best %.2f, median %.2f (goal %.1f)\n", what, figure.best / floor.best,
                figure.median / floor.median, goal);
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
