#pragma once
// What the stand-in browser runtime (the EmbeddedBrowserWebView.dll under
// runtime/EBWebView/x64 beside the web-host tests) was asked, and the
// handlers the view registered with it. The tests read and drive it through
// the exports below; the view finds the runtime through the loader's
// documented browser-folder discovery.
#include "platform/WebView2Lite.h"
#include <string>
#include <vector>

struct FakeMouseEvent {
    int kind;
    int keys;
    UINT32 data;
    POINT point;
};

struct FakeRuntimeState {
    // Environment creation.
    int environmentCalls = 0;
    std::wstring userDataFolder;
    std::wstring targetVersion;
    std::wstring browserArguments;
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentHandler = nullptr;
    wv2::ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* controllerHandler = nullptr;
    HWND controllerParent = nullptr;

    // Controller and page object.
    BOOL isVisible = FALSE;
    RECT bounds{};
    int boundsCalls = 0;
    int parentMovedCalls = 0;
    std::vector<std::wstring> navigations;
    HRESULT navigateResult = S_OK;
    int goBackCalls = 0;
    int goForwardCalls = 0;
    BOOL statusBarEnabled = TRUE;
    std::wstring source;
    std::wstring title;
    UINT32 systemCursorId = 0;
    std::vector<FakeMouseEvent> mouse;

    // DevTools call.
    std::wstring devToolsMethod;
    std::wstring devToolsParameters;
    HRESULT devToolsResult = S_OK;
    wv2::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* devToolsHandler = nullptr;

    // Page events registered by the view.
    wv2::ICoreWebView2NavigationStartingEventHandler* navigationStarting = nullptr;
    wv2::ICoreWebView2NavigationCompletedEventHandler* navigationCompleted = nullptr;
    wv2::ICoreWebView2NewWindowRequestedEventHandler* newWindowRequested = nullptr;
    wv2::ICoreWebView2DocumentTitleChangedEventHandler* titleChanged = nullptr;
    wv2::ICoreWebView2CursorChangedEventHandler* cursorChanged = nullptr;
};

// Exports of the stand-in.
// FakeRuntime_State, FakeRuntime_Reset, FakeRuntime_CompleteEnvironment,
// FakeRuntime_CompleteController, FakeRuntime_WebView, FakeRuntime_Composition.
using FakeRuntimeStateFn = FakeRuntimeState* (*)();
using FakeRuntimeResetFn = void (*)();
// Calls the view's environment handler with the stand-in's environment (or
// none with a failure code), then the same for the controller.
using FakeRuntimeCompleteFn = HRESULT (*)(HRESULT result);
// The page object and composition controller the view holds (no reference added).
using FakeRuntimeWebViewFn = wv2::ICoreWebView2* (*)();
using FakeRuntimeCompositionFn = wv2::ICoreWebView2CompositionController* (*)();
