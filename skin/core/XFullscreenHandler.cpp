// The full-screen handler of a frameless skinned window: the window region
// follows the size, the style follows the maximised state, and a maximised
// window's client area is fitted inside the monitor, with a one-pixel gap
// where an auto-hide taskbar waits.
#include "skin/core/XSkinHostSubclass.h"

#include <shellapi.h>

#include "skin/SkinSeams.h"
#include "skin/BuildTraits.h"

namespace {

// Both states take the same style: a normal overlapped frame without
// WS_POPUP, which keeps minimise, maximise and snapping working (the setup
// program keeps every bit but WS_POPUP and adds the whole overlapped style).
LONG StateStyle(LONG style) {
    if (xbuild::kSkinWholeWindowClient) return (style & ~static_cast<LONG>(WS_POPUP)) | WS_OVERLAPPEDWINDOW;
    return (style & 0x7F38FFFF) | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

}  // namespace

XFullscreenHandler::XFullscreenHandler(const uint8_t flags[4])
    : setRegion_(flags[0]), swallowNcPaint_(flags[1]), insetNormal_(flags[2]), noLeftInset_(flags[3]) {}

XFullscreenHandler::~XFullscreenHandler() { Detach(); }

void XFullscreenHandler::Reset() {
    state_ = kStateNormal;
    // The region was handed to the window with SetWindowRgn: it is the
    // window's to delete, not ours.
    region_ = nullptr;
    regionWidth_ = regionHeight_ = 0;
}

void XFullscreenHandler::LeaveTaskbarGap(RECT& client) {
    RECT taskbar{};
    if (!SkinSeams().autoHideTaskbar(&taskbar)) return;
    RECT work{};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = ::MonitorFromRect(&client, MONITOR_DEFAULTTONEAREST);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) work = info.rcWork;
    else ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT rest{};
    if (!::SubtractRect(&rest, &work, &taskbar) || ::IsRectEmpty(&rest)) return;
    const int w = taskbar.right - taskbar.left;
    const int h = taskbar.bottom - taskbar.top;
    if (taskbar.left == taskbar.top) {
        if (h > w) client.left += 1;      // on the left edge
        else if (w > h) client.top += 1;  // on the top edge
        else client.right -= 1;
    } else if (taskbar.top > taskbar.left) {
        client.bottom -= 1;  // on the bottom edge
    } else {
        client.right -= 1;  // on the right edge
    }
}

bool XFullscreenHandler::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_DESTROY:
        Detach();
        result = CallPrevious(msg, wParam, lParam);
        return true;
    case WM_SIZE: OnSize(hwnd, wParam, lParam); return false;
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(hwnd); return false;
    case WM_NCCALCSIZE:
        if (xbuild::kSkinWholeWindowClient) {
            // The whole window is client area (the setup program).
            if (wParam) AdjustClientRect(hwnd, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
            result = 0;
            return true;
        }
        if (!wParam) return false;
        if (!AdjustClientRect(hwnd, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0])) return false;
        result = WVR_HREDRAW | WVR_VREDRAW;
        return true;
    case WM_NCPAINT:
        if (!xbuild::kSkinWholeWindowClient && !swallowNcPaint_) return false;
        result = 0;
        return true;
    case WM_NCMOUSEMOVE:
        if (!xbuild::kSkinWholeWindowClient) return false;
        result = 0;
        return true;
    case WM_NCACTIVATE:
    case 0xAE:  // the themed caption drawing message
        result = 1;
        return true;
    default: return false;
    }
}

void XFullscreenHandler::OnSize(HWND hwnd, WPARAM type, LPARAM lParam) {
    if (!setRegion_) return;
    if (type == SIZE_RESTORED) {
        const int width = LOWORD(lParam), height = HIWORD(lParam);
        if (width == regionWidth_ && height == regionHeight_ && region_) return;
        HRGN region = ::CreateRectRgn(0, 0, width, height);
        if (!region) return;
        if (::SetWindowRgn(hwnd, region, FALSE)) {
            region_ = region;
            regionWidth_ = width;
            regionHeight_ = height;
        } else {
            ::DeleteObject(region);
        }
    } else if (type == SIZE_MAXIMIZED) {
        ::SetWindowRgn(hwnd, nullptr, FALSE);
        region_ = nullptr;
        regionWidth_ = regionHeight_ = 0;
    }
}

void XFullscreenHandler::OnWindowPosChanging(HWND hwnd) {
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    if (style & WS_MINIMIZE) return;
    if ((style & WS_MAXIMIZE) && state_ == kStateNormal) state_ = kStateMaximized;
    else if (!(style & WS_MAXIMIZE) && state_ == kStateMaximized) state_ = kStateNormal;
    const LONG wanted = StateStyle(style);
    if (wanted != style) ::SetWindowLongW(hwnd, GWL_STYLE, wanted);
}
