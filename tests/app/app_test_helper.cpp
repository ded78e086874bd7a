// Shared helpers of the application tests.
#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"

#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CSettingDlg.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "controls/XControlFactory.h"
#include "foundation/XFileUtil.h"
#include "skin/core/XSkinMessages.h"
#include "tests/support/TestSupport.h"

#include <optional>

namespace apptest {

namespace {

// The seams StartWithDefaults replaced, restored by EndWithDefaults.
std::optional<AppSeamsOverride>& Seams() {
    // A function-local static lives across tests. emplace in StartWithDefaults and reset in
    // EndWithDefaults limit each override to one start/end pair.
    static std::optional<AppSeamsOverride> seams;
    return seams;
}

// State for the single BoxCatcher: the caption to match, whether only this process's boxes count,
// and the texts of each box dismissed.
struct Catch {
    std::wstring caption;
    bool thisProcessOnly = false;
    std::vector<std::wstring> texts;
};
Catch* g_catch = nullptr;

void CALLBACK CatchTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_catch) return;
    HWND box = nullptr;
    // FindWindowExW continues from the previous match, so the loop walks every dialog-class window
    // with this caption. It skips hidden ones and, when thisProcessOnly is set, those of other
    // processes.
    while ((box = ::FindWindowExW(nullptr, box, L"#32770", g_catch->caption.c_str())) != nullptr) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(box, &pid);
        if (::IsWindowVisible(box) && (!g_catch->thisProcessOnly || pid == ::GetCurrentProcessId())) break;
    }
    if (!box) return;
    // The texts are recorded before the box is dismissed by posted messages, so the modal loop
    // that shows the box returns and the test goes on.
    g_catch->texts.push_back(WindowTexts(box));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    ::PostMessageW(box, WM_CLOSE, 0, 0);
}

BOOL CALLBACK AddChildText(HWND child, LPARAM data) {
    wchar_t text[2048] = {};
    ::GetWindowTextW(child, text, 2048);
    auto* all = reinterpret_cast<std::wstring*>(data);
    // Only non-empty child texts are added, each on its own line. Returning TRUE visits every
    // child; longer texts are cut to 2047 characters.
    if (*text) *all += std::wstring(L"\n") + text;
    return TRUE;
}

// slot receives the dialog's window handle through the constructor, and ran makes sure the action
// runs once.
struct SettingDriver {
    CSettingDlg* dialog = nullptr;
    HWND slot = nullptr;
    std::function<void(CSettingDlg&, HWND)> action;
    bool ran = false;
};
SettingDriver* g_settingDriver = nullptr;

void CALLBACK DriveSettingDialog(HWND, UINT, UINT_PTR, DWORD) {
    SettingDriver* d = g_settingDriver;
    // The callback waits until the dialog window exists and is visible, then runs the action a
    // single time from inside the modal loop.
    if (!d || d->ran || !d->slot || !::IsWindowVisible(d->slot)) return;
    d->ran = true;
    d->action(*d->dialog, d->slot);
}

}  // namespace

bool RunSettingDialog(HWND tray, const std::function<void(CSettingDlg&, HWND)>& action, bool* shown) {
    SettingDriver d;
    CSettingDlg real(&d.slot);
    d.dialog = &real;
    d.action = action;
    g_settingDriver = &d;
    // DoModal blocks in its own message loop. A thread timer (null window) fires inside that loop
    // every 30 ms, which is how the action reaches the open dialog.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, DriveSettingDialog);
    const bool result = real.DoModal(tray);
    ::KillTimer(nullptr, timer);
    g_settingDriver = nullptr;
    // g_settingDriver pointed at the local d, so it is cleared before return. shown reports
    // whether the dialog ever became visible.
    if (shown) *shown = d.ran;
    return result;
}

bool CopySkinFolder(const std::wstring& folder) {
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring from = ProgramFolder() + L"Skin\\";
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((from + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The folder must end with a backslash, since names are appended directly. Subfolders are
        // skipped; a failed copy makes the result false, but the remaining files are still copied.
        ok = ::CopyFileW((from + found.cFileName).c_str(), (folder + found.cFileName).c_str(), FALSE) && ok;
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return ok;
}

bool MakeProgramFolder(const std::wstring& folder, bool withSkins) {
    const std::wstring from = ProgramFolder();
    // Builds a minimal program folder: three subfolders, the id table, the English file and two
    // magnifier images. It stops at the first failure.
    for (const wchar_t* sub : {L"\\langs", L"\\Skin", L"\\data"})
        if (!CreateDirectoryTree(folder + sub)) return false;
    for (const wchar_t* f : {L"resource.h", L"langs\\English.lang", L"data\\magnifier.png", L"data\\magnifier_mask.png"})
        if (!::CopyFileW((from + f).c_str(), (folder + L"\\" + f).c_str(), FALSE)) return false;
    return !withSkins || CopySkinFolder(folder + L"\\Skin\\");
}

std::string InsetCaptureAreaSkin(int inset) {
    const std::string n = std::to_string(inset);
    // Four edge statics, each `inset` pixels thick, surround the client-aligned capture area.
    return "<XSkin><Head><WindowSize Width=\"400\" Height=\"300\"/></Head><Body>"
           "<Static Align=\"top\" Height=\"" + n + "\"/><Static Align=\"bottom\" Height=\"" + n + "\"/>"
           "<Static Align=\"left\" Width=\"" + n + "\"/><Static Align=\"right\" Width=\"" + n + "\"/>"
           "<Static ID=\"STATIC_CAPTURE_AREA\" Align=\"client\"><Region Align=\"client\"/></Static>"
           "</Body></XSkin>";
}

namespace {

// Only one FrameWatch reports at a time; constructing another takes over the pointer.
FrameWatch* g_frameWatch = nullptr;

bool IsFrame(HWND w) {
    wchar_t cls[64] = {};
    ::GetClassNameW(w, cls, 64);
    return wcscmp(cls, CMainWnd::kClassName) == 0;
}

void Watch(HWND w, UINT msg, WPARAM wParam) {
    if (!g_frameWatch || !IsFrame(w)) return;
    // For the frame's class only, WM_COMMAND records the command id from LOWORD, and each
    // WM_SETTEXT counts as a skin load.
    if (msg == WM_COMMAND) g_frameWatch->commands.push_back(LOWORD(wParam));
    else if (msg == WM_SETTEXT) ++g_frameWatch->skinLoads;
}

LRESULT CALLBACK WatchQueued(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    // WH_GETMESSAGE also sees messages that are only peeked. Checking PM_REMOVE counts each posted
    // message once.
    if (code == HC_ACTION && wParam == PM_REMOVE) Watch(m->hwnd, m->message, m->wParam);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK WatchSent(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // Sent messages never pass through the queue, so this second hook is needed to see them.
    if (code == HC_ACTION) Watch(m->hwnd, m->message, m->wParam);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

FrameWatch::FrameWatch() {
    g_frameWatch = this;
    // Thread hooks (null module, current thread id) watch only windows of the test's own thread.
    queued_ = ::SetWindowsHookExW(WH_GETMESSAGE, WatchQueued, nullptr, ::GetCurrentThreadId());
    sent_ = ::SetWindowsHookExW(WH_CALLWNDPROC, WatchSent, nullptr, ::GetCurrentThreadId());
}

FrameWatch::~FrameWatch() {
    if (queued_) ::UnhookWindowsHookEx(queued_);
    if (sent_) ::UnhookWindowsHookEx(sent_);
    g_frameWatch = nullptr;
}

// Deletes the setting keys in both hives and the Run value, so each test starts with no saved
// settings or autostart entry. Failures are ignored because the keys may be absent.
void ClearProgramRegistry() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, nfreg::kSettingKey);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, nfreg::kSettingKey);
    HKEY run = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, nfreg::kRunKey, 0, KEY_WRITE, &run) == ERROR_SUCCESS) {
        ::RegDeleteValueW(run, nfreg::kRunValue);
        ::RegCloseKey(run);
    }
}

bool StartWithDefaults() {
    RegisterXSkinMessages();
    InstallSkinControls();
    ClearProgramRegistry();
    Seams().emplace();
    // The seams must point at the program folder before the language file loads, because the
    // loader reads through them.
    UseProgramFolder(*Seams(), ProgramFolder());
    if (!LoadLanguageFile(L"English.lang")) return false;
    Setting& s = GetSetting();
    s.SetDefault(0);
    s.language = L"English";
    s.bEnableShortcut = 0;
    s.bAlarmRegShortcutFail = 0;
    return true;
}

void EndWithDefaults() {
    nftest::PumpMessages(20);
    MSG m;
    // Any WM_QUIT left in the queue is dropped so that the next test's message loops do not end at
    // once.
    while (::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ClearProgramRegistry();
    Seams().reset();
}

std::wstring WindowTexts(HWND window) {
    wchar_t text[2048] = {};
    ::GetWindowTextW(window, text, 2048);
    std::wstring all = text;
    ::EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&all));
    return all;
}

HWND WaitForWindow(DWORD ms, const std::function<HWND()>& find) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND w = find()) return w;
        // Unsigned subtraction of tick counts stays correct across wraparound. Between checks,
        // pending messages are dispatched and the loop waits up to 10 ms for new input.
        if (::GetTickCount() - start >= ms) return nullptr;
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

HWND VisibleThreadWindow(const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t cls[64] = {};
            ::GetClassNameW(w, cls, 64);
            // Only this thread's top-level windows are searched; the first visible one of the
            // class wins.
            if (!::IsWindowVisible(w) || wcscmp(cls, s->className) != 0) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ShownControl(HWND window, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        window,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            // EnumChildWindows walks all descendants, so nested controls are found too, while
            // hidden controls with the same id are skipped.
            if (::GetDlgCtrlID(w) != s->id || !::IsWindowVisible(w)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<std::wstring> CaptureFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // Names are returned without the folder. The pattern matches any name starting with "Cap ",
    // including temporary files.
    HANDLE find = ::FindFirstFileW((folder + L"\\Cap *").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(data.cFileName);
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

bool OpenCaptureFrame(CTrayWnd& tray, CMainWnd& main, std::vector<std::wstring>& messages) {
    if (!tray.CreateTrayWindow() || main.Create(tray.hwnd(), 1) != 1) return false;
    // The lambda holds `messages` by reference, so the vector must outlive the frame's use of the
    // seam.
    AppSeams().messageBox = [&messages](HWND, const wchar_t* text, const wchar_t*, UINT) {
        messages.push_back(text);
        return IDOK;
    };
    Peer(main).hideWaitMs() = 0;
    return true;
}

void UseCaptureTestSettings(const std::wstring& folder) {
    Setting& s = GetSetting();
    s.sTargetPath = folder + L"\\";
    s.dxgiCaptureWhenHDROn = 0;
    // The capture rectangle runs from (200, 150) to (1000, 750), which is 800 by 600.
    s.l = 200;
    s.t = 150;
    s.r = 1000;
    s.b = 750;
}

BoxCatcher::BoxCatcher(std::wstring caption, bool thisProcessOnly) {
    // The catcher state is a single global, so only one BoxCatcher may exist, and texts() is valid
    // only until its destructor runs.
    g_catch = new Catch{std::move(caption), thisProcessOnly, {}};
    timer_ = ::SetTimer(nullptr, 0, 20, CatchTick);
}

BoxCatcher::~BoxCatcher() {
    ::KillTimer(nullptr, timer_);
    delete g_catch;
    g_catch = nullptr;
}

const std::vector<std::wstring>& BoxCatcher::texts() const { return g_catch->texts; }

}  // namespace apptest
