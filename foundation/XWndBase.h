#pragma once
// Base of the program's own windows: registers a window class once,
// creates the window with the object attached, and sends every message to
// the object's HandleMessage, where each class dispatches to named handlers.
// The window is destroyed with the object; messages that arrive while the
// object is being destroyed go to the default handling.
#include <windows.h>

class XWndBase {
public:
    XWndBase() = default;
    virtual ~XWndBase();
    XWndBase(const XWndBase&) = delete;
    XWndBase& operator=(const XWndBase&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Destroys the window (if any) while the object still handles messages.
    void DestroyWnd();

protected:
    // Registers the class in the program's module unless it exists already.
    static bool RegisterWndClass(const wchar_t* className, HBRUSH background, HCURSOR cursor, UINT style = 0);
    HWND CreateWnd(DWORD exStyle, const wchar_t* className, const wchar_t* caption, DWORD style, const RECT& rect,
                   HWND parent);
    // Default: DefWindowProcW.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam) {
        return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
    }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

// Base of modal dialogs from the program's dialog resources.
class XModalDialog {
public:
    XModalDialog() = default;
    virtual ~XModalDialog() = default;
    XModalDialog(const XModalDialog&) = delete;
    XModalDialog& operator=(const XModalDialog&) = delete;

    HWND hwnd() const { return hwnd_; }

protected:
    // DialogBoxParamW on the resource in the program's module; -1 when the
    // dialog cannot be made.
    INT_PTR RunModal(UINT resourceId, HWND owner);
    // Return TRUE for handled messages (the result goes to DWLP_MSGRESULT
    // through SetResult when one is needed).
    virtual INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    void SetResult(LRESULT result) { ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result); }

private:
    static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};
