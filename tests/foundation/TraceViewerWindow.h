#pragma once
// A stand-in for the outside trace viewer: a dialog titled "Tamsorel" that
// keeps every line XTrace sends it (WM_COPYDATA). Lines from worker threads
// arrive while the creating thread pumps messages.
#include <windows.h>
#include <mutex>
#include <string>
#include <vector>

namespace nftest {

class TraceViewerWindow {
public:
    TraceViewerWindow() {
        struct {
            DLGTEMPLATE t;
            WORD menu, cls;
            wchar_t title[9];
        } tpl{};
        tpl.t.style = WS_POPUP;
        tpl.t.cx = 10;
        tpl.t.cy = 10;
        wcscpy(tpl.title, L"Tamsorel");
        hwnd_ = ::CreateDialogIndirectParamW(nullptr, &tpl.t, nullptr, &TraceViewerWindow::Proc, (LPARAM)this);
    }
    ~TraceViewerWindow() { ::DestroyWindow(hwnd_); }
    bool ok() const { return hwnd_ != nullptr; }
    std::vector<std::wstring> Lines() {
        std::lock_guard<std::mutex> l(lock_);
        return lines_;
    }

private:
    static INT_PTR CALLBACK Proc(HWND h, UINT m, WPARAM, LPARAM l) {
        if (m == WM_INITDIALOG) {
            ::SetWindowLongPtrW(h, DWLP_USER, l);
            return TRUE;
        }
        if (m == WM_COPYDATA) {
            auto* self = (TraceViewerWindow*)::GetWindowLongPtrW(h, DWLP_USER);
            auto* cds = (const COPYDATASTRUCT*)l;
            if (self && cds && cds->dwData == 1 && cds->cbData >= 2) {
                std::lock_guard<std::mutex> g(self->lock_);
                self->lines_.emplace_back((const wchar_t*)cds->lpData, cds->cbData / 2 - 1);
            }
            return TRUE;
        }
        return FALSE;
    }
    HWND hwnd_ = nullptr;
    std::mutex lock_;
    std::vector<std::wstring> lines_;
};

}  // namespace nftest
