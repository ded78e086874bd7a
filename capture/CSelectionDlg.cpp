/*
 * On init the dialog copies the source, darkens the copy, makes itself top-most over the screen
 * rectangle and opens a disabled zoom window on the undarkened source. While dragging, each mouse
 * move extends the selection and draws the band straight onto the window. Strips the old band no
 * longer covers are restored from the darkened copy, and the zoom window follows the pointer.
 * WM_PAINT redraws the darkened copy and then the current band from bandImage_.
 */
#include "capture/CSelectionDlg.h"

#include <windowsx.h>

#include <algorithm>

#include "capture/CaptureResource.h"
#include "foundation/XTrace.h"

namespace {
constexpr uint32_t kOutlineRed = 0x000000FF;

// A rectangle counts as empty when its width or height is zero or negative.
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

INT_PTR CSelectionDlg::DoModal(HWND owner) { return RunModal(IDD_SELECTION, owner); }

// Input is attached to the foreground window's thread so that SetForegroundWindow may take the
// foreground; it is detached again afterwards.
void CSelectionDlg::BringToForeground() {
    HWND foreground = ::GetForegroundWindow();
    if (foreground == hwnd()) return;
    const DWORD theirs = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD ours = ::GetCurrentThreadId();
    const bool attached = theirs && theirs != ours && ::AttachThreadInput(theirs, ours, TRUE);
    ::SetForegroundWindow(hwnd());
    ::BringWindowToTop(hwnd());
    if (attached) ::AttachThreadInput(theirs, ours, FALSE);
}

INT_PTR CSelectionDlg::OnInitDialog() {
    if (!source_ || source_->IsEmpty()) {
        ::EndDialog(hwnd(), IDCANCEL);
        return TRUE;
    }
    try {
        working_.CopyFrom(*source_);
    } catch (...) {
        // No memory for the darkened copy: nothing can be shown.
        ::EndDialog(hwnd(), IDCANCEL);
        return TRUE;
    }
    working_.Darken();
    BringToForeground();

    ::SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, ::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) | WS_EX_TOPMOST);
    ::SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE);
    dialogWidth_ = screenRect_.right - screenRect_.left;
    dialogHeight_ = screenRect_.bottom - screenRect_.top;
    ::MoveWindow(hwnd(), screenRect_.left, screenRect_.top, dialogWidth_, dialogHeight_, TRUE);

    if (zoom_.Create(hwnd(), source_)) ::EnableWindow(zoom_.hwnd(), FALSE);  // takes no mouse input
    return TRUE;
}

void CSelectionDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd(), &ps);
    if (!dc) return;
    const RECT& r = ps.rcPaint;
    XTrace(L"onpaint:%d,%d - %d,%d", r.left, r.top, r.right - r.left, r.bottom - r.top);
    working_.BltToDC(dc, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The band is drawn outside WM_PAINT; a repaint (the zoom window moving
    // off it) must not darken it again.
    RECT band{};
    // bandImage_ has its origin at the band's top-left, so the source offset is the painted part
    // minus lastBand_'s corner.
    if (!IsEmptyRect(lastBand_) && !bandImage_.IsEmpty() && ::IntersectRect(&band, &lastBand_, &r))
        bandImage_.BltToDC(dc, band.left, band.top, band.left - lastBand_.left, band.top - lastBand_.top,
                           band.right - band.left, band.bottom - band.top);
    ::EndPaint(hwnd(), &ps);
}

// By default the window goes below right of the pointer by kZoomGap. When dragging up or left of
// the press point, it goes above left so it stays off the selection, and falls back below right
// where that leaves the dialog. The edge checks that follow then flip it back inside.
POINT CSelectionDlg::ZoomPosition(int x, int y, bool dragging, const RECT& selection, int dialogWidth,
                                  int dialogHeight) {
    constexpr int kAway = CZoomWnd::kSize + kZoomGap;
    POINT p{x + kZoomGap, y + kZoomGap};
    if (dragging && (selection.right < selection.left || selection.bottom < selection.top)) {
        p = {x - kAway, y - kAway};
        if (p.y < 0) p.y = y + kZoomGap;
        if (p.x < 0) p.x = x + kZoomGap;
    }
    if (p.x + CZoomWnd::kSize > dialogWidth) p.x = x - kAway;
    if (p.y + CZoomWnd::kSize > dialogHeight) p.y = y - kAway;
    return p;
}

void CSelectionDlg::OnMouseMove(int x, int y) {
    if (cursor_) ::SetCursor(cursor_);
    if (dragging_) {
        selection_.right = x;
        selection_.bottom = y;
        UpdateBand();
    }
    zoom_.BuildZoomImage(x, y);
    if (zoom_.hwnd()) {
        const POINT p = ZoomPosition(x, y, dragging_ != 0, selection_, dialogWidth_, dialogHeight_);
        ::MoveWindow(zoom_.hwnd(), p.x, p.y, CZoomWnd::kSize, CZoomWnd::kSize, TRUE);
    }
}

void CSelectionDlg::OnLButtonDown(int x, int y) {
    dragging_ = 1;
    ::SetCapture(hwnd());
    // The selection starts as a single point at the press; the first move sets right/bottom.
    selection_ = {x, y, x, y};
}

// The first release ends the dialog even without a move, leaving left equal to right.
void CSelectionDlg::OnLButtonUp() {
    dragging_ = 0;
    ::ReleaseCapture();
    ::EndDialog(hwnd(), IDOK);
}

// These are the strips of the union around newBand, clipped to oldBand. Old 0,0-10,10 and new
// 0,0-5,10 leave only 5,0-10,10; the other three come out empty.
void CSelectionDlg::UncoveredStrips(const RECT& oldBand, const RECT& newBand, RECT strips[4]) {
    RECT u{};
    ::UnionRect(&u, &oldBand, &newBand);
    const RECT around[4] = {
        {u.left, u.top, u.right, newBand.top},          // above
        {u.left, newBand.bottom, u.right, u.bottom},    // below
        {u.left, newBand.top, newBand.left, newBand.bottom},   // left
        {newBand.right, newBand.top, u.right, newBand.bottom}, // right
    };
    for (int i = 0; i < 4; ++i)
        if (!::IntersectRect(&strips[i], &around[i], &oldBand)) strips[i] = RECT{};
}

void CSelectionDlg::UpdateBand() {
    // The +1 makes the band include both corner pixels, so a press and release at one point gives
    // a 1 x 1 band.
    RECT band{std::min(selection_.left, selection_.right), std::min(selection_.top, selection_.bottom),
              std::max(selection_.left, selection_.right) + 1, std::max(selection_.top, selection_.bottom) + 1};
    // The pointer may leave the dialog while the mouse is captured: only the
    // part on the picture is drawn.
    const RECT picture{0, 0, working_.width, working_.height};
    if (!::IntersectRect(&band, &band, &picture)) band = RECT{};
    if (::EqualRect(&band, &lastBand_)) return;

    // Only the uncovered strips are repainted dark; the new band overdraws the rest.
    if (!IsEmptyRect(lastBand_)) {
        RECT strips[4];
        UncoveredStrips(lastBand_, band, strips);
        for (const RECT& s : strips)
            if (!IsEmptyRect(s))
                working_.PaintToWindow(hwnd(), s.left, s.top, s.left, s.top, s.right - s.left, s.bottom - s.top);
    }
    lastBand_ = band;
    if (IsEmptyRect(band)) return;

    const int w = band.right - band.left, h = band.bottom - band.top;
    // bandImage_ only grows, so it may be larger than the band; everything below uses w and h.
    if (bandImage_.IsEmpty() || bandImage_.width < w || bandImage_.height < h) {
        if (!bandImage_.Create(std::max(w, bandImage_.width), std::max(h, bandImage_.height), 32)) {
            lastBand_ = RECT{};  // nothing to draw it with
            return;
        }
    }
    // The band is copied from the undarkened source and given a 1-pixel red outline on its own
    // edges.
    source_->DrawTo(bandImage_, 0, 0, band.left, band.top, w, h, false);
    bandImage_.HLine(0, 0, w - 1, kOutlineRed);
    bandImage_.HLine(0, h - 1, w - 1, kOutlineRed);
    bandImage_.VLine(0, 0, h - 1, kOutlineRed);
    bandImage_.VLine(w - 1, 0, h - 1, kOutlineRed);
    bandImage_.PaintToWindow(hwnd(), band.left, band.top, 0, 0, w, h);
}

INT_PTR CSelectionDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_ERASEBKGND:
        // Returning 1 skips erasing; OnPaint covers every painted pixel.
        SetResult(1);
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_LBUTTONDOWN:
        OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp();
        return TRUE;
    case WM_RBUTTONUP:
        ::EndDialog(hwnd(), IDCANCEL);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) ::EndDialog(hwnd(), IDCANCEL);
        return TRUE;  // IDOK (Enter) is swallowed
    // Keys are swallowed; Esc still arrives as WM_COMMAND IDCANCEL.
    case WM_KEYDOWN:
        return TRUE;
    default:
        return FALSE;
    }
}
