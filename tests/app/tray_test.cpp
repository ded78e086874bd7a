// The tray window in this process: commands, hotkeys between instances, the
// icon, and the frame it creates.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "AppTestUtil.h"
#include "CTrayWndTestPeer.h"
#include "app/AppInit.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "tests/support/KeyInput.h"
#include "tests/support/TestSupport.h"

namespace {

BOOL WINAPI FailingNotifyIcon(DWORD, PNOTIFYICONDATAW) { return FALSE; }

// Counts the WM_HOTKEY messages each window of this thread takes from its queue.
std::map<HWND, int> g_hotkeys;
LRESULT CALLBACK CountHotkeys(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && m->message == WM_HOTKEY) ++g_hotkeys[m->hwnd];
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void DrainQuit() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// A plain visible window standing for an open dialog.
HWND MakeDialogStandIn() {
    return ::CreateWindowExW(0, L"STATIC", L"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                             nullptr);
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        // The frame's captures (the print hotkey) stay in the test's folder
        // and open no dialog or box.
        apptest::UseCaptureTestSettings(dir_.path());
        seams_->printDialog = [](HWND, const XBitmap&, const std::wstring&) { return INT_PTR(IDCANCEL); };
        seams_->messageBox = [](HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; };
    }
    void TearDown() override { apptest::EndWithDefaults(); }
    // Frames made next get a skin without a capture area, which they refuse.
    void UseFailingSkin() {
        ASSERT_TRUE(apptest::MakeProgramFolder(dir_.path(), false));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"Skin\\Skin.xml"),
                                           "<XSkin><Head><WindowSize Width=\"300\" Height=\"200\"/></Head>"
                                           "<Body><Static Align=\"client\"/></Body></XSkin>"));
        apptest::UseProgramFolder(seams_, dir_.path());
    }
    AppSeamsOverride seams_;
    nftest::TempDir dir_;
    apptest::FrameWatch frames_;  // the commands that reach the frame
};

}  // namespace

TEST_F(TrayTest, TrayWindowsAreFoundByTheirWholeClassName) {
    CTrayWnd tray;
    ASSERT_TRUE(tray.CreateTrayWindow());
    EXPECT_TRUE(IsTrayWindow(tray.hwnd()));
    EXPECT_FALSE(::IsWindowVisible(tray.hwnd()));
    EXPECT_EQ(::GetWindowLongPtrW(tray.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);

    // A longer class that starts with the same letters is no tray window.
    for (const wchar_t* name : {L"NimbrafocusTrayX", L"NimbrafocusTray2", L"Nimbrafocus"}) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = name;
        ::RegisterClassW(&wc);
        HWND other = ::CreateWindowExW(0, name, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(other);
        EXPECT_FALSE(IsTrayWindow(other));
        ::DestroyWindow(other);
    }
    EXPECT_EQ(FindOtherTray(tray.hwnd()), nullptr);
}

TEST_F(TrayTest, HotkeysReachTheFrameOnlyWhereTheyShould) {
    CTrayWnd tray;
    ASSERT_TRUE(tray.CreateTrayWindow());
    // No frame: a print hotkey is dropped, a finder hotkey makes a hidden one.
    tray.OnHotkey(CMD_PRINT, 0);
    EXPECT_EQ(tray.mainWnd(), nullptr);
    tray.OnHotkey(CMD_FIND_TARGET, 0);
    ASSERT_NE(tray.mainWnd(), nullptr);
    HWND main = tray.mainWnd()->hwnd();
    EXPECT_FALSE(::IsWindowVisible(main));
    EXPECT_EQ(::GetWindow(main, GW_OWNER), tray.hwnd());
    nftest::PumpMessagesUntil(1000, [&] { return !frames_.commands.empty(); });
    EXPECT_EQ(frames_.commands, std::vector<UINT>{CMD_FIND_TARGET});

    frames_.commands.clear();
    tray.OnHotkey(CMD_PRINT, 0);  // hidden frame: dropped
    nftest::PumpMessages(50);
    EXPECT_TRUE(frames_.commands.empty());

    tray.OnHotkey(CMD_SHOW, 0);  // shows the frame
    EXPECT_TRUE(::IsWindowVisible(main));
    tray.OnHotkey(CMD_PRINT, 0);
    nftest::PumpMessagesUntil(1000, [&] { return !frames_.commands.empty(); });
    EXPECT_EQ(frames_.commands, std::vector<UINT>{CMD_PRINT});

    // Accelerator commands (high word 1) go to the frame, made when missing.
    frames_.commands.clear();
    ::PostMessageW(tray.hwnd(), WM_COMMAND, MAKEWPARAM(CMD_SIZE_300, 1), 0);
    nftest::PumpMessagesUntil(1000, [&] { return !frames_.commands.empty(); });
    EXPECT_EQ(frames_.commands, std::vector<UINT>{CMD_SIZE_300});
}

TEST_F(TrayTest, IconComesBackWhenTheTaskbarIsMadeAgainAndAFailedIconQuits) {
    CTrayWnd tray;
    ASSERT_TRUE(tray.CreateTrayWindow());
    ASSERT_TRUE(tray.ShowMainWindow());
    ::SendMessageW(tray.hwnd(), TaskbarCreatedMessage(), 0, 0);
    EXPECT_FALSE(tray.iconShown());  // the frame is visible: no icon

    GetSetting().bMoveToTrayWhenExit = 1;
    ::SendMessageW(tray.mainWnd()->hwnd(), WM_CLOSE, 0, 0);  // into the tray
    EXPECT_FALSE(::IsWindowVisible(tray.mainWnd()->hwnd()));
    nftest::PumpMessagesUntil(1000, [&] { return tray.iconShown(); });
    EXPECT_TRUE(tray.iconShown());
    ::SendMessageW(tray.hwnd(), TaskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(tray.iconShown());
    EXPECT_TRUE(::IsWindow(tray.hwnd()));

    // Left click on the icon shows the frame and removes the icon.
    ::SendMessageW(tray.hwnd(), TrayIconMessage(), CTrayWnd::kIconId, WM_LBUTTONUP);
    EXPECT_TRUE(::IsWindowVisible(tray.mainWnd()->hwnd()));
    EXPECT_FALSE(tray.iconShown());

    // The shell refuses the icon when the frame goes into the tray: the
    // program would be unreachable, so it quits.
    seams_->notifyIcon = FailingNotifyIcon;
    ::SendMessageW(tray.mainWnd()->hwnd(), WM_CLOSE, 0, 0);
    nftest::PumpMessagesUntil(1000, [&] { return !::IsWindow(tray.hwnd()); });
    EXPECT_FALSE(::IsWindow(tray.hwnd()));
    MSG m;
    EXPECT_TRUE(::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(TrayTest, AFrameWhoseSkinFailedStaysAliveAndReachable) {
    UseFailingSkin();
    GetSetting().bMoveToTrayWhenExit = 1;
    CTrayWnd tray;
    wchar_t program[] = L"Nimbrafocus.exe";
    wchar_t* words[] = {program};
    apptest::BoxCatcher box(L"Nimbrafocus");  // the skin's error
    ASSERT_TRUE(tray.Start(words, 1));
    // The object of the live window is kept (not freed under it) ...
    ASSERT_NE(tray.mainWnd(), nullptr);
    EXPECT_TRUE(::IsWindow(tray.mainWnd()->hwnd()));
    EXPECT_FALSE(::IsWindowVisible(tray.mainWnd()->hwnd()));
    // ... and the hidden program shows its icon.
    EXPECT_TRUE(tray.iconShown());
}

TEST_F(TrayTest, StartupWordGivesTheIconOnlyInItsExactCase) {
    {
        CTrayWnd tray;
        wchar_t program[] = L"Nimbrafocus.exe", word[] = L"--startup";
        wchar_t* words[] = {program, word};
        ASSERT_TRUE(tray.Start(words, 2));
        EXPECT_EQ(tray.mainWnd(), nullptr);
        EXPECT_TRUE(tray.iconShown());
    }
    DrainQuit();
    CTrayWnd tray;
    wchar_t program[] = L"Nimbrafocus.exe", word[] = L"--Startup";
    wchar_t* words[] = {program, word};
    ASSERT_TRUE(tray.Start(words, 2));
    ASSERT_NE(tray.mainWnd(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(tray.mainWnd()->hwnd()));
    EXPECT_FALSE(tray.iconShown());
}

TEST_F(TrayTest, AHotkeyIsPassedOnOnceBetweenInstancesWithDialogsOpen) {
    CTrayWnd a, b;
    ASSERT_TRUE(a.CreateTrayWindow());
    ASSERT_TRUE(b.CreateTrayWindow());
    HWND dialogA = MakeDialogStandIn(), dialogB = MakeDialogStandIn();
    Peer(a).dialog() = dialogA;
    Peer(b).dialog() = dialogB;
    g_hotkeys.clear();
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, CountHotkeys, nullptr, ::GetCurrentThreadId());
    ASSERT_TRUE(hook);

    ::PostMessageW(a.hwnd(), WM_HOTKEY, CMD_KEY_CAPTURE, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'S'));
    nftest::PumpMessages(300);
    ::UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_hotkeys[a.hwnd()], 1);  // the press itself
    EXPECT_EQ(g_hotkeys[b.hwnd()], 1);  // passed on once, then dropped
    ::DestroyWindow(dialogA);
    ::DestroyWindow(dialogB);
}

TEST_F(TrayTest, AFailedHotkeyIsReportedOnceWithItsKey) {
    CTrayWnd tray;
    ASSERT_TRUE(tray.CreateTrayWindow());
    Setting& s = GetSetting();
    s.bEnableShortcut = 1;
    s.bAlarmRegShortcutFail = 1;
    // Unusual keys, two of them the same.
    s.shortcutScreenShot = 0x778;  // Ctrl+Shift+Alt+F9
    s.shortcutClipboard = 0x778;
    s.shortcutEditor = 0x779;
    s.shortcutFind = 0x77A;
    s.shortcutRectangle = 0x77B;
    s.shortcutPrint = 0x77C;
    s.shortcutShow = 0x77D;
    apptest::BoxCatcher box(L"Nimbrafocus");
    RegisterHotkeys(true, tray.hwnd());
    EXPECT_EQ(box.texts().size(), 1u);  // one real box, dismissed
    EXPECT_EQ(LastFailedHotkeys(), std::vector<int>{0x778});
    EXPECT_EQ(HotkeyFailureMessage(LastFailedHotkeys()),
              L"This hotkey is already being used by another program.\n\n - Ctrl+Shift+Alt+F9");
    RegisterHotkeys(false, tray.hwnd());
    EXPECT_TRUE(LastFailedHotkeys().empty());

    // With another instance running the failure is silent.
    CTrayWnd other;
    ASSERT_TRUE(other.CreateTrayWindow());
    RegisterHotkeys(true, tray.hwnd());
    RegisterHotkeys(true, other.hwnd());  // the same keys, held by the first
    EXPECT_EQ(LastFailedHotkeys().size(), 7u);
    nftest::PumpMessages(100);
    EXPECT_EQ(box.texts().size(), 1u);
    RegisterHotkeys(false, tray.hwnd());
}

namespace {
std::vector<std::wstring> g_menuItems;
HWND g_menuOwner = nullptr;
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR, DWORD) {
    HWND menuWindow = ::FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !g_menuItems.empty()) return;
    HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
        g_menuItems.push_back(text);
    }
    ::SendMessageW(g_menuOwner, WM_CANCELMODE, 0, 0);
}
}  // namespace

TEST_F(TrayTest, ARightClickOnTheIconOpensTheTranslatedTrayMenu) {
    CTrayWnd tray;
    ASSERT_TRUE(tray.CreateTrayWindow());
    g_menuItems.clear();
    g_menuOwner = tray.hwnd();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, ReadOpenMenu);
    ::SendMessageW(tray.hwnd(), TrayIconMessage(), CTrayWnd::kIconId, WM_RBUTTONUP);  // returns when the menu closed
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(g_menuItems, (std::vector<std::wstring>{L"About", L"Configuration", L"", L"Exit"}));
}

namespace {

// The user's steps from inside the modal loops of a selection capture,
// driven by a timer of this thread: drag a rectangle in the selection; in
// the box the failed save opens, open the tray menu and take
// "Configuration"; choose another language in the settings and press OK;
// once the dialog is gone, note what is still there and press the box's
// button.
struct SettingsUnderABox {
    CTrayWnd* tray = nullptr;
    DWORD start = 0;
    int step = 0;
    HWND frame = nullptr, box = nullptr, settings = nullptr;
    bool boxOpenAfterOk = false, sameFrameAfterOk = false;
} g_flow;

void CALLBACK DriveSettingsUnderABox(HWND, UINT, UINT_PTR, DWORD) {
    SettingsUnderABox& f = g_flow;
    if (f.step == 5) return;
    if (::GetTickCount() - f.start > 30000) {  // stuck: close what is open, record nothing more
        if (HWND d = apptest::VisibleThreadDialog()) ::PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        ::EndMenu();
        return;
    }
    switch (f.step) {
    case 0:  // the selection over the frozen screen
        if (HWND d = apptest::VisibleThreadDialog()) {
            f.frame = f.tray->mainWnd() ? f.tray->mainWnd()->hwnd() : nullptr;
            ::SendMessageW(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
            ::SendMessageW(d, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
            ::SendMessageW(d, WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
            f.step = 1;
        }
        break;
    case 1:  // the save's box, owned by the hidden frame
        if (HWND d = apptest::VisibleThreadDialog(); d && ::GetWindow(d, GW_OWNER) == f.frame) {
            f.box = d;
            ::PostMessageW(f.tray->hwnd(), TrayIconMessage(), CTrayWnd::kIconId, WM_RBUTTONUP);
            f.step = 2;
        }
        break;
    case 2:  // the tray menu: down to "Configuration", then Enter
        if (HWND popup = apptest::VisibleThreadWindow(L"#32768")) {
            HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
            const bool onIt = (::GetMenuState(menu, CMD_SETTING, MF_BYCOMMAND) & MF_HILITE) != 0;
            ::PostMessageW(popup, WM_KEYDOWN, onIt ? VK_RETURN : VK_DOWN, 0);
            if (onIt) f.step = 3;
        }
        break;
    case 3:  // the settings: the language tab, another language, OK
        if (HWND d = Peer(*f.tray).dialog(); d && ::IsWindowVisible(d)) {
            f.settings = d;
            ::SendMessageW(d, WM_COMMAND, CMD_SETTINGTAB_LANGUAGE, 0);
            HWND combo = apptest::ShownControl(d, IDC_COMBO_LANGUAGE);
            const LRESULT item = ::SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(L"Deutsch"));
            ::SendMessageW(combo, CB_SETCURSEL, item, 0);
            ::PostMessageW(d, WM_COMMAND, IDOK, 0);
            f.step = 4;
        }
        break;
    case 4:  // the dialog is gone: what did OK leave?
        if (!::IsWindow(f.settings)) {
            f.boxOpenAfterOk = ::IsWindow(f.box) && ::IsWindowVisible(f.box);
            f.sameFrameAfterOk = f.tray->mainWnd() && f.tray->mainWnd()->hwnd() == f.frame && ::IsWindow(f.frame);
            if (f.boxOpenAfterOk) ::SendMessageW(::GetDlgItem(f.box, 101), BM_CLICK, 0, 0);  // its OK
            f.step = 5;
        }
        break;
    default: break;
    }
}

}  // namespace

// The frame sits in the tray; the selection hotkey starts a capture whose
// save fails with a box owned by the hidden frame. From the tray menu under
// that box the user changes the language: the frame, whose capture is still
// on the stack, stays until the capture has ended and is rebuilt then.
TEST_F(TrayTest, ALanguageChosenUnderACaptureBoxRebuildsTheFrameAfterTheCapture) {
    nftest::TempDir program;
    const std::wstring folder = program.path() + L"\\";
    ASSERT_TRUE(apptest::MakeProgramFolder(program.path()));
    ASSERT_TRUE(nftest::WriteFileBytes(folder + L"langs\\Deutsch.lang", "[GENERAL]\nLANG_NAME=Deutsch\n"));
    apptest::UseProgramFolder(seams_, folder);
    ASSERT_TRUE(LoadLanguageFile(L"English.lang"));
    Setting& s = GetSetting();
    ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"a file"), "x"));
    s.sTargetPath = dir_.file(L"a file\\shots\\");  // cannot be made: the save fails
    s.format = 2;
    s.selCapAction = 0;
    s.bEnableShortcut = 1;
    seams_->messageBox = AppSeamTable().messageBox;  // real boxes

    CTrayWnd tray;
    ASSERT_TRUE(tray.CreateTrayWindow());
    RegisterHotkeys(true, tray.hwnd());
    ASSERT_TRUE(LastFailedHotkeys().empty());
    g_flow = SettingsUnderABox{};
    g_flow.tray = &tray;
    g_flow.start = ::GetTickCount();
    const UINT_PTR driver = ::SetTimer(nullptr, 0, 30, DriveSettingsUnderABox);
    // Ctrl+Alt+R, typed; the whole capture runs inside the pumping below.
    for (int attempt = 0; attempt < 5 && !tray.mainWnd(); ++attempt) {
        nftest::PressKeys({VK_CONTROL, VK_MENU, 'R'});
        nftest::PumpMessagesUntil(2000, [&] { return tray.mainWnd() != nullptr; });
    }
    nftest::PumpMessagesUntil(35000, [&] {
        return g_flow.step == 5 && tray.mainWnd() && tray.mainWnd()->hwnd() != g_flow.frame;
    });
    ::KillTimer(nullptr, driver);
    RegisterHotkeys(false, tray.hwnd());

    ASSERT_EQ(g_flow.step, 5);
    EXPECT_TRUE(g_flow.boxOpenAfterOk);  // the frame's box was not taken down under the capture
    EXPECT_TRUE(g_flow.sameFrameAfterOk);
    EXPECT_EQ(s.language, L"Deutsch");
    // Rebuilt once the capture had returned.
    ASSERT_TRUE(tray.mainWnd() && ::IsWindow(tray.mainWnd()->hwnd()));
    EXPECT_NE(tray.mainWnd()->hwnd(), g_flow.frame);
    EXPECT_FALSE(::IsWindow(g_flow.frame));
    EXPECT_FALSE(tray.mainWnd()->InUse());

    tray.DestroyWnd();
    s.language = L"English";
    apptest::UseProgramFolder(seams_, apptest::ProgramFolder());
    LoadLanguageFile(L"English.lang");
}
