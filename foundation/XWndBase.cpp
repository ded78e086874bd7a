/*
 * Ties a C++ object to its window through GWLP_USERDATA: creation passes the object as the create
 * parameter, the window procedure stores it on WM_NCCREATE (WM_INITDIALOG for dialogs) and clears
 * it on WM_NCDESTROY, and messages without an object go to the default handling.
 */
#include "foundation/XWndBase.h"

XWndBase::~XWndBase() {
    if (hwnd_ && ::IsWindow(hwnd_)) {
        // The derived part is gone: detach first so no message reaches it.
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
    // After the detach, WndProc no longer finds the object, so hwnd_ must be cleared here.
    hwnd_ = nullptr;
}

void XWndBase::DestroyWnd() {
    // Unlike the destructor, this leaves the object attached, so WM_DESTROY and WM_NCDESTROY still
    // reach HandleMessage.
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

bool XWndBase::RegisterWndClass(const wchar_t* className, HBRUSH background, HCURSOR cursor, UINT style) {
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {sizeof(wc)};
    // A class that already exists under that name is kept as it is, with its own procedure and
    // brush.
    if (::GetClassInfoExW(module, className, &wc)) return true;
    wc = {sizeof(wc)};
    wc.style = style;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = module;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    // A registration of the same name made in between also counts as success.
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND XWndBase::CreateWnd(DWORD exStyle, const wchar_t* className, const wchar_t* caption, DWORD style,
                         const RECT& rect, HWND parent) {
    // One window per object: a second call returns null without creating anything.
    if (hwnd_) return nullptr;
    HWND hwnd = ::CreateWindowExW(exStyle, className, caption, style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent, nullptr, ::GetModuleHandleW(nullptr), this);
    // If creation fails after WM_NCCREATE stored a handle, that handle is cleared.
    if (!hwnd) hwnd_ = nullptr;
    return hwnd;
}

LRESULT XWndBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefaultHandling(msg, wParam, lParam);
}

LRESULT CALLBACK XWndBase::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Zero until WM_NCCREATE, so messages that arrive earlier go to DefWindowProcW.
    auto* self = reinterpret_cast<XWndBase*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<XWndBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self) self->hwnd_ = hwnd;
    }
    if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = self->HandleMessage(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

INT_PTR XModalDialog::RunModal(UINT resourceId, HWND owner) {
    return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), owner, DlgProc,
                             reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK XModalDialog::DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<XModalDialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<XModalDialog*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        self->hwnd_ = hwnd;
    }
    // Messages before WM_INITDIALOG return FALSE, the dialog manager's default.
    if (!self) return FALSE;
    INT_PTR handled = self->HandleMessage(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return handled;
}
