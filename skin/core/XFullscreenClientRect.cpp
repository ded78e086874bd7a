// The main program's client area of a frameless skinned window: inset by the
// frame thickness at the monitor's DPI when maximised, and in the normal
// state when the behaviour flags ask for it.
#include "skin/core/XSkinHostSubclass.h"

#include "foundation/XDpiApi.h"

namespace {

// The frame thickness at the DPI of the monitor the window is on.
int FrameThickness(HWND hwnd, const RECT& proposed) {
    HMONITOR monitor = ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL);
    if (!monitor) monitor = ::MonitorFromRect(&proposed, MONITOR_DEFAULTTONULL);
    if (!monitor) monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    XDpiApi& api = GetDpiApi();
    api.Load();
    int dpi = 0;
    UINT dx = 0, dy = 0;
    if (monitor && api.pfnGetDpiForMonitor && SUCCEEDED(api.pfnGetDpiForMonitor(monitor, 0, &dx, &dy)) && dx)
        dpi = static_cast<int>(dx);
    if (!dpi) dpi = GetSystemDpi();
    if (api.pfnGetSystemMetricsForDpi)
        return api.pfnGetSystemMetricsForDpi(SM_CXFRAME, static_cast<UINT>(dpi)) +
               api.pfnGetSystemMetricsForDpi(SM_CXPADDEDBORDER, static_cast<UINT>(dpi));
    return ::GetSystemMetrics(SM_CXFRAME) + ::GetSystemMetrics(SM_CXPADDEDBORDER);
}

}  // namespace

bool XFullscreenHandler::AdjustClientRect(HWND hwnd, RECT& client) {
    const int f = FrameThickness(hwnd, client);
    if (state_ == kStateMaximized) {
        if (!noLeftInset_) client.left += f;
        client.top += f;
        client.right -= f;
        client.bottom -= f;
        LeaveTaskbarGap(client);
        return true;
    }
    if (!insetNormal_) return false;
    if (!noLeftInset_) client.left += f;
    client.right -= f;
    client.bottom -= f;
    return true;
}
