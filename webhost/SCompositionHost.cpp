/*
 * This code hosts one view's browser controller in visual-composition mode on top of the view
 * window. CoreMessaging and combase entry points are bound by name at run time, so the library
 * still loads where they are missing. Once the controller is ready, SetupComposition builds the
 * pieces in order: the thread's dispatcher queue, a compositor, a desktop target for the window, a
 * root visual that fills it, and the browser's visual inside it. Then it sets the controller
 * bounds. ForwardMouseInput and SendToBrowser turn window mouse messages into browser mouse input,
 * sharing the host's capture and leave-tracking flags. FreeCompositionHost releases every object
 * in a fixed order before deleting the record.
 */
#include "webhost/SCompositionHost.h"
#include "foundation/XOwners.h"
#include "foundation/XSysUtil.h"

#include <windowsx.h>
#include <hstring.h>
#include <winstring.h>

namespace {

// The field is cleared before Release, so code reached from Release sees null instead of an object
// already being released.
template <typename T>
void ReleaseField(T*& p) {
    if (p) {
        T* q = p;
        p = nullptr;
        q->Release();
    }
}

// Bound at run time like the dispatcher queue: the library must load on
// systems without the Windows Runtime.
using RoActivateInstanceFn = HRESULT(WINAPI*)(HSTRING, IInspectable**);
using WindowsCreateStringReferenceFn = HRESULT(WINAPI*)(PCWSTR, UINT32, HSTRING_HEADER*, HSTRING*);

// Returns E_NOTIMPL when combase or either export is missing. The module handle is loaded once per
// process and kept. The string reference uses the stack header, which lives only for this call,
// long enough for the activation.
HRESULT CreateCompositor(wuc::ICompositor** compositor) {
    static HMODULE combase = LoadSystemLibrary(L"combase.dll");
    if (!combase) return E_NOTIMPL;
    auto activate = reinterpret_cast<RoActivateInstanceFn>(::GetProcAddress(combase, "RoActivateInstance"));
    auto makeString =
        reinterpret_cast<WindowsCreateStringReferenceFn>(::GetProcAddress(combase, "WindowsCreateStringReference"));
    if (!activate || !makeString) return E_NOTIMPL;
    HSTRING_HEADER header;
    HSTRING name = nullptr;
    HRESULT hr = makeString(wuc::kCompositorClassName, UINT32(wcslen(wuc::kCompositorClassName)), &header, &name);
    if (FAILED(hr)) return hr;
    XComPtr<IInspectable> instance;
    hr = activate(name, instance.put());
    if (FAILED(hr)) return hr;
    return instance->QueryInterface(wuc::ICompositor::kIid, reinterpret_cast<void**>(compositor));
}

bool IsButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_XBUTTONDOWN;
}
bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP || m == WM_XBUTTONUP; }
bool IsWheel(UINT m) { return m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL; }

// mouseData holds the signed wheel delta, sign-extended before the cast, so a delta of -120 keeps
// its value in two's complement. For X-button messages it holds the button number, and for every
// other message it is 0.
void SendToBrowser(SCompositionHost* host, HWND hwnd, UINT message, WPARAM wParam, POINT point, bool inside) {
    UINT32 mouseData = 0;
    if (IsWheel(message))
        mouseData = UINT32(int32_t(GET_WHEEL_DELTA_WPARAM(wParam)));
    else if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP || message == WM_XBUTTONDBLCLK)
        mouseData = GET_XBUTTON_WPARAM(wParam);

    // One leave notification is requested on the first move. WM_MOUSELEAVE clears the flag, so the
    // next move requests another.
    if (message == WM_MOUSEMOVE && !host->bTrackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        ::TrackMouseEvent(&tme);
        host->bTrackingLeave = true;
    } else if (message == WM_MOUSELEAVE) {
        host->bTrackingLeave = false;
    }
    // A button pressed inside the window takes the capture, so a drag that leaves the window keeps
    // sending messages until the button is released.
    if (IsButtonDown(message) && inside && ::GetCapture() != hwnd) {
        host->bMouseCaptured = true;
        ::SetCapture(hwnd);
    } else if (IsButtonUp(message) && host->bMouseCaptured) {
        // The capture may have been taken away meanwhile: release only ours.
        host->bMouseCaptured = false;
        if (::GetCapture() == hwnd) ::ReleaseCapture();
    }
    // LOWORD(wParam) carries the key and button state flags of the message.
    host->compositionController->SendMouseInput(int(message), int(LOWORD(wParam)), mouseData, point);
}

}  // namespace

// CoreMessaging.dll is missing on some systems (and does not load on Wine):
// never a static import, or this library would not load there.
wuc::CreateDispatcherQueueControllerFn GetCreateDispatcherQueueController() {
    // The static lambda runs once, so the lookup is done a single time and its result, possibly
    // null, is reused.
    static const wuc::CreateDispatcherQueueControllerFn fn = [] {
        HMODULE m = LoadSystemLibrary(L"CoreMessaging.dll");
        return m ? reinterpret_cast<wuc::CreateDispatcherQueueControllerFn>(
                       ::GetProcAddress(m, "CreateDispatcherQueueController"))
                 : nullptr;
    }();
    return fn;
}

// The visuals and target are released before the compositor and queue controller, and the page
// object before the controllers and environment. A null host is ignored.
void FreeCompositionHost(SCompositionHost* host) {
    if (!host) return;
    ReleaseField(host->rootVisual);
    ReleaseField(host->webViewVisual);
    ReleaseField(host->target);
    ReleaseField(host->compositor);
    ReleaseField(host->dispatcherQueueController);
    ReleaseField(host->webView);
    ReleaseField(host->controller);
    ReleaseField(host->compositionController);
    ReleaseField(host->environment);
    delete host;
}

bool SetupComposition(SCompositionHost* host) {
    // The queue step runs until it succeeds once per host. RPC_E_WRONG_THREAD means this thread
    // already has a queue, and it counts as ready. A queue controller is kept only when this call
    // produced one.
    if (!host->bQueueReady) {
        auto create = GetCreateDispatcherQueueController();
        if (create) {
            wuc::DispatcherQueueOptions options{sizeof(wuc::DispatcherQueueOptions), wuc::kDqTypeThreadCurrent,
                                                wuc::kDqtatComAsta};
            IUnknown* queue = nullptr;
            const HRESULT hr = create(options, &queue);
            // RPC_E_WRONG_THREAD: this thread has its queue already (another view).
            if (SUCCEEDED(hr) || hr == RPC_E_WRONG_THREAD) {
                host->bQueueReady = true;
                if (queue) {
                    ReleaseField(host->dispatcherQueueController);
                    host->dispatcherQueueController = queue;
                }
            } else if (queue) {
                queue->Release();
            }
        }
        if (!host->bQueueReady) return false;
    }
    // CreateCompositor's result is not checked. A null compositor makes the next check end setup,
    // and the next call tries again.
    if (!host->compositor) CreateCompositor(&host->compositor);
    if (!host->compositor || !host->compositionController || !host->controller) return true;

    XComPtr<wuc::ICompositorDesktopInterop> interop;
    if (FAILED(host->compositor->QueryInterface(wuc::ICompositorDesktopInterop::kIid, interop.putVoid())) ||
        FAILED(interop->CreateDesktopWindowTarget(host->hwnd, FALSE, &host->target)) || !host->target)
        return true;

    // Root visual: always the whole window.
    if (FAILED(host->compositor->CreateContainerVisual(&host->rootVisual)) || !host->rootVisual) return true;
    XComPtr<wuc::IVisual2> root2;
    XComPtr<wuc::IVisual> root;
    XComPtr<wuc::ICompositionTarget> target;
    if (FAILED(host->rootVisual->QueryInterface(wuc::IVisual2::kIid, root2.putVoid())) ||
        FAILED(root2->put_RelativeSizeAdjustment({1.0f, 1.0f})) ||
        FAILED(host->rootVisual->QueryInterface(wuc::IVisual::kIid, root.putVoid())) ||
        FAILED(root->put_Offset({0.0f, 0.0f, 0.0f})) ||
        FAILED(host->target->QueryInterface(wuc::ICompositionTarget::kIid, target.putVoid())) ||
        FAILED(target->put_Root(root.get())))
        return true;

    // The browser's visual, on top of the root's children.
    if (FAILED(host->compositor->CreateContainerVisual(&host->webViewVisual)) || !host->webViewVisual) return true;
    XComPtr<wuc::IVisualCollection> children;
    XComPtr<wuc::IVisual> webVisual;
    if (FAILED(host->rootVisual->get_Children(children.put())) || !children ||
        FAILED(host->webViewVisual->QueryInterface(wuc::IVisual::kIid, webVisual.putVoid())) ||
        FAILED(children->InsertAtTop(webVisual.get())) ||
        FAILED(host->compositionController->put_RootVisualTarget(webVisual.get())))
        return true;

    // The controller's bounds are set to the whole client area of the window.
    RECT client{};
    ::GetClientRect(host->hwnd, &client);
    host->controller->put_Bounds(client);
    return true;
}

// Wheel messages carry screen coordinates, so the cursor position is converted to client
// coordinates. Events are sent while the point is inside, on a leave, or while capture is held. A
// move outside while leave tracking is on cancels the tracking and sends a synthetic leave at (0,
// 0), so the browser does not stay in a hover state.
bool ForwardMouseInput(SCompositionHost* host, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!host || !host->compositionController) return false;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (IsWheel(message)) {
        // The wheel's lParam holds screen coordinates.
        ::GetCursorPos(&point);
        ::ScreenToClient(hwnd, &point);
    }
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const bool inside = ::PtInRect(&client, point) != FALSE;
    if (inside || message == WM_MOUSELEAVE || host->bMouseCaptured) {
        SendToBrowser(host, hwnd, message, wParam, point, inside);
    } else if (message == WM_MOUSEMOVE && host->bTrackingLeave) {
        host->bTrackingLeave = false;
        TRACKMOUSEEVENT tme{sizeof(tme), TME_CANCEL | TME_LEAVE, hwnd, 0};
        ::TrackMouseEvent(&tme);
        SendToBrowser(host, hwnd, WM_MOUSELEAVE, 0, POINT{0, 0}, false);
    }
    return true;
}
