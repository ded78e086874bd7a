// The capture frame window: creation, closing, geometry, keys, magnifier.
#include "app/CMainWnd.h"

#include <dwmapi.h>

#include <algorithm>

#include "app/AppInit.h"
#include "app/CAutoBrowserDlg.h"
#include "app/CUpdateCheck.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/CFindWnd.h"
#include "capture/CFrameWnd.h"
#include "capture/FindWindowMessage.h"
#include "capture/ICapture.h"
#include "controls/XButton.h"
#include "controls/XStatic.h"
#include "foundation/CDirChangeMonitor.h"
#include "foundation/XDpiApi.h"
#include "foundation/XHttpMessages.h"
#include "skin/core/XSkinMessages.h"
#include "foundation/XSysUtil.h"
#include "foundation/XWinVersion.h"

namespace {

constexpr DWORD kCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kCornerRound = 2;        // DWMWCP_ROUND

bool KeyDown(int key) { return ::GetKeyState(key) < 0; }

RECT WindowRectOf(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

}  // namespace

CMainWnd::CMainWnd() : magnifier_(std::make_unique<CMagnifyWnd>()) {}

// The window is destroyed while magnifier_ still exists, because handlers that may run during
// DestroyWnd, such as the WM_SIZE branch, dereference magnifier_ without a null check.
CMainWnd::~CMainWnd() {
    DestroyWnd();
    magnifier_.reset();
}

// The rectangle is fitted to the work area, then too-small sides are widened, then fitted again
// because widening can push it past an edge. For example, a stored width of 10 becomes 100 with
// the left edge unchanged, and the second fit pulls it back inside the work area.
RECT PlaceStoredRect(const RECT& stored) {
    RECT rc = FitRectToWorkArea(stored);
    if (rc.right - rc.left < CMainWnd::kMinimumSide) rc.right = rc.left + 100;
    if (rc.bottom - rc.top < CMainWnd::kMinimumSide) rc.bottom = rc.top + 100;
    return FitRectToWorkArea(rc);
}

// Also returns 0 when the class cannot be registered or the window cannot be created.
int CMainWnd::Create(HWND owner, int show) {
    if (!owner || !::IsWindow(owner)) return 0;
    trayWnd_ = owner;
    if (!RegisterWndClass(kClassName, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), ::LoadCursorW(nullptr, IDC_ARROW)))
        return 0;

    Setting& s = GetSetting();
    // The settings keep the rectangle as left, top, right and bottom in screen pixels.
    const RECT rc = PlaceStoredRect(RECT{s.l, s.t, s.r, s.b});
    if (!CreateWnd(0, kClassName, GetProductName().c_str(),
                   WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU, rc, owner))
        return 0;
    HWND hwnd = this->hwnd();
    if (HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)))
        ::SetClassLongPtrW(hwnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));

    dpi_ = GetWindowDpi(hwnd);
    ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    // The skin loaded next sets its own frame style and draws the frame.
    ::SetWindowLongPtrW(hwnd, GWL_STYLE,
                        (::GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_OVERLAPPEDWINDOW);
    // When the skin fails, the sizing, showing, magnifier and timers below are all skipped.
    if (!InitSkin()) return -1;

    uint32_t build = 0;
    // The corner attribute is set only when both the version check and the build number (22000 or
    // later) say Windows 11.
    if (xwin::GetWindowsVersion(&build) >= xwin::WinVer11 && build >= 22000) {
        DWORD corner = kCornerRound;
        ::DwmSetWindowAttribute(hwnd, kCornerPreference, &corner, sizeof(corner));
    }

    ::SetWindowPos(hwnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    skin_.OnHostSize();
    ::ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);

    magnifier_->zoom = 5;
    magnifier_->smooth = 0;
    magnifier_->Create(hwnd, AppFolder() + L"data\\magnifier.png", AppFolder() + L"data\\magnifier_mask.png", L"");

    ::SetTimer(hwnd, kTimerAlwaysOnTop, 100, nullptr);
    // The always-on-top timer set just above and the update-check timer below are one-shot:
    // OnTimer kills each one on its first tick.
    ResetFrameColour();
    UpdateContCapTimeText();
    ::SetTimer(hwnd, kTimerUpdateCheck, 300, nullptr);
    StartSkinMonitor();
    return 1;
}

void CMainWnd::Close() {
    if (!trayWnd_ || !GetSetting().bMoveToTrayWhenExit) {
        // DefaultHandling is called directly rather than through HandleMessage, so the WM_CLOSE
        // case, which calls Close, is not entered again.
        DefaultHandling(WM_CLOSE, 0, 0);
        return;
    }
    ::PostMessageW(hwnd(), WM_COMMAND, CMD_STOP_CONT_CAP, 0);
    ::KillTimer(hwnd(), kTimerCountdown);
    // A hidden frame only gets the stop command and the countdown kill, so the tray is sent
    // CMD_CLOSE once per hide.
    if (::IsWindowVisible(hwnd())) {
        ::PostMessageW(trayWnd_, WM_COMMAND, CMD_CLOSE, 0);
        ::ShowWindow(hwnd(), SW_HIDE);
    }
}

void CMainWnd::StoreWindowRect() {
    // A minimised or maximised window is skipped, so the stored rectangle stays the restored one.
    if (!hwnd() || ::IsIconic(hwnd()) || ::IsZoomed(hwnd())) return;
    const RECT rc = WindowRectOf(hwnd());
    Setting& s = GetSetting();
    s.l = rc.left;
    s.t = rc.top;
    s.r = rc.right;
    s.b = rc.bottom;
}

void CMainWnd::ApplyAlwaysOnTop() {
    const bool onTop = GetSetting().bAlwaysOnTop != 0;
    // The pin shows the setting, also while the frame is in the tray.
    SetButtonState(CMD_PIN, onTop ? 1 : 0);
    HWND frame = hwnd();
    // The pin state above is updated even for a hidden frame, but only a visible frame is moved in
    // the z-order.
    if (!::IsWindowVisible(frame)) return;
    constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    ::SetWindowPos(frame, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
    // Stops here when the frame should not be pinned, or when the first SetWindowPos already made
    // it top-most.
    if (!onTop || (::GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
    // Some window managers (Wine's) first lift the frame's owned popups (the
    // magnifier, a dialog) into the top-most band and then put the frame
    // right under the last of them, outside that band, so the frame never
    // becomes top-most. Lent to the tray window for the moment of the
    // change, they are not in the way; back with the frame, they go
    // top-most too, as owned windows of a top-most window are.
    std::vector<HWND> owned;
    // Walks every top-level window in z-order, from the top down, and collects those owned by the
    // frame.
    for (HWND w = ::GetWindow(frame, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (::GetWindow(w, GW_OWNER) == frame) owned.push_back(w);
    // Without owned windows nothing is in the way, and without a tray window there is no owner to
    // lend them to.
    if (owned.empty() || !trayWnd_) return;
    for (HWND w : owned) ::SetWindowLongPtrW(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(trayWnd_));
    ::SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
    // The owned windows are restored bottom-up. Each SetWindowPos to HWND_TOPMOST puts its window
    // at the top of the band, so the one that was highest before ends up highest again.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        ::SetWindowLongPtrW(*it, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(frame));
        ::SetWindowPos(*it, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
    }
}

// A new key resets the count and gives 1. Repeats 1 to 11 give 1, then repeat minus 10: repeat 15
// gives 5, and repeat 60 or later gives the cap of 50.
int KeyStep(UINT key, UINT& last, int& repeat) {
    if (key != last) {
        repeat = 0;
        last = key;
        return 1;
    }
    ++repeat;
    return repeat > 10 ? std::min(repeat - 10, 50) : 1;
}

LRESULT CMainWnd::OnKeyDown(UINT key) {
    // This is read before KeyStep overwrites lastKey_.
    const bool sameKey = key == lastKey_;
    const int step = KeyStep(key, lastKey_, repeatCount_);
    const bool ctrl = KeyDown(VK_CONTROL);
    // Each repeat of the same key restarts this 200 ms timer. When it fires, the count resets, so
    // acceleration ends once the repeats stop.
    if (sameKey && !ctrl) ::SetTimer(hwnd(), kTimerKeyRepeat, 200, nullptr);

    // With Ctrl held, only A and C do anything. Arrows and other keys neither move nor size the
    // window.
    if (ctrl) {
        if (key == 'A') {
            GetSetting().bAlwaysOnTop = !GetSetting().bAlwaysOnTop;
            ApplyAlwaysOnTop();
        } else if (key == 'C') {
            ::PostMessageW(hwnd(), WM_COMMAND, CMD_KEY_CLIPBOARD, 0);
        }
        return 0;
    }
    const RECT old = WindowRectOf(hwnd());
    RECT rc = old;
    // With Shift, the arrows move only the right or bottom edge (sizing). Without it they offset
    // the whole rectangle.
    if (KeyDown(VK_SHIFT) || KeyDown(VK_LSHIFT) || KeyDown(VK_RSHIFT)) {
        switch (key) {
        case VK_LEFT: rc.right -= step; break;
        case VK_RIGHT: rc.right += step; break;
        case VK_UP: rc.bottom -= step; break;
        case VK_DOWN: rc.bottom += step; break;
        default: break;
        }
    } else {
        switch (key) {
        case VK_ESCAPE:
            // Esc returns before any move, whether or not the setting lets it close the window.
            if (GetSetting().bEscExit) Close();
            return 0;
        case VK_LEFT: ::OffsetRect(&rc, -step, 0); break;
        case VK_RIGHT: ::OffsetRect(&rc, step, 0); break;
        case VK_UP: ::OffsetRect(&rc, 0, -step); break;
        case VK_DOWN: ::OffsetRect(&rc, 0, step); break;
        default: break;
        }
    }
    // The top-left corner stays fixed and the size is raised to the last minimum from
    // OnGetMinMaxInfo. For example, a width of 21 shrunk by 5 to 16, with a minimum of 20, becomes
    // 20.
    if (rc.right - rc.left < minTrackWidth_) rc.right = rc.left + minTrackWidth_;
    if (rc.bottom - rc.top < minTrackHeight_) rc.bottom = rc.top + minTrackHeight_;
    // MoveWindow is called only on a change, so keys that change nothing cause no WM_MOVE or
    // WM_SIZE.
    if (!::EqualRect(&rc, &old)) ::MoveWindow(hwnd(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    return 0;
}

void CMainWnd::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTimerStatus:
        ::KillTimer(hwnd(), id);
        // With the priority back at 0, a text of any priority may replace the status line next.
        statusPriority_ = 0;
        if (message_) {
            message_->SetText(L"");
            message_->Render(0);
            skin_.Invalidate(message_->Rect());
        }
        break;
    case kTimerTooltip: OnSkinMouseLeave(); break;
    case kTimerPositionText:
        ::KillTimer(hwnd(), id);
        UpdatePositionText();
        break;
    // The flash colour holds for 300 ms, until kTimerFrameNormal restores the normal colour.
    case kTimerFrameFlash:
        ::KillTimer(hwnd(), id);
        SetFrameColour(kFlashColour);
        ::SetTimer(hwnd(), kTimerFrameNormal, 300, nullptr);
        break;
    case kTimerFrameNormal:
        ::KillTimer(hwnd(), id);
        ResetFrameColour();
        break;
    case kTimerSkinMonitor:
        // Once the monitor is gone, the polling timer stops itself.
        if (!monitor_) {
            ::KillTimer(hwnd(), id);
        } else if (monitor_->dirHandle() != INVALID_HANDLE_VALUE) {
            // The monitor's completion routine runs in this wait and sends
            // its notices to the window.
            inMonitorWait_ = true;
            ::SleepEx(0, TRUE);
            inMonitorWait_ = false;
        }
        break;
    case kTimerSkinReload:
        ::KillTimer(hwnd(), id);
        ReloadSkin(0);
        break;
    case kTimerAlwaysOnTop:
        ::KillTimer(hwnd(), id);
        ApplyAlwaysOnTop();
        break;
    case kTimerKeepOnTop: {
        // A pinned frame that lost the activation to an ordinary window
        // stays above it on screen too: some window systems (Wine without a
        // window manager) raise the activated window's picture over a
        // top-most frame. A top-most window that took the activation keeps
        // its place.
        ::KillTimer(hwnd(), id);
        // The foreground window may be null. In that case the top-most test is skipped and the
        // frame is pinned again.
        HWND active = ::GetForegroundWindow();
        if (GetSetting().bAlwaysOnTop && active != hwnd() &&
            !(active && (::GetWindowLongPtrW(active, GWL_EXSTYLE) & WS_EX_TOPMOST)))
            ApplyAlwaysOnTop();
        break;
    }
    case kTimerKeyRepeat:
        ::KillTimer(hwnd(), id);
        // Ends key acceleration: the next arrow press starts again at 1 px.
        lastKey_ = 0;
        repeatCount_ = 0;
        break;
    case kTimerMagnifierShow:
        ::KillTimer(hwnd(), id);
        // The magnifier appears only if FadeOutMagnifier has not killed this timer during the
        // delay.
        if (magnifier_->hwnd()) magnifier_->Show();
        break;
    case kTimerNcLeave: {
        ::KillTimer(hwnd(), id);
        // Leave tracking ends after each notice, so it is requested again. OnNcMouseMove keeps
        // restarting this 100 ms timer while the cursor is on the border.
        TRACKMOUSEEVENT track{sizeof(track), TME_NONCLIENT | TME_LEAVE, hwnd(), 0};
        ::TrackMouseEvent(&track);
        break;
    }
    case kTimerUpdateCheck:
        ::KillTimer(hwnd(), id);
        updateCheck().CheckUpdate(false);
        break;
    case kTimerCountdown: OnCountdownTick(); break;
    case kTimerContinuous: OnContinuousCaptureTick(); break;
    case kTimerSelection: SelectionCapture(); break;
    default:
        ::KillTimer(hwnd(), id);  // one-shot timers
        break;
    }
}

void CMainWnd::FadeOutMagnifier() {
    ::KillTimer(hwnd(), kTimerMagnifierShow);
    if (magnifier_->hwnd()) magnifier_->FadeOut();
    magnifierArmed_ = 0;
}

void CMainWnd::OnNcMouseMove(WPARAM hitTest) {
    RECT area{};
    POINT pt{};
    ::GetCursorPos(&pt);
    // Only the sizing hit-tests, from HTLEFT to HTBOTTOMRIGHT, count as the border.
    const bool border = hitTest >= HTLEFT && hitTest <= HTBOTTOMRIGHT;
    if (GetCaptureAreaScreenRect(&area) && ::InflateRect(&area, 10, 10) && ::PtInRect(&area, pt) && border &&
        !continuous_) {
        // The show timer is started only when the magnifier is not yet armed, so the magnifier
        // appears kMagnifierDelayMs after the first qualifying move, not after the last one.
        if (!magnifierArmed_) {
            ::SetTimer(hwnd(), kTimerMagnifierShow, kMagnifierDelayMs, nullptr);
            magnifierArmed_ = 1;
        }
        ::SetTimer(hwnd(), kTimerNcLeave, 100, nullptr);
    } else if (magnifierArmed_) {
        FadeOutMagnifier();
    }
}

void CMainWnd::OnNcMouseLeave() {
    // During a size or move drag the leave is ignored, and WM_EXITSIZEMOVE decides instead.
    if (!inSizeMove_) FadeOutMagnifier();
}

void CMainWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    RECT area{};
    // A capture area not laid out yet (just after loading) says nothing.
    if (GetCaptureAreaScreenRect(&area) && !::IsRectEmpty(&area)) {
        const RECT rc = WindowRectOf(hwnd());
        // The minimum is the frame around the capture area, at least 10. For example, a 400x300
        // window with a 360x240 area gives 40 by 60, so the area can shrink to zero but not below.
        // The values are kept for OnKeyDown and for times when the area is unknown.
        minTrackWidth_ = std::max<int>(10, (rc.right - rc.left) - (area.right - area.left));
        minTrackHeight_ = std::max<int>(10, (rc.bottom - rc.top) - (area.bottom - area.top));
    }
    info->ptMinTrackSize.x = minTrackWidth_;
    info->ptMinTrackSize.y = minTrackHeight_;
}

CUpdateCheck& CMainWnd::updateCheck() {
    // Created on first use with the window handle. OnDestroy and WM_XHTTP_COMPLETE use it only if
    // it already exists.
    if (!updateCheck_) updateCheck_ = std::make_unique<CUpdateCheck>(hwnd());
    return *updateCheck_;
}

void CMainWnd::OnDestroy() {
    finder_.reset();
    webCapture_.reset();
    if (updateCheck_) updateCheck_->DestroyUsageView();
    if (trayWnd_ && !GetSetting().bMoveToTrayWhenExit) ::PostMessageW(trayWnd_, WM_COMMAND, CMD_QUIT, 0);
    else Close();
    ::KillTimer(hwnd(), kTimerSkinMonitor);
    monitor_.reset();
}

// OnCommand: CMainWndCommands.cpp.

LRESULT CMainWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Counted while it runs (InUse): the tray window keeps the object alive
    // until every handler has returned.
    struct Handling {
        int32_t& depth;
        explicit Handling(int32_t& d) : depth(d) { ++depth; }
        ~Handling() { --depth; }
    } handling{handling_};
    if (msg == WM_XHTTP_COMPLETE) {
        if (updateCheck_) updateCheck_->OnHttpComplete(wParam, lParam);
        return 0;
    }
    // The extra msg test stops a zero message from matching if the skin's id is zero.
    if (msg == WM_XSKINNOTIFY_MOUSEOVER && msg) return OnSkinMouseOver(static_cast<UINT>(wParam));
    if (msg == WM_XSKINNOTIFY_MOUSELEAVE && msg) {
        OnSkinMouseLeave();
        return 0;
    }
    // These ids come from function calls at run time, so they cannot be case labels and are
    // compared here instead.
    if (msg == RegisterDirChangeMonitorMessage()) return OnDirectoryChange(wParam, lParam);
    if (msg == GetFindWindowClickedMessage()) {
        OnFindWindowClicked(wParam);
        return 0;
    }
    switch (msg) {
    case WM_ACTIVATE:
        // When a pinned frame loses activation, its z-order is checked 100 ms later, once the
        // newly active window has settled.
        if (LOWORD(wParam) == WA_INACTIVE && GetSetting().bAlwaysOnTop) ::SetTimer(hwnd(), kTimerKeepOnTop, 100, nullptr);
        return DefaultHandling(msg, wParam, lParam);
    case WM_SETFOCUS: SetFocusLook(0); return 0;
    case WM_KILLFOCUS: SetFocusLook(1); return 0;
    // The new DPI is the high word of wParam.
    case WM_DPICHANGED:
        skin_.OnDpiChanged(HIWORD(wParam));
        ReloadSkin(0);
        dpi_ = HIWORD(wParam);
        return 0;
    case WM_SHOWWINDOW: {
        POINT pt{};
        ::GetCursorPos(&pt);
        ::ScreenToClient(hwnd(), &pt);
        // Passes the current cursor position to a loaded skin so that hover states match the
        // cursor when the window appears or hides.
        if (skin_.IsLoaded()) skin_.OnMouseMove(pt, 0);
        return DefaultHandling(msg, wParam, lParam);
    }
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_CLOSE:
        if (realClose_) {
            // The flag is one-shot: it is cleared before default handling destroys the window.
            realClose_ = 0;
            return DefaultHandling(msg, wParam, lParam);
        }
        Close();
        return 0;
    case WM_MOVE:
        StoreWindowRect();
        ::SetTimer(hwnd(), kTimerPositionText, 10, nullptr);
        return 0;
    case WM_SIZE: {
        if (magnifier_->hwnd() && magnifier_->shown()) {
            POINT pt{};
            ::GetCursorPos(&pt);
            magnifier_->UpdatePosition(pt);
            magnifier_->Render(pt);
        }
        // The pin-like maximise button is updated only when the state actually changes.
        const int now = (wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW) ? 1 : 0;
        if (now != maximized_) {
            maximized_ = now;
            SetButtonState(CMD_MAX, now);
        }
        // Only a restored size is stored. StoreWindowRect also rejects the minimised and maximised
        // states.
        if (wParam == SIZE_RESTORED) StoreWindowRect();
        ::SetTimer(hwnd(), kTimerPositionText, 10, nullptr);
        return 0;
    }
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_NCMOUSEMOVE: OnNcMouseMove(wParam); return 0;
    case WM_KEYDOWN: return OnKeyDown(static_cast<UINT>(wParam));
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_NCMOUSELEAVE: OnNcMouseLeave(); return 0;
    case WM_MENUSELECT: OnMenuSelect(wParam, lParam); return 0;
    case WM_MEASUREITEM:
        if (OnMeasureMenuIcon(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
        return DefaultHandling(msg, wParam, lParam);
    case WM_DRAWITEM:
        if (OnDrawMenuIcon(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
        return DefaultHandling(msg, wParam, lParam);
    // The hotkey id is posted as a command id, so a hotkey runs the command with the same id in
    // OnCommand.
    case WM_HOTKEY: ::PostMessageW(hwnd(), WM_COMMAND, wParam, 0); return 0;
    case WM_DISPLAYCHANGE: return 0;
    case WM_ENTERSIZEMOVE: inSizeMove_ = 1; return 0;
    case WM_EXITSIZEMOVE: {
        inSizeMove_ = 0;
        POINT pt{};
        ::GetCursorPos(&pt);
        const RECT rc = WindowRectOf(hwnd());
        RECT area{};
        const bool inArea = GetCaptureAreaScreenRect(&area) && ::PtInRect(&area, pt);
        // When the drag ends with the cursor on the frame (inside the window but outside the
        // capture area), leave tracking is requested again. Otherwise an armed magnifier fades.
        if (::PtInRect(&rc, pt) && !inArea) ::SetTimer(hwnd(), kTimerNcLeave, 100, nullptr);
        else if (magnifierArmed_) FadeOutMagnifier();
        return 0;
    }
    default: return DefaultHandling(msg, wParam, lParam);
    }
}
