// The setup program's client area of a frameless skinned window: the whole
// window, less the dialog frame when maximised.
#include "skin/core/XSkinHostSubclass.h"

bool XFullscreenHandler::AdjustClientRect(HWND hwnd, RECT& client) {
    if (state_ != kStateMaximized) return true;
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    const LONG exStyle = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
    RECT frame{};
    ::AdjustWindowRectEx(&frame, (style & ~static_cast<LONG>(WS_BORDER)) | WS_DLGFRAME, FALSE, exStyle);
    client.left -= frame.left;
    client.top -= frame.top;
    client.right -= frame.right;
    client.bottom -= frame.bottom;
    LeaveTaskbarGap(client);
    return true;
}
