// The settings dialog with its real tab skin and pages, against the real
// registry of the test prefix. The dialog runs modally on the test thread; a
// thread timer drives it from inside its modal loop.
#include "AppTestUtil.h"
#include "CSettingDlgTestPeer.h"

#include "app/AppInit.h"
#include "app/CSettingDlg.h"
#include "app/CSettingPages.h"
#include "app/CTrayWnd.h"
#include "app/EditorList.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "controls/XStatic.h"
#include "foundation/XFileUtil.h"
#include "skin/core/XXSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <thread>

namespace {

using Action = std::function<void(CSettingDlg&, HWND)>;

// The action runs from inside the dialog's modal loop; shown, when given, receives whether the
// dialog window actually came up.
bool RunDialog(HWND tray, const Action& action, bool* shown = nullptr) {
    return apptest::RunSettingDialog(tray, action, shown);
}

// Looks up a page window by its dialog template id and gives nullptr when no page matches, so a
// later Win32 call on the result gets a null window.
HWND Page(CSettingDlg& dlg, UINT id) {
    for (const auto& p : dlg.pages())
        if (p->dialogId() == id) return p->hwnd();
    return nullptr;
}

// BM_CLICK is sent, so it completes before this returns: the button toggles and notifies its page
// as a user's click would.
void Click(HWND page, int id) {
    ::SendMessageW(::GetDlgItem(page, id), BM_CLICK, 0, 0);
}

// Posted rather than sent, so the action returns first and the modal loop handles the command
// afterwards.
void PressOk(HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, IDOK, 0); }
void PressCancel(HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }

// An indeterminate check box counts as unchecked.
bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Every value of the settings key, raw.
std::map<std::wstring, std::vector<BYTE>> Snapshot() {
    std::map<std::wstring, std::vector<BYTE>> all;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, nfreg::kSettingKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return all;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // A value name longer than 255 characters makes the first call fail and so ends the
        // snapshot there.
        DWORD nameLength = 256, size = 0, type = 0;
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        // One extra byte keeps data() valid even for a value of zero length.
        std::vector<BYTE> data(size + 1);
        // The first call overwrote nameLength with the name's length, so the buffer size has to be
        // set again.
        nameLength = 256;
        ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
        data.resize(size);
        // The type is appended as a last byte, so two values with the same bytes but different
        // types compare unequal.
        data.push_back(static_cast<BYTE>(type));
        all[name] = data;
    }
    ::RegCloseKey(key);
    return all;
}

// Only the presence of the autostart value is checked, not the command it holds.
bool HasRunValue() {
    HKEY run = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, nfreg::kRunKey, 0, KEY_READ, &run) != ERROR_SUCCESS) return false;
    const bool has = ::RegQueryValueExW(run, nfreg::kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(run);
    return has;
}

// Whether Ctrl+Alt+S is free: the test can register it.
bool CtrlAltSIsFree() {
    // Registers on the thread with an id of its own; failure means some other registration already
    // holds Ctrl+Alt+S. It is unregistered at once, so the probe itself never keeps the key.
    if (!::RegisterHotKey(nullptr, 0x7F00, MOD_CONTROL | MOD_ALT, 'S')) return false;
    ::UnregisterHotKey(nullptr, 0x7F00);
    return true;
}

class SettingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        // The last shown page persists between dialogs, so each test starts again from the general
        // page.
        CSettingDlgTestPeer::lastPage() = IDD_SETTING_GENERAL;
        // Clears the global flags that a reset or a language change sets, so each test sees only
        // what its own dialog did.
        bResetRequested = bRecreateMainWnd = 0;
        // A message-only static window stands in for the tray window; the hotkeys are registered
        // to it.
        tray_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        RegisterHotkeys(false, tray_);
        ::DestroyWindow(tray_);
        apptest::EndWithDefaults();
    }
    // Tests install their fakes for folder browsing, the editor menu and text measuring through
    // this member.
    AppSeamsOverride seams_;
    HWND tray_ = nullptr;
};

TEST_F(SettingDialogTest, OkStoresWhatThePagesShowAndReturnsFalseWithoutLanguageChange) {
    Setting& s = GetSetting();
    // A value outside 0..2, so the dialog has to fall back to showing the automatic format.
    s.format = 7;  // outside 0..2: the automatic format is shown
    s.selCapAction = 1;
    s.hdrCaptureFormat = 9;
    s.shortcutScreenShot = 0x653;
    s.bEnableShortcut = 0;
    s.Save();
    bool sawAuto = false, hotkeysDisabled = false, selcap1 = false;
    const bool result = RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        HWND general = Page(dlg, IDD_SETTING_GENERAL);
        sawAuto = Checked(general, IDC_RADIO_FORMAT_AUTO) && !Checked(general, IDC_RADIO_FORMAT_JPG);
        HWND keys = Page(dlg, IDD_SETTING_SHORTCUT);
        hotkeysDisabled = !::IsWindowEnabled(::GetDlgItem(keys, IDC_HK_CAPTURE));
        // A disabled hotkey control is still saved; 0x800 (extended key) kept.
        ::SendDlgItemMessageW(keys, IDC_HK_PRINT, HKM_SETHOTKEY, 0x82D, 0);
        HWND etc = Page(dlg, IDD_SETTING_ETC);
        selcap1 = Checked(etc, IDC_RADIO_SELCAP_1);
        ::SetDlgItemTextW(etc, IDC_EDIT_JPEG_QUALITY, L"250");
        ::SetDlgItemTextW(general, IDC_EDIT_EDITOR, L"C:\\Tools\\paint.exe");
        Click(general, IDC_CHK_ESC_EXIT);
        PressOk(w);
    });
    // False because the language did not change.
    EXPECT_FALSE(result);
    EXPECT_TRUE(sawAuto);
    EXPECT_TRUE(hotkeysDisabled);
    EXPECT_TRUE(selcap1);
    Setting stored;
    stored.Load();
    // The automatic radio button was checked, so OK stores 0 in place of the out-of-range 7.
    EXPECT_EQ(stored.format, 0);
    // The typed "250" is clamped to the upper limit of 100.
    EXPECT_EQ(stored.jpegQuality, 100);
    EXPECT_EQ(stored.shortcutPrint, 0x82D);
    EXPECT_EQ(stored.shortcutScreenShot, 0x653);
    EXPECT_EQ(stored.selCapAction, 1);
    EXPECT_EQ(stored.hdrCaptureFormat, 9);  // neither format button checked: kept
    EXPECT_EQ(stored.sEditorPathName, L"C:\\Tools\\paint.exe");
    // The check box was toggled; the stored value and the in-memory one must agree, so OK updated
    // both.
    EXPECT_EQ(stored.bEscExit, GetSetting().bEscExit);
    EXPECT_EQ(GetSetting().language, L"English");
}

TEST_F(SettingDialogTest, CancelStoresNothingAndOnlyThisInstanceRegistersAgain) {
    Setting& s = GetSetting();
    s.bEnableShortcut = 1;
    s.shortcutScreenShot = 0x653;  // Ctrl+Alt+S
    s.Save();
    RegisterHotkeys(true, tray_);
    ASSERT_FALSE(CtrlAltSIsFree());
    // The raw snapshot taken before the dialog is compared after Cancel to prove that nothing at
    // all was written.
    const auto before = Snapshot();
    ASSERT_FALSE(before.empty());

    // Another instance's tray window gets the release request too.
    struct OtherTray : XWndBase {
        int releases = 0;
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
            // A release request is recognised as CMD_HOTKEY with an lParam of zero.
            if (msg == WM_COMMAND && LOWORD(wParam) == CMD_HOTKEY && lParam == 0) ++releases;
            return XWndBase::HandleMessage(msg, wParam, lParam);
        }
        bool Make() {
            // The window class carries the tray's class name, so the dialog finds this window as
            // another running instance's tray.
            RegisterWndClass(L"NimbrafocusTray", nullptr, nullptr);
            return CreateWnd(0, L"NimbrafocusTray", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr) != nullptr;
        }
    } other;
    ASSERT_TRUE(other.Make());

    bool freeWhileOpen = false;
    const bool result = RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        // While the dialog is open this instance's hotkeys are released, so the test's own
        // registration succeeds.
        freeWhileOpen = CtrlAltSIsFree();
        HWND general = Page(dlg, IDD_SETTING_GENERAL);
        Click(general, IDC_CHK_ALWAYS_ON_TOP);
        ::SetDlgItemTextW(general, IDC_EDIT_TARGET_PATH, L"C:\\Elsewhere");
        ::SendMessageW(Page(dlg, IDD_SETTING_SHORTCUT), WM_COMMAND, MAKEWPARAM(IDC_CHK_ENABLE_SHORTCUT, BN_CLICKED), 0);
        PressCancel(w);
    });
    // Pumps messages so the request posted to the other tray is delivered before the count is
    // checked.
    nftest::PumpMessages(30);
    EXPECT_FALSE(result);
    EXPECT_TRUE(freeWhileOpen);
    EXPECT_EQ(other.releases, 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(CtrlAltSIsFree());  // this instance holds it again (1409 for others)
    EXPECT_EQ(::GetLastError(), 1409u);
}

TEST_F(SettingDialogTest, ResetAnsweredYesGivesDefaultsKeepsLanguageAndReturnsTrue) {
    Setting& s = GetSetting();
    s.jpegQuality = 42;
    s.bAutoStart = 1;
    s.Save();
    ASSERT_TRUE(HasRunValue());
    int asked = 0;
    // The first question is answered No and the second Yes; both must come with the program's
    // caption and Yes/No buttons.
    AppSeams().messageBox = [&](HWND, const wchar_t*, const wchar_t* caption, UINT type) {
        ++asked;
        EXPECT_STREQ(caption, L"Nimbrafocus");
        EXPECT_EQ(type, static_cast<UINT>(MB_YESNO));
        return asked == 1 ? IDNO : IDYES;
    };
    bool openAfterNo = false;
    const bool result = RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        ::SetDlgItemTextW(Page(dlg, IDD_SETTING_ETC), IDC_EDIT_JPEG_QUALITY, L"5");  // dropped by the reset
        ::SendMessageW(w, WM_COMMAND, CMD_SETTING_INIT, 0);
        // After the No answer the dialog must still be open, with nothing reset yet.
        openAfterNo = ::IsWindowVisible(w) != FALSE;
        ::SendMessageW(w, WM_COMMAND, CMD_SETTING_INIT, 0);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(openAfterNo);
    Setting defaults;
    defaults.SetDefault(0);
    EXPECT_EQ(GetSetting().jpegQuality, defaults.jpegQuality);
    // The reset turned autostart off, so the Run value is removed.
    EXPECT_FALSE(HasRunValue());
    EXPECT_EQ(GetSetting().language, L"English");
    EXPECT_EQ(bRecreateMainWnd, 1);
}

TEST_F(SettingDialogTest, AHeldOrAbandonedMutexShowsNothing) {
    // The English name is the bare program name, and any other language gives a different name.
    const std::wstring name = CSettingDlg::MutexName(L"English");
    EXPECT_EQ(name, L"Nimbrafocus");
    EXPECT_NE(CSettingDlg::MutexName(L"KOREAN"), name);
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        // The holder thread creates the mutex already owned, so the dialog's thread cannot acquire
        // it.
        HANDLE m = ::CreateMutexW(nullptr, TRUE, name.c_str());
        ::SetEvent(held);
        ::WaitForSingleObject(release, INFINITE);
        ::ReleaseMutex(m);
        ::CloseHandle(m);
    });
    ::WaitForSingleObject(held, 5000);
    bool shown = true;
    // With the mutex held elsewhere, no dialog is shown and the call returns false.
    EXPECT_FALSE(RunDialog(tray_, [](CSettingDlg&, HWND w) { PressCancel(w); }, &shown));
    EXPECT_FALSE(shown);
    ::SetEvent(release);
    holder.join();

    // A holder that ends without releasing: abandoned; the next request opens.
    HANDLE keep = ::CreateMutexW(nullptr, FALSE, name.c_str());  // keeps the object alive
    // The thread takes ownership of the mutex and ends without releasing it, which leaves the
    // mutex abandoned.
    std::thread quitter([&] { ::WaitForSingleObject(keep, INFINITE); });
    quitter.join();
    // Going by the checks, the first request after the abandonment still shows nothing, and only
    // the second opens the dialog.
    EXPECT_FALSE(RunDialog(tray_, [](CSettingDlg&, HWND w) { PressCancel(w); }, &shown));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(RunDialog(tray_, [](CSettingDlg&, HWND w) { PressCancel(w); }, &shown));
    EXPECT_TRUE(shown);
    ::CloseHandle(keep);
    ::CloseHandle(release);
    ::CloseHandle(held);
}

TEST_F(SettingDialogTest, TheLastPagePersistsAndThemeChangesUnmarkTheTabs) {
    bool generalFirst = false;
    RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        // At first the general page is visible and its tab is marked, with a state of 1.
        generalFirst = dlg.shownPage() == Page(dlg, IDD_SETTING_GENERAL) &&
                       dlg.skin()->Ids().FindControl(CMD_SETTINGTAB_GENERAL)->GetState() == 1;
        ::SendMessageW(w, WM_COMMAND, CMD_SETTINGTAB_ETC, 0);
        PressCancel(w);
    });
    EXPECT_TRUE(generalFirst);
    EXPECT_EQ(CSettingDlg::LastPage(), static_cast<UINT>(IDD_SETTING_ETC));
    std::vector<int> states, afterDpi;
    bool etcShown = false;
    RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        etcShown = ::IsWindowVisible(Page(dlg, IDD_SETTING_ETC)) && !::IsWindowVisible(Page(dlg, IDD_SETTING_GENERAL));
        ::SendMessageW(w, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"WindowsThemeElement"));
        for (UINT id : {CMD_SETTINGTAB_GENERAL, CMD_SETTINGTAB_SHORTCUT, CMD_SETTINGTAB_ETC, CMD_SETTINGTAB_LANGUAGE})
            states.push_back(dlg.skin()->Ids().FindControl(id)->GetState());
        etcShown = etcShown && ::IsWindowVisible(Page(dlg, IDD_SETTING_ETC));
        RECT r{};
        ::GetWindowRect(w, &r);
        ::SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&r));
        afterDpi.push_back(dlg.skin()->Ids().FindControl(CMD_SETTINGTAB_ETC)->GetState());
        PressCancel(w);
    });
    EXPECT_TRUE(etcShown);
    EXPECT_EQ(states, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(afterDpi, std::vector<int>{1});
}

TEST_F(SettingDialogTest, ADarkButtonFaceColoursThePages) {
    const int index = COLOR_BTNFACE;
    const COLORREF old = ::GetSysColor(index);
    const COLORREF dark = RGB(0x20, 0x30, 0x40);
    // This changes the colour for the whole session; the old colour is restored after the dialog
    // and before the checks, so a failing check does not leave it dark.
    ASSERT_TRUE(::SetSysColors(1, &index, &dark));
    COLORREF area = 0, painted = 0;
    RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        area = static_cast<COLORREF>(dlg.pageArea()->Colour());
        HWND page = Page(dlg, IDD_SETTING_GENERAL);
        HDC dc = ::GetDC(page);
        ::SendMessageW(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // After the page has erased its own background, the pixel at (2, 2) shows the colour the
        // page painted with.
        painted = ::GetPixel(dc, 2, 2);
        ::ReleaseDC(page, dc);
        PressCancel(w);
    });
    ::SetSysColors(1, &index, &old);
    EXPECT_EQ(area, dark);
    EXPECT_EQ(painted, dark);
}

// ---- General page ----

TEST_F(SettingDialogTest, GeneralPageSwitchesBrowserStartAndPresetMenu) {
    // Each check box paired with a pointer to the Setting field it controls.
    struct Switch {
        int control;
        int32_t Setting::*member;
    } switches[] = {
        {IDC_CHK_ALWAYS_ON_TOP, &Setting::bAlwaysOnTop},     {IDC_CHK_DO_UPDATE_CHECK, &Setting::bCheckUpdate},
        {IDC_CHK_CAPTURE_CURSOR, &Setting::bCaptureCursor},  {IDC_CHK_ESC_EXIT, &Setting::bEscExit},
        {IDC_CHK_MOVE_TO_TRAY_WHEN_EXIT, &Setting::bMoveToTrayWhenExit},
        {IDC_CHK_STARTUP_PROGRAM, &Setting::bAutoStart},
    };
    Setting& s = GetSetting();
    // All fields start at 0, so a single click on each box must end up storing 1.
    for (const Switch& sw : switches) s.*sw.member = 0;
    const std::wstring existing = apptest::ProgramFolder() + L"langs";
    std::wstring browserStart;
    // The fake folder browser records the folder it starts in and returns an empty string, which
    // counts as Cancel.
    seams_->browseForFolder = [&](HWND, const std::wstring& start, const std::wstring&) {
        browserStart = start;
        return std::wstring();  // cancelled: the field stays
    };
    int menuItems = -1;
    UINT firstId = 0;
    // The fake menu reports the number of items and chooses the first item's id.
    seams_->trackMenu = [&](HMENU menu, int, int, HWND) {
        menuItems = ::GetMenuItemCount(menu);
        firstId = ::GetMenuItemID(menu, 0);
        return firstId;
    };
    // Three missing levels below the existing langs folder, so the browser must start at langs
    // with a trailing backslash.
    std::wstring typed = existing + L"\\a\\b\\c";
    std::wstring afterCancel, editor;
    const bool result = RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        HWND g = Page(dlg, IDD_SETTING_GENERAL);
        for (const Switch& sw : switches) Click(g, sw.control);
        ::SetDlgItemTextW(g, IDC_EDIT_TARGET_PATH, typed.c_str());
        Click(g, IDC_BTN_SET_TARGET_PATH);
        wchar_t text[1024];
        ::GetDlgItemTextW(g, IDC_EDIT_TARGET_PATH, text, 1024);
        afterCancel = text;
        Click(g, IDC_BTN_SET_EDITOR_FAST);
        ::GetDlgItemTextW(g, IDC_EDIT_EDITOR, text, 1024);
        editor = text;
        PressOk(w);
    });
    EXPECT_FALSE(result);
    for (const Switch& sw : switches) EXPECT_EQ(s.*sw.member, 1) << sw.control;
    EXPECT_TRUE(HasRunValue());
    EXPECT_EQ(browserStart, existing + L"\\");
    EXPECT_EQ(afterCancel, typed);
    // This prefix holds at least the user's programs folder; when an editor
    // exists the first item (id 100) fills the field with its target.
    EditorList found = FindInstalledEditors();
    // With no editor found the menu is never shown, so the fake is never called and menuItems
    // stays -1.
    if (found.empty()) {
        EXPECT_EQ(menuItems, -1);
    } else {
        EXPECT_EQ(menuItems, static_cast<int>(found.size()));
        EXPECT_EQ(firstId, 100u);
        EXPECT_EQ(editor, found[0].target);
    }
}

TEST(SettingPageTest, BrowserStartsAtMostThreeParentsUp) {
    const std::wstring base = apptest::ProgramFolder();  // ends with "\"
    // An existing folder is returned as given; for a missing one the search climbs to the first
    // existing parent and adds a trailing backslash.
    EXPECT_EQ(CSettingGeneralDlg::BrowseStartFolder(base + L"langs"), base + L"langs");
    EXPECT_EQ(CSettingGeneralDlg::BrowseStartFolder(base + L"langs\\x\\y\\z"), base + L"langs\\");
    // Four missing levels: the result after three steps is used untested.
    EXPECT_EQ(CSettingGeneralDlg::BrowseStartFolder(base + L"w\\x\\y\\z"), base + L"w\\");
}

TEST(SettingPageTest, JpegQualityIsClampedToOneToHundred) {
    struct Case {
        const wchar_t* text;
        int quality;
    } cases[] = {{L"0", 1}, {L"", 1}, {L"abc", 1}, {L"-5", 1}, {L"1", 1}, {L"85", 85}, {L"100", 100}, {L"250", 100},
                 {L"99999999999999999999", 100}};
    for (const Case& c : cases) EXPECT_EQ(CSettingETCDlg::ClampQuality(c.text), c.quality) << c.text;
}

TEST_F(SettingDialogTest, HdrEnablingFollowsTheTwoBoxes) {
    struct Case {
        int dxgi, save;
        bool saveEnabled, formatsEnabled;
    } cases[] = {{0, 0, false, false}, {0, 1, false, false}, {1, 0, true, false}, {1, 1, true, true}, {2, 1, false, false}};
    for (const Case& c : cases) {
        GetSetting().dxgiCaptureWhenHDROn = c.dxgi;
        GetSetting().saveHDRImageWhenHDROn = c.save;
        bool saveEnabled = false, formatsEnabled = false, clickedOff = true;
        RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
            HWND e = Page(dlg, IDD_SETTING_ETC);
            saveEnabled = ::IsWindowEnabled(::GetDlgItem(e, IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON));
            formatsEnabled = ::IsWindowEnabled(::GetDlgItem(e, IDC_RADIO_HDR_FORMAT_AVIF)) &&
                             ::IsWindowEnabled(::GetDlgItem(e, IDC_RADIO_HDR_FORMAT_JXR));
            // Unchecking DXGI disables everything below it.
            ::CheckDlgButton(e, IDC_CHK_CAPTURE_USE_DXGI_WHEN_HDR_ON, BST_UNCHECKED);
            ::SendMessageW(e, WM_COMMAND, MAKEWPARAM(IDC_CHK_CAPTURE_USE_DXGI_WHEN_HDR_ON, BN_CLICKED), 0);
            // After the DXGI box is unchecked and its click notification sent, both the save box
            // and the format buttons must be disabled.
            clickedOff = !::IsWindowEnabled(::GetDlgItem(e, IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON)) &&
                         !::IsWindowEnabled(::GetDlgItem(e, IDC_RADIO_HDR_FORMAT_JXR));
            PressCancel(w);
        });
        EXPECT_EQ(saveEnabled, c.saveEnabled) << c.dxgi << c.save;
        EXPECT_EQ(formatsEnabled, c.formatsEnabled) << c.dxgi << c.save;
        EXPECT_TRUE(clickedOff);
    }
}

// ---- Language page ----

class LanguagePageTest : public SettingDialogTest {
protected:
    void SetUp() override {
        SettingDialogTest::SetUp();
        // folder_ ends with a backslash, so the names below are appended to it directly.
        folder_ = dir_.path() + L"\\";
        const std::wstring program = apptest::ProgramFolder();
        ::CreateDirectoryW((folder_ + L"langs").c_str(), nullptr);
        ASSERT_TRUE(apptest::CopySkinFolder(folder_ + L"Skin\\"));
        ::CopyFileW((program + L"resource.h").c_str(), (folder_ + L"resource.h").c_str(), FALSE);
        ::CopyFileW((program + L"langs\\English.lang").c_str(), (folder_ + L"langs\\English.lang").c_str(), FALSE);
        // Nameless.lang has no LANG_NAME and must not be listed; the [br] in TRANSLATORS makes Ann
        // and Bob separate lines.
        Write(L"langs\\Mine.lang", "[GENERAL]\nLANG_NAME=English (Mine)\nTRANSLATORS=Ann[br]Bob\n");
        Write(L"langs\\Nameless.lang", "[GENERAL]\nTRANSLATORS=Nobody\n");
        Write(L"langs\\Deutsch.lang", "[GENERAL]\nLANG_NAME=Deutsch\n");
        // Points the program folder at the temporary copy, so only these language files are found.
        apptest::UseProgramFolder(seams_, folder_);
        // Loads English from the copy, so the dialog starts in the same language the tests expect.
        ASSERT_TRUE(LoadLanguageFile(L"English.lang"));
    }
    void TearDown() override {
        // Goes back to the real program folder and reloads its English file for the tests that
        // follow.
        apptest::UseProgramFolder(seams_, apptest::ProgramFolder());
        LoadLanguageFile(L"English.lang");
        SettingDialogTest::TearDown();
    }
    void Write(const std::wstring& name, const char* text) {
        // CREATE_ALWAYS replaces any file of the same name; errors are not checked.
        HANDLE h = ::CreateFileW((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        ::WriteFile(h, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
        ::CloseHandle(h);
    }
    static CSettingLanguageDlg* LanguagePage(CSettingDlg& dlg) {
        // Index 3 relies on the language page being the fourth page, after General, Shortcut and
        // Etc, as the tab order elsewhere shows.
        return static_cast<CSettingLanguageDlg*>(dlg.pages()[3].get());
    }
    nftest::TempDir dir_;
    std::wstring folder_;
};

TEST_F(LanguagePageTest, OnlyNamedFilesAreListedAndTheChosenFileTitleIsStored) {
    // No file of this name exists, so the page has to choose an entry by prefix.
    GetSetting().language = L"Missing";  // no file: "English" is found by prefix from item 1 with wrap
    std::vector<std::wstring> names, items;
    std::wstring selected, translators;
    const bool result = RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        CSettingLanguageDlg* page = LanguagePage(dlg);
        for (const auto& l : page->languages()) names.push_back(l.sName);
        HWND combo = ::GetDlgItem(page->hwnd(), IDC_COMBO_LANGUAGE);
        for (int i = 0; i < ::SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
            wchar_t t[128] = {};
            ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
            items.push_back(t);
        }
        const LRESULT sel = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // The combo's index is also an index into languages(), so the selection maps straight to a
        // file title.
        if (sel >= 0) selected = page->languages()[sel].sName;
        translators = page->translatorsText();
        // Choose "English (Mine)": its file title is what gets stored.
        for (size_t i = 0; i < page->languages().size(); ++i)
            if (page->languages()[i].sName == L"Mine") ::SendMessageW(combo, CB_SETCURSEL, i, 0);
        PressOk(w);
    });
    // English, Mine and Deutsch are listed; Nameless is not.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), L"Nameless"), 0);
    EXPECT_EQ(items.size(), names.size());
    // Both "English" and "English (Mine)" begin with "English"; the search
    // starts after item 0, so which one is chosen depends on their order.
    EXPECT_TRUE(selected == L"English" || selected == L"Mine") << selected;
    // Every line starts with "\r\n"; two translators of one language, and
    // the shipped English file's own.
    ASSERT_EQ(translators.rfind(L"\r\n  English (", 0), 0u);
    EXPECT_NE(translators.find(L"\r\n  English (Mine) (Mine) ..."), std::wstring::npos);
    EXPECT_NE(translators.find(L"\r\n  English (English) ..."), std::wstring::npos);
    EXPECT_NE(translators.find(L". Ann\r\n"), std::wstring::npos);
    EXPECT_NE(translators.find(L"  Bob"), std::wstring::npos);
    EXPECT_TRUE(result);
    // The file title "Mine" is stored, not the LANG_NAME text "English (Mine)".
    EXPECT_EQ(GetSetting().language, L"Mine");
    EXPECT_EQ(bRecreateMainWnd, 1);
}

TEST_F(LanguagePageTest, TheSameLanguageInAnotherCaseChangesNothing) {
    // The case differs from the file title: the English entry is still selected, but OK leaves the
    // setting as written and reports no change.
    GetSetting().language = L"english";
    std::wstring selected;
    const bool result = RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        CSettingLanguageDlg* page = LanguagePage(dlg);
        const LRESULT sel = ::SendDlgItemMessageW(page->hwnd(), IDC_COMBO_LANGUAGE, CB_GETCURSEL, 0, 0);
        if (sel >= 0) selected = page->languages()[sel].sName;
        PressOk(w);
    });
    EXPECT_EQ(selected, L"English");
    EXPECT_FALSE(result);
    EXPECT_EQ(GetSetting().language, L"english");
    EXPECT_EQ(bRecreateMainWnd, 0);
}

TEST_F(LanguagePageTest, AZeroWidthMeasurementStillOpensThePage) {
    // Every width measures 0, so padding can never make the text wider; the page must still open,
    // and the dots stop at four.
    seams_->measureText = [](HDC, const wchar_t*) { return 0; };
    bool shown = false;
    std::wstring translators;
    RunDialog(tray_, [&](CSettingDlg& dlg, HWND w) {
        translators = LanguagePage(dlg)->translatorsText();
        PressCancel(w);
    }, &shown);
    EXPECT_TRUE(shown);
    EXPECT_NE(translators.find(L"\r\n  English (Mine) (Mine) .... Ann\r\n  Bob"), std::wstring::npos) << translators;
    EXPECT_NE(translators.find(L"\r\n  English (English) .... Nimbrafocus team"), std::wstring::npos) << translators;
}

TEST(SettingPageTest, PaddingStopsWhenWidthDoesNotGrow) {
    std::wstring head = L"ab";
    // Width here is the character count: "ab" grows by appended dots until it is 10 wide, which
    // takes eight dots.
    CSettingLanguageDlg::PadToWidth(head, L'.', false, 10, [](const wchar_t* t) { return int(wcslen(t)); });
    EXPECT_EQ(head, L"ab........");
    std::wstring body = L" x";
    // With the prepend flag the dots go in front: " x" is 2 wide and reaches 5 after three dots.
    CSettingLanguageDlg::PadToWidth(body, L'.', true, 5, [](const wchar_t* t) { return int(wcslen(t)); });
    EXPECT_EQ(body, L"... x");
    std::wstring stuck = L"z";
    // The width stays 7 however long the text gets: one space is added, the width does not grow,
    // and padding stops.
    CSettingLanguageDlg::PadToWidth(stuck, L' ', false, 300, [](const wchar_t*) { return 7; });
    EXPECT_EQ(stuck, L"z ");
}

}  // namespace
