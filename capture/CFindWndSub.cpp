/*
 * Keeps a small pointer window under the mouse and reports the click to the finder. Create
 * registers a class with a light grey brush and the arrow cursor, opens the window centred on the
 * cursor, puts the loaded cursor file into the class and starts a 10 ms timer that moves the
 * window back under the pointer. A left-button release posts "picked" to the target; a
 * right-button release or Esc posts "cancelled". The destructor puts a lasting cursor back into
 * the class before it destroys the loaded one.
 */
#include "capture/CFindWndSub.h"

#include <string>

#include "capture/FindWindowMessage.h"
#include "foundation/XPathUtil.h"

namespace {
constexpr wchar_t kClassName[] = L"FindWndSub";
constexpr int kHalfSize = 3;
}

CFindWndSub::~CFindWndSub() {
    if (cursor_) {
        // The class outlives the window: give it back a cursor that stays
        // valid before the loaded one is destroyed.
        HWND any = hwnd() ? hwnd()
                          : ::CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                              ::GetModuleHandleW(nullptr), nullptr);
        if (any)
            ::SetClassLongPtrW(any, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(::LoadCursorW(nullptr, IDC_ARROW)));
        // A temporary window made only for this call is destroyed here. The own window is left for
        // DestroyWnd, and the cursor is destroyed last, once no window of this class holds it.
        if (any && any != hwnd()) ::DestroyWindow(any);
    }
    DestroyWnd();
    if (cursor_) ::DestroyCursor(cursor_);
}

std::wstring CFindWndSub::CursorPath() {
    // Joined as the pieces stand; the file system folds the doubled separator.
    return GetModuleFolder() + L"data\\" + L"/find_cursor.cur";
}

bool CFindWndSub::Create(HWND target) {
    target_ = target;
    if (!RegisterWndClass(kClassName, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)),
                          ::LoadCursorW(nullptr, IDC_ARROW)))
        return false;
    POINT pt{};
    ::GetCursorPos(&pt);
    // The window spans 6 pixels around the cursor. A cursor at (100, 50) gives 97,47 to 103,53, so
    // the pointer sits on the window's centre and the click lands on it.
    RECT rect{pt.x - kHalfSize, pt.y - kHalfSize, pt.x + kHalfSize, pt.y + kHalfSize};
    if (!CreateWnd(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"Nimbrafocus", WS_POPUP | WS_VISIBLE, rect,
                   nullptr))
        return false;
    const std::wstring path = CursorPath();
    cursor_ = static_cast<HCURSOR>(::LoadImageW(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
    // Without the file the class keeps the arrow.
    if (cursor_) ::SetClassLongPtrW(hwnd(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor_));
    ::SetTimer(hwnd(), kFollowTimer, kFollowIntervalMs, nullptr);
    return true;
}

// If GetCursorPos fails the window stays where it is. MoveWindow is told not to repaint.
void CFindWndSub::OnTimer(UINT_PTR id) {
    if (id != kFollowTimer) return;
    POINT pt{};
    if (!::GetCursorPos(&pt)) return;
    ::MoveWindow(hwnd(), pt.x - kHalfSize, pt.y - kHalfSize, 2 * kHalfSize, 2 * kHalfSize, FALSE);
}

// The message is posted, so the target handles it after this handler returns. Without a target
// nothing is reported.
void CFindWndSub::Report(WPARAM result) {
    if (target_) ::PostMessageW(target_, GetFindWindowClickedMessage(), result, 0);
}

LRESULT CFindWndSub::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    // The press is swallowed; the pick is reported on the release.
    case WM_LBUTTONDOWN:
        return 0;
    case WM_LBUTTONUP:
        Report(FINDWINDOW_PICKED);
        return 0;
    case WM_RBUTTONUP:
        Report(FINDWINDOW_CANCELLED);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_ESCAPE) Report(FINDWINDOW_CANCELLED);
        return 0;
    default:
        return DefaultHandling(msg, wParam, lParam);
    }
}
