/*
 * Gives downloader tests a message-only window that turns each recognised downloader message into
 * an HttpEvent, appended to events in arrival order. Proc finds its object through the pointer
 * passed at window creation. Messages are recorded only while the thread pumps, which WaitComplete
 * does until a matching completion appears. Of and Sequence then filter or summarise that list.
 */
#pragma once
// A message-only window that records the downloader's messages in order.
#include <windows.h>
#include <string>
#include <vector>
#include "foundation/XHttpMessages.h"
#include "tests/support/TestSupport.h"

namespace nftest {

struct HttpEvent {
    enum Kind { Start, Progress, Complete, Err, ErrSys, Chosen, Other } kind;
    WPARAM wParam;
    LPARAM lParam;
};

class HttpTestOwner {
public:
    HttpTestOwner() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HttpTestOwner::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfTestHttpOwner";
        ::RegisterClassW(&wc);
        // Passing this as the create parameter is what lets Proc store the object pointer at
        // WM_NCCREATE.
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    }
    ~HttpTestOwner() { ::DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

    std::vector<HttpEvent> events;

    // Pumps until the COMPLETE message whose low 16 bits of wParam match id.
    bool WaitComplete(uint32_t id, DWORD ms = 30000) {
        return PumpMessagesUntil(ms, [&] { return FindComplete(id) != nullptr; });
    }
    const HttpEvent* FindComplete(uint32_t id) const {
        for (auto& e : events)
            if (e.kind == HttpEvent::Complete && (e.wParam & 0xFFFF) == (id & 0xFFFF)) return &e;
        return nullptr;
    }
    std::vector<HttpEvent> Of(HttpEvent::Kind kind) const {
        std::vector<HttpEvent> out;
        for (auto& e : events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    // The kinds in order, with runs of Progress collapsed into one.
    std::vector<HttpEvent::Kind> Sequence() const {
        std::vector<HttpEvent::Kind> out;
        for (auto& e : events)
            if (out.empty() || !(e.kind == HttpEvent::Progress && out.back() == HttpEvent::Progress))
                out.push_back(e.kind);
        return out;
    }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_NCCREATE)
            ::SetWindowLongPtrW(h, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTW*)l)->lpCreateParams);
        auto* self = (HttpTestOwner*)::GetWindowLongPtrW(h, GWLP_USERDATA);
        // Messages from RegisterWindowMessage lie at 0xC000 and above; anything lower goes
        // straight to DefWindowProcW.
        if (self && m >= 0xC000) {
            HttpEvent::Kind k = HttpEvent::Other;
            if (m == WM_XHTTP_START) k = HttpEvent::Start;
            else if (m == WM_XHTTP_PROGRESS) k = HttpEvent::Progress;
            else if (m == WM_XHTTP_COMPLETE) k = HttpEvent::Complete;
            else if (m == WM_XHTTP_ERR) k = HttpEvent::Err;
            else if (m == WM_XHTTP_ERR_SYS) k = HttpEvent::ErrSys;
#ifndef NF_SETUP_BUILD
            else if (m == WM_XHTTP_MULTI_CHOSEN) k = HttpEvent::Chosen;
#endif
            if (k != HttpEvent::Other) {
                self->events.push_back({k, w, l});
                return 0;
            }
        }
        return ::DefWindowProcW(h, m, w, l);
    }
    HWND hwnd_;
};

inline std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // Values cycle from 0 to 250, so n = 253 ends with 0, 1.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i % 251);
    return v;
}

}  // namespace nftest
