/*
 * Wraps the web-view library in data\Webvine.x64.dll. CWebViewHost loads it and asks its exported
 * check whether the runtime is installed. If so, it creates a view through the library's factory.
 * If not, and the parameters allow it, it creates a WebView2InstWnd child that paints a centred
 * message and opens the help page when clicked. Move and Navigate go to whichever of the two
 * exists. A created view's library stays loaded until DestroyView destroys the view and frees it.
 * DialogLook owns bold fonts and a brush for dialogs.
 */
#include "app/CWebViewHost.h"

#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "foundation/XDpiApi.h"
#include "foundation/XLangTable.h"
#include "foundation/XMessageBox.h"
#include "foundation/XSysUtil.h"

// ---- WebView2InstWnd ----

bool WebView2InstWnd::Create(HWND parent, const RECT& rect, const std::wstring& text) {
    text_ = text;
    cursor_ = ::LoadCursorW(nullptr, IDC_HAND);
    // The class is registered on every Create, with a window-colour background and a full redraw
    // on resize.
    RegisterWndClass(kClassName, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr, CS_HREDRAW | CS_VREDRAW);
    if (!CreateWnd(0, kClassName, L"WebView2InstWnd", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent))
        return false;
    dpi_ = GetWindowDpi(hwnd());
    ::ShowWindow(hwnd(), SW_SHOW);
    return true;
}

void WebView2InstWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd(), &ps);
    RECT client;
    ::GetClientRect(hwnd(), &client);
    // Text wraps within the client width less a tenth on each side: a 400-pixel-wide window wraps
    // at 320 pixels, and the measured block is then centred in the whole client area.
    const int inset = (client.right - client.left) / 10;
    RECT box{client.left + inset, client.top, client.right - inset, client.bottom};
    HFONT font = nullptr;
    CreateIconTitleFont(&font, GetWindowDpi(hwnd()));
    HGDIOBJ old = ::SelectObject(dc, font);
    RECT measured = box;
    ::DrawTextW(dc, text_.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
    const int w = measured.right - measured.left;
    const int h = measured.bottom - measured.top;
    RECT place{(client.right - w) / 2, (client.bottom - h) / 2, 0, 0};
    place.right = place.left + w;
    place.bottom = place.top + h;
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text_.c_str(), -1, &place, DT_WORDBREAK | DT_VCENTER | DT_CENTER);
    ::SelectObject(dc, old);
    // The font is deleted unless it is the stock default GUI font, which is not to be deleted.
    if (font && font != static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))) ::DeleteObject(font);
    ::EndPaint(hwnd(), &ps);
}

LRESULT WebView2InstWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    // Sets the hand cursor, then falls through to default handling.
    case WM_MOUSEMOVE: ::SetCursor(cursor_); break;
    case WM_LBUTTONDOWN: pressed_ = 1; return 0;
    case WM_LBUTTONUP:
        // A click opens the help page only when the button also went down in this window.
        if (pressed_) AppShellOpen(WebViewHelpPageUrl().c_str(), nullptr, SW_SHOW);
        pressed_ = 0;
        return 0;
    case WM_DPICHANGED: {
        // Keeps the new DPI and applies the suggested rectangle from lParam.
        dpi_ = HIWORD(wParam);
        const RECT* r = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(hwnd(), nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                       SWP_NOACTIVATE | SWP_NOZORDER);
        return 0;
    }
    case WM_DESTROY: return 0;
    default: break;
    }
    return DefaultHandling(msg, wParam, lParam);
}

// ---- CWebViewHost ----

CWebViewHost::~CWebViewHost() {
    // The view goes first, then the install-help window.
    DestroyView();
    DestroyInstWnd();
}

void CWebViewHost::DestroyView() {
    // Returns at once when no library is loaded; m_pView is only set after m_hModule, so this also
    // covers the view.
    if (!m_hModule) return;
    if (m_pView) m_pView->Destroy();  // the view's code lives in the library
    m_pView = nullptr;
    ::FreeLibrary(m_hModule);
    m_hModule = nullptr;
}

void CWebViewHost::DestroyInstWnd() {
    if (!m_pInstWnd) return;
    m_pInstWnd->DestroyWnd();
    delete m_pInstWnd;
    m_pInstWnd = nullptr;
}

HWND CWebViewHost::ContentWindow() const {
    if (m_pView) return m_pView->GetHwnd();
    return m_pInstWnd ? m_pInstWnd->hwnd() : nullptr;
}

bool CWebViewHost::IsInstalled(const std::wstring& path) {
    // Loads and frees its own copy of the library, independent of any host's module.
    HMODULE module = LoadLibraryFromItsFolder(path);
    if (!module) return false;
    auto installed = GetProcAs<PFN_WebViewInstalled>(module, kWebViewInstalledExport);
    const bool result = installed && installed();
    ::FreeLibrary(module);
    return result;
}

bool CWebViewHost::Create(const std::wstring& path, const SWebViewParams& params, SWebViewCallback* cb) {
    if (m_hModule) {
        DestroyView();
        DestroyInstWnd();
    }
    // Clears the last error so error() describes only this attempt.
    m_error = {};
    m_hModule = LoadLibraryFromItsFolder(path);
    // Fail stores the code and the comma expression yields false; after any later failure the
    // library stays loaded until DestroyView.
    if (!m_hModule) return Fail(WEBVIEW_ERR_LOAD_LIBRARY), false;
    auto installed = GetProcAs<PFN_WebViewInstalled>(m_hModule, kWebViewInstalledExport);
    if (!installed) return Fail(WEBVIEW_ERR_MISSING_EXPORT), false;
    if (installed()) {
        auto create = GetProcAs<PFN_CreateWebView>(m_hModule, kCreateWebViewExport);
        if (!create) return Fail(WEBVIEW_ERR_MISSING_EXPORT), false;
        m_pView = create(WEBVIEW_INTERFACE_STAMP);
        // A null result from the factory is reported as WEBVIEW_ERR_NO_OBJECT.
        if (!m_pView) return Fail(WEBVIEW_ERR_NO_OBJECT), false;
        if (m_pView->Create(&params, cb)) return true;
        return Fail(m_pView->GetLastError()), false;  // the view stays until the host goes
    }
    if (!params.bShowInstallPrompt) return Fail(WEBVIEW_ERR_NOT_INSTALLED), false;
    // Shows kNotInstalledText in the view's place; Move and Navigate then act on this window.
    m_pInstWnd = new WebView2InstWnd;
    m_pInstWnd->Create(params.hwndParent, params.rcBounds, m_sMessage);
    return true;
}

bool CWebViewHost::Move(const RECT& rect) {
    if (m_pView) {
        if (m_pView->Move(&rect)) return true;
        return Fail(m_pView->GetLastError()), false;
    }
    if (m_pInstWnd) {
        ::MoveWindow(m_pInstWnd->hwnd(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        return true;
    }
    return Fail(WEBVIEW_ERR_NO_WINDOW), false;
}

bool CWebViewHost::Navigate(const std::wstring& url) {
    if (m_pView) {
        if (m_pView->Navigate(url.c_str())) return true;
        return Fail(m_pView->GetLastError()), false;
    }
    // The install-help window ignores navigation and reports success.
    if (m_pInstWnd) return true;
    return Fail(WEBVIEW_ERR_NO_WINDOW), false;
}

std::wstring GetWebHostDllPath() { return AppFolder() + L"data\\Webvine.x64.dll"; }

SWebViewParams MakeWebViewParams(HWND parent, const RECT& bounds) {
    SWebViewParams p{};
    p.hwndParent = parent;
    p.rcBounds = bounds;
    p.bRestrictNavigation = 0;
    p.bLowIntegrity = 0;
    p.bHideStatusBar = 0;
    p.hbrBackground = nullptr;
    p.bShowInstallPrompt = 1;
    return p;
}

bool CheckWebHostLibrary(HWND owner) {
    const std::wstring path = GetWebHostDllPath();
    // A missing file gets a fixed English message with no owner window.
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ::MessageBoxW(nullptr, L"Error. Cannot load Webvine.dll. Exit.", L"Nimbrafocus", MB_OK);
        return false;
    }
    if (CWebViewHost::IsInstalled(path)) return true;
    const wchar_t* text = GetLangTable().GetText(L"TEXT_ASK_WEBVIEW_HELP", L"TEXT");
    // The user may open the help page, but either way false keeps the dialog from opening.
    if (XMessageBox(owner, text ? text : L"", GetProductName().c_str(), MB_YESNO) == IDYES)
        AppShellOpen(WebViewHelpPageUrl().c_str(), nullptr, SW_SHOWNORMAL);
    return false;
}

// ---- DialogLook ----

DialogLook::DialogLook() : brush_(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))) {}

DialogLook::~DialogLook() {
    // Deletes every font kept by MakeBold, then the brush.
    for (HFONT f : fonts_) ::DeleteObject(f);
    if (brush_) ::DeleteObject(brush_);
}

void DialogLook::MakeBold(HWND control) {
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    if (!font) return;
    LOGFONTW lf{};
    if (!::GetObjectW(font, sizeof lf, &lf)) return;
    lf.lfWeight = FW_BOLD;
    HFONT bold = ::CreateFontIndirectW(&lf);
    if (!bold) return;
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
    // A font set by WM_SETFONT stays owned here, so the bold copy is kept for deletion; each call
    // makes a new copy, even for the same control.
    fonts_.push_back(bold);
}
