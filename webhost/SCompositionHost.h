#pragma once
// The composition state of one view: the browser-control objects, the
// thread's dispatcher queue, the compositor and the visual tree the browser
// draws into, and the mouse-forwarding flags. Owned by its view.
#include "platform/WebView2Lite.h"

struct SCompositionHost {
    wv2::ICoreWebView2Environment* environment = nullptr;
    wv2::ICoreWebView2CompositionController* compositionController = nullptr;
    wv2::ICoreWebView2Controller* controller = nullptr;
    wv2::ICoreWebView2* webView = nullptr;
    IUnknown* dispatcherQueueController = nullptr;  // only when this view created the thread's queue
    bool bQueueReady = false;
    wuc::ICompositor* compositor = nullptr;
    wuc::IDesktopWindowTarget* target = nullptr;
    wuc::IContainerVisual* webViewVisual = nullptr;
    wuc::IContainerVisual* rootVisual = nullptr;
    HWND hwnd = nullptr;
    bool bMouseCaptured = false;
    bool bTrackingLeave = false;
};

// Releases root visual, web-view visual, target, compositor, queue
// controller, page object, controller, composition controller, environment,
// in that order, then the record.
void FreeCompositionHost(SCompositionHost* host);

// Once the controller is ready: the thread's dispatcher queue, a compositor,
// a desktop target on the view window with a root visual that fills it and
// the browser's visual on top, and the bounds. False only when the thread
// has no dispatcher queue; any other failure leaves the view without content.
bool SetupComposition(SCompositionHost* host);

// Mouse messages for the browser (WM_MOUSEMOVE..WM_MOUSEHWHEEL and
// WM_MOUSELEAVE): keeps the capture during a drag, asks for one leave
// notification, and sends the event in client coordinates. False without a
// composition controller.
bool ForwardMouseInput(SCompositionHost* host, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The system's CreateDispatcherQueueController, bound by name once; null
// where CoreMessaging.dll is missing or does not load.
wuc::CreateDispatcherQueueControllerFn GetCreateDispatcherQueueController();
