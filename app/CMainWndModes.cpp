// The capture modes of the main window: the capture area with or without the
// cursor, to a file, the clipboard or the editor; a countdown; a continuous
// series; a rectangle dragged on a frozen picture of all screens; a window
// found under the pointer; a whole monitor; the print dialog.
#include <algorithm>
#include <cstdio>

#include "app/CMainWnd.h"
#include "app/AppInit.h"
#include "app/AppSeams.h"
#include "app/CPrintDlg.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/CFindWnd.h"
#include "capture/CSelectionDlg.h"
#include "capture/FindWindowMessage.h"
#include "controls/XStatic.h"
#include "foundation/XLangTable.h"

namespace {

BOOL CALLBACK MonitorUnion(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
    MONITORINFO info{sizeof(info)};
    if (::GetMonitorInfoW(monitor, &info)) {
        RECT* all = reinterpret_cast<RECT*>(param);
        ::UnionRect(all, all, &info.rcMonitor);
    }
    return TRUE;
}

RECT MonitorRectOf(HWND hwnd) {
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    MONITORINFO info{sizeof(info)};
    if (HMONITOR monitor = ::MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
        monitor && ::GetMonitorInfoW(monitor, &info))
        return info.rcMonitor;
    return RECT{0, 0, ::GetSystemMetrics(SM_CXFULLSCREEN), ::GetSystemMetrics(SM_CYFULLSCREEN)};
}

// A panel's visibility lives in its layout node: the skin shows or hides it
// there, lays the frame out again at once and repaints what changed.
void ShowPanel(XXSkin& skin, XStatic* panel, int visible) {
    if (!panel) return;
    skin.SetControlVisible(panel, visible != 0);
    skin.InvalidateControl();
}

}  // namespace

std::wstring CMainWnd::AreaCapture(UINT command) {
    CaptureGuard busy(*this);
    const Setting& s = GetSetting();
    RECT area{};
    if (!GetCaptureAreaScreenRect(&area)) return {};
    const bool button = command == CMD_CAPTURE || command == CMD_CLIPBOARD || command == CMD_EDITOR;
    const bool clipboardOnly = command == CMD_CLIPBOARD || command == CMD_KEY_CLIPBOARD;
    const int cursor = button ? 0 : (s.bCaptureCursor ? 1 : 0);
    const int clipboard = clipboardOnly ? 1 : (s.bCap2ClipboardAlways ? 1 : 0);
    const int quiet = command == CMD_CONT_CAP ? 1 : 0;
    const CaptureResult result = Capture(area, cursor, clipboard, quiet);
    if (!result.status || clipboardOnly) return {};
    const std::wstring path = OnCaptured(result);
    if ((command == CMD_EDITOR || command == CMD_KEY_EDITOR) && !path.empty()) OpenInEditor(path);
    return path;
}

void CMainWnd::CaptureToClipboard() { AreaCapture(CMD_KEY_CLIPBOARD); }

void CMainWnd::CaptureMonitor(const RECT& monitorRect) {
    CaptureGuard busy(*this);
    const bool wasVisible = ::IsWindowVisible(hwnd()) != FALSE;
    ::ShowWindow(hwnd(), SW_HIDE);
    ::Sleep(hideWaitMs_);
    const Setting& s = GetSetting();
    const CaptureResult result =
        Capture(monitorRect, s.bCaptureCursor ? 1 : 0, s.bCap2ClipboardAlways ? 1 : 0, 0);
    if (result.status) OnCaptured(result);
    // Shown again after a failure too: a hidden frame without its icon
    // would leave the user nothing to click.
    if (wasVisible) ::ShowWindow(hwnd(), SW_SHOW);
}

// ---- Countdown ----

void CMainWnd::StartCountdown() {
    countdown_ = 4;
    ::SetTimer(hwnd(), kTimerCountdown, 1000, nullptr);
    OnCountdownTick();
}

void CMainWnd::OnCountdownTick() {
    if (countdown_ <= 0) {
        ::KillTimer(hwnd(), kTimerCountdown);
        return;
    }
    if (CaptureBusy()) return;  // the countdown goes on after the other capture
    --countdown_;
    SetStatusText(GetLangTable().GetCountdownText(countdown_), 1);
    if (countdown_ == 0) {
        ::KillTimer(hwnd(), kTimerCountdown);
        AreaCapture(CMD_COUNTDOWN);
    }
}

// ---- Continuous capture ----

void CMainWnd::StartContinuousCapture() {
    continuous_ = 1;
    ShowPanel(skin_, panelNormal_, 0);
    ShowPanel(skin_, panelContCap_, 1);
    if (!GetAppConfig().monitoringSkin) ::PostMessageW(hwnd(), WM_COMMAND, CMD_CONT_CAP_START, 0);
}

void CMainWnd::OnContinuousCaptureStart() {
    if (continuous_) {
        Setting& s = GetSetting();
        s.nContCapTimeMS = std::max<int32_t>(s.nContCapTimeMS, 100);
        ::SetTimer(hwnd(), kTimerContinuous, s.nContCapTimeMS, nullptr);
        UpdateContCapTimeText();
    }
    OnContinuousCaptureTick();
}

void CMainWnd::OnContinuousCaptureTick() {
    // A tick inside another capture's boxes or dialogs (their loops still
    // dispatch the timer) would capture into the picture they work on.
    if (CaptureBusy()) return;
    AreaCapture(CMD_CONT_CAP);
}

void CMainWnd::ChangeContinuousInterval(int longer) {
    if (!continuous_) return;
    Setting& s = GetSetting();
    int32_t ms = s.nContCapTimeMS;
    if (longer) ms += ms >= 1000 ? 1000 : 100;
    else ms -= ms > 1000 ? 1000 : 100;
    s.nContCapTimeMS = std::max<int32_t>(ms, 100);
    ::SetTimer(hwnd(), kTimerContinuous, s.nContCapTimeMS, nullptr);
    UpdateContCapTimeText();
}

void CMainWnd::StopContinuousCapture() {
    continuous_ = 0;
    ::KillTimer(hwnd(), kTimerContinuous);
    ShowPanel(skin_, panelNormal_, 1);
    ShowPanel(skin_, panelContCap_, 0);
}

void CMainWnd::UpdateContCapTimeText() {
    if (!contCapTime_) return;
    Setting& s = GetSetting();
    s.nContCapTimeMS = std::max<int32_t>(s.nContCapTimeMS, 100);
    wchar_t seconds[32];
    if (s.nContCapTimeMS >= 1000) swprintf(seconds, 32, L"%d", s.nContCapTimeMS / 1000);
    else swprintf(seconds, 32, L"%.1f", s.nContCapTimeMS / 1000.0);
    contCapTime_->SetText(GetLangTable().GetTextWithArg(L"TEXT_CONT_CAP_TIME", seconds));
    contCapTime_->Render(0);
    skin_.Invalidate(contCapTime_->Rect());
}

// ---- Selection ----

void CMainWnd::StartSelectionCapture() {
    // One selection at a time: a second command while one is pending or its
    // dialog is open would find the window already hidden, and it would then
    // never be shown again.
    if (selectionRunning_) return;
    selectionRunning_ = 1;
    selectionWasVisible_ = ::IsWindowVisible(hwnd()) ? 1 : 0;
    ::ShowWindow(hwnd(), SW_HIDE);
    ::SetTimer(hwnd(), kTimerSelection, 350, nullptr);
}

void CMainWnd::SelectionCapture() {
    ::KillTimer(hwnd(), kTimerSelection);
    struct Done {
        int32_t& running;
        ~Done() { running = 0; }
    } done{selectionRunning_};
    CaptureGuard busy(*this);
    RECT all{};
    if (!::EnumDisplayMonitors(nullptr, nullptr, MonitorUnion, reinterpret_cast<LPARAM>(&all)) || ::IsRectEmpty(&all))
        all = MonitorRectOf(hwnd());
    const Setting& s = GetSetting();
    const CaptureResult result = Capture(all, s.bCaptureCursor ? 1 : 0, 0, 0);
    if (!result.status || !result.image->sdr) {
        // Shown again: the program would otherwise stay invisible.
        if (selectionWasVisible_) ::ShowWindow(hwnd(), SW_SHOW);
        return;
    }
    // The dialog owns the frozen picture; later captures fill a new one.
    const std::shared_ptr<CapturedImage> held = result.image;
    capturedImage_ = std::make_shared<CapturedImage>();
    std::shared_ptr<XBitmap> frozen = held->sdr;
    CSelectionDlg dlg(frozen.get(), result.rect, ::LoadCursorW(nullptr, IDC_CROSS));
    const INT_PTR answer = dlg.DoModal(::GetActiveWindow());
    if (selectionWasVisible_) ::ShowWindow(hwnd(), SW_SHOW);
    if (answer != IDOK) return;
    const RECT& sel = dlg.selection();
    const RECT r{std::min(sel.left, sel.right), std::min(sel.top, sel.bottom), std::max(sel.left, sel.right),
                 std::max(sel.top, sel.bottom)};
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    XBitmap cropped;
    if (!cropped.Create(w, h, 32)) return;
    frozen->DrawTo(cropped, 0, 0, r.left, r.top, w, h, false);
    const int action = s.selCapAction;
    if (action == 0 || action == 2) SaveImage(cropped, s.format);
    if (action == 1 || action == 2) CopyBitmapToClipboard(hwnd(), cropped);
    FlashFrameColour();
}

// ---- Window finder ----

void CMainWnd::StartFinder() {
    if (finder_) {
        ApplyFoundWindow();
        return;
    }
    uia::IUIAutomation* automation = nullptr;
    if (FAILED(::CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::IID_IUIAutomation,
                                  reinterpret_cast<void**>(&automation))))
        automation = nullptr;
    finder_ = std::make_unique<CFindWnd>(hwnd(), automation);
    if (!finder_->Create()) {
        finder_.reset();
        return;
    }
    finder_->FollowMouse();
    finder_->sub().Create(finder_->hwnd());
}

void CMainWnd::OnFindWindowClicked(WPARAM result) {
    if (result == FINDWINDOW_PICKED) ApplyFoundWindow();
    else finder_.reset();
}

bool CMainWnd::ApplyFoundWindow() {
    if (!finder_) return false;
    RECT target{};
    ::GetWindowRect(finder_->hwnd(), &target);
    finder_.reset();
    if (::IsRectEmpty(&target)) return false;
    if (::IsWindowVisible(hwnd())) ::ShowWindow(hwnd(), SW_RESTORE);
    else ::PostMessageW(trayWnd_, WM_COMMAND, CMD_SHOW, 0);
    FitCaptureArea(target);
    ::PostMessageW(hwnd(), WM_COMMAND, CMD_PIN, 1);
    if (GetSetting().bCaptureWhenFind) {
        ::InvalidateRect(hwnd(), nullptr, FALSE);
        ::PostMessageW(hwnd(), WM_COMMAND, CMD_CAPTURE, 0);
    }
    return true;
}

// ---- Print ----

void CMainWnd::PrintCapture() {
    CaptureGuard busy(*this);
    const std::wstring path = AreaCapture(CMD_PRINT);
    // The dialog owns the picture it prints; later captures fill a new one.
    const std::shared_ptr<CapturedImage> held = capturedImage_;
    if (path.empty() || !held->sdr) return;
    capturedImage_ = std::make_shared<CapturedImage>();
    AppSeams().printDialog(hwnd(), *held->sdr, path);
}
