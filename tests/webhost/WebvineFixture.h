#pragma once
// Shared pieces of the web-host tests: loading the real Webvine.x64.dll,
// the stand-in runtime, a recording host callback, the ShellExecuteW seam
// (the library's import is redirected to a recorder, so no browser ever
// starts), and stand-in event arguments.
#include "webhost/WebViewApi.h"
#include "tests/webhost/FakeRuntimeState.h"
#include "tests/foundation/TraceViewerWindow.h"
#include "tests/support/ImportPatch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace webhosttest {

// Turns every forward slash into a backslash, so a build path such as "out/bin/x.dll" becomes
// "out\bin\x.dll"; the copy taken by value is what is returned.
inline std::wstring Backslashed(std::wstring p) {
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p;
}
// The empty wide literal placed before the narrow build macro makes the concatenated literal wide.
inline std::wstring WebvinePath() { return Backslashed(L"" NF_WEBVINE_DLL); }
inline std::wstring RuntimeFolder() { return Backslashed(L"" NF_FAKE_RUNTIME_DIR); }
// This is the layout the loader looks for inside a browser folder; Install in the loader tests
// copies this file into the same layout.
inline std::wstring RuntimeLibrary() { return RuntimeFolder() + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"; }

// What reached ShellExecuteW.
inline std::vector<std::wstring>& ShellCalls() {
    // A function-local static in an inline function, so every file that includes this header
    // shares one list; SetUp clears it, so entries survive until the next test starts.
    static std::vector<std::wstring> calls;
    return calls;
}
inline HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR, INT show) {
    ShellCalls().push_back(std::wstring(verb ? verb : L"") + L"|" + (file ? file : L"") + L"|" +
                           (params ? params : L"") + L"|" + std::to_wstring(show));
    // ShellExecuteW reports success with any value above 32, so the library sees every launch as
    // having worked.
    return reinterpret_cast<HINSTANCE>(42);
}

// Each host callback goes to its own list in arrival order; a completion is stored as the URL
// followed by "|ok" or "|failed", so a test compares a single string.
class RecordingCallback : public SWebViewCallback {
public:
    void OnOpenUrl(const wchar_t* url) override { opened.push_back(url); }
    void OnTitleChanged(const wchar_t* title) override { titles.push_back(title); }
    void OnNavigationStarting(const wchar_t* url) override { starting.push_back(url); }
    void OnNavigationCompleted(const wchar_t* url, BOOL success) override {
        completed.push_back(std::wstring(url) + (success ? L"|ok" : L"|failed"));
    }
    std::vector<std::wstring> opened, titles, starting, completed;
};

// Stand-in event arguments: live on the stack, never freed by the view.
#define WEBHOSTTEST_STACK_UNKNOWN(I)                                                        \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {           \
        if (IsEqualIID(riid, I::kIid) || IsEqualIID(riid, IID_IUnknown)) {                  \
            *out = this;                                                                    \
            return S_OK;                                                                    \
        }                                                                                   \
        *out = nullptr;                                                                     \
        return E_NOINTERFACE;                                                               \
    }                                                                                       \
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }                                 \
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

// Returns a CoTaskMemAlloc copy, which the caller frees with CoTaskMemFree, as COM getters do; a
// null source gives a null output and E_FAIL, so an args object built without a URI makes get_Uri
// fail.
inline HRESULT CopyText(const wchar_t* text, LPWSTR* out) {
    if (!text) {
        *out = nullptr;
        return E_FAIL;
    }
    // The byte count includes the terminator: "ab" needs (2 + 1) * 2 = 6 bytes.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    memcpy(*out, text, bytes);
    return S_OK;
}

// Only Uri and Cancel hold data, and every other getter returns E_NOTIMPL. A cancel written by the
// view's handler stays readable by the test afterwards.
struct NavigationStartingArgs : wv2::ICoreWebView2NavigationStartingEventArgs {
    WEBHOSTTEST_STACK_UNKNOWN(wv2::ICoreWebView2NavigationStartingEventArgs)
    explicit NavigationStartingArgs(const wchar_t* u) : uri(u) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return CopyText(uri, out); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* c) override { *c = cancel; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL c) override { cancel = c; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) override { return E_NOTIMPL; }
    // Borrowed, not copied: the string must outlive the args object.
    const wchar_t* uri;
    BOOL cancel = FALSE;
};

// Counts Complete calls, so a test can check that a deferred request was completed once or not at
// all.
struct Deferral : wv2::ICoreWebView2Deferral {
    WEBHOSTTEST_STACK_UNKNOWN(wv2::ICoreWebView2Deferral)
    HRESULT STDMETHODCALLTYPE Complete() override { ++completed; return S_OK; }
    int completed = 0;
};

// A new-window request with or without a deferral; Handled and the deferral's completion count are
// what a test reads back after RaiseNewWindow.
struct NewWindowArgs : wv2::ICoreWebView2NewWindowRequestedEventArgs {
    WEBHOSTTEST_STACK_UNKNOWN(wv2::ICoreWebView2NewWindowRequestedEventArgs)
    NewWindowArgs(const wchar_t* u, bool withDeferral) : uri(u), hasDeferral(withDeferral) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return CopyText(uri, out); }
    HRESULT STDMETHODCALLTYPE put_NewWindow(wv2::ICoreWebView2*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NewWindow(wv2::ICoreWebView2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override { handled = h; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* h) override { *h = handled; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(wv2::ICoreWebView2Deferral** d) override {
        // Without a deferral the call fails and leaves the output untouched, which drives the
        // view's path for a refused deferral.
        if (!hasDeferral) return E_FAIL;
        *d = &deferral;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown**) override { return E_NOTIMPL; }
    const wchar_t* uri;
    bool hasDeferral;
    BOOL handled = FALSE;
    Deferral deferral;
};

// Only IsSuccess holds data; the URL the view reports on completion does not come from this
// object.
struct NavigationCompletedArgs : wv2::ICoreWebView2NavigationCompletedEventArgs {
    WEBHOSTTEST_STACK_UNKNOWN(wv2::ICoreWebView2NavigationCompletedEventArgs)
    explicit NavigationCompletedArgs(BOOL s) : success(s) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* s) override { *s = success; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) override { return E_NOTIMPL; }
    BOOL success;
};

// The real library and the stand-in runtime, found through the browser
// folder the loader reads from WEBVIEW2_BROWSER_EXECUTABLE_FOLDER.
class WebViewFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", RuntimeFolder().c_str());
        runtime_ = ::LoadLibraryW(RuntimeLibrary().c_str());
        ASSERT_NE(runtime_, nullptr);
        library_ = ::LoadLibraryW(WebvinePath().c_str());
        ASSERT_NE(library_, nullptr);
        createWebView_ = reinterpret_cast<PFN_CreateWebView>(::GetProcAddress(library_, kCreateWebViewExport));
        webViewInstalled_ = reinterpret_cast<PFN_WebViewInstalled>(::GetProcAddress(library_, kWebViewInstalledExport));
        state_ = reinterpret_cast<FakeRuntimeStateFn>(::GetProcAddress(runtime_, "FakeRuntime_State"))();
        // Resetting here as well as in TearDown means no counts or handlers from an earlier test
        // remain in the shared state.
        reinterpret_cast<FakeRuntimeResetFn>(::GetProcAddress(runtime_, "FakeRuntime_Reset"))();
        completeEnvironment_ =
            reinterpret_cast<FakeRuntimeCompleteFn>(::GetProcAddress(runtime_, "FakeRuntime_CompleteEnvironment"));
        completeController_ =
            reinterpret_cast<FakeRuntimeCompleteFn>(::GetProcAddress(runtime_, "FakeRuntime_CompleteController"));
        webViewOf_ = reinterpret_cast<FakeRuntimeWebViewFn>(::GetProcAddress(runtime_, "FakeRuntime_WebView"));
        compositionOf_ =
            reinterpret_cast<FakeRuntimeCompositionFn>(::GetProcAddress(runtime_, "FakeRuntime_Composition"));
        // For the fixture's lifetime, the library's shell32 import of ShellExecuteW points at
        // RecordShellExecute; ok() reports whether the import was patched.
        shell_ = std::make_unique<nftest::ImportPatch>(library_, "shell32.dll", "ShellExecuteW",
                                               reinterpret_cast<void*>(&RecordShellExecute));
        ASSERT_TRUE(shell_->ok());
        ShellCalls().clear();
        // A visible top-level window serves as the views' parent; Params places each view inside
        // it.
        parent_ = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 480,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        // Views go before their parent window and before the runtime reset; a view removed with
        // Forget is left for the test to destroy.
        for (IWebView* v : views_) v->Destroy();
        views_.clear();
        if (parent_) ::DestroyWindow(parent_);
        if (runtime_) reinterpret_cast<FakeRuntimeResetFn>(::GetProcAddress(runtime_, "FakeRuntime_Reset"))();
        shell_.reset();
        ::SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    }

    SWebViewParams Params(bool restrict = false) const {
        SWebViewParams p{};
        p.hwndParent = parent_;
        // The rectangle is left, top, right, bottom, so the view covers 400 by 300 starting at
        // (10, 20).
        p.rcBounds = {10, 20, 410, 320};
        p.bRestrictNavigation = restrict ? 1 : 0;
        return p;
    }
    // A created view whose environment is still pending.
    IWebView* NewView(const SWebViewParams& p, SWebViewCallback* cb) {
        // A wrong stamp yields null, which is returned without being tracked or created.
        IWebView* v = createWebView_(WEBVIEW_INTERFACE_STAMP);
        if (!v) return nullptr;
        // The view is tracked before Create, so TearDown destroys it even if Create fails.
        views_.push_back(v);
        // EXPECT rather than ASSERT, so the view is still returned when Create reports failure.
        EXPECT_TRUE(v->Create(&p, cb));
        return v;
    }
    // A view whose environment and controller completed.
    IWebView* ReadyView(const SWebViewParams& p, SWebViewCallback* cb) {
        IWebView* v = NewView(p, cb);
        // The environment completes first, then the controller, each with success.
        EXPECT_EQ(completeEnvironment_(S_OK), S_OK);
        EXPECT_EQ(completeController_(S_OK), S_OK);
        return v;
    }
    // Keeps TearDown from destroying v; v must be in the list.
    void Forget(IWebView* v) { views_.erase(std::find(views_.begin(), views_.end(), v)); }

    // Page events as the runtime raises them.
    void RaiseNavigationStarting(NavigationStartingArgs* args) {
        // Fails the test if the view never registered a navigation-starting handler.
        ASSERT_NE(state_->navigationStarting, nullptr);
        // The handler runs synchronously with the view's page object as sender, so its effects are
        // visible in args and the callback as soon as this returns.
        state_->navigationStarting->Invoke(webViewOf_(), args);
    }
    // Expects the view to have registered a new-window handler; the handler's HRESULT is returned
    // to the test.
    HRESULT RaiseNewWindow(NewWindowArgs* args) { return state_->newWindowRequested->Invoke(webViewOf_(), args); }

    HMODULE runtime_ = nullptr;
    HMODULE library_ = nullptr;
    PFN_CreateWebView createWebView_ = nullptr;
    PFN_WebViewInstalled webViewInstalled_ = nullptr;
    // Points into the runtime module, so it stays usable only while runtime_ is loaded.
    FakeRuntimeState* state_ = nullptr;
    FakeRuntimeCompleteFn completeEnvironment_ = nullptr;
    FakeRuntimeCompleteFn completeController_ = nullptr;
    FakeRuntimeWebViewFn webViewOf_ = nullptr;
    FakeRuntimeCompositionFn compositionOf_ = nullptr;
    std::unique_ptr<nftest::ImportPatch> shell_;
    HWND parent_ = nullptr;
    std::vector<IWebView*> views_;
};

}  // namespace webhosttest
