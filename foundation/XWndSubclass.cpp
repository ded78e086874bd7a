#include "foundation/XWndSubclass.h"

#include <commctrl.h>

XWndSubclass::~XWndSubclass() {
    for (Frame* frame = frames_; frame; frame = frame->outer) frame->alive = false;
    Detach();
}

bool XWndSubclass::Attach(HWND hwnd) {
    if (hwnd_ || !hwnd || !::IsWindow(hwnd)) return false;
    if (!::SetWindowSubclass(hwnd, SubclassProc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this)))
        return false;
    hwnd_ = hwnd;
    return true;
}

void XWndSubclass::Detach() {
    if (!hwnd_) return;
    ::RemoveWindowSubclass(hwnd_, SubclassProc, reinterpret_cast<UINT_PTR>(this));
    hwnd_ = nullptr;
}

LRESULT XWndSubclass::CallPrevious(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Outside a message of ours there is no position in the chain to continue
    // from: the window's whole procedure would run, us included.
    if (current_) return ::DefSubclassProc(current_, msg, wParam, lParam);
    return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK XWndSubclass::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR refData) {
    auto* self = reinterpret_cast<XWndSubclass*>(refData);
    Frame frame{self->frames_, true};
    self->frames_ = &frame;
    LRESULT result = 0;
    HWND saved = self->current_;
    self->current_ = hwnd;
    const bool handled = self->ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
    if (frame.alive) self->current_ = saved;
    if (!handled) result = ::DefSubclassProc(hwnd, msg, wParam, lParam);
    if (!frame.alive) return result;
    self->frames_ = frame.outer;
    // The chain ends with the window: leave it so nothing calls into us later.
    if (msg == WM_NCDESTROY) self->Detach();
    return result;
}
