/*
 * Draws a frame window that does nothing but draw itself. The class has no background brush, and
 * the window is created with an empty rectangle. On every resize the ring-shaped window region is
 * applied again, and painting draws the ring through the FrameRing helpers.
 */
#include "capture/CFrameWnd.h"

#include "capture/FrameRing.h"

namespace {
constexpr wchar_t kClassName[] = L"CFrameWndClass";
}

bool CFrameWnd::Create(HWND owner) {
    owner_ = owner;
    if (!RegisterWndClass(kClassName, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return false;
    return CreateWnd(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"Nimbrafocus", WS_POPUP | WS_VISIBLE, RECT{},
                     owner) != nullptr;
}

LRESULT CFrameWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        ApplyFrameRingRegion(hwnd());
        return 0;
    case WM_PAINT:
        PaintFrameRing(hwnd());
        return 0;
    default:
        return DefaultHandling(msg, wParam, lParam);
    }
}
