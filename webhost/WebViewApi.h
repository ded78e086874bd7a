#pragma once
// The contract between the main program and the web-view host library
// (Webvine.x64.dll): the two exports, the view interface IWebView, the
// creation record SWebViewParams, the host's callback SWebViewCallback and
// the web-view error codes. Both sides compile this one header; its layout
// is fixed (checked below for x64).
#include <windows.h>
#include <cstddef>
#include <cstdint>

// Identifies this version of the interfaces; CreateWebView refuses others.
inline constexpr uint32_t WEBVIEW_INTERFACE_STAMP = 0x20250708;

enum WebViewError : uint32_t {
    WEBVIEW_ERR_LOAD_LIBRARY = 0xBADF5000,      // the library could not be loaded (host)
    WEBVIEW_ERR_MISSING_EXPORT = 0xBADF5001,    // an export is missing (host)
    WEBVIEW_ERR_NOT_INSTALLED = 0xBADF5002,     // runtime missing, no install prompt (host)
    WEBVIEW_ERR_NO_OBJECT = 0xBADF5003,         // CreateWebView gave nothing (host)
    WEBVIEW_ERR_CREATE_WINDOW = 0xBADF5004,     // the view window could not be created
    WEBVIEW_ERR_NO_WINDOW = 0xBADF5005,         // there is no view window
    WEBVIEW_ERR_INVALID_URL = 0xBADF5006,       // empty URL, or rejected as invalid
    WEBVIEW_ERR_NAVIGATE = 0xBADF5007,          // navigation or new-window request failed
    WEBVIEW_ERR_INITIALIZE = 0xBADF5008,        // environment, controller or first page failed
};

#pragma pack(push, 8)
struct SWebViewParams {
    HWND hwndParent;
    RECT rcBounds;                 // in the parent's client coordinates
    uint8_t bRestrictNavigation;   // only local files and the allowed hosts
    uint8_t bLowIntegrity;         // browser with low-integrity settings
    uint8_t bHideStatusBar;
    HBRUSH hbrBackground;          // window class background (0: none)
    uint8_t bShowInstallPrompt;    // read by the host only
};
#pragma pack(pop)

// The host's callback: no reference count; the host keeps it alive as long
// as the view. Texts are valid only during the call.
class SWebViewCallback {
public:
    virtual void OnOpenUrl(const wchar_t* url) = 0;
    virtual void OnTitleChanged(const wchar_t* title) = 0;
    virtual void OnNavigationStarting(const wchar_t* url) = 0;
    virtual void OnNavigationCompleted(const wchar_t* url, BOOL success) = 0;
};

// One view. No reference count: Destroy ends it.
class IWebView {
public:
    virtual bool Create(const SWebViewParams* params, SWebViewCallback* cb) = 0;
    virtual void SetParams(const SWebViewParams* params) = 0;
    virtual void Destroy() = 0;
    virtual uint32_t GetLastError() = 0;
    virtual bool Move(const RECT* rect) = 0;
    virtual bool Navigate(const wchar_t* url) = 0;
    virtual void OnParentMoved() = 0;
    virtual void Show(bool visible) = 0;
    virtual HWND GetHwnd() = 0;
    virtual bool CaptureScreenshot(const wchar_t* path, int format, int quality) = 0;
    virtual bool GoBack() = 0;
    virtual bool GoForward() = 0;
};

// The exports (ordinal 1 and 2).
extern "C" {
typedef IWebView* (*PFN_CreateWebView)(uint32_t stamp);
typedef bool (*PFN_WebViewInstalled)();
}
inline constexpr char kCreateWebViewExport[] = "CreateWebView";
inline constexpr char kWebViewInstalledExport[] = "WebViewInstalled";

#ifdef _WIN64
static_assert(offsetof(SWebViewParams, hwndParent) == 0);
static_assert(offsetof(SWebViewParams, rcBounds) == 8);
static_assert(offsetof(SWebViewParams, bRestrictNavigation) == 24);
static_assert(offsetof(SWebViewParams, bLowIntegrity) == 25);
static_assert(offsetof(SWebViewParams, bHideStatusBar) == 26);
static_assert(offsetof(SWebViewParams, hbrBackground) == 32);
static_assert(offsetof(SWebViewParams, bShowInstallPrompt) == 40);
static_assert(sizeof(SWebViewParams) == 48);
#endif
