// A layout target that moves a native child window.
#include "skin/layout/XAlignTarget.h"

#include <algorithm>

#include "skin/layout/XLayoutMath.h"

XAlignTargetWindow::XAlignTargetWindow(HWND window) : window_(window) {
    if (!window_) return;
    wchar_t cls[16] = {};
    // Exactly "ComboBox": a longer name is cut short and still differs.
    if (::GetClassNameW(window_, cls, 16) > 0 && wcscmp(cls, L"ComboBox") == 0) comboBox_ = 1;
    // A class without any style bits is moved without a repaint.
    repaint_ = ::GetClassLongPtrW(window_, GCL_STYLE) != 0 ? 1 : 0;
}

HRESULT STDMETHODCALLTYPE XAlignTargetWindow::QueryInterface(REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE XAlignTargetWindow::AddRef() {
    return static_cast<ULONG>(::InterlockedIncrement(&refs_));
}

ULONG STDMETHODCALLTYPE XAlignTargetWindow::Release() {
    const LONG n = ::InterlockedDecrement(&refs_);
    if (n == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(n);
}

XWindowPlace CenterComboBoxPlace(const RECT& requested, const RECT& actual) {
    using namespace layoutmath;
    const int actualH = Height(actual);
    const int newTop = Sat(int64_t(actual.top) + (int64_t(Height(requested)) - actualH) / 2);
    // The box keeps its own height; the rest down to the requested bottom is
    // the list's. A requested rectangle shorter than the box would give a
    // negative height here: the box's height is the floor.
    const int height = std::max<int>(actualH, Sat(int64_t(requested.bottom) - newTop));
    return {actual.left, newTop, Width(actual), height};
}

int XAlignTargetWindow::SetRect(const RECT* rect) {
    using namespace layoutmath;
    if (!window_) return 1;
    const int w = Width(*rect), h = Height(*rect);
    if (w <= 0 || h <= 0) {
        if (comboBox_) return ::MoveWindow(window_, -10000, -10000, 0, 0, repaint_);
        return ::MoveWindow(window_, rect->left, rect->top, w, h, repaint_);
    }
    const BOOL moved = ::MoveWindow(window_, rect->left, rect->top, w, h, repaint_);
    if (!comboBox_) return moved;

    RECT actual{};
    ::GetClientRect(window_, &actual);
    // Client to screen, then into the parent's client coordinates.
    ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&actual), 2);
    ::MapWindowPoints(nullptr, ::GetParent(window_), reinterpret_cast<POINT*>(&actual), 2);
    if (::EqualRect(&actual, rect)) return moved;
    const XWindowPlace p = CenterComboBoxPlace(*rect, actual);
    return ::MoveWindow(window_, p.x, p.y, p.cx, p.cy, repaint_);
}
