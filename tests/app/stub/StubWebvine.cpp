// A stand-in web-view library for the application tests: the exports of the
// real one, with a runtime that is "installed" and a view that records what
// the host asks of it. The environment variable NF_STUB_WEBVIEW chooses:
// "null" (CreateWebView gives nothing) or "view" (a recording view).
#include <windows.h>

#include <string>
#include <vector>

#include "tests/app/stub/StubWebvineState.h"
#include "webhost/WebViewApi.h"

namespace {

// The one record that every view of this library writes to. StubState hands it to the tests, so
// they read it and can set failNavigate and lastError directly. A second view overwrites callback
// and parent.
StubWebViewState g_state;

// Reads into a zeroed 32-character buffer. Anything other than exactly "null", an unset variable
// included, makes CreateWebView hand out a recording view.
std::wstring Mode() {
    wchar_t mode[32] = {};
    ::GetEnvironmentVariableW(L"NF_STUB_WEBVIEW", mode, 32);
    return mode;
}

class StubView final : public IWebView {
public:
    // Keeps the callback and parent, then makes a plain visible STATIC child with width right
    // minus left and height bottom minus top. It reports success even when no window was made;
    // window_ then stays null, and Move skips the resize.
    bool Create(const SWebViewParams* params, SWebViewCallback* cb) override {
        g_state.callback = cb;
        g_state.parent = params->hwndParent;
        window_ = ::CreateWindowExW(0, L"STATIC", L"stub view", WS_CHILD | WS_VISIBLE, params->rcBounds.left,
                                    params->rcBounds.top, params->rcBounds.right - params->rcBounds.left,
                                    params->rcBounds.bottom - params->rcBounds.top, params->hwndParent, nullptr,
                                    nullptr, nullptr);
        return true;
    }
    void SetParams(const SWebViewParams*) override {}
    // Counts the destruction before deleting the object itself. The caller must not use the
    // pointer afterwards, and the object must have come from new, as in CreateWebView.
    void Destroy() override {
        ++g_state.destroyed;
        if (window_) ::DestroyWindow(window_);
        delete this;
    }
    uint32_t GetLastError() override { return g_state.lastError; }
    // Every move is appended in call order, with or without a window.
    bool Move(const RECT* rect) override {
        g_state.moves.push_back(*rect);
        if (window_)
            ::MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return true;
    }
    // url must not be null, since it is copied into a wide string. The result follows failNavigate
    // alone.
    bool Navigate(const wchar_t* url) override {
        g_state.navigations.push_back(url);
        return !g_state.failNavigate;
    }
    void OnParentMoved() override {}
    void Show(bool) override {}
    HWND GetHwnd() override { return window_; }
    // Creates, or empties, the file at path so a test can see it exists. The result is true even
    // when the file could not be made.
    bool CaptureScreenshot(const wchar_t* path, int format, int quality) override {
        g_state.shots.push_back({path, format, quality});
        HANDLE f = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) ::CloseHandle(f);
        return true;
    }
    // The comma operator counts the call and then yields true.
    bool GoBack() override { return ++g_state.backs, true; }
    bool GoForward() override { return ++g_state.forwards, true; }

private:
    HWND window_ = nullptr;
};

}  // namespace

extern "C" __declspec(dllexport) bool WebViewInstalled() { return true; }

extern "C" __declspec(dllexport) IWebView* CreateWebView(uint32_t stamp) {
    // A stamp other than WEBVIEW_INTERFACE_STAMP gives null whatever the mode.
    if (stamp != WEBVIEW_INTERFACE_STAMP || Mode() == L"null") return nullptr;
    return new StubView;
}

// Always the same address, so every caller shares one record.
extern "C" __declspec(dllexport) StubWebViewState* StubState() { return &g_state; }
