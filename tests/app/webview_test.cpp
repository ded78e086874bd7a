// The web-view host binding with the real Webvine.x64.dll (which reports
// no runtime under Wine) and a stand-in library whose runtime is
// "installed"; the about box and the web-page capture dialog on top.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "app/CAboutDlg.h"
#include "app/CAutoBrowserDlg.h"
#include "app/CWebViewHost.h"
#include "app/Setting.h"
#include "app/WebResource.h"
#include "tests/app/stub/StubWebvineState.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::wstring> g_opened;
// Every open that reaches the shell seam is recorded here as the file, then a space and the
// parameters if any were given. SetUp clears it, so each test sees only its own opens.
HINSTANCE RecordShell(const wchar_t* file, const wchar_t* params, int) {
    g_opened.push_back(std::wstring(file ? file : L"") + (params ? std::wstring(L" ") + params : L""));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// NF_STUB_WEBVINE is a narrow string macro; the L"" before it makes it a wide literal. Forward
// slashes become backslashes so the path is in Windows form for LoadLibraryW and for the host
// calls that take it.
std::wstring StubPath() {
    std::wstring p = L"" NF_STUB_WEBVINE;
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p;
}

// The state of the stand-in the host loads (the copy in a test's program
// folder is a module of its own).
HMODULE g_stubModule = nullptr;
// Returns the state block exported by the cached stub module through StubState, or null if that
// export is missing. UseStubLibrary points the cache at the copied module, so afterwards this
// reads the state of the copy the host loads.
StubWebViewState* Stub() {
    if (!g_stubModule) g_stubModule = ::LoadLibraryW(StubPath().c_str());  // kept loaded: the state lives in it
    auto fn = reinterpret_cast<StubStateFn>(reinterpret_cast<void*>(::GetProcAddress(g_stubModule, "StubState")));
    return fn ? fn() : nullptr;
}

// A visible top-level STATIC window that the hosts and dialogs use as their parent. The destructor
// destroys it, which also takes down any children created under it.
class Parent {
public:
    Parent() {
        hwnd = ::CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    ~Parent() { ::DestroyWindow(hwnd); }
    HWND hwnd;
};

class WebViewTest : public ::testing::Test {
protected:
    // Each test starts from the app defaults and sends shell opens to RecordShell. It sets the
    // stub's mode to "view" through NF_STUB_WEBVIEW and resets the stub state, so counts and lists
    // from earlier tests do not carry over.
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        seams_->shellOpen = RecordShell;
        g_opened.clear();
        ::SetEnvironmentVariableW(L"NF_STUB_WEBVIEW", L"view");
        StubWebViewState* s = Stub();
        ASSERT_NE(s, nullptr);
        *s = StubWebViewState{};
    }
    // Frees the copied module and clears the cache. Without this, the next test's Stub() would
    // hand back a handle to a freed module instead of loading the original stub again.
    void TearDown() override {
        apptest::EndWithDefaults();
        if (copy_) {
            ::FreeLibrary(copy_);
            g_stubModule = nullptr;
        }
    }
    // A program folder whose data\Webvine.x64.dll is the stand-in.
    void UseStubLibrary() {
        ::CreateDirectoryW(folder_.file(L"data").c_str(), nullptr);
        // FALSE lets the copy overwrite a file that is already there.
        ASSERT_TRUE(::CopyFileW(StubPath().c_str(), folder_.file(L"data\\Webvine.x64.dll").c_str(), FALSE));
        apptest::UseProgramFolder(seams_, folder_.path() + L"\\");
        // Loads the copy by the same path the host will use. The host then gets this same module
        // instance, and Stub() reads the state the host writes.
        copy_ = ::LoadLibraryW(folder_.file(L"data\\Webvine.x64.dll").c_str());
        ASSERT_NE(copy_, nullptr);
        g_stubModule = copy_;
        *Stub() = StubWebViewState{};
    }
    AppSeamsOverride seams_;
    nftest::TempDir folder_;
    HMODULE copy_ = nullptr;
};

// Each case fails Create at a different stage: a missing file, a library without the expected
// export, the real library with no runtime and no prompt, and the stub in "null" mode returning no
// object. After any failure, Move and Navigate fail with WEBVIEW_ERR_NO_WINDOW, which replaces the
// Create error.
TEST_F(WebViewTest, HostFailuresGiveTheirCodesAndLeaveMoveAndNavigateRefused) {
    const std::wstring realDll = GetWebHostDllPath();
    ASSERT_TRUE(nftest::FileExists(realDll));
    Parent parent;
    struct Case { std::wstring path; uint8_t prompt; const char* mode; uint32_t code; };
    const Case cases[] = {
        {L"C:\\no\\such\\Webvine.x64.dll", 1, "view", WEBVIEW_ERR_LOAD_LIBRARY},
        {L"kernel32.dll", 1, "view", WEBVIEW_ERR_MISSING_EXPORT},
        {realDll, 0, "view", WEBVIEW_ERR_NOT_INSTALLED},  // no runtime on Wine, no prompt asked for
        {StubPath(), 1, "null", WEBVIEW_ERR_NO_OBJECT},
    };
    for (const Case& c : cases) {
        ::SetEnvironmentVariableA("NF_STUB_WEBVIEW", c.mode);
        CWebViewHost host;
        SWebViewParams params = MakeWebViewParams(parent.hwnd, RECT{0, 0, 100, 100});
        // With the prompt off, a missing runtime becomes a failure code. With the default params,
        // the next test gets the help window instead.
        params.bShowInstallPrompt = c.prompt;
        EXPECT_FALSE(host.Create(c.path, params, nullptr)) << c.mode;
        // The second member of the error pair is 0 in every case. std::hex makes a mismatch print
        // the code in hex.
        EXPECT_EQ(host.error(), XErrorPair(c.code, 0)) << std::hex << c.code;
        EXPECT_EQ(host.view(), nullptr);
        EXPECT_FALSE(host.Move(RECT{0, 0, 10, 10}));
        EXPECT_EQ(host.error().code, WEBVIEW_ERR_NO_WINDOW);
        EXPECT_FALSE(host.Navigate(L"https://example.com/"));
        EXPECT_EQ(host.error().code, WEBVIEW_ERR_NO_WINDOW);
    }
    // IsInstalled is answered per library path. It is false for the real library here and for a
    // nonexistent file, and true for the stub.
    EXPECT_FALSE(CWebViewHost::IsInstalled(realDll));
    EXPECT_TRUE(CWebViewHost::IsInstalled(StubPath()));
    EXPECT_FALSE(CWebViewHost::IsInstalled(L"C:\\no\\such.dll"));
}

// With the default params, Create on the real library succeeds without a runtime. A window of
// class WebView2InstWndClass sits at the requested rectangle, and Navigate and Move both succeed
// against it.
TEST_F(WebViewTest, WithoutTheRuntimeTheHelpWindowTakesTheViewsPlace) {
    Parent parent;
    CWebViewHost host;
    ASSERT_TRUE(host.Create(GetWebHostDllPath(), MakeWebViewParams(parent.hwnd, RECT{20, 30, 220, 130}), nullptr));
    ASSERT_NE(host.instWnd(), nullptr);
    HWND help = ::FindWindowExW(parent.hwnd, nullptr, L"WebView2InstWndClass", nullptr);
    ASSERT_EQ(help, host.instWnd()->hwnd());
    EXPECT_TRUE(::IsWindowVisible(help));
    EXPECT_EQ(host.instWnd()->text(), L"Error. WebView2 is not installed.");
    RECT rc{};
    ::GetWindowRect(help, &rc);
    ::MapWindowPoints(nullptr, parent.hwnd, reinterpret_cast<POINT*>(&rc), 2);
    // RECT{20, 30, 220, 130} mapped into the parent's client coordinates gives left 20 and bottom
    // 130.
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.bottom, 130);
    EXPECT_TRUE(host.Navigate(L"https://example.com/"));
    EXPECT_TRUE(host.Move(RECT{5, 6, 105, 56}));
    ::GetWindowRect(help, &rc);
    ::MapWindowPoints(nullptr, parent.hwnd, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 5);
    // Moving to {5, 6, 105, 56} gives width 105 - 5 = 100.
    EXPECT_EQ(rc.right - rc.left, 100);
    ::UpdateWindow(help);  // paints without trouble

    // A release without a press opens nothing; press and release once.
    ::SendMessageW(help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(g_opened.empty());
    ::SendMessageW(help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ::SendMessageW(help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Only a button-up that follows a button-down opens the page. The second button-up after the
    // pair adds nothing, so exactly one entry is recorded.
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], WebViewHelpPageUrl());
    EXPECT_NE(g_opened[0].find(L"/kb/how-to-install-webview2/"), std::wstring::npos);
}

// The stub in "view" mode receives the host's Move and Navigate. A Navigate failure forced through
// the stub state shows up as the host error. Both views write to the same state block, so the
// counts cover both.
TEST_F(WebViewTest, ViewCallsAreForwardedAndItsErrorsKept) {
    Parent parent;
    StubWebViewState* s = Stub();
    {
        CWebViewHost host;
        ASSERT_TRUE(host.Create(StubPath(), MakeWebViewParams(parent.hwnd, RECT{0, 0, 50, 50}), nullptr));
        ASSERT_NE(host.view(), nullptr);
        EXPECT_TRUE(host.Move(RECT{1, 2, 3, 4}));
        EXPECT_TRUE(host.Navigate(L"https://example.com/a"));
        s->failNavigate = true;
        s->lastError = WEBVIEW_ERR_NAVIGATE;
        EXPECT_FALSE(host.Navigate(L"https://example.com/b"));
        EXPECT_EQ(host.error(), XErrorPair(WEBVIEW_ERR_NAVIGATE, 0));
        // A second Create tears the first view down.
        s->failNavigate = false;
        ASSERT_TRUE(host.Create(StubPath(), MakeWebViewParams(parent.hwnd, RECT{0, 0, 50, 50}), nullptr));
        // Re-creating destroys the first view; the second is destroyed when the host leaves scope,
        // which brings the count to 2.
        EXPECT_EQ(s->destroyed, 1);
    }
    EXPECT_EQ(s->destroyed, 2);
    ASSERT_EQ(s->moves.size(), 1u);
    EXPECT_EQ(s->moves[0].right, 3);
    // The failed navigation to /b is still recorded. Only the first view's Move appears, because
    // the second view got none.
    EXPECT_EQ(s->navigations, (std::vector<std::wstring>{L"https://example.com/a", L"https://example.com/b"}));
}

// CheckWebHostLibrary reports through message boxes. An empty program folder gives the fixed
// English error even when the language is KOREAN. The real library asks a yes/no question, and the
// stub passes without any box.
TEST_F(WebViewTest, CheckTellsWhatIsMissing) {
    // No library file: the fixed English message without an owner, whatever
    // the language.
    GetSetting().language = L"KOREAN";
    apptest::UseProgramFolder(seams_, folder_.path() + L"\\");
    {
        apptest::BoxCatcher boxes(L"Nimbrafocus", true);
        EXPECT_FALSE(CheckWebHostLibrary(nullptr));
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_NE(boxes.texts()[0].find(L"Error. Cannot load Webvine.dll. Exit."), std::wstring::npos);
    }
    // The real library without a runtime: the question, answered no.
    GetSetting().language = L"English";
    apptest::UseProgramFolder(seams_, apptest::ProgramFolder());
    {
        apptest::BoxCatcher boxes(L"Nimbrafocus", true);
        EXPECT_FALSE(CheckWebHostLibrary(nullptr));
        ASSERT_EQ(boxes.texts().size(), 1u);
        // The question (its text is drawn by the box, not a child window).
        EXPECT_NE(boxes.texts()[0].find(L"\nYes\nNo"), std::wstring::npos) << boxes.texts()[0];
    }
    // Answering no to the question opens no help page.
    EXPECT_TRUE(g_opened.empty());
    UseStubLibrary();
    EXPECT_TRUE(CheckWebHostLibrary(nullptr));
}

// MakeBold does nothing while the control has no font. Otherwise each call makes a new bold font
// from the current one and sets it, so two calls leave two fonts with no reuse between them.
TEST_F(WebViewTest, DialogLookMakesBoldCopies) {
    Parent parent;
    HWND label = ::CreateWindowExW(0, L"STATIC", L"x", WS_CHILD, 0, 0, 10, 10, parent.hwnd, nullptr, nullptr, nullptr);
    DialogLook look;
    look.MakeBold(label);  // no font yet: nothing
    EXPECT_EQ(look.fontCount(), 0u);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    look.MakeBold(label);
    look.MakeBold(label);
    EXPECT_EQ(look.fontCount(), 2u);
    LOGFONTW lf{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_NE(look.faceBrush(), nullptr);
}

TEST(WebCapture, TypedAddresses) {
    struct Case { const wchar_t* typed; const wchar_t* url; };
    const Case cases[] = {
        {L"  example.com  ", L"https://example.com"},
        {L"HTTP://X.com/P", L"HTTP://X.com/P"},
        {L"https://a.b/c", L"https://a.b/c"},
        {L"http:/", L"https://http:/"},  // shorter than 7: always prefixed
        {L"ftp://host/file", L"https://ftp://host/file"},
        {L"   ", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeTypedUrl(c.typed), c.url) << c.typed;
    // ScreenshotFormatFor returns 1 only for a lowercase ".png" ending; ".PNG" and ".jpg" both
    // give 0.
    EXPECT_EQ(ScreenshotFormatFor(L"C:\\x\\Cap 1.png"), 1);
    EXPECT_EQ(ScreenshotFormatFor(L"C:\\x\\Cap 1.PNG"), 0);
    EXPECT_EQ(ScreenshotFormatFor(L"C:\\x\\Cap 1.jpg"), 0);
}

// Opening the dialog navigates to sLastUrl at once. Typing, capturing, the back and forward
// buttons, page requests to open URLs, and closing then reopening are each checked against the
// stub state and the shell record.
TEST_F(WebViewTest, WebCaptureDialogNavigatesCapturesAndOpensOnlyWebUrls) {
    UseStubLibrary();
    Setting& s = GetSetting();
    s.sTargetPath = folder_.path();
    s.sLastUrl = L"https://start.example/";
    s.jpegQuality = 77;
    Parent main;
    std::unique_ptr<CAutoBrowserDlg> slot;
    ShowWebCapture(main.hwnd, slot);
    ASSERT_TRUE(slot && slot->hwnd());
    EXPECT_TRUE(::IsWindowVisible(slot->hwnd()));
    StubWebViewState* st = Stub();
    ASSERT_EQ(st->navigations.size(), 1u);
    EXPECT_EQ(st->navigations[0], L"https://start.example/");
    // The view fills what the layout leaves below the two rows (each row 30
    // high with 3 around it, the view 3 inside).
    RECT view{};
    ::GetWindowRect(slot->webView().view()->GetHwnd(), &view);
    ::MapWindowPoints(nullptr, slot->hwnd(), reinterpret_cast<POINT*>(&view), 2);
    // (3 + 30 + 3) for each of the two rows, plus the 3 inside the view, gives 36 * 2 + 3 = 75.
    EXPECT_EQ(view.top, 75);

    // Enter in the address box goes.
    HWND edit = ::GetDlgItem(slot->hwnd(), IDC_EDIT_URL);
    ::SetWindowTextW(edit, L"example.com");
    ::SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    // Pumps messages so whatever the Enter key set in motion runs before the checks.
    nftest::PumpMessages(50);
    EXPECT_EQ(st->navigations.back(), L"https://example.com");
    // The typed address, once completed, is also saved as the last URL.
    EXPECT_EQ(s.sLastUrl, L"https://example.com");

    // Capture: PNG with format 2, else JPEG at the quality; recent list.
    for (int format : {2, 0}) {
        s.format = format;
        ::SendMessageW(slot->hwnd(), WM_COMMAND, IDC_BTN_CAPTURE_PAGE, 0);
        ASSERT_FALSE(st->shots.empty());
        const StubShot shot = st->shots.back();
        EXPECT_EQ(shot.format, format == 2 ? 1 : 0);
        EXPECT_EQ(shot.quality, 77);
        EXPECT_EQ(shot.path.substr(shot.path.size() - 4), format == 2 ? L".png" : L".jpg");
        // The newest capture is first in the recent files.
        EXPECT_EQ(LoadRecentFiles().at(0), shot.path);
    }
    // A target tree removed while the program runs is made again first.
    s.sTargetPath = folder_.path() + L"\\web\\shots";
    ::SendMessageW(slot->hwnd(), WM_COMMAND, IDC_BTN_CAPTURE_PAGE, 0);
    EXPECT_TRUE(nftest::FileExists(st->shots.back().path)) << st->shots.back().path;
    EXPECT_EQ(st->shots.back().path.rfind(s.sTargetPath + L"\\Cap ", 0), 0u);
    ::SendMessageW(slot->hwnd(), WM_COMMAND, IDC_BTN_BACK, 0);
    ::SendMessageW(slot->hwnd(), WM_COMMAND, IDC_BTN_FORWARD, 0);
    EXPECT_EQ(st->backs, 1);
    EXPECT_EQ(st->forwards, 1);

    // Pages ask for any URL; only web addresses reach the shell.
    for (const wchar_t* url : {L"https://ok.example/a", L"http://ok.example/b", L"javascript:alert(1)",
                               L"file:///C:/Windows/notepad.exe", L"C:\\Windows\\notepad.exe", L"ms-settings:",
                               L"calc:", L"https://bad.example/a b"})
        st->callback->OnOpenUrl(url);
    // Only http and https addresses without spaces reach the shell. The javascript:, file:, bare
    // path, ms-settings:, calc: and space-containing requests are all dropped.
    EXPECT_EQ(g_opened, (std::vector<std::wstring>{L"https://ok.example/a", L"http://ok.example/b"}));
    // A navigation that starts inside the page rewrites the address box.
    st->callback->OnNavigationStarting(L"https://moved.example/");
    wchar_t text[256] = {};
    ::GetWindowTextW(edit, text, 256);
    EXPECT_STREQ(text, L"https://moved.example/");

    // The close box only hides; the command shows the same dialog again.
    HWND first = slot->hwnd();
    ::SendMessageW(first, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(::IsWindowVisible(first));
    ShowWebCapture(main.hwnd, slot);
    // Reopening reuses the hidden dialog rather than creating a new one.
    EXPECT_EQ(slot->hwnd(), first);
    EXPECT_TRUE(::IsWindowVisible(first));
    slot.reset();
    // Resetting the slot destroys the dialog, and its view is destroyed exactly once.
    EXPECT_EQ(st->destroyed, 1);
}

// The real library has no runtime here, so there is no view to capture from. The capture leaves no
// "Cap *" file in the target folder and does not change the recent list.
TEST_F(WebViewTest, WebCaptureWithoutViewDeletesItsFileAndAddsNothing) {
    GetSetting().sTargetPath = folder_.path();
    Parent main;
    CAutoBrowserDlg dlg;  // the real library: no runtime, the help window
    ASSERT_TRUE(dlg.Create(main.hwnd));
    EXPECT_EQ(dlg.webView().view(), nullptr);
    ASSERT_NE(dlg.webView().instWnd(), nullptr);
    const auto before = LoadRecentFiles();
    ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDC_BTN_CAPTURE_PAGE, 0);
    EXPECT_EQ(LoadRecentFiles(), before);
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((folder_.path() + L"\\Cap *").c_str(), &fd);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
}

TEST_F(WebViewTest, AboutBoxShowsTheLicencePageAndVersion) {
    UseStubLibrary();
    EXPECT_EQ(CAboutDlg::LicenseUrl().rfind(L"file:///", 0), 0u);
    EXPECT_NE(CAboutDlg::LicenseUrl().find(L"license_eng.html"), std::wstring::npos);
    GetSetting().language = L"KOREAN";
    EXPECT_NE(CAboutDlg::LicenseUrl().find(L"license_kor.html"), std::wstring::npos);
    GetSetting().language = L"English";

    // These are static because the timer callback is a captureless lambda converted to a
    // TIMERPROC, so it cannot capture locals.
    static HWND slot;
    static std::wstring version;
    slot = nullptr;
    version.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        // The slot stays null until the box fills it in, so ticks before the dialog exists do
        // nothing.
        if (!slot) return;
        wchar_t text[256] = {};
        ::GetDlgItemTextW(slot, IDC_STATIC_VERSION, text, 256);
        version = text;
        ::SendMessageW(slot, WM_COMMAND, IDC_BTN_HOME, 0);
        ::PostMessageW(slot, WM_COMMAND, IDOK, 0);
    });
    // The Home command is sent first and runs at once; IDOK is posted, so the box closes only
    // after that command has been handled.
    EXPECT_EQ(ShowAboutBox(nullptr, &slot), IDOK);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(slot, nullptr);  // cleared when the box is gone
    EXPECT_EQ(version.rfind(L"Nimbrafocus ", 0), 0u) << version;
    StubWebViewState* st = Stub();
    ASSERT_FALSE(st->navigations.empty());
    // The view's first navigation is to the licence page, and closing the box destroys the view
    // once.
    EXPECT_EQ(st->navigations[0], CAboutDlg::LicenseUrl());
    EXPECT_EQ(st->destroyed, 1);
    ASSERT_FALSE(g_opened.empty());
    // Home opens the product page through the shell.
    EXPECT_EQ(g_opened[0], ProductPageUrl());
}

}  // namespace
