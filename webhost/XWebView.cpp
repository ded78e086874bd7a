/*
 * Each view is a child window that hosts the browser control in composition mode, and its creation
 * is asynchronous. Create registers the class and makes the window, whose procedure binds the
 * object on WM_NCCREATE. It then starts environment creation, whose completion asks for a
 * composition controller. The controller completion registers page events, applies the stored
 * bounds, loads any URL Navigate kept while not ready, marks the view ready and starts a one-shot
 * bounds timer. Every runtime callback goes through Handler, which reads the view from a shared
 * slot that the destructor clears, so callbacks arriving after Destroy do nothing. Under the
 * restrict flag, navigations the URL rules refuse are cancelled and handed to the host callback or
 * the shell, and no popup window is ever opened.
 */
#include "webhost/XWebView.h"
#include "webhost/XScreenshotResult.h"
#include "webhost/XWebUrlRules.h"
#include "foundation/XOwners.h"
#include "foundation/XTrace.h"
#include "platform/WebView2EnvOptions.h"
#include "platform/WebView2Loader.h"
#include "platform/XComHandler.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <knownfolders.h>
#include <new>

using namespace wv2;

namespace {

// Given to the environment options as the target-compatible browser version before the environment
// is created.
constexpr wchar_t kTargetBrowserVersion[] = L"91.0.864.35";
// Added to the browser arguments only for low-integrity views.
constexpr wchar_t kLowIntegrityArguments[] = L"--disable-features=msSmartScreenProtection";

// The handle of the module containing this code, found from this function's address. It is used
// for the window class and the windows, and the reference count stays unchanged, so nothing must
// free it.
HINSTANCE ThisModule() {
    HMODULE m = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &m);
    return m;
}

// The known folder's path through the known-folder manager; empty when it
// cannot be had.
std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
    XComPtr<IKnownFolderManager> manager;
    XComPtr<IKnownFolder> folder;
    LPWSTR path = nullptr;
    // The chain stops at the first failure, and the smart pointers release whatever was obtained.
    if (FAILED(::CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                  manager.putVoid())) ||
        FAILED(manager->GetFolder(id, folder.put())) || FAILED(folder->GetPath(0, &path)) || !path)
        return {};
    // The path was allocated with the COM task allocator, so it is copied and then freed.
    std::wstring result = path;
    ::CoTaskMemFree(path);
    return result;
}

// A text the runtime allocated, freed on exit.
class XCoTaskText {
public:
    ~XCoTaskText() { ::CoTaskMemFree(p_); }
    LPWSTR* put() { return &p_; }
    const wchar_t* get() const { return p_; }
    // An empty text when the runtime returned none, so callers can pass the result on without a
    // null check.
    const wchar_t* orEmpty() const { return p_ ? p_ : L""; }
private:
    LPWSTR p_ = nullptr;
};

}  // namespace

void OpenUrlWithShell(const wchar_t* uri) {
    // A null URI is traced as an empty text. Anything the URL rules refuse never reaches
    // ShellExecuteW.
    if (!uri || !IsShellOpenableUrl(uri)) {
        XTrace(L"@@rXWebView - not a web URL, not opened: %ls", uri ? uri : L"");
        return;
    }
    ::ShellExecuteW(nullptr, L"open", uri, nullptr, nullptr, SW_SHOW);
}

bool IsWebViewInstalled() {
    XCoTaskText version;
    // A null folder asks for the installed runtime; a successful call with a non-null version
    // string counts as installed.
    const HRESULT hr = GetAvailableCoreWebView2BrowserVersionString(nullptr, version.put());
    return SUCCEEDED(hr) && version.get();
}

IWebView* XWebView::CreateInstance(uint32_t stamp) {
    // A host built with a different interface stamp gets null, and COM is not initialized for it.
    if (stamp != WEBVIEW_INTERFACE_STAMP) return nullptr;
    XWebView* view = new (std::nothrow) XWebView();
    if (!view) return nullptr;
    // COM belongs to the calling thread, started here and not under the
    // loader lock.
    view->m_comInit = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_OK or S_FALSE means this call added a COM reference, which Destroy undoes; any other
    // result is kept so that Destroy skips CoUninitialize.
    return view;
}

// The slot is shared with every handler made by Handler, and the view owns the composition host
// until the destructor.
XWebView::XWebView() : m_pHost(new SCompositionHost()), m_self(std::make_shared<XWebView*>(this)) {}

XWebView::~XWebView() {
    *m_self = nullptr;
    FreeCompositionHost(m_pHost);
}

template <typename I, typename F>
I* XWebView::Handler(F f) {
    // The copy keeps the slot alive as long as the handler lives, even after the view is deleted.
    std::shared_ptr<XWebView*> self = m_self;
    return MakeComHandler<I>([self, f](auto... args) -> HRESULT {
        XWebView* view = *self;
        return view ? f(view, args...) : S_OK;
    });
}

bool XWebView::Create(const SWebViewParams* params, SWebViewCallback* cb) {
    if (!params) return false;
    const HINSTANCE instance = ThisModule();
    WNDCLASSEXW wc{sizeof(wc)};
    // The class is registered once per module, and later views reuse it along with its first
    // background brush.
    if (!::GetClassInfoExW(instance, kClassName, &wc)) {
        // The first view's brush stays the class's brush.
        wc = WNDCLASSEXW{sizeof(wc)};
        wc.lpfnWndProc = &XWebView::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = params->hbrBackground;
        wc.lpszClassName = kClassName;
        ::RegisterClassExW(&wc);
    }
    const RECT& r = params->rcBounds;
    ::CreateWindowExW(0, kClassName, L"WebView", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP,
                      r.left, r.top, r.right - r.left, r.bottom - r.top, params->hwndParent, nullptr, instance, this);
    if (!m_hWnd) {
        m_nLastError = WEBVIEW_ERR_CREATE_WINDOW;
        return false;
    }
    // The parameters are copied; the callback pointer is stored as given and may be null.
    m_params = *params;
    m_cb = cb;
    // The browser's bounds are in the view window's own client coordinates:
    // the view's rectangle in its parent moved to the origin.
    m_rcStored = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    // On failure the window remains and InitializeWebView has set the error.
    if (!InitializeWebView()) return false;
    m_pHost->hwnd = m_hWnd;
    return true;
}

void XWebView::SetParams(const SWebViewParams* params) {
    if (params) m_params = *params;
}

void XWebView::Destroy() {
    // The window goes first, while the object is alive, so WM_NCDESTROY can clear its pointers.
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    // Copied because the member is gone after delete, and COM is released only after the object no
    // longer needs it.
    const HRESULT comInit = m_comInit;
    delete this;
    if (comInit == S_OK || comInit == S_FALSE) ::CoUninitialize();
}

bool XWebView::Move(const RECT* rect) {
    if (!m_hWnd) {
        m_nLastError = WEBVIEW_ERR_NO_WINDOW;
        return false;
    }
    // A null rectangle fails without changing the last error.
    if (!rect) return false;
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return true;
}

bool XWebView::Navigate(const wchar_t* url) {
    if (!url || !*url) {
        m_nLastError = WEBVIEW_ERR_INVALID_URL;
        return false;
    }
    if (!m_hWnd) {
        m_nLastError = WEBVIEW_ERR_NO_WINDOW;
        return false;
    }
    // Before the controller exists, the URL is only kept, and a later call replaces it. The
    // controller completion loads it, so true here does not mean anything has loaded.
    if (!m_bReady) {
        m_sPendingUrl = url;
        return true;
    }
    const HRESULT hr = m_pHost->webView->Navigate(url);
    if (FAILED(hr)) {
        // The runtime's E_INVALIDARG is reported as an invalid URL, and every other failure as a
        // navigation error.
        m_nLastError = hr == E_INVALIDARG ? WEBVIEW_ERR_INVALID_URL : WEBVIEW_ERR_NAVIGATE;
        return false;
    }
    return true;
}

void XWebView::OnParentMoved() {
    StoreClientRect();
    // Lets the runtime recompute where the browser sits on screen after the parent has moved.
    if (m_pHost->controller) m_pHost->controller->NotifyParentWindowPositionChanged();
}

void XWebView::Show(bool visible) {
    // Before the controller exists this does nothing, not even hiding the window.
    if (!m_pHost->controller) return;
    ::ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
    m_pHost->controller->put_IsVisible(visible ? TRUE : FALSE);
}

// False while the browser is not available or when the runtime's call fails.
bool XWebView::GoBack() { return m_pHost->webView && SUCCEEDED(m_pHost->webView->GoBack()); }

bool XWebView::GoForward() { return m_pHost->webView && SUCCEEDED(m_pHost->webView->GoForward()); }

bool XWebView::CaptureScreenshot(const wchar_t* path, int format, int quality) {
    if (!m_bReady || !m_pHost->webView) return false;
    // A null path becomes an empty path.
    m_sScreenshotPath = path ? path : L"";
    const std::wstring parameters = FormatScreenshotParams(format, quality);
    // The answer is written to the path current when it arrives.
    XComPtr<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler> done(
        Handler<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>(
            [](XWebView* view, HRESULT error, LPCWSTR answer) -> HRESULT {
                // Failed calls and failed writes are silent; the method's result only tells
                // whether the request was sent.
                if (error == S_OK) SaveScreenshotResult(answer, view->m_sScreenshotPath);
                return S_OK;
            }));
    return SUCCEEDED(m_pHost->webView->CallDevToolsProtocolMethod(L"Page.captureScreenshot", parameters.c_str(),
                                                                  done.get()));
}

// ---- Creation of the environment and the controller ----

bool XWebView::InitializeWebView() {
    // Without options the environment is created with defaults.
    XComPtr<ICoreWebView2EnvironmentOptions> options(CreateEnvironmentOptions());
    if (options) {
        options->put_TargetCompatibleBrowserVersion(kTargetBrowserVersion);
        if (m_params.bLowIntegrity) options->put_AdditionalBrowserArguments(kLowIntegrityArguments);
    }
    // Selects the local application data folder for normal views and its low-integrity counterpart
    // for low-integrity views.
    const std::wstring folder = KnownFolderPath(m_params.bLowIntegrity ? FOLDERID_LocalAppDataLow : FOLDERID_LocalAppData);
    XComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(
        Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [](XWebView* view, HRESULT result, ICoreWebView2Environment* environment) {
                return view->OnEnvironmentCompleted(result, environment);
            }));
    const HRESULT hr = CreateCoreWebView2EnvironmentWithOptions(nullptr, folder.c_str(), options.get(), handler.get());
    // Only a failure to start shows up here; a failed creation arrives as the result in
    // OnEnvironmentCompleted.
    if (FAILED(hr)) {
        XTrace(L"@@rErr at XWebView::InitializeWebView()(2) - hr:0x%x", hr);
        m_nLastError = WEBVIEW_ERR_INITIALIZE;
        return false;
    }
    return true;
}

HRESULT XWebView::OnEnvironmentCompleted(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result)) XTrace(L"@@rErr at XWebView::InitializeWebView() - hr:0x%x", result);
    // The earlier environment is released before it is replaced, and a failed creation stores
    // null.
    if (m_pHost->environment) m_pHost->environment->Release();
    m_pHost->environment = environment;
    // Without an environment the view never becomes ready, and no error code is set.
    if (!environment) return S_OK;
    environment->AddRef();
    XComPtr<ICoreWebView2Environment3> environment3;
    // The composition controller needs the third environment interface and a live window; without
    // either, the view also stays not ready.
    if (FAILED(environment->QueryInterface(ICoreWebView2Environment3::kIid, environment3.putVoid())) || !environment3 ||
        !m_hWnd)
        return S_OK;
    XComPtr<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler> handler(
        Handler<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler>(
            [](XWebView* view, HRESULT r, ICoreWebView2CompositionController* controller) {
                return view->OnCreateCoreWebView2ControllerCompleted(r, controller);
            }));
    environment3->CreateCoreWebView2CompositionController(m_hWnd, handler.get());
    return S_OK;
}

HRESULT XWebView::OnCreateCoreWebView2ControllerCompleted(HRESULT result, ICoreWebView2CompositionController* controller) {
    if (FAILED(result)) {
        XTrace(L"@@rErr at XWebView::OnCreateCoreWebView2ControllerCompleted() - hr:0x%x", result);
        m_nLastError = WEBVIEW_ERR_INITIALIZE;
        return S_OK;
    }
    SCompositionHost* host = m_pHost;
    if (!controller) {
        m_nLastError = WEBVIEW_ERR_INITIALIZE;
        return S_OK;
    }
    // The host keeps its own reference, taken before any earlier controller is released.
    controller->AddRef();
    if (host->compositionController) host->compositionController->Release();
    host->compositionController = controller;
    // Both the controller and the browser are stored in the host with the references these calls
    // added; any failure leaves the view not ready.
    if (FAILED(controller->QueryInterface(ICoreWebView2Controller::kIid, reinterpret_cast<void**>(&host->controller))) ||
        !host->controller || FAILED(host->controller->get_CoreWebView2(&host->webView)) || !host->webView) {
        m_nLastError = WEBVIEW_ERR_INITIALIZE;
        return S_OK;
    }
    // The page's events are watched before anything loads, whether or not
    // the composition can be set up: the navigation rule and the new-window
    // rule must hold even for a view that shows nothing.
    RegisterPageEvents();

    // The bounds are the stored rectangle, which WM_SIZE may have updated while the controller was
    // being created.
    host->controller->put_IsVisible(TRUE);
    host->controller->put_Bounds(m_rcStored);
    if (!m_sPendingUrl.empty()) {
        // Not through Navigate(): the view is not ready yet, which would only
        // store the URL again.
        if (FAILED(host->webView->Navigate(m_sPendingUrl.c_str()))) {
            m_nLastError = WEBVIEW_ERR_INITIALIZE;
            return S_OK;
        }
        // Cleared only after a successful start. On failure the URL stays and the view never
        // becomes ready.
        m_sPendingUrl.clear();
    }
    if (m_params.bHideStatusBar) {
        XComPtr<ICoreWebView2Settings> settings;
        if (SUCCEEDED(host->webView->get_Settings(settings.put())) && settings) settings->put_IsStatusBarEnabled(FALSE);
    }
    // Set before composition setup and whatever its result, so Navigate and CaptureScreenshot go
    // straight to the runtime from here on.
    m_bReady = true;
    SetupComposition(host);
    // A one-shot, 100 ms timer: WM_TIMER kills it and reapplies the bounds once the window has
    // settled.
    if (m_hWnd) ::SetTimer(m_hWnd, kBoundsTimer, 100, nullptr);
    return S_OK;
}

// ---- Page events ----

void XWebView::RegisterPageEvents() {
    SCompositionHost* host = m_pHost;
    // One token receives each registration in turn, and none is kept.
    EventToken token{};
    XComPtr<ICoreWebView2NewWindowRequestedEventHandler> popup(Handler<ICoreWebView2NewWindowRequestedEventHandler>(
        [](XWebView* view, ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return view->OnPopupEvent(sender, args);
        }));
    // The local smart pointer drops its reference after the call; the runtime holds its own
    // reference to the handler for as long as it needs it.
    host->webView->add_NewWindowRequested(popup.get(), &token);
    XComPtr<ICoreWebView2DocumentTitleChangedEventHandler> title(Handler<ICoreWebView2DocumentTitleChangedEventHandler>(
        [](XWebView* view, ICoreWebView2* sender, IUnknown*) { return view->OnDocumentTitleChanged(sender); }));
    host->webView->add_DocumentTitleChanged(title.get(), &token);
    XComPtr<ICoreWebView2NavigationStartingEventHandler> starting(Handler<ICoreWebView2NavigationStartingEventHandler>(
        [](XWebView* view, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return view->OnNavigationStarting(args);
        }));
    host->webView->add_NavigationStarting(starting.get(), &token);
    XComPtr<ICoreWebView2NavigationCompletedEventHandler> completed(Handler<ICoreWebView2NavigationCompletedEventHandler>(
        [](XWebView* view, ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
            return view->OnNavigationCompleted(sender, args);
        }));
    host->webView->add_NavigationCompleted(completed.get(), &token);
    XComPtr<ICoreWebView2CursorChangedEventHandler> cursor(Handler<ICoreWebView2CursorChangedEventHandler>(
        [](XWebView* view, ICoreWebView2CompositionController* sender, IUnknown*) {
            return view->OnCursorChanged(sender);
        }));
    host->compositionController->add_CursorChanged(cursor.get(), &token);
}

void XWebView::OpenOutside(const wchar_t* uri) {
    // The host callback takes precedence, and the shell is used only when there is none.
    if (m_cb)
        m_cb->OnOpenUrl(uri);
    else
        OpenUrlWithShell(uri);
}

HRESULT XWebView::OnPopupEvent(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) {
    // No new window is ever opened.
    if (!sender || !args) {
        m_nLastError = WEBVIEW_ERR_NAVIGATE;
        return S_OK;
    }
    XComPtr<ICoreWebView2Deferral> deferral;
    // Without a deferral the request is left as it is and only the error is recorded.
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral) {
        m_nLastError = WEBVIEW_ERR_NAVIGATE;
        return S_OK;
    }
    deferral->Complete();
    // Completing the deferral and marking the event handled without giving a new view keeps the
    // runtime from opening a window.
    args->put_Handled(TRUE);
    XCoTaskText uri;
    // The window is already suppressed here, so a missing URI only skips handing it on.
    if (FAILED(args->get_Uri(uri.put())) || !uri.get()) {
        XTrace(L"@@rXWebView::OnPopupEvent() - error uri==nullptr");
        return S_OK;
    }
    if (m_cb) {
        XTrace(L"@@rXWebView::OnPopupEvent() - uri %ls", uri.get());
        m_cb->OnOpenUrl(uri.get());
    } else {
        XTrace(L"@@rXWebView::OnPopupEvent() - m_cb==nullptr");
        OpenUrlWithShell(uri.get());
    }
    return S_OK;
}

HRESULT XWebView::OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    if (!args) return E_INVALIDARG;
    XCoTaskText uri;
    // The result is ignored, so a URI that cannot be read becomes an empty text.
    args->get_Uri(uri.put());
    const wchar_t* text = uri.orEmpty();
    if (!IsNavigationAllowed(text, m_params.bRestrictNavigation != 0)) {
        args->put_Cancel(TRUE);
        OpenOutside(text);
        return S_OK;
    }
    // The host hears only of navigations that go ahead and have a non-empty URI.
    if (m_cb && *text) m_cb->OnNavigationStarting(text);
    return S_OK;
}

HRESULT XWebView::OnDocumentTitleChanged(ICoreWebView2* sender) {
    if (!sender) return E_INVALIDARG;
    XCoTaskText title;
    const HRESULT hr = sender->get_DocumentTitle(title.put());
    // A failed read is returned to the runtime and no title is reported.
    if (FAILED(hr)) return hr;
    if (m_cb && title.get()) m_cb->OnTitleChanged(title.get());
    return S_OK;
}

HRESULT XWebView::OnNavigationCompleted(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
    if (!sender || !args) return S_OK;
    XCoTaskText source;
    // Without the source text the completion is not reported at all.
    if (FAILED(sender->get_Source(source.put()))) return S_OK;
    BOOL success = FALSE;
    if (SUCCEEDED(args->get_IsSuccess(&success)) && m_cb) m_cb->OnNavigationCompleted(source.orEmpty(), success);
    return S_OK;
}

HRESULT XWebView::OnCursorChanged(ICoreWebView2CompositionController* sender) {
    UINT32 id = 0;
    if (!sender || FAILED(sender->get_SystemCursorId(&id)) || !m_hWnd) return S_OK;
    // The runtime gives a system cursor id, which becomes a resource id for the shared system
    // cursors, so nothing must destroy the handle.
    HCURSOR cursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
    // The class cursor: every view of the process shows it on its next WM_SETCURSOR.
    if (cursor) ::SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    return S_OK;
}

// ---- The view window ----

LRESULT CALLBACK XWebView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user data is zero until WM_NCCREATE, so messages before it go to DefWindowProcW.
    XWebView* view = reinterpret_cast<XWebView*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        view = static_cast<XWebView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        // Sets m_hWnd before CreateWindowExW returns, which Create relies on.
        if (view) view->m_hWnd = hwnd;
    }
    if (!view) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        view->m_hWnd = nullptr;
        view->m_pHost->hwnd = nullptr;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return view->OnMessage(message, wParam, lParam);
}

void XWebView::StoreClientRect() {
    // Client coordinates always start at the origin, which is what the browser's bounds need.
    if (m_hWnd) ::GetClientRect(m_hWnd, &m_rcStored);
}

void XWebView::ApplyBounds() {
    if (m_pHost->controller) m_pHost->controller->put_Bounds(m_rcStored);
}

LRESULT XWebView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOVE:
        // Moving the window leaves the client-relative bounds unchanged, so they are only stored,
        // not reapplied.
        StoreClientRect();
        return 0;
    case WM_SIZE:
        StoreClientRect();
        ApplyBounds();
        return 0;
    case WM_SETFOCUS:
        // Focus moves to the first child window, if there is one.
        if (HWND child = ::GetWindow(m_hWnd, GW_CHILD)) ::SetFocus(child);
        return 0;
    case WM_GETDLGCODE:
        // Keeps the Tab key for the view when it sits inside a dialog.
        return DLGC_WANTTAB;
    case WM_TIMER:
        if (wParam == kBoundsTimer) {
            ::KillTimer(m_hWnd, kBoundsTimer);
            ApplyBounds();
            return 0;
        }
        break;
    default:
        // The range covers moves, button clicks and both wheels. Messages the composition host
        // does not take fall through to DefWindowProcW.
        if ((message >= WM_MOUSEMOVE && message <= WM_MOUSEHWHEEL) || message == WM_MOUSELEAVE) {
            if (ForwardMouseInput(m_pHost, m_hWnd, message, wParam, lParam)) return 0;
        }
        break;
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}
