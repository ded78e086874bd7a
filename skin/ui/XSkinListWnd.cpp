// The drop-down list window of skinned combo boxes.
#include "skin/ui/XSkinListWnd.h"

#include <uxtheme.h>

#include <algorithm>

#include "skin/BuildTraits.h"
#include "skin/source/XSkinCreateParam.h"

namespace {

constexpr wchar_t kClassName[] = L"XSkinListWnd";
// This style includes WS_VISIBLE, so the popup is visible from the moment CreateWindowExW returns.
constexpr DWORD kListStyle = 0x90410000;  // WS_POPUP | WS_VISIBLE | WS_DLGFRAME | 0x00010000
// The most paint messages one pump dispatches.
constexpr int kMaxPaintMessages = 100;

// In dark mode this returns the given colour; otherwise it returns the system colour for the
// index.
COLORREF Pick(bool dark, COLORREF darkColour, int system) { return dark ? darkColour : ::GetSysColor(system); }

}  // namespace

int PumpPaintMessages() {
    int n = 0;
    MSG msg;
    // PeekMessageW hands out WM_QUIT whatever the filter. Posting it again keeps the outer message
    // loop's exit.
    while (n < kMaxPaintMessages && ::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        ++n;
    }
    return n;
}

bool XSkinListWndSubClasser::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // While the list is open, a request to draw the owner's caption inactive is swallowed with
    // result 1. A fresh activate is posted so that the caption is redrawn active.
    if (msg == WM_NCACTIVATE && open && !wParam) {
        ::PostMessageW(hwnd, WM_NCACTIVATE, TRUE, lParam);
        result = 1;
        return true;
    }
    return false;
}

XSkinListWnd::XSkinListWnd(const XSkinCreateParam* params) : params_(params) {}

// The subclass is detached before the window goes. USERDATA is cleared so that messages sent
// during DestroyWindow do not reach this object.
XSkinListWnd::~XSkinListWnd() {
    if (subclass_) subclass_->Detach();
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

bool XSkinListWnd::Dark() const { return xbuild::kSkinDarkLists && params_ && params_->darkMode; }

// A second Create detaches the earlier subclass before replacing it. With a null owner nothing is
// subclassed. Both scroll bars start with the vertical bar's width and are placed by LayoutBars.
bool XSkinListWnd::Create(IXSkinComboBox* combo, HWND owner) {
    if (subclass_) subclass_->Detach();
    subclass_ = std::make_unique<XSkinListWndSubClasser>();
    subclass_->open = 1;
    if (owner) subclass_->Attach(owner);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);  // a second registration changes nothing
    window_ =
        ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", kListStyle, 0, 0, 0, 0, owner, nullptr, instance, nullptr);
    // Failure leaves combo_ and owner_ unset, but the new subclass stays attached.
    if (!window_) return false;
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const int bar = ::GetSystemMetrics(SM_CYVSCROLL);
    scrollBar_ = ::CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_LEFTALIGN, 0, 0, bar,
                                   100, window_, nullptr, instance, nullptr);
    grip_ =
        ::CreateWindowExW(0, L"SCROLLBAR", L"GRIP", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                          0, 0, bar, 100, window_, nullptr, instance, nullptr);
    if (Dark()) {
        ::SetWindowTheme(scrollBar_, L"darkmode_explorer", nullptr);
        ::SetWindowTheme(grip_, L"darkmode_explorer", nullptr);
    }
    ::EnableWindow(grip_, FALSE);
    LayoutBars();
    first_ = 0;
    UpdateScrollInfo();
    HDC dc = ::GetDC(window_);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    // The row height is the default GUI font's line plus 2 pixels; for example, tmHeight 13 with
    // no leading gives 15. If GetTextMetricsW fails, the height stays at 16.
    if (::GetTextMetricsW(dc, &tm)) itemHeight_ = tm.tmHeight + tm.tmExternalLeading + 2;
    ::SelectObject(dc, old);
    ::ReleaseDC(window_, dc);
    combo_ = combo;
    owner_ = owner;
    return true;
}

int XSkinListWnd::BarWidth() const {
    // Returns 0 while UpdateScrollInfo keeps the bar hidden because every item fits.
    if (!scrollBar_ || !::IsWindowVisible(scrollBar_)) return 0;
    RECT r{};
    ::GetWindowRect(scrollBar_, &r);
    return r.right - r.left;
}

void XSkinListWnd::LayoutBars() {
    if (!window_) return;
    RECT c{};
    ::GetClientRect(window_, &c);
    // Example: with a 200×150 client and both metrics at 17, the scroll bar goes to (183, -1) at
    // 17×134 and the grip to (183, 134) at 17×16.
    const int x = c.right - ::GetSystemMetrics(SM_CYVSCROLL);
    const int height = c.bottom + 1 - ::GetSystemMetrics(SM_CYHSCROLL);
    if (scrollBar_) {
        ::MoveWindow(scrollBar_, x, -1, c.right - x, height, TRUE);
        ::SetScrollPos(scrollBar_, SB_CTL, first_, TRUE);
    }
    if (grip_) ::MoveWindow(grip_, x, height, c.right - x, c.bottom - height, TRUE);
}

void XSkinListWnd::UpdateScrollInfo() {
    const int count = Count();
    // An empty list changes nothing here, not even first_.
    if (!window_ || count == 0) return;
    RECT w{};
    ::GetWindowRect(window_, &w);
    // The page is measured from the window rect, borders included. For example, a 160-pixel window
    // with 16-pixel rows gives a page of 10.
    page_ = itemHeight_ > 0 ? (w.bottom - w.top) / itemHeight_ : 0;
    ::SetScrollRange(scrollBar_, SB_CTL, 0, count - 1, FALSE);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = count - 1;
    si.nPage = static_cast<UINT>(std::max(page_, 0));
    ::SetScrollInfo(scrollBar_, SB_CTL, &si, TRUE);
    // The bar and grip hide together when every item fits. For example, 10 items with a page of 10
    // gives 9 < 10, so both hide.
    const int show = count - 1 < page_ ? SW_HIDE : SW_SHOW;
    ::ShowWindow(scrollBar_, show);
    ::ShowWindow(grip_, show);
    // Pulls first_ back so the last page is full. For example, 30 items with a page of 10 move a
    // first_ of 25 back to 20.
    if (first_ + page_ > count) first_ = std::max(0, count - page_);
}

void XSkinListWnd::SetFirst(int first) {
    // There is no clamping here; every caller bounds the value first.
    first_ = first;
    if (scrollBar_) ::SetScrollPos(scrollBar_, SB_CTL, first_, TRUE);
}

// Painting happens before the call returns, which lets AutoScroll show each animation step.
void XSkinListWnd::Refresh() {
    if (window_) ::InvalidateRect(window_, nullptr, FALSE);
    PumpPaintMessages();
}

int XSkinListWnd::Paint() {
    if (!window_) return 0;
    PAINTSTRUCT ps;
    HDC target = ::BeginPaint(window_, &ps);
    RECT client{};
    ::GetClientRect(window_, &client);
    // The back buffer leaves out the visible scroll bar, whose window paints itself. It is
    // recreated only when that size changes.
    const int width = client.right - BarWidth();
    const int height = client.bottom;
    paintedRows_ = 0;
    if (width > 0 && height > 0 && (back_.width != width || back_.height != height)) back_.Create(width, height, 32);
    HDC dc = width > 0 && height > 0 ? back_.GetDC() : nullptr;
    if (dc) {
        const bool dark = Dark();
        HBRUSH background = ::CreateSolidBrush(Pick(dark, RGB(0x20, 0x20, 0x20), COLOR_WINDOW));
        const RECT all{0, 0, width, height};
        ::FillRect(dc, &all, background);
        ::DeleteObject(background);
        HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(dc, TRANSPARENT);
        const int h = itemHeight_;
        for (int i = first_; i < Count(); ++i) {
            // Rows start 3 pixels down. With h 16 and first_ 0, row 0 spans 3..19 and row 1 spans
            // 19..35. A partly visible last row is drawn and counted.
            const int top = h * (i - first_) + 3;
            if (top >= height) break;  // only the visible rows
            RECT row{5, top, width + 10, h * (i - first_ + 1) + 3};
            COLORREF colour = Pick(dark, RGB(0xFF, 0xFF, 0xFF), COLOR_WINDOWTEXT);
            if (i == selected_) {
                HBRUSH highlight = ::CreateSolidBrush(Pick(dark, 0x00FFD5C4, COLOR_HIGHLIGHT));
                // The highlight runs from the left edge, not from the text's inset of 5.
                const RECT fill{0, row.top, row.right, row.bottom};
                ::FillRect(dc, &fill, highlight);
                ::DeleteObject(highlight);
                colour = Pick(dark, RGB(0x20, 0x20, 0x20), COLOR_HIGHLIGHTTEXT);
            }
            ::SetTextColor(dc, colour);
            ::DrawTextW(dc, items[static_cast<size_t>(i)].c_str(), -1, &row,
                        DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
            ++paintedRows_;
        }
        ::SelectObject(dc, oldFont);
        ::GdiFlush();
        ::BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        back_.ReleaseDC();
    }
    ::EndPaint(window_, &ps);
    return 0;
}

// Hit rows have no 3-pixel offset and begin at x 2. For example, with h 16 and first_ 5, y 40
// falls in the row 32..48, which is item 7. A hit also selects that item.
int XSkinListWnd::ItemFromPoint(POINT point) {
    if (!window_) return -1;
    RECT client{};
    ::GetClientRect(window_, &client);
    const int right = client.right - BarWidth();
    const int h = itemHeight_;
    // Only rows in the client area: a point below it picks no hidden item.
    for (int i = first_; i < Count() && h * (i - first_) < client.bottom; ++i) {
        const RECT row{2, h * (i - first_), right, h * (i - first_ + 1)};
        if (::PtInRect(&row, point)) {
            selected_ = i;
            return i;
        }
    }
    return -1;
}

// Scrolling moves one row at a time. When animate is set, each row is drawn, followed by a 10 ms
// sleep and a paint pump.
bool XSkinListWnd::AutoScroll(int index, bool animate) {
    const int count = Count();
    auto step = [&](int delta) {
        first_ += delta;
        if (animate) {
            SetFirst(first_);
            Refresh();
            ::Sleep(10);
            PumpPaintMessages();
        }
    };
    if (index >= first_ + page_) {
        while (first_ < count - page_ && first_ + page_ <= index) step(1);
    } else if (index < first_) {
        while (first_ > 0 && first_ > index) step(-1);
    } else {
        return false;
    }
    SetFirst(first_);
    Refresh();
    return true;
}

std::wstring XSkinListWnd::OnKey(UINT key) {
    const int count = Count();
    if (count == 0) return std::wstring();
    int s = selected_;
    switch (key) {
    // The page keys clamp to the ends. Up and Down wrap below: Up from 0 gives count-1, and Down
    // from the last item gives 0. With nothing selected (-1), Down picks 0 and Up picks the last
    // item. Other keys keep the selection.
    case VK_PRIOR: s = std::max(selected_ - page_, 0); break;
    case VK_HOME: s = 0; break;
    case VK_NEXT: s = std::min(selected_ + page_, count - 1); break;
    case VK_END: s = count - 1; break;
    case VK_UP: s = selected_ - 1; break;
    case VK_DOWN: s = selected_ + 1; break;
    default: break;
    }
    if (s < 0) s = count - 1;
    if (s >= count) s = 0;
    const bool changed = s != selected_;
    selected_ = s;
    // The scroll is animated only for lists of up to 50 items.
    if (AutoScroll(selected_, count < 51) || changed) {
        SetFirst(first_);
        Refresh();
    }
    // The pumps above may have hidden the list (which clears the selection).
    const int shown = selected_ >= 0 && selected_ < Count() ? selected_ : 0;
    return items[static_cast<size_t>(shown)];
}

int XSkinListWnd::GripHitTest(POINT screen) const {
    RECT w{};
    if (!window_ || !::GetWindowRect(window_, &w)) return HTCLIENT;
    // The grip is the corner square of the window rect, one scroll-bar width wide and one tall.
    const RECT grip{w.right - ::GetSystemMetrics(SM_CXVSCROLL), w.bottom - ::GetSystemMetrics(SM_CYVSCROLL), w.right,
                    w.bottom};
    return ::PtInRect(&grip, screen) ? HTBOTTOMRIGHT : HTCLIENT;
}

void XSkinListWnd::Hide() {
    if (window_) ::ShowWindow(window_, SW_HIDE);
}

LRESULT XSkinListWnd::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    const int count = Count();
    switch (message) {
    case WM_DESTROY:
        // The owner subclass is detached while the owner still exists.
        if (subclass_) subclass_->Detach();
        *handled = false;
        return 0;
    case WM_COMMAND:
    case WM_NCLBUTTONDOWN: *handled = false; return 0;
    case WM_SIZE:
        LayoutBars();
        UpdateScrollInfo();
        return 0;
    // Both messages are swallowed. Paint covers the client from the back buffer, so no background
    // erase is needed.
    case WM_ERASEBKGND:
    case WM_TIMER: return 0;
    case WM_PAINT: return Paint();
    case WM_SHOWWINDOW:
        // Hiding clears the selection and scrolls to the top, so the next opening starts fresh.
        if (!wParam) {
            selected_ = -1;
            first_ = 0;
        }
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return 0;
    case WM_ACTIVATEAPP:
        // While the application is inactive, the subclass stops forcing the owner's caption
        // active. When the application deactivates, the owner is also told to draw inactive.
        if (subclass_) subclass_->open = wParam ? 1 : 0;
        if (!wParam && owner_) ::PostMessageW(owner_, WM_NCACTIVATE, FALSE, 0);
        *handled = false;
        return 0;
    case WM_SETCURSOR: {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // Over the grip, DefWindowProcW sets the sizing cursor. Elsewhere the arrow is set, and
        // returning 1 stops further processing.
        if (GripHitTest(cursor) == HTBOTTOMRIGHT) {
            *handled = false;
            return 0;
        }
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return 1;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 4 * ::GetSystemMetrics(SM_CXHSCROLL);
        int minimum =
            ::GetSystemMetrics(SM_CXHTHUMB) + 2 * ::GetSystemMetrics(SM_CYHSCROLL) + ::GetSystemMetrics(SM_CYFRAME);
        const int whole = 2 * ::GetSystemMetrics(SM_CYBORDER) + count * itemHeight_;
        // When all items fit, the minimum height shrinks to the whole list plus two borders. For
        // example, 3 rows of 16 with 1-pixel borders give 50, if that is below the scroll-bar
        // minimum.
        if (count - 1 < page_ && whole < minimum) minimum = whole;
        info->ptMinTrackSize.y = minimum;
        return 0;
    }
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int bx = ::GetSystemMetrics(SM_CXBORDER), by = ::GetSystemMetrics(SM_CYBORDER);
        // The frame is narrowed to one border on each side, whatever the dialog-frame style asks
        // for.
        r->left += bx;
        r->top += by;
        r->right -= bx;
        r->bottom -= by;
        return 0;
    }
    case WM_NCHITTEST:
        // The coordinates are cast through short so that negative screen positions on other
        // monitors keep their sign. Only the grip corner resizes; the rest of the window, frame
        // included, counts as client.
        return GripHitTest(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    case WM_NCPAINT: {
        HDC dc = ::GetWindowDC(window_);
        RECT w{};
        ::GetWindowRect(window_, &w);
        const RECT frame{0, 0, w.right - w.left, w.bottom - w.top};
        // A one-pixel frame is drawn in the text colour, which is white in dark mode.
        HBRUSH brush = ::CreateSolidBrush(Pick(Dark(), RGB(0xFF, 0xFF, 0xFF), COLOR_WINDOWTEXT));
        ::FrameRect(dc, &frame, brush);
        ::DeleteObject(brush);
        ::ReleaseDC(window_, dc);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) Hide();
        else OnKey(static_cast<UINT>(wParam));
        *handled = false;
        return 0;
    case WM_VSCROLL: {
        const int old = first_;
        int first = first_;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: first = std::max(first_ - 1, 0); break;
        case SB_LINEDOWN: first = std::min(first_ + 1, std::max(count - page_, 0)); break;
        case SB_PAGEUP: first = std::max(first_ - page_, 0); break;
        case SB_PAGEDOWN: first = std::min(first_ + page_, std::max(count - page_, 0)); break;
        // The thumb position comes from the 16-bit HIWORD. Codes not listed, such as
        // SB_THUMBPOSITION, leave first_ as it is.
        case SB_THUMBTRACK: first = static_cast<short>(HIWORD(wParam)); break;
        default: break;
        }
        SetFirst(first);
        if (first_ != old) ::InvalidateRect(window_, nullptr, FALSE);
        *handled = false;
        return 0;
    }
    case WM_MOUSEMOVE: {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Hovering moves the selection, because ItemFromPoint selects the row under the mouse.
        if (ItemFromPoint(p) >= 0) ::InvalidateRect(window_, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int item = ItemFromPoint(p);
        if (item >= 0) {
            // A click scrolls the item into view, tells the combo box, and then waits 100 ms after
            // painting so the highlight is seen before the list hides. A click inside the client
            // but below the last row does nothing.
            if (!AutoScroll(item, true)) ::InvalidateRect(window_, nullptr, FALSE);
            selected_ = item;
            if (combo_) combo_->OnListSelect(item);
            PumpPaintMessages();
            ::Sleep(100);
            Hide();
        } else {
            RECT client{};
            ::GetClientRect(window_, &client);
            if (!::PtInRect(&client, p)) Hide();
        }
        return 0;
    }
    case WM_RBUTTONDOWN: Hide(); return 0;
    case WM_MOUSEWHEEL: {
        // By the sign: high-resolution wheels send deltas below 120.
        const short delta = static_cast<short>(HIWORD(wParam));
        if (delta == 0) return 0;
        // Each wheel message moves one row, whatever the size of the delta; a negative delta
        // scrolls forward.
        int first = first_ + (delta < 0 ? 1 : -1);
        // When the list is shorter than a page, count - page_ is negative and 0 wins. For example,
        // 5 items with a page of 10 give -5, which becomes 0.
        first = std::max(0, std::min(first, count - page_));
        SetFirst(first);
        Refresh();
        return 0;
    }
    case WM_KILLFOCUS:
        // Losing focus closes the list and stops keeping the owner's caption active.
        if (subclass_) subclass_->open = 0;
        Hide();
        return 0;
    default: *handled = false; return 0;
    }
}

LRESULT CALLBACK XSkinListWnd::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Until Create sets USERDATA, and after the destructor clears it, messages get only the
    // default handling.
    if (auto* self = reinterpret_cast<XSkinListWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        bool handled = false;
        const LRESULT result = self->ProcessWindowMessage(message, wParam, lParam, &handled);
        if (handled) return result;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
