// The tray window: single instance, icon, tray menu, commands and hotkeys.
#include "app/CTrayWnd.h"
#include "app/CSettingDlg.h"

#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/AppInit.h"
#include "app/AppSeams.h"
#include "app/CAboutDlg.h"
#include "app/HotkeyText.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "foundation/XLangTable.h"
#include "foundation/XMessageBox.h"
#include "foundation/XTrace.h"

namespace {

// One row per global hotkey: the member pointer selects the Setting field that holds the hotkey
// word, so one loop can register, release or report every hotkey.
struct HotkeyRow {
    int id;
    int32_t Setting::*word;
};

// Registration order; the hotkey id is the command id.
constexpr HotkeyRow kHotkeys[] = {
    {CMD_KEY_CAPTURE, &Setting::shortcutScreenShot}, {CMD_KEY_CLIPBOARD, &Setting::shortcutClipboard},
    {CMD_KEY_EDITOR, &Setting::shortcutEditor},      {CMD_FIND_TARGET, &Setting::shortcutFind},
    {CMD_SEL_CAP, &Setting::shortcutRectangle},      {CMD_PRINT, &Setting::shortcutPrint},
    {CMD_SHOW, &Setting::shortcutShow},
};

// What HandOverHotkeyProc gets through EnumWindows' LPARAM: the hotkey message to forward, and
// whether a handover happened.
struct HandOver {
    CTrayWnd* self;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool done;
};

// At the first other tray window: release this instance's hotkeys, let that
// instance register them, and pass the hotkey on, marked.
BOOL CALLBACK HandOverHotkeyProc(HWND window, LPARAM data) {
    // The posted CMD_HOTKEY with lParam 1 reaches the other instance's OnCommand as
    // RegisterHotkeys(true) and is queued ahead of the forwarded hotkey, so that instance holds
    // the keys before it handles the hotkey. Returning FALSE stops the enumeration after the first
    // other tray window.
    HandOver* h = reinterpret_cast<HandOver*>(data);
    if (window == h->self->hwnd() || !IsTrayWindow(window)) return TRUE;
    RegisterHotkeys(false, h->self->hwnd());
    ::PostMessageW(window, WM_COMMAND, CMD_HOTKEY, 1);
    ::PostMessageW(window, h->message, h->wParam, h->lParam | kHotkeyHandedOver);
    h->done = true;
    return FALSE;
}

// Only hWnd and uID identify the notification icon, so add and delete both start from this, and
// NIM_DELETE removes the icon that NIM_ADD created.
NOTIFYICONDATAW IconData(HWND owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = CTrayWnd::kIconId;
    return data;
}

}  // namespace

// A name that does not fit the 256-character buffer is cut short by GetClassNameW and then fails
// the comparison.
bool IsTrayWindow(HWND window) {
    wchar_t name[256] = {};
    if (!window || ::GetClassNameW(window, name, 256) <= 0) return false;
    return std::wcscmp(name, CTrayWnd::kClassName) == 0;
}

// Returning FALSE stops EnumWindows, so Start's EnumWindows call returns nonzero only when no
// visible window owned by a tray window was met.
BOOL CALLBACK IsVisibleTrayOwnedProc(HWND window, LPARAM) {
    if (!::IsWindowVisible(window)) return TRUE;
    // The owner, not GetParent: the skinned frame loses WS_POPUP, and then
    // GetParent no longer reports its owner.
    HWND owner = ::GetWindow(window, GW_OWNER);
    return owner && IsTrayWindow(owner) ? FALSE : TRUE;
}

// On entry *self is the window to skip. On a hit it is overwritten with the found window, which is
// how FindOtherTray tells a hit from none.
BOOL CALLBACK FindOtherTrayProc(HWND window, LPARAM data) {
    HWND* self = reinterpret_cast<HWND*>(data);
    if (window == *self || !IsTrayWindow(window)) return TRUE;
    *self = window;
    return FALSE;
}

HWND FindOtherTray(HWND self) {
    HWND found = self;
    ::EnumWindows(FindOtherTrayProc, reinterpret_cast<LPARAM>(&found));
    return found != self ? found : nullptr;
}

// Bits 8 to 10 of a hotkey word are Shift, Control and Alt, and the low byte is the virtual key.
// For example, 0x341 gives MOD_SHIFT | MOD_CONTROL with key 0x41.
UINT HotkeyModifiers(int word) {
    UINT mods = 0;
    if (word & 0x100) mods |= MOD_SHIFT;
    if (word & 0x200) mods |= MOD_CONTROL;
    if (word & 0x400) mods |= MOD_ALT;
    return mods;
}

// The function-local static keeps the failure list of the last RegisterHotkeys call alive between
// calls.
std::vector<int>& FailedHotkeys() {
    static std::vector<int> failed;
    return failed;
}

const std::vector<int>& LastFailedHotkeys() { return FailedHotkeys(); }

std::wstring HotkeyFailureMessage(const std::vector<int>& failedWords) {
    std::wstring text = GetLangTable().GetText(L"TEXT_MSG_REGHOTKEYFAILED", L"TEXT");
    text += L"\n";
    for (int word : failedWords) text += L"\n - " + GetHotkeyText(word);
    return text;
}

// Every hotkey is released first, so a call can re-register changed words, and a call with false,
// or with shortcuts disabled, leaves none held. The failure list is cleared at each call.
void RegisterHotkeys(bool registerKeys, HWND window) {
    const Setting& s = GetSetting();
    std::vector<int>& failed = FailedHotkeys();
    failed.clear();
    for (const HotkeyRow& row : kHotkeys) ::UnregisterHotKey(window, row.id);
    if (!registerKeys || !s.bEnableShortcut) return;

    for (const HotkeyRow& row : kHotkeys) {
        const int word = s.*row.word;
        if (!::RegisterHotKey(window, row.id, HotkeyModifiers(word), word & 0xFF)) failed.push_back(word);
    }
    // Another instance normally holds the same hotkeys: no message then.
    if (failed.empty() || !s.bAlarmRegShortcutFail || FindOtherTray(window)) return;
    // The message is owned by an enabled popup of the window when there is one, such as an open
    // dialog, so the box is not hidden behind it.
    HWND popup = ::GetWindow(window, GW_ENABLEDPOPUP);
    XMessageBox(popup ? popup : window, HotkeyFailureMessage(failed).c_str(), GetProductName().c_str(), MB_OK);
}

// The window is destroyed before the frame object is dropped, because OnDestroy still reaches the
// frame through pMainWnd.
CTrayWnd::~CTrayWnd() {
    DestroyWnd();
    pMainWnd.reset();
}

// The mutex handle lives in runningMark_ and is released with the tray object.
void CTrayWnd::MarkRunning() { runningMark_.reset(::CreateMutexW(nullptr, FALSE, L"NimbrafocusTray")); }

bool CTrayWnd::CreateTrayWindow() {
    if (!RegisterWndClass(kClassName, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), ::LoadCursorW(nullptr, IDC_ARROW),
                          CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS))
        return false;
    return CreateWnd(WS_EX_TOOLWINDOW, kClassName, GetProductName().c_str(), WS_POPUP, RECT{}, nullptr) != nullptr;
}

// Without --startup the frame is shown at once; with it, only the icon appears. If an earlier
// instance has no visible window of its own, this launch asks it to show its frame and ends.
bool CTrayWnd::Start(wchar_t** words, int count) {
    if (::EnumWindows(IsVisibleTrayOwnedProc, 0)) {
        if (HWND other = FindOtherTray(hwnd())) {
            ::PostMessageW(other, WM_COMMAND, CMD_SHOW, 0);
            return false;
        }
    }
    CreateTrayWindow();
    bool startup = false;
    for (int i = 0; i < count; ++i)
        if (words[i] && std::wcscmp(words[i], L"--startup") == 0) startup = true;
    if (startup) {
        AddTrayIcon();
    } else {
        CreateMainWnd(1);
        KeepReachable();
    }
    RegisterHotkeys(true, hwnd());
    return true;
}

// A pMainWnd whose window is already gone counts as dead, so the callers here create a new frame
// instead of posting to a stale handle.
bool CTrayWnd::MainWndAlive() const { return pMainWnd && pMainWnd->hwnd() && ::IsWindow(pMainWnd->hwnd()); }

bool CTrayWnd::CreateMainWnd(int show) {
    auto wnd = std::make_unique<CMainWnd>();
    // Only 0 is a failure: on -1 the window exists and its skin error runs
    // its own course, so the object must stay alive with it.
    if (wnd->Create(hwnd(), show) == 0) return false;
    pMainWnd = std::move(wnd);
    return true;
}

// The quit is posted, not run directly, so it happens after the current message has been handled.
void CTrayWnd::KeepReachable() {
    if (MainWndAlive() && ::IsWindowVisible(pMainWnd->hwnd())) return;
    if (!iconShown_ && !AddTrayIcon()) ::PostMessageW(hwnd(), WM_COMMAND, CMD_QUIT, 0);
}

void CTrayWnd::FocusDialog() {
    ::SetFocus(dialog_);
    ::SetForegroundWindow(dialog_);
}

bool CTrayWnd::AddTrayIcon() {
    NOTIFYICONDATAW data = IconData(hwnd());
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = TrayIconMessage();
    data.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    if (!data.hIcon) data.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    const std::wstring tip = GetProductName();
    wcsncpy_s(data.szTip, tip.c_str(), _TRUNCATE);
    const bool added = AppSeams().notifyIcon(NIM_ADD, &data) != FALSE;
    if (added) iconShown_ = true;
    return added;
}

void CTrayWnd::RemoveTrayIcon() {
    NOTIFYICONDATAW data = IconData(hwnd());
    AppSeams().notifyIcon(NIM_DELETE, &data);
    iconShown_ = false;
}

// A minimized frame is restored and a maximized one stays maximized. The icon is removed only once
// the frame is really visible. Returns false when a dialog is open or when no visible frame
// results.
bool CTrayWnd::ShowMainWindow() {
    if (dialog_) {
        FocusDialog();
        return false;
    }
    if (MainWndAlive()) {
        HWND main = pMainWnd->hwnd();
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        int command = SW_SHOWNORMAL;
        if (::GetWindowPlacement(main, &placement)) {
            if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE) command = SW_RESTORE;
            else if (placement.showCmd == SW_SHOWMAXIMIZED) command = SW_SHOWMAXIMIZED;
        }
        ::ShowWindow(main, command);
        ::SetForegroundWindow(main);
    } else if (!CreateMainWnd(1)) {
        return false;
    }
    if (!::IsWindowVisible(pMainWnd->hwnd())) {
        KeepReachable();  // the skin failed: the icon stays the way back
        return false;
    }
    RemoveTrayIcon();
    return true;
}

// The inner scope destroys the dialog before dialog_ is cleared. The always-on-top timer on the
// frame lets it restore its z-order after the modal dialog. A true DoModal result means the frame
// must be rebuilt.
void CTrayWnd::ShowSettings() {
    if (dialog_) {
        FocusDialog();
        return;
    }
    bool rebuild = false;
    {
        CSettingDlg dialog(&dialog_);
        rebuild = dialog.DoModal(hwnd());
    }
    dialog_ = nullptr;
    if (MainWndAlive()) ::SetTimer(pMainWnd->hwnd(), CMainWnd::kTimerAlwaysOnTop, 100, nullptr);
    if (!rebuild) return;
    bResetRequested = 0;
    bRecreateMainWnd = 0;
    RebuildMainWnd();
}

// The new frame is created with SW_SHOW and then set to the old window's show state. That state is
// read before CloseForGood and is SW_HIDE when GetWindowPlacement fails.
void CTrayWnd::RebuildMainWnd() {
    // The dialog may have run inside a modal loop of the frame (a capture's
    // box, its selection or print dialog): the frame's code resumes when
    // that returns, so the object lives until then and is rebuilt after.
    if (MainWndAlive() && pMainWnd->InUse()) {
        ::SetTimer(hwnd(), kTimerRebuild, kRebuildRetryMs, nullptr);
        return;
    }
    ::KillTimer(hwnd(), kTimerRebuild);
    if (!MainWndAlive()) return;
    WINDOWPLACEMENT placement{sizeof(placement)};
    const UINT show = ::GetWindowPlacement(pMainWnd->hwnd(), &placement) ? placement.showCmd : SW_HIDE;
    pMainWnd->CloseForGood();
    Setting& s = GetSetting();
    // SendMessageW runs WM_CLOSE synchronously, so the setting is restored only after the old
    // frame has handled the close.
    const int32_t keep = s.bMoveToTrayWhenExit;
    s.bMoveToTrayWhenExit = 1;  // the old frame goes without ending the program
    ::SendMessageW(pMainWnd->hwnd(), WM_CLOSE, 0, 0);
    s.bMoveToTrayWhenExit = keep;
    pMainWnd.reset();
    if (CreateMainWnd(SW_SHOW)) {
        RemoveTrayIcon();
        ::ShowWindow(pMainWnd->hwnd(), static_cast<int>(show));
    }
}

// The tray window is brought to the foreground first so the popup closes when the user clicks
// elsewhere. Without TPM_RETURNCMD the chosen item comes back as WM_COMMAND to OnCommand.
void CTrayWnd::ShowTrayMenu() {
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MENU_TRAY));
    if (!menu) return;
    if (HMENU popup = ::GetSubMenu(menu, 0)) {
        GetLangTable().TranslateMenu(popup);
        POINT pt{};
        ::GetCursorPos(&pt);
        ::SetForegroundWindow(hwnd());
        ::TrackPopupMenu(popup, 0, pt.x, pt.y, 0, hwnd(), nullptr);
    }
    ::DestroyMenu(menu);
}

// A notify code of 1 marks an accelerator command. It goes to the frame, which is created hidden
// (show 0) when it does not exist. Other non-zero codes are ignored.
LRESULT CTrayWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam);
    if (code == 1) {
        if (!MainWndAlive() && !CreateMainWnd(0)) return 0;
        ::PostMessageW(pMainWnd->hwnd(), WM_COMMAND, wParam, lParam);
        return 0;
    }
    if (code != 0) return 0;
    switch (LOWORD(wParam)) {
    case CMD_CLOSE:
        // Closing hides the frame behind the icon. When the icon cannot be added, the program
        // quits rather than becoming unreachable.
        if (!iconShown_ && !AddTrayIcon()) ::PostMessageW(hwnd(), WM_COMMAND, CMD_QUIT, 0);
        break;
    case CMD_ABOUT:
        if (dialog_) {
            FocusDialog();
        } else {
            ShowAboutBox(::GetActiveWindow(), &dialog_);
            dialog_ = nullptr;
        }
        break;
    case CMD_SETTING: ShowSettings(); break;
    case CMD_QUIT:
        DestroyWnd();
        ::PostQuitMessage(0);
        break;
    case CMD_SHOW: ShowMainWindow(); break;
    // lParam 1 comes from another instance that is giving up the hotkeys (HandOverHotkeyProc,
    // OnDestroy), and makes this one register them. A zero lParam releases them.
    case CMD_HOTKEY: RegisterHotkeys(lParam != 0, hwnd()); break;
    default: break;
    }
    return 0;
}

LRESULT CTrayWnd::OnHotkey(int id, LPARAM lParam) {
    XTrace(L"@@bhotkey %d arrived", id);  // the first mark of a capture's timing
    if (dialog_) {
        FocusDialog();
        // A hotkey passed on once is dropped here, so that instances that
        // all have a dialog open do not pass it between them for ever.
        if (lParam & kHotkeyHandedOver) return 0;
        HandOver h{this, WM_HOTKEY, static_cast<WPARAM>(id), lParam, false};
        ::EnumWindows(HandOverHotkeyProc, reinterpret_cast<LPARAM>(&h));
        return 0;
    }
    // The mask strips the handover mark, so the frame sees only the system's key data.
    const LPARAM keys = lParam & 0xFFFFFFFF;
    // Find-target and rectangle capture work even while the frame is hidden, so a hidden frame is
    // created for them. CMD_SHOW shows the frame. The remaining hotkeys are forwarded only while
    // the frame is visible.
    if (id == CMD_FIND_TARGET || id == CMD_SEL_CAP) {
        if (!MainWndAlive() && !CreateMainWnd(0)) return 0;
        ::PostMessageW(pMainWnd->hwnd(), WM_HOTKEY, id, keys);
        return 0;
    }
    if (id == CMD_SHOW) {
        ShowMainWindow();
        return 0;
    }
    if (MainWndAlive() && ::IsWindowVisible(pMainWnd->hwnd()))
        ::PostMessageW(pMainWnd->hwnd(), WM_HOTKEY, id, keys);
    return 0;
}

// The keys are released before another tray instance is told to take them over, because that
// instance's RegisterHotKey fails while this window still holds them.
void CTrayWnd::OnDestroy() {
    if (MainWndAlive()) pMainWnd->DestroyWnd();
    RemoveTrayIcon();
    RegisterHotkeys(false, hwnd());
    if (HWND other = FindOtherTray(hwnd())) ::PostMessageW(other, WM_COMMAND, CMD_HOTKEY, 1);
    ::PostQuitMessage(0);
}

LRESULT CTrayWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Left click shows the frame and right click opens the tray menu. Other mouse notifications
    // are ignored.
    if (msg == TrayIconMessage()) {
        if (lParam == WM_LBUTTONUP) ShowMainWindow();
        else if (lParam == WM_RBUTTONUP) ShowTrayMenu();
        return 0;
    }
    // The taskbar was created again, for example after the shell restarted. The icon is re-added
    // only while the frame is not visible.
    if (msg == TaskbarCreatedMessage()) {
        if (MainWndAlive() && ::IsWindowVisible(pMainWnd->hwnd())) return 0;
        // A shell that kept our icon would refuse a second add.
        if (iconShown_) RemoveTrayIcon();
        if (!AddTrayIcon()) ::PostMessageW(hwnd(), WM_COMMAND, CMD_QUIT, 0);
        return 0;
    }
    switch (msg) {
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_TIMER:
        if (wParam == kTimerRebuild) RebuildMainWnd();
        return 0;
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_HOTKEY: return OnHotkey(static_cast<int>(wParam), lParam);
    default: return DefaultHandling(msg, wParam, lParam);
    }
}
