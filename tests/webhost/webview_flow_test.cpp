// A view's life against the stand-in runtime: environment and controller
// creation, the first page, navigation rules, new windows, page events,
// history and screenshots, all through the real Webvine.x64.dll.
#include "tests/webhost/WebvineFixture.h"

#include <shlobj.h>

using namespace webhosttest;

namespace {

// Returns the path the shell reports for a known folder, or the marker text "(none)" when the
// lookup fails, so a failed lookup can never equal a real folder path. The shell allocates the
// buffer, so it is copied into the string before CoTaskMemFree releases it.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    if (FAILED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) return L"(none)";
    std::wstring p = path;
    ::CoTaskMemFree(path);
    return p;
}

}  // namespace

TEST_F(WebViewFlowTest, RuntimeFoundThroughTheBrowserFolderCountsAsInstalled) {
    EXPECT_TRUE(webViewInstalled_());
}

// Each case pairs an integrity setting with what the runtime must receive. The normal view gets no
// browser arguments and the LocalAppData root. The low-integrity view gets the extra argument and
// the LocalAppDataLow root. Both cases expect the same target version.
TEST_F(WebViewFlowTest, EnvironmentOptionsAndUserDataFolder) {
    struct Case {
        bool low;
        const wchar_t* arguments;
        const KNOWNFOLDERID* folder;
    } cases[] = {
        {false, L"", &FOLDERID_LocalAppData},
        {true, L"--disable-features=msSmartScreenProtection", &FOLDERID_LocalAppDataLow},
    };
    // Every case ends with Destroy, so the next NewView starts a new view and sets the environment
    // options again.
    for (const Case& c : cases) {
        SWebViewParams p = Params();
        p.bLowIntegrity = c.low;
        IWebView* v = NewView(p, nullptr);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(state_->targetVersion, L"91.0.864.35");
        EXPECT_EQ(state_->browserArguments, c.arguments);
        // The folder itself, nothing appended.
        EXPECT_EQ(state_->userDataFolder, KnownFolder(*c.folder));
        v->Destroy();
        Forget(v);
    }
}

// Navigate succeeds before the controller exists, but nothing reaches the page yet. Of the three
// queued URLs only the last is loaded once creation completes. Show and GoBack have no effect
// until then.
TEST_F(WebViewFlowTest, LastPendingUrlLoadsOnceTheControllerIsReady) {
    RecordingCallback cb;
    SWebViewParams p = Params();
    p.bHideStatusBar = 1;
    IWebView* v = NewView(p, &cb);
    ASSERT_NE(v, nullptr);
    for (const wchar_t* url : {L"https://a.example/1", L"https://a.example/2", L"https://a.example/3"})
        EXPECT_TRUE(v->Navigate(url));
    EXPECT_TRUE(state_->navigations.empty());
    v->Show(true);  // before the controller: nothing happens
    EXPECT_FALSE(state_->isVisible);
    EXPECT_FALSE(v->GoBack());

    // Creation runs in two steps: the environment first, then the controller. The controller is
    // parented to the view's own window, not to the host's parent.
    ASSERT_EQ(completeEnvironment_(S_OK), S_OK);
    EXPECT_EQ(state_->controllerParent, v->GetHwnd());
    ASSERT_EQ(completeController_(S_OK), S_OK);
    EXPECT_EQ(state_->navigations, std::vector<std::wstring>{L"https://a.example/3"});
    EXPECT_EQ(v->GetLastError(), 0u);
    // isVisible is true with no Show call after creation, and the status bar is off because
    // bHideStatusBar was set.
    EXPECT_TRUE(state_->isVisible);
    EXPECT_FALSE(state_->statusBarEnabled);
    // The view sits at (10, 20) in its parent; the page fills the view.
    RECT expected{0, 0, 400, 300};
    EXPECT_TRUE(EqualRect(&state_->bounds, &expected));

    // Ready: straight to the page object, with the runtime's refusals mapped.
    EXPECT_TRUE(v->Navigate(L"https://a.example/4"));
    EXPECT_EQ(state_->navigations.back(), L"https://a.example/4");
    // The runtime's refusals map to two codes. E_INVALIDARG gives WEBVIEW_ERR_INVALID_URL
    // (0xBADF5006), and any other failure gives WEBVIEW_ERR_NAVIGATE (0xBADF5007).
    state_->navigateResult = E_INVALIDARG;
    EXPECT_FALSE(v->Navigate(L"not a url"));
    EXPECT_EQ(v->GetLastError(), 0xBADF5006u);
    state_->navigateResult = E_FAIL;
    EXPECT_FALSE(v->Navigate(L"https://a.example/5"));
    EXPECT_EQ(v->GetLastError(), 0xBADF5007u);
}

// Three ways creation can fail: the first page, the controller and the environment. The first two
// leave WEBVIEW_ERR_INITIALIZE. The second and third also write a trace line that names the
// failing step and its HRESULT.
TEST_F(WebViewFlowTest, FailedFirstPageOrControllerLeavesTheViewPending) {
    // The trace window collects the library's trace output, so the test can check the last line
    // written.
    nftest::TraceViewerWindow trace;
    ASSERT_TRUE(trace.ok());
    {
        IWebView* v = NewView(Params(), nullptr);
        ASSERT_TRUE(v->Navigate(L"https://a.example/"));
        state_->navigateResult = E_FAIL;
        ASSERT_EQ(completeEnvironment_(S_OK), S_OK);
        ASSERT_EQ(completeController_(S_OK), S_OK);
        EXPECT_EQ(v->GetLastError(), 0xBADF5008u);
        EXPECT_TRUE(v->Navigate(L"https://a.example/again"));  // still kept for later
        // The one recorded navigation is the failed first page. The later Navigate is accepted and
        // kept, but not sent.
        EXPECT_EQ(state_->navigations.size(), 1u);
        // A view whose first page failed refuses screenshots.
        EXPECT_FALSE(v->CaptureScreenshot(L"C:\\never.png", 1, 0));
    }
    // Reset here, so that in the second block only the controller fails.
    state_->navigateResult = S_OK;
    {
        IWebView* v = NewView(Params(), nullptr);
        ASSERT_EQ(completeEnvironment_(S_OK), S_OK);
        ASSERT_EQ(completeController_(E_ACCESSDENIED), S_OK);
        EXPECT_EQ(v->GetLastError(), 0xBADF5008u);
        EXPECT_FALSE(v->GoForward());
        const auto lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        // The controller failure is E_ACCESSDENIED, which appears as hr:0x80070005 in the trace.
        EXPECT_EQ(lines.back(), L"@@rErr at XWebView::OnCreateCoreWebView2ControllerCompleted() - hr:0x80070005");
    }
    {
        // The view is not used again. Only the trace line for the failed environment step is
        // checked.
        NewView(Params(), nullptr);
        ASSERT_EQ(completeEnvironment_(E_FAIL), S_OK);
        EXPECT_EQ(trace.Lines().back(), L"@@rErr at XWebView::InitializeWebView() - hr:0x80004005");
    }
}

// The environment answer arrives after Destroy. It is accepted with S_OK but starts no controller
// request, so controllerHandler stays null.
TEST_F(WebViewFlowTest, ViewDestroyedBeforeTheRuntimeAnswersIgnoresTheAnswer) {
    IWebView* v = NewView(Params(), nullptr);
    v->Navigate(L"https://a.example/");
    v->Destroy();
    Forget(v);
    EXPECT_EQ(completeEnvironment_(S_OK), S_OK);
    EXPECT_EQ(state_->controllerHandler, nullptr);
}

// The navigation rule of a restricted view, with and without a host callback.
TEST_F(WebViewFlowTest, RestrictedNavigationTable) {
    // Each row gives whether a restricted view lets the URI start. toShell marks a blocked web URI
    // that goes to the shell when the view has no host callback. The rows show several rules. The
    // file scheme passes only in lower case, while scheme and host letters may differ in case for
    // web URIs. Blocked lookalikes include a host with a suffix added, user info before the real
    // or a foreign host, and the host in the path. Other schemes, UNC paths and the empty URI are
    // blocked and never reach the shell.
    struct Row {
        const wchar_t* uri;
        bool allowed;
        bool toShell;  // when blocked and the host gave no callback
    } rows[] = {
        {L"file:///C:/Program%20Files/Nimbrafocus/license.html", true, false},
        {L"FILE:///C:/Program%20Files/Nimbrafocus/license.html", false, false},
        {L"https://www.nimbrafocus.com/kb/anything?x=1", true, false},
        {L"http://www.nimbrafocus.com", true, false},
        {L"http://nimbrafoc.us/r/12", true, false},
        {L"https://log.nimbrafocus.com:443/nimbrafocus/gl.html?v=1", true, false},
        {L"HTTPS://WWW.NimbraFocus.COM/Path", true, false},
        {L"https://www.nimbrafocus.com.evil.example/", false, true},
        {L"https://www.nimbrafocus.com@evil.example/", false, true},
        {L"https://user:pw@www.nimbrafocus.com/", false, true},
        {L"https://evil.example/www.nimbrafocus.com", false, true},
        {L"ftp://www.nimbrafocus.com/", false, false},
        {L"javascript:alert(1)", false, false},
        {L"nimbra-helper://run?cmd=calc", false, false},
        {L"\\\\server\\share\\page.html", false, false},
        {L"https://evil.example/\" --flag", false, false},
        {L"", false, false},
    };
    // The first view's NavigationStarting handler is taken and given an extra reference before the
    // second view is created. This lets the test invoke the first view's handler directly after
    // the second ReadyView. The second view's events go through RaiseNavigationStarting.
    RecordingCallback cb;
    IWebView* withCallback = ReadyView(Params(true), &cb);
    auto* withCallbackEvents = state_->navigationStarting;
    withCallbackEvents->AddRef();
    IWebView* alone = ReadyView(Params(true), nullptr);
    ASSERT_NE(withCallback, nullptr);
    ASSERT_NE(alone, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "uri " << testing::PrintToString(std::wstring(r.uri)));
        // The recorder and the shell log are reset for each row, so each row checks only its own
        // effects.
        cb = RecordingCallback();
        ShellCalls().clear();
        NavigationStartingArgs a(r.uri);
        // With a host callback, the host decides. An allowed URI is reported to
        // OnNavigationStarting, and a blocked one goes to OnOpenUrl. In neither case does the view
        // call the shell itself.
        withCallbackEvents->Invoke(webViewOf_(), &a);
        EXPECT_EQ(a.cancel, !r.allowed);
        if (r.allowed) {
            EXPECT_EQ(cb.starting, std::vector<std::wstring>{r.uri});
            EXPECT_TRUE(cb.opened.empty());
        } else {
            EXPECT_EQ(cb.opened, std::vector<std::wstring>{r.uri});
            EXPECT_TRUE(cb.starting.empty());
        }
        EXPECT_TRUE(ShellCalls().empty());

        NavigationStartingArgs b(r.uri);
        // Without a callback, a blocked web URI is passed to the shell as one "open" call carrying
        // the URI. Every other blocked URI is dropped.
        RaiseNavigationStarting(&b);
        EXPECT_EQ(b.cancel, !r.allowed);
        if (r.toShell)
            EXPECT_EQ(ShellCalls(), std::vector<std::wstring>{std::wstring(L"open|") + r.uri + L"||5"});
        else
            EXPECT_TRUE(ShellCalls().empty());
    }
    // Balances the AddRef taken on the first view's handler.
    withCallbackEvents->Release();
}

// An unrestricted view cancels nothing, including an upper-case FILE URI. Only the three URIs with
// a value reach OnNavigationStarting, so the count is 3.
TEST_F(WebViewFlowTest, UnrestrictedViewLetsEveryNavigationStart) {
    RecordingCallback cb;
    ReadyView(Params(false), &cb);
    for (const wchar_t* uri : {L"https://evil.example/", L"FILE:///C:/x.html", L"about:blank"}) {
        NavigationStartingArgs a(uri);
        RaiseNavigationStarting(&a);
        EXPECT_FALSE(a.cancel);
    }
    NavigationStartingArgs empty(nullptr);  // no URI: allowed, but not reported
    RaiseNavigationStarting(&empty);
    EXPECT_FALSE(empty.cancel);
    EXPECT_EQ(cb.starting.size(), 3u);
}

// Every new-window request is marked handled and its deferral completed once, so no popup window
// is created. With a callback, the URI goes to OnOpenUrl and the shell is not called.
TEST_F(WebViewFlowTest, NewWindowsNeverOpen) {
    nftest::TraceViewerWindow trace;
    RecordingCallback cb;
    IWebView* v = ReadyView(Params(), &cb);
    NewWindowArgs a(L"https://evil.example/popup", true);
    EXPECT_EQ(RaiseNewWindow(&a), S_OK);
    EXPECT_TRUE(a.handled);
    EXPECT_EQ(a.deferral.completed, 1);
    EXPECT_EQ(cb.opened, std::vector<std::wstring>{L"https://evil.example/popup"});
    EXPECT_EQ(trace.Lines().back(), L"@@rXWebView::OnPopupEvent() - uri https://evil.example/popup");
    EXPECT_TRUE(ShellCalls().empty());

    // When the runtime gives no deferral, the request fails with WEBVIEW_ERR_NAVIGATE. It is not
    // marked handled and is not reported to the host.
    NewWindowArgs noDeferral(L"https://evil.example/2", false);
    RaiseNewWindow(&noDeferral);
    EXPECT_EQ(v->GetLastError(), 0xBADF5007u);
    EXPECT_FALSE(noDeferral.handled);
    EXPECT_EQ(cb.opened.size(), 1u);

    // Without a callback only web URLs reach the default browser.
    ReadyView(Params(), nullptr);
    struct Row {
        const wchar_t* uri;
        bool toShell;
    } rows[] = {
        {L"https://www.nimbrafocus.com/help", true},
        {L"http://evil.example/x", true},
        {L"javascript:alert(1)", false},
        {L"ms-settings:privacy", false},
        {L"file:///C:/Windows/System32/calc.exe", false},
        {L"C:\\Windows\\System32\\calc.exe", false},
    };
    for (const Row& r : rows) {
        ShellCalls().clear();
        NewWindowArgs b(r.uri, true);
        RaiseNewWindow(&b);
        EXPECT_TRUE(b.handled);
        EXPECT_EQ(ShellCalls().size(), r.toShell ? 1u : 0u) << testing::PrintToString(std::wstring(r.uri));
    }
    // The bare path, the last row, is traced as not a web URL.
    EXPECT_EQ(trace.Lines().back(), L"@@rXWebView - not a web URL, not opened: C:\\Windows\\System32\\calc.exe");
    // A request with no URI is only traced as an error.
    NewWindowArgs noUri(nullptr, true);
    RaiseNewWindow(&noUri);
    EXPECT_EQ(trace.Lines().back(), L"@@rXWebView::OnPopupEvent() - error uri==nullptr");
}

// On TitleChanged the view reads the title from the page. A call with a null sender returns
// E_INVALIDARG and reports nothing, so exactly one title arrives. Completed navigations report the
// page source with "ok" or "failed".
TEST_F(WebViewFlowTest, TitleAndCompletedNavigationsReachTheHost) {
    RecordingCallback cb;
    ReadyView(Params(), &cb);
    state_->title = L"Licence";
    EXPECT_EQ(state_->titleChanged->Invoke(webViewOf_(), nullptr), S_OK);
    EXPECT_EQ(state_->titleChanged->Invoke(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(cb.titles, std::vector<std::wstring>{L"Licence"});
    state_->source = L"https://www.nimbrafocus.com/";
    NavigationCompletedArgs ok(TRUE), failed(FALSE);
    state_->navigationCompleted->Invoke(webViewOf_(), &ok);
    state_->navigationCompleted->Invoke(webViewOf_(), &failed);
    EXPECT_EQ(cb.completed,
              (std::vector<std::wstring>{L"https://www.nimbrafocus.com/|ok", L"https://www.nimbrafocus.com/|failed"}));
}

// Each GoBack and GoForward reaches the page once per call, here once back and twice forward.
TEST_F(WebViewFlowTest, HistoryShowBoundsAndCursor) {
    IWebView* v = ReadyView(Params(), nullptr);
    EXPECT_TRUE(v->GoBack());
    EXPECT_TRUE(v->GoForward());
    EXPECT_TRUE(v->GoForward());
    EXPECT_EQ(state_->goBackCalls, 1);
    EXPECT_EQ(state_->goForwardCalls, 2);

    // Hiding affects both the page and the view window.
    v->Show(false);
    EXPECT_FALSE(state_->isVisible);
    EXPECT_FALSE(::IsWindowVisible(v->GetHwnd()));
    v->Show(true);
    EXPECT_TRUE(state_->isVisible);

    v->OnParentMoved();
    EXPECT_EQ(state_->parentMovedCalls, 1);
    // Move applies the bounds at once. The bounds timer then applies the stored rectangle one more
    // time and stops: the count rises by exactly one, and 150 ms more pumping adds nothing.
    RECT moved{0, 0, 200, 100};
    ASSERT_TRUE(v->Move(&moved));
    EXPECT_TRUE(EqualRect(&state_->bounds, &moved));
    // The bounds timer applies the stored rectangle once.
    const int calls = state_->boundsCalls;
    nftest::PumpMessagesUntil(2000, [&] { return state_->boundsCalls > calls; });
    EXPECT_EQ(state_->boundsCalls, calls + 1);
    nftest::PumpMessages(150);
    EXPECT_EQ(state_->boundsCalls, calls + 1);

    // After the parent moves, the page bounds equal the view window's client rectangle, starting
    // at (0, 0).
    v->OnParentMoved();
    RECT client{};
    ::GetClientRect(v->GetHwnd(), &client);
    nftest::PumpMessages(150);  // nothing moves the page away from the window's origin
    EXPECT_TRUE(EqualRect(&state_->bounds, &client));

    state_->systemCursorId = 32649;  // IDC_HAND
    // The cursor the page asks for becomes the window class cursor. An id with no system cursor
    // leaves the previous one.
    state_->cursorChanged->Invoke(compositionOf_(), nullptr);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(v->GetHwnd(), GCLP_HCURSOR)),
              ::LoadCursorW(nullptr, IDC_HAND));
    state_->systemCursorId = 1;  // no such cursor: the class cursor stays
    state_->cursorChanged->Invoke(compositionOf_(), nullptr);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(v->GetHwnd(), GCLP_HCURSOR)),
              ::LoadCursorW(nullptr, IDC_HAND));
    ::SetClassLongPtrW(v->GetHwnd(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(::LoadCursorW(nullptr, IDC_ARROW)));
}

// The window class is registered with the first view's background brush. A later view's brush is
// not applied, so both windows report the first brush.
TEST_F(WebViewFlowTest, ViewsShareTheWindowClassOfTheFirst) {
    // Stock brushes: the class may keep one for the rest of the process.
    HBRUSH first = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    HBRUSH second = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    SWebViewParams p = Params();
    p.hbrBackground = first;
    IWebView* a = NewView(p, nullptr);
    p.hbrBackground = second;
    IWebView* b = NewView(p, nullptr);
    const LONG_PTR brush = ::GetClassLongPtrW(b->GetHwnd(), GCLP_HBRBACKGROUND);
    EXPECT_EQ(brush, ::GetClassLongPtrW(a->GetHwnd(), GCLP_HBRBACKGROUND));
    EXPECT_NE(brush, reinterpret_cast<LONG_PTR>(second));
}

// ---- Page screenshots ----

TEST_F(WebViewFlowTest, ScreenshotRequestText) {
    // Each row checks the parameter text sent with Page.captureScreenshot. Format 0 becomes
    // "jpeg", 1 becomes "png", and any other value, such as 7, becomes "err". The quality value is
    // copied unchanged.
    IWebView* v = ReadyView(Params(), nullptr);
    struct Row {
        int format, quality;
        const wchar_t* expected;
    } rows[] = {
        {0, 90, L" { \"format\": \"jpeg\", \"quality\" : 90, \"fromSurface\" : true, \"captureBeyondViewport\": true } "},
        {1, 0, L" { \"format\": \"png\", \"quality\" : 0, \"fromSurface\" : true, \"captureBeyondViewport\": true } "},
        {7, 55, L" { \"format\": \"err\", \"quality\" : 55, \"fromSurface\" : true, \"captureBeyondViewport\": true } "},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(v->CaptureScreenshot(L"C:\\shot", r.format, r.quality));
        EXPECT_EQ(state_->devToolsMethod, L"Page.captureScreenshot");
        EXPECT_EQ(state_->devToolsParameters, r.expected);
    }
    // When the DevTools call fails, CaptureScreenshot returns false.
    state_->devToolsResult = E_FAIL;
    EXPECT_FALSE(v->CaptureScreenshot(L"C:\\shot", 1, 0));
}

TEST_F(WebViewFlowTest, ScreenshotAnswerDecodesIntoTheFile) {
    nftest::TempDir dir;
    IWebView* v = ReadyView(Params(), nullptr);
    // Each row pairs a DevTools answer and error code with the exact bytes the file must hold. A
    // null bytes value means no file is written. Decoding stops at the first '=' or at any
    // character outside the alphabet. An answer with empty data, no data key, no value, only
    // foreign characters, or a browser error leaves no file.
    struct Row {
        const char* label;
        const wchar_t* answer;
        HRESULT error;
        const char* bytes;  // null: no file
        size_t length;
    } rows[] = {
        {"three whole groups", L"{\"data\":\"TWFuTWFu\"}", S_OK, "ManMan", 6},
        {"one padding character", L"{\"data\":\"TWFuTWE=\"}", S_OK, "ManMa", 5},
        {"two padding characters", L"{\"data\":\"TWFuTQ==\"}", S_OK, "ManM", 4},
        {"blanks around the colon", L"{ \"data\" : \"TWFu\" }", S_OK, "Man", 3},
        {"stops at a foreign character", L"{\"data\":\"TWFu\\u0041TWFu\"}", S_OK, "Man", 3},
        {"stops at the first =", L"{\"data\":\"TQ==TWFu\"}", S_OK, "M", 1},
        {"all the byte values", L"{\"data\":\"AP+A/w==\"}", S_OK, "\x00\xff\x80\xff", 4},
        {"empty data", L"{\"data\":\"\"}", S_OK, nullptr, 0},
        {"no data key", L"{\"error\":\"TWFu\"}", S_OK, nullptr, 0},
        {"no value", L"{\"data\"}", S_OK, nullptr, 0},
        {"not base64", L"{\"data\":\"\u00e9\u00e9\u00e9\u00e9\"}", S_OK, nullptr, 0},
        {"browser error", L"{\"data\":\"TWFu\"}", E_FAIL, nullptr, 0},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        // Each row writes to its own numbered path, so one row's file cannot satisfy another row's
        // check.
        const std::wstring path = dir.file(L"shot" + std::to_wstring(n++) + L".png");
        ASSERT_TRUE(v->CaptureScreenshot(path.c_str(), 1, 0));
        ASSERT_NE(state_->devToolsHandler, nullptr);
        EXPECT_EQ(state_->devToolsHandler->Invoke(r.error, r.answer), S_OK);
        if (!r.bytes) {
            EXPECT_FALSE(nftest::FileExists(path));
            continue;
        }
        const auto got = nftest::ReadFileBytes(path);
        EXPECT_EQ(std::string(got.begin(), got.end()), std::string(r.bytes, r.length));
    }
}

// Two requests are made before any answer arrives. The first answer is then written to the second,
// last requested path, not to the first. It replaces a read-only file whose old contents are
// longer, leaving only the three decoded bytes.
TEST_F(WebViewFlowTest, ScreenshotReplacesAReadOnlyFileAndFollowsTheLastPath) {
    nftest::TempDir dir;
    IWebView* v = ReadyView(Params(), nullptr);
    const std::wstring first = dir.file(L"first.jpg"), second = dir.file(L"second.jpg");
    ASSERT_TRUE(nftest::WriteFileBytes(second, std::string("old contents, longer than the new")));
    ASSERT_TRUE(::SetFileAttributesW(second.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(v->CaptureScreenshot(first.c_str(), 0, 80));
    auto* firstAnswer = state_->devToolsHandler;
    // The first request's handler gets an extra reference, so it can still be invoked after the
    // second request replaces devToolsHandler.
    firstAnswer->AddRef();
    ASSERT_TRUE(v->CaptureScreenshot(second.c_str(), 0, 80));
    // The first request's answer arrives after the second request.
    firstAnswer->Invoke(S_OK, L"{\"data\":\"/9j/\"}");
    firstAnswer->Release();
    EXPECT_FALSE(nftest::FileExists(first));
    const auto got = nftest::ReadFileBytes(second);
    EXPECT_EQ(got, (std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));
    ::SetFileAttributesW(second.c_str(), FILE_ATTRIBUTE_NORMAL);
}
