// Stand-in browser runtime for the web-host tests: implements the declared
// environment, controller and page-object interfaces far enough to drive the
// view's real event flow, and records what the view asks of it. It proves
// the library's logic, not the declarations' fit to the real runtime.
#include "tests/webhost/FakeRuntimeState.h"
#include "platform/XComHandler.h"

using namespace wv2;

namespace {

FakeRuntimeState* g_state = nullptr;

// Creates the shared record on first use, so every fake object and exported function sees the same
// state whichever of them runs first; FakeRuntime_Reset reassigns it and never deletes it.
FakeRuntimeState& S() {
    if (!g_state) g_state = new FakeRuntimeState();
    return *g_state;
}

// Adds a reference to the new value before releasing the old one, so passing the pointer the slot
// already holds never drops its count to zero in between. A null value just releases and clears
// the slot, which FakeRuntime_Reset relies on.
template <typename T>
void Keep(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

// Methods the tests do not drive answer E_NOTIMPL; their parameters are listed as types only
// because the body uses none of them.
#define NOTIMPL(name, ...) \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

// Reference counting shared by the stand-in objects.
class RefCounted {
public:
    // Virtual so that the delete in ReleaseImpl runs the derived destructor, which for
    // FakeController releases its web view.
    virtual ~RefCounted() = default;
    ULONG AddRefImpl() { return ++refs_; }
    // The object deletes itself when the last reference goes; the returned count is the one left
    // after this release.
    ULONG ReleaseImpl() {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
private:
    // Starts at 1: whoever creates an object with new owns that first reference and must release
    // it once, as FakeRuntime_CompleteEnvironment does after Invoke.
    ULONG refs_ = 1;
};
#define REFCOUNT                                                            \
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }      \
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

class FakeSettings final : public ICoreWebView2Settings, RefCounted {
public:
    REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    NOTIMPL(get_IsScriptEnabled, BOOL*) NOTIMPL(put_IsScriptEnabled, BOOL)
    NOTIMPL(get_IsWebMessageEnabled, BOOL*) NOTIMPL(put_IsWebMessageEnabled, BOOL)
    NOTIMPL(get_AreDefaultScriptDialogsEnabled, BOOL*) NOTIMPL(put_AreDefaultScriptDialogsEnabled, BOOL)
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* v) override { *v = S().statusBarEnabled; return S_OK; }
    // The flag lives in the shared state rather than in the object, so it survives across the
    // fresh settings objects that get_Settings hands out.
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { S().statusBarEnabled = v; return S_OK; }
};

class FakeWebView final : public ICoreWebView2, RefCounted {
public:
    REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // The same pointer answers for the web view's own IID and for IUnknown, with a reference
        // added for the caller.
        if (IsEqualIID(riid, kIid) || IsEqualIID(riid, IID_IUnknown)) { *out = this; AddRef(); return S_OK; }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Each call makes a new settings object whose single reference belongs to the caller.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** s) override { *s = new FakeSettings(); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return CoTaskCopy(S().source, uri); }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        // A null address is recorded as "(null)" so a test can tell it apart from an empty string.
        S().navigations.push_back(uri ? uri : L"(null)");
        // Returning the state's navigateResult lets a test make Navigate fail.
        return S().navigateResult;
    }
    NOTIMPL(NavigateToString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventToken* t) override {
        // The handler is kept so a test can raise the event later. Each event answers its own
        // fixed token, 1 to 5, and removing a handler is not implemented.
        Keep(S().navigationStarting, h); *t = 1; return S_OK;
    }
    NOTIMPL(remove_NavigationStarting, EventToken)
    NOTIMPL(add_ContentLoading, IUnknown*, EventToken*) NOTIMPL(remove_ContentLoading, EventToken)
    NOTIMPL(add_SourceChanged, IUnknown*, EventToken*) NOTIMPL(remove_SourceChanged, EventToken)
    NOTIMPL(add_HistoryChanged, IUnknown*, EventToken*) NOTIMPL(remove_HistoryChanged, EventToken)
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h, EventToken* t) override {
        Keep(S().navigationCompleted, h); *t = 2; return S_OK;
    }
    NOTIMPL(remove_NavigationCompleted, EventToken)
    NOTIMPL(add_FrameNavigationStarting, IUnknown*, EventToken*) NOTIMPL(remove_FrameNavigationStarting, EventToken)
    NOTIMPL(add_FrameNavigationCompleted, IUnknown*, EventToken*) NOTIMPL(remove_FrameNavigationCompleted, EventToken)
    NOTIMPL(add_ScriptDialogOpening, IUnknown*, EventToken*) NOTIMPL(remove_ScriptDialogOpening, EventToken)
    NOTIMPL(add_PermissionRequested, IUnknown*, EventToken*) NOTIMPL(remove_PermissionRequested, EventToken)
    NOTIMPL(add_ProcessFailed, IUnknown*, EventToken*) NOTIMPL(remove_ProcessFailed, EventToken)
    NOTIMPL(AddScriptToExecuteOnDocumentCreated, LPCWSTR, IUnknown*)
    NOTIMPL(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
    NOTIMPL(ExecuteScript, LPCWSTR, IUnknown*)
    NOTIMPL(CapturePreview, int, IStream*, IUnknown*)
    NOTIMPL(Reload)
    NOTIMPL(PostWebMessageAsJson, LPCWSTR) NOTIMPL(PostWebMessageAsString, LPCWSTR)
    NOTIMPL(add_WebMessageReceived, IUnknown*, EventToken*) NOTIMPL(remove_WebMessageReceived, EventToken)
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters,
                                                         ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* h) override {
        // Method and parameters are recorded even when the call is made to fail; in that case the
        // handler is not kept, so no completion can be delivered afterwards.
        S().devToolsMethod = method ? method : L"";
        S().devToolsParameters = parameters ? parameters : L"";
        if (FAILED(S().devToolsResult)) return S().devToolsResult;
        Keep(S().devToolsHandler, h);
        return S_OK;
    }
    NOTIMPL(get_BrowserProcessId, UINT32*)
    NOTIMPL(get_CanGoBack, BOOL*) NOTIMPL(get_CanGoForward, BOOL*)
    HRESULT STDMETHODCALLTYPE GoBack() override { ++S().goBackCalls; return S_OK; }
    HRESULT STDMETHODCALLTYPE GoForward() override { ++S().goForwardCalls; return S_OK; }
    NOTIMPL(GetDevToolsProtocolEventReceiver, LPCWSTR, IUnknown**)
    NOTIMPL(Stop)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h, EventToken* t) override {
        Keep(S().newWindowRequested, h); *t = 3; return S_OK;
    }
    NOTIMPL(remove_NewWindowRequested, EventToken)
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* h, EventToken* t) override {
        Keep(S().titleChanged, h); *t = 4; return S_OK;
    }
    NOTIMPL(remove_DocumentTitleChanged, EventToken)
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override { return CoTaskCopy(S().title, title); }
};

// One object answers as both controller interfaces, as the runtime's does.
class FakeController final : public ICoreWebView2CompositionController, public ICoreWebView2Controller, RefCounted {
public:
    // One count serves both controller interfaces, since these two definitions override AddRef and
    // Release of both bases.
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // IUnknown answers the composition pointer, so the object's identity is the same on every
        // query. The static_casts pick each base's own subobject pointer, which differ within one
        // object.
        if (IsEqualIID(riid, ICoreWebView2CompositionController::kIid) || IsEqualIID(riid, IID_IUnknown))
            *out = static_cast<ICoreWebView2CompositionController*>(this);
        else if (IsEqualIID(riid, ICoreWebView2Controller::kIid))
            *out = static_cast<ICoreWebView2Controller*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The controller owns its web view from creation (count 1) and gives up that reference when
    // destroyed.
    ~FakeController() override { if (webView_) webView_->Release(); }
    // Made together with the controller, so FakeRuntime_WebView returns the same web view until
    // the next FakeRuntime_CompleteController or FakeRuntime_Reset.
    FakeWebView* webView_ = new FakeWebView();

    // Composition controller.
    NOTIMPL(get_RootVisualTarget, IUnknown**) NOTIMPL(put_RootVisualTarget, IUnknown*)
    HRESULT STDMETHODCALLTYPE SendMouseInput(MouseEventKind kind, MouseEventVirtualKeys keys, UINT32 data, POINT p) override {
        // Each mouse input is appended in the order the view sent it.
        S().mouse.push_back({kind, keys, data, p});
        return S_OK;
    }
    NOTIMPL(SendPointerInput, int, IUnknown*) NOTIMPL(get_Cursor, HCURSOR*)
    HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32* id) override { *id = S().systemCursorId; return S_OK; }
    HRESULT STDMETHODCALLTYPE add_CursorChanged(ICoreWebView2CursorChangedEventHandler* h, EventToken* t) override {
        Keep(S().cursorChanged, h); *t = 5; return S_OK;
    }
    NOTIMPL(remove_CursorChanged, EventToken)

    // Controller.
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override { *v = S().isVisible; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override { S().isVisible = v; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* r) override { *r = S().bounds; return S_OK; }
    // boundsCalls counts every put, even one with unchanged bounds, so a test can tell whether the
    // view resized.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override { S().bounds = r; ++S().boundsCalls; return S_OK; }
    NOTIMPL(get_ZoomFactor, double*) NOTIMPL(put_ZoomFactor, double)
    NOTIMPL(add_ZoomFactorChanged, IUnknown*, EventToken*) NOTIMPL(remove_ZoomFactorChanged, EventToken)
    NOTIMPL(SetBoundsAndZoomFactor, RECT, double) NOTIMPL(MoveFocus, int)
    NOTIMPL(add_MoveFocusRequested, IUnknown*, EventToken*) NOTIMPL(remove_MoveFocusRequested, EventToken)
    NOTIMPL(add_GotFocus, IUnknown*, EventToken*) NOTIMPL(remove_GotFocus, EventToken)
    NOTIMPL(add_LostFocus, IUnknown*, EventToken*) NOTIMPL(remove_LostFocus, EventToken)
    NOTIMPL(add_AcceleratorKeyPressed, IUnknown*, EventToken*) NOTIMPL(remove_AcceleratorKeyPressed, EventToken)
    NOTIMPL(get_ParentWindow, HWND*) NOTIMPL(put_ParentWindow, HWND)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { ++S().parentMovedCalls; return S_OK; }
    NOTIMPL(Close)
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** w) override {
        // The caller gets a reference of its own, while the controller keeps the one it was
        // created with.
        webView_->AddRef();
        *w = webView_;
        return S_OK;
    }
};

class FakeEnvironment final : public ICoreWebView2Environment3, RefCounted {
public:
    REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // All three environment interface IDs and IUnknown answer with the same object.
        if (IsEqualIID(riid, ICoreWebView2Environment3::kIid) || IsEqualIID(riid, ICoreWebView2Environment2::kIid) ||
            IsEqualIID(riid, ICoreWebView2Environment::kIid) || IsEqualIID(riid, IID_IUnknown)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    NOTIMPL(CreateCoreWebView2Controller, HWND, IUnknown*)
    NOTIMPL(CreateWebResourceResponse, IStream*, int, LPCWSTR, LPCWSTR, IUnknown**)
    NOTIMPL(get_BrowserVersionString, LPWSTR*)
    NOTIMPL(add_NewBrowserVersionAvailable, IUnknown*, EventToken*)
    NOTIMPL(remove_NewBrowserVersionAvailable, EventToken)
    NOTIMPL(CreateWebResourceRequest, LPCWSTR, LPCWSTR, IStream*, LPCWSTR, IUnknown**)
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
        HWND parent, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* h) override {
        // Only records the parent and keeps the handler; no controller exists until a test calls
        // FakeRuntime_CompleteController.
        S().controllerParent = parent;
        Keep(S().controllerHandler, h);
        return S_OK;
    }
    NOTIMPL(CreateCoreWebView2PointerInfo, IUnknown**)
};

// The one controller handed out; this pointer holds its creation reference until it is replaced or
// reset.
FakeController* g_controller = nullptr;

}  // namespace

// Records the call and keeps the completion handler without invoking it, so the test decides when
// the environment arrives and with what result, through FakeRuntime_CompleteEnvironment.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    FakeRuntimeState& s = S();
    ++s.environmentCalls;
    s.userDataFolder = userDataFolder ? userDataFolder : L"(null)";
    ICoreWebView2EnvironmentOptions* o = nullptr;
    // The options are read only when they answer the options interface; any other object is left
    // unread.
    if (options && SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions::kIid, (void**)&o))) {
        LPWSTR text = nullptr;
        // Each text is freed whether or not its getter succeeded (CoTaskMemFree accepts null), and
        // text is reset to null in between so a failing second getter cannot leave the first
        // pointer to be freed again.
        if (SUCCEEDED(o->get_TargetCompatibleBrowserVersion(&text))) s.targetVersion = text;
        ::CoTaskMemFree(text);
        text = nullptr;
        if (SUCCEEDED(o->get_AdditionalBrowserArguments(&text))) s.browserArguments = text;
        ::CoTaskMemFree(text);
        o->Release();
    }
    Keep(s.environmentHandler, handler);
    return S_OK;
}

// The shared record itself, for the test to set answers and read what was recorded.
extern "C" __declspec(dllexport) FakeRuntimeState* FakeRuntime_State() { return &S(); }

// Every kept handler and the controller are released before the state is reassigned; assigning
// alone would drop the pointers without their releases.
extern "C" __declspec(dllexport) void FakeRuntime_Reset() {
    FakeRuntimeState& s = S();
    Keep(s.environmentHandler, (ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)nullptr);
    Keep(s.controllerHandler, (ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*)nullptr);
    Keep(s.devToolsHandler, (ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)nullptr);
    Keep(s.navigationStarting, (ICoreWebView2NavigationStartingEventHandler*)nullptr);
    Keep(s.navigationCompleted, (ICoreWebView2NavigationCompletedEventHandler*)nullptr);
    Keep(s.newWindowRequested, (ICoreWebView2NewWindowRequestedEventHandler*)nullptr);
    Keep(s.titleChanged, (ICoreWebView2DocumentTitleChangedEventHandler*)nullptr);
    Keep(s.cursorChanged, (ICoreWebView2CursorChangedEventHandler*)nullptr);
    if (g_controller) g_controller->Release();
    g_controller = nullptr;
    // The record is reassigned in place, so a pointer obtained earlier from FakeRuntime_State
    // still points at the fresh state.
    s = FakeRuntimeState();
}

extern "C" __declspec(dllexport) HRESULT FakeRuntime_CompleteEnvironment(HRESULT result) {
    // E_UNEXPECTED when the view has not yet asked for an environment. The handler stays kept, so
    // each further call invokes it again.
    if (!S().environmentHandler) return E_UNEXPECTED;
    // On success a new environment is passed and its creation reference released after Invoke, so
    // it lives only as long as the handler kept references to it; on failure the handler gets
    // null.
    FakeEnvironment* environment = SUCCEEDED(result) ? new FakeEnvironment() : nullptr;
    const HRESULT hr = S().environmentHandler->Invoke(result, environment);
    if (environment) environment->Release();
    return hr;
}

extern "C" __declspec(dllexport) HRESULT FakeRuntime_CompleteController(HRESULT result) {
    if (!S().controllerHandler) return E_UNEXPECTED;
    // Any earlier controller loses this file's reference before a new one is made; on failure the
    // handler receives null and g_controller stays null.
    if (g_controller) g_controller->Release();
    g_controller = SUCCEEDED(result) ? new FakeController() : nullptr;
    return S().controllerHandler->Invoke(result, g_controller);
}

extern "C" __declspec(dllexport) ICoreWebView2* FakeRuntime_WebView() {
    // Returned without a reference added, so the caller must not release it.
    return g_controller ? g_controller->webView_ : nullptr;
}

extern "C" __declspec(dllexport) ICoreWebView2CompositionController* FakeRuntime_Composition() {
    // Also returned without a reference added; it is valid while g_controller or the view holds
    // one.
    return g_controller;
}
