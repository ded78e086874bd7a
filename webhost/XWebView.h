#pragma once
// One web view: a child window ("XWebView2Class") hosting the browser
// control in visual-hosting mode, driven by the host through IWebView.
// Everything runs on the thread that created it; the runtime calls back on
// that thread through its message loop.
#include "webhost/SCompositionHost.h"
#include "webhost/WebViewApi.h"

#include <memory>
#include <string>

class XWebView final : public IWebView {
public:
    static constexpr wchar_t kClassName[] = L"XWebView2Class";
    static constexpr UINT_PTR kBoundsTimer = 1;

    // The export CreateWebView: null unless the stamp matches. Starts a
    // single-threaded COM apartment on the calling thread for the view's
    // life (balanced by Destroy when this call started it).
    static IWebView* CreateInstance(uint32_t stamp);

    bool Create(const SWebViewParams* params, SWebViewCallback* cb) override;
    void SetParams(const SWebViewParams* params) override;
    void Destroy() override;
    uint32_t GetLastError() override { return m_nLastError; }
    bool Move(const RECT* rect) override;
    bool Navigate(const wchar_t* url) override;
    void OnParentMoved() override;
    void Show(bool visible) override;
    HWND GetHwnd() override { return m_hWnd; }
    bool CaptureScreenshot(const wchar_t* path, int format, int quality) override;
    bool GoBack() override;
    bool GoForward() override;

private:
    XWebView();
    ~XWebView();

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void StoreClientRect();
    void ApplyBounds();

    bool InitializeWebView();
    HRESULT OnEnvironmentCompleted(HRESULT result, wv2::ICoreWebView2Environment* environment);
    HRESULT OnCreateCoreWebView2ControllerCompleted(HRESULT result, wv2::ICoreWebView2CompositionController* controller);
    void RegisterPageEvents();
    HRESULT OnPopupEvent(wv2::ICoreWebView2* sender, wv2::ICoreWebView2NewWindowRequestedEventArgs* args);
    HRESULT OnNavigationStarting(wv2::ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT OnDocumentTitleChanged(wv2::ICoreWebView2* sender);
    HRESULT OnNavigationCompleted(wv2::ICoreWebView2* sender, wv2::ICoreWebView2NavigationCompletedEventArgs* args);
    HRESULT OnCursorChanged(wv2::ICoreWebView2CompositionController* sender);
    // A URL the view does not open itself: to the host's callback, or to the
    // default browser when it is a web URL.
    void OpenOutside(const wchar_t* uri);

    // Wraps a member handler so that it is skipped once the view is gone
    // (the runtime may still hold the handler).
    template <typename I, typename F>
    I* Handler(F f);

    HWND m_hWnd = nullptr;
    uint32_t m_nLastError = 0;
    SCompositionHost* m_pHost = nullptr;
    SWebViewParams m_params{};
    std::wstring m_sPendingUrl;
    bool m_bReady = false;
    SWebViewCallback* m_cb = nullptr;
    RECT m_rcStored{};
    std::wstring m_sScreenshotPath;
    HRESULT m_comInit = E_FAIL;
    std::shared_ptr<XWebView*> m_self;
};

// The export WebViewInstalled: the runtime's version can be read.
bool IsWebViewInstalled();

// A URL for the default browser: http and https URLs go to the shell
// ("open"); anything else is traced as an error line and dropped.
void OpenUrlWithShell(const wchar_t* uri);
