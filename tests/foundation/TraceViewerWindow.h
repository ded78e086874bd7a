#pragma once
// A stand-in for the outside trace viewer: a dialog titled "Tamsorel" that
// keeps every line XTrace sends it (WM_COPYDATA). Lines from worker threads
// arrive while the creating thread pumps messages. Other viewer-style
// windows (the skin's script console) take their own title and keep the
// lines of every kind.
#include <windows.h>
#include <mutex>
#include <string>
#include <vector>

namespace nftest {

class TraceViewerWindow {
public:
    struct Entry {
        ULONG_PTR kind;
        std::wstring text;
    };

    // allKinds: keep lines of every kind, not only kind 1.
    explicit TraceViewerWindow(const wchar_t* title = L"Tamsorel", bool allKinds = false) : allKinds_(allKinds) {
        struct {
            DLGTEMPLATE t;
            WORD menu, cls;
            wchar_t title[32];
        } tpl{};
        tpl.t.style = WS_POPUP;
        tpl.t.cx = 10;
        tpl.t.cy = 10;
        wcsncpy(tpl.title, title, 31);
        hwnd_ = ::CreateDialogIndirectParamW(nullptr, &tpl.t, nullptr, &TraceViewerWindow::Proc, (LPARAM)this);
    }
    ~TraceViewerWindow() { ::DestroyWindow(hwnd_); }
    bool ok() const { return hwnd_ != nullptr; }
    std::vector<std::wstring> Lines() {
        std::lock_guard<std::mutex> l(lock_);
        std::vector<std::wstring> texts;
        for (const Entry& e : entries_) texts.push_back(e.text);
        return texts;
    }
    std::vector<Entry> Entries() {
        std::lock_guard<std::mutex> l(lock_);
        return entries_;
    }
    bool Has(ULONG_PTR kind, const std::wstring& text) {
        for (const Entry& e : Entries())
            if (e.kind == kind && e.text == text) return true;
        return false;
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
            if (self && cds && (self->allKinds_ || cds->dwData == 1) && cds->cbData >= 2) {
                std::lock_guard<std::mutex> g(self->lock_);
                self->entries_.push_back({cds->dwData, std::wstring((const wchar_t*)cds->lpData, cds->cbData / 2 - 1)});
            }
            return TRUE;
        }
        return FALSE;
    }
    HWND hwnd_ = nullptr;
    std::mutex lock_;
    bool allKinds_ = false;
    std::vector<Entry> entries_;
};

}  // namespace nftest
