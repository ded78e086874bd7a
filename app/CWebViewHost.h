#pragma once
// The program's side of the web-view library: one CWebViewHost per web view
// (about box, web-page capture, update notice, usage page) loads
// "data\Webvine.x64.dll", creates the view and forwards moves and
// navigation. Without the browser runtime it can show WebView2InstWnd in the
// view's place, a message that opens the runtime's install-help page when
// clicked. CheckWebHostLibrary tells the user what is missing before a
// dialog that needs a view opens. DialogLook makes bold heading fonts.
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/XErrorPair.h"
#include "foundation/XWndBase.h"
#include "webhost/WebViewApi.h"

// The install-help window shown where a view cannot be made.
class WebView2InstWnd : public XWndBase {
public:
    static constexpr const wchar_t* kClassName = L"WebView2InstWndClass";
    WebView2InstWnd() = default;
    bool Create(HWND parent, const RECT& rect, const std::wstring& text);
    const std::wstring& text() const { return text_; }
    bool pressed() const { return pressed_ != 0; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    std::wstring text_;
    HCURSOR cursor_ = nullptr;
    uint8_t pressed_ = 0;
    int dpi_ = 96;
};

class CWebViewHost {
public:
    static constexpr const wchar_t* kNotInstalledText = L"Error. WebView2 is not installed.";
    CWebViewHost() = default;
    ~CWebViewHost();
    CWebViewHost(const CWebViewHost&) = delete;
    CWebViewHost& operator=(const CWebViewHost&) = delete;

    // Loads the library and asks it whether the runtime is installed.
    static bool IsInstalled(const std::wstring& path);
    // Loads the library at path and creates a view (or, without the runtime
    // and with bShowInstallPrompt, the install-help window). Tears an
    // earlier view down first. False with the error code in error().
    bool Create(const std::wstring& path, const SWebViewParams& params, SWebViewCallback* cb);
    bool Move(const RECT& rect);
    bool Navigate(const std::wstring& url);
    // Destroys the view and frees the library (the owner's WM_DESTROY: the
    // view is a child of its window). The install-help window stays until
    // the host is destroyed.
    void DestroyView();

    IWebView* view() const { return m_pView; }
    WebView2InstWnd* instWnd() const { return m_pInstWnd; }
    const XErrorPair& error() const { return m_error; }
    // The window in the view's place: the view's or the install-help window.
    HWND ContentWindow() const;

private:
    void Fail(uint32_t code) { m_error = {code, 0}; }
    void DestroyInstWnd();

    HMODULE m_hModule = nullptr;
    XErrorPair m_error{};
    IWebView* m_pView = nullptr;
    WebView2InstWnd* m_pInstWnd = nullptr;
    std::wstring m_sMessage = kNotInstalledText;
};

// AppFolder() + "data\Webvine.x64.dll".
std::wstring GetWebHostDllPath();

// The parameters every owner passes: parent, bounds, status bar shown, no
// restriction, normal integrity, no brush, the install prompt on.
SWebViewParams MakeWebViewParams(HWND parent, const RECT& bounds);

// Before a dialog that needs a view: false, with a message, when the library
// file is missing or the runtime is not installed.
bool CheckWebHostLibrary(HWND owner);

// Bold copies of dialog controls' fonts, deleted with the object; and the
// button-face brush of the dialogs that use it.
class DialogLook {
public:
    DialogLook();
    ~DialogLook();
    DialogLook(const DialogLook&) = delete;
    DialogLook& operator=(const DialogLook&) = delete;
    void MakeBold(HWND control);
    HBRUSH faceBrush() const { return brush_; }
    size_t fontCount() const { return fonts_.size(); }

private:
    std::vector<HFONT> fonts_;
    HBRUSH brush_ = nullptr;
};
