/*
 * Declares, as structs of pure virtual STDMETHODCALLTYPE methods, the browser-control interfaces
 * and the composition, desktop-interop and dispatcher-queue types the host uses. A call through a
 * runtime pointer reaches whatever sits at the declared position, so each struct's declaration
 * order is its vtable layout. The page, controllers, environment, settings, event arguments and
 * composition objects come from the runtime and are only called; the handler and options
 * interfaces run the other way, implemented by the host and passed in. Each kIid names its
 * interface for QueryInterface.
 */
#pragma once
// The browser-control (WebView2) and Windows.UI.Composition interfaces the
// web-view host library uses, declared by hand: the toolchain ships neither
// the browser-control SDK nor the composition headers.
//
// Rules for this file (audit before changing anything):
// - Every interface lists its vtable slots in the order of its published
//   interface definition, from slot 3 (after IUnknown) or slot 6 (after
//   IInspectable) on. Methods the library never calls are declared too
//   (often with IUnknown* in place of types we do not declare), because a
//   later slot is only reachable through all earlier ones. Nothing may be
//   added after the last declared slot without declaring every slot between.
// - No virtual destructors (g++ gives them two vtable entries).
// - Each IID and each slot list names the public reference page it was
//   written from. Nothing here was copied from an SDK header. None of it can
//   be checked against a real runtime on this build machine: the list in the
//   web host's developer notes is the manual check to run on Windows.
//
// Reference pages (learn.microsoft.com):
//   [W]  /microsoft-edge/webview2/reference/win32/<interface name in lower case>
//   [UC] /uwp/api/windows.ui.composition.<class name in lower case>
//        (ABI interfaces I<Class>, member order as in the class's metadata)
//   [CI] /windows/win32/api/windows.ui.composition.interop/nn-windows-ui-composition-interop-icompositordesktopinterop
//   [DQ] /windows/win32/api/dispatcherqueue/nf-dispatcherqueue-createdispatcherqueuecontroller
#include <windows.h>
#include <objbase.h>
#include <inspectable.h>

namespace wv2 {

using EventToken = INT64;  // EventRegistrationToken's one 64-bit field

// COREWEBVIEW2_MOUSE_EVENT_KIND and _VIRTUAL_KEYS are plain window-message
// numbers and MK_ flags [W icorewebview2compositioncontroller].
using MouseEventKind = int;
using MouseEventVirtualKeys = int;

// Declared ahead because the handler and event-argument signatures below name these types only
// through pointers, before their full definitions appear.
struct ICoreWebView2;
struct ICoreWebView2Environment;
struct ICoreWebView2CompositionController;

// ---- Completion handlers and event handlers: IUnknown + Invoke ----

// [W icorewebview2createcorewebview2environmentcompletedhandler]
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : public IUnknown {
    // Each interface carries its id as a static constexpr member, so code that queries for an
    // interface or answers a query can take the id from the type itself. Static data adds nothing
    // to the vtable, so these members never shift a slot.
    static constexpr IID kIid = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    // Slot 3, right after IUnknown. The host implements this and passes it to the loader; result
    // is to be used only when errorCode reports success.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};

// [W icorewebview2createcorewebview2compositioncontrollercompletedhandler]
struct ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler : public IUnknown {
    static constexpr IID kIid = {0x02fab84b, 0x1428, 0x4fb7, {0xad, 0x45, 0x1b, 0x2e, 0x64, 0x73, 0x61, 0x84}};
    // Same shape as the environment handler. result is an in-parameter owned by the caller for the
    // length of the call, so a host that keeps the new controller must add its own reference.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2CompositionController* result) = 0;
};

// Forward declarations so the three event-handler Invoke signatures below can take their argument
// interfaces before those are defined.
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;

// [W icorewebview2navigationstartingeventhandler]
struct ICoreWebView2NavigationStartingEventHandler : public IUnknown {
    static constexpr IID kIid = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
    // Invoke gets the page that raised the event and its arguments, both valid for the call;
    // anything kept beyond it needs an AddRef.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// [W icorewebview2navigationcompletedeventhandler]
struct ICoreWebView2NavigationCompletedEventHandler : public IUnknown {
    static constexpr IID kIid = {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// [W icorewebview2newwindowrequestedeventhandler]
struct ICoreWebView2NewWindowRequestedEventHandler : public IUnknown {
    static constexpr IID kIid = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// [W icorewebview2documenttitlechangedeventhandler]
struct ICoreWebView2DocumentTitleChangedEventHandler : public IUnknown {
    static constexpr IID kIid = {0xf5f2b923, 0x953e, 0x4042, {0x9f, 0x95, 0xf3, 0xa1, 0x18, 0xe1, 0xaf, 0xd4}};
    // Title changes carry no argument object the host reads, so args is typed IUnknown*; the new
    // title is read from the sender through get_DocumentTitle.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// [W icorewebview2cursorchangedeventhandler]
struct ICoreWebView2CursorChangedEventHandler : public IUnknown {
    static constexpr IID kIid = {0x9da43ccc, 0x26e1, 0x4dad, {0xb5, 0x6c, 0xd8, 0x96, 0x1c, 0x94, 0xc5, 0x71}};
    // The sender here is the composition controller, not the page: the new cursor is read from it
    // with get_Cursor or get_SystemCursorId.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2CompositionController* sender, IUnknown* args) = 0;
};

// [W icorewebview2calldevtoolsprotocolmethodcompletedhandler]
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler : public IUnknown {
    static constexpr IID kIid = {0x5c4889f0, 0x5ef6, 0x4c5a, {0x95, 0x2c, 0xd8, 0xf1, 0xb9, 0x2d, 0x05, 0x74}};
    // returnObjectAsJson is the protocol method's JSON result text, owned by the caller of Invoke
    // and valid only during the call.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR returnObjectAsJson) = 0;
};

// ---- Event arguments ----

// [W icorewebview2deferral]
struct ICoreWebView2Deferral : public IUnknown {
    static constexpr IID kIid = {0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};
    // Ends a deferral taken with GetDeferral on the new-window arguments, after which the runtime
    // acts on whatever the handler set.
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;  // 3
};

// [W icorewebview2navigationstartingeventargs]
struct ICoreWebView2NavigationStartingEventArgs : public IUnknown {
    static constexpr IID kIid = {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
    // Returned strings are allocated by the runtime and become the caller's, to free with
    // CoTaskMemFree, as for every LPWSTR out-parameter in this file.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                      // 3
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) = 0;          // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) = 0;             // 5
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** headers) = 0;    // 6
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;                  // 7
    // Setting TRUE from inside the starting handler stops the navigation; get_Cancel reads back
    // the current choice.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;                   // 8
    // The completed arguments expose the same id, which is how a navigation's start is paired with
    // its completion.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;              // 9
};

// [W icorewebview2navigationcompletedeventargs]
struct ICoreWebView2NavigationCompletedEventArgs : public IUnknown {
    static constexpr IID kIid = {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;              // 3
    // The status is an enum value carried as int, since the enum itself is not declared here.
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* status) = 0;           // 4
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;              // 5
};

// [W icorewebview2newwindowrequestedeventargs]
struct ICoreWebView2NewWindowRequestedEventArgs : public IUnknown {
    static constexpr IID kIid = {0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                      // 3
    // Assigning a page here makes the requested content open in it rather than in a window of the
    // runtime's own choosing.
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;   // 4
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                 // 6
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;                // 7
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) = 0;          // 8
    // Needed when the handler decides only after returning, for example while a page for
    // put_NewWindow is still being created; the arguments stay usable until Complete is called.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** features) = 0;   // 10
};

// ---- Settings, page object, controllers, environment ----

// [W icorewebview2settings]
struct ICoreWebView2Settings : public IUnknown {
    static constexpr IID kIid = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
    // Settings belong to one page and are reached through ICoreWebView2::get_Settings; each
    // property is a get_/put_ pair in adjacent slots, getter first.
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* v) = 0;                  // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) = 0;                   // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* v) = 0;              // 5
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) = 0;               // 6
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* v) = 0;   // 7
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) = 0;    // 8
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* v) = 0;               // 9
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) = 0;                // 10
};

// [W icorewebview2]
struct ICoreWebView2 : public IUnknown {
    static constexpr IID kIid = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;       // 3
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                              // 4
    // Navigate takes a full URI; NavigateToString loads the given HTML text directly instead.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                                // 5
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;                       // 6
    // Every add_ method hands back an EventToken that the matching remove_ takes by value to
    // unregister that same handler.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                             EventToken* token) = 0;            // 7
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken token) = 0;          // 8
    // Events the library does not subscribe to keep IUnknown* handler types: only a slot's
    // position decides which function a call reaches, so these placeholder types change nothing
    // while their slots stay uncalled.
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* h, EventToken* token) = 0;   // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken token) = 0;              // 10
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* h, EventToken* token) = 0;    // 11
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventToken token) = 0;               // 12
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* h, EventToken* token) = 0;   // 13
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventToken token) = 0;              // 14
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                              EventToken* token) = 0;           // 15
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventToken token) = 0;         // 16
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(IUnknown* h, EventToken* token) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventToken token) = 0;     // 18
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown* h, EventToken* token) = 0; // 19
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventToken token) = 0;    // 20
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* h, EventToken* token) = 0;      // 21
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventToken token) = 0;         // 22
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* h, EventToken* token) = 0;      // 23
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventToken token) = 0;         // 24
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(IUnknown* h, EventToken* token) = 0;    // 25
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken token) = 0;               // 26
    // The script and preview methods take their completion handlers as IUnknown* too; passing a
    // real handler to one of them needs its interface declared first.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR js, IUnknown* h) = 0; // 27
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;   // 28
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR js, IUnknown* h) = 0;               // 29
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int format, IStream* stream, IUnknown* h) = 0;     // 30
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                                             // 31
    // PostWebMessageAsJson sends text the page receives parsed as JSON; PostWebMessageAsString
    // sends it as a plain string.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;                   // 32
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;                 // 33
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(IUnknown* h, EventToken* token) = 0;       // 34
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken token) = 0;          // 35
    // Runs a DevTools protocol method by name with JSON parameters; the method's answer arrives
    // later through the handler's Invoke, while this call's HRESULT only reports whether the
    // request was accepted.
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
        LPCWSTR methodName, LPCWSTR parametersAsJson,
        ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* h) = 0;                        // 36
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* pid) = 0;                    // 37
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* v) = 0;                               // 38
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* v) = 0;                            // 39
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                             // 40
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                                          // 41
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event, IUnknown** r) = 0; // 42
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                               // 43
    // NewWindowRequested, DocumentTitleChanged and get_DocumentTitle are reachable only because
    // slots 3 to 43 are declared before them.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                             EventToken* token) = 0;            // 44
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken token) = 0;          // 45
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* h,
                                                               EventToken* token) = 0;          // 46
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventToken token) = 0;        // 47
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;                     // 48
};

// [W icorewebview2controller]
struct ICoreWebView2Controller : public IUnknown {
    static constexpr IID kIid = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
    // The windowed controller: get_CoreWebView2 at slot 25, which hands out the page, is reachable
    // only through the 22 slots declared before it.
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) = 0;                               // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) = 0;                                // 4
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;                             // 5
    // RECT passes by value, so its four LONGs travel as the argument itself rather than through a
    // pointer.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                              // 6
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* v) = 0;                            // 7
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double v) = 0;                             // 8
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* h, EventToken* token) = 0;        // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventToken token) = 0;           // 10
    // Sets the bounds and the zoom factor in one call instead of two separate puts.
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) = 0;     // 11
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;                                // 12
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* h, EventToken* token) = 0;       // 13
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventToken token) = 0;          // 14
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* h, EventToken* token) = 0;         // 15
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventToken token) = 0;                    // 16
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* h, EventToken* token) = 0;        // 17
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventToken token) = 0;                   // 18
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown* h, EventToken* token) = 0;    // 19
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventToken token) = 0;       // 20
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;                       // 21
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;                        // 22
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;                  // 23
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                              // 24
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) = 0;            // 25
};

// [W icorewebview2compositioncontroller]
struct ICoreWebView2CompositionController : public IUnknown {
    static constexpr IID kIid = {0x3df9b733, 0xb9ae, 0x4a15, {0x86, 0xb4, 0xeb, 0x9e, 0xe9, 0x82, 0x64, 0x69}};
    // In composition mode the page draws into the visual set through put_RootVisualTarget instead
    // of into a child window, so mouse input has to be forwarded with SendMouseInput.
    virtual HRESULT STDMETHODCALLTYPE get_RootVisualTarget(IUnknown** target) = 0;              // 3
    virtual HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown* target) = 0;               // 4
    // kind is a window-message number and keys the MK_ flags, as the aliases above say; mouseData
    // carries the extra value of messages that have one, and point passes by value.
    virtual HRESULT STDMETHODCALLTYPE SendMouseInput(MouseEventKind kind, MouseEventVirtualKeys keys,
                                                     UINT32 mouseData, POINT point) = 0;        // 5
    virtual HRESULT STDMETHODCALLTYPE SendPointerInput(int kind, IUnknown* pointerInfo) = 0;    // 6
    // get_Cursor gives the cursor handle to show over the content; it is read again after each
    // CursorChanged event.
    virtual HRESULT STDMETHODCALLTYPE get_Cursor(HCURSOR* cursor) = 0;                          // 7
    virtual HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32* id) = 0;                       // 8
    virtual HRESULT STDMETHODCALLTYPE add_CursorChanged(ICoreWebView2CursorChangedEventHandler* h,
                                                        EventToken* token) = 0;                 // 9
    virtual HRESULT STDMETHODCALLTYPE remove_CursorChanged(EventToken token) = 0;               // 10
};

// [W icorewebview2environment]
struct ICoreWebView2Environment : public IUnknown {
    static constexpr IID kIid = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    // The windowed controller factory; its handler stays IUnknown* because composition controllers
    // are created through ICoreWebView2Environment3 instead.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, IUnknown* handler) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers, IUnknown** response) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;            // 5
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown* h, EventToken* token) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventToken token) = 0;  // 7
};

// [W icorewebview2environment2]
struct ICoreWebView2Environment2 : public ICoreWebView2Environment {
    static constexpr IID kIid = {0x41f3632b, 0x5ef4, 0x404f, {0xad, 0x82, 0x2d, 0x60, 0x6c, 0x5a, 0x9a, 0x21}};
    // Declared so the slot count reaches 8; Environment3 below builds on it.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* body,
                                                               LPCWSTR headers, IUnknown** request) = 0;  // 8
};

// [W icorewebview2environment3]
struct ICoreWebView2Environment3 : public ICoreWebView2Environment2 {
    static constexpr IID kIid = {0x80a22ae3, 0xbe7c, 0x4ce2, {0xaf, 0xe1, 0x5a, 0x50, 0x05, 0x6c, 0xde, 0xeb}};
    // Environment3 inherits Environment2, which inherits Environment, and single inheritance
    // places these methods after slot 8. An environment pointer must be queried with this kIid
    // before these slots are called.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
        HWND parent, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(IUnknown** pointerInfo) = 0;  // 10
};

// [W icorewebview2environmentoptions]
struct ICoreWebView2EnvironmentOptions : public IUnknown {
    static constexpr IID kIid = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
    // The host implements this interface; each LPWSTR a getter returns has to be allocated with
    // CoTaskMemAlloc, so that the reader can free it with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;        // 3
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;        // 4
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;                          // 5
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;                          // 6
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;    // 7
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;    // 8
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) = 0;   // 10
};

}  // namespace wv2

// ---- Windows.UI.Composition (ABI), desktop interop, dispatcher queue ----
namespace wuc {

// Plain float fields in this order, passed by value to the put_ methods, so the layout must stay
// exactly X, Y (and Z) with no extra members.
struct Vector2 { float X, Y; };
struct Vector3 { float X, Y, Z; };

// Declared ahead because IVisualCollection's insert methods take visuals before IVisual is
// defined.
struct IVisual;

// [UC visualcollection] IVisualCollection
struct IVisualCollection : public IInspectable {
    static constexpr IID kIid = {0x8b745505, 0xfd3e, 0x4a98, {0x84, 0xa8, 0xe9, 0x49, 0x46, 0x8c, 0x6b, 0xcb}};
    // WinRT interfaces derive from IInspectable, whose three methods take slots 3 to 5, so the
    // first slot of their own is 6.
    virtual HRESULT STDMETHODCALLTYPE get_Count(INT32* count) = 0;                              // 6
    // InsertAbove places newChild directly above sibling, which already belongs to the collection.
    virtual HRESULT STDMETHODCALLTYPE InsertAbove(IVisual* newChild, IVisual* sibling) = 0;     // 7
    virtual HRESULT STDMETHODCALLTYPE InsertAtBottom(IVisual* newChild) = 0;                    // 8
    // InsertAtTop puts newChild above every existing child, so it is drawn last.
    virtual HRESULT STDMETHODCALLTYPE InsertAtTop(IVisual* newChild) = 0;                       // 9
};

// [UC visual] IVisual
struct IVisual : public IInspectable {
    static constexpr IID kIid = {0x117e202d, 0xa859, 0x4c89, {0x87, 0x3b, 0xc2, 0xaa, 0x56, 0x67, 0x88, 0xe3}};
    virtual HRESULT STDMETHODCALLTYPE get_AnchorPoint(Vector2* v) = 0;          // 6
    virtual HRESULT STDMETHODCALLTYPE put_AnchorPoint(Vector2 v) = 0;           // 7
    virtual HRESULT STDMETHODCALLTYPE get_BackfaceVisibility(int* v) = 0;       // 8
    virtual HRESULT STDMETHODCALLTYPE put_BackfaceVisibility(int v) = 0;        // 9
    virtual HRESULT STDMETHODCALLTYPE get_BorderMode(int* v) = 0;               // 10
    virtual HRESULT STDMETHODCALLTYPE put_BorderMode(int v) = 0;                // 11
    virtual HRESULT STDMETHODCALLTYPE get_CenterPoint(Vector3* v) = 0;          // 12
    virtual HRESULT STDMETHODCALLTYPE put_CenterPoint(Vector3 v) = 0;           // 13
    virtual HRESULT STDMETHODCALLTYPE get_Clip(IUnknown** v) = 0;               // 14
    virtual HRESULT STDMETHODCALLTYPE put_Clip(IUnknown* v) = 0;                // 15
    virtual HRESULT STDMETHODCALLTYPE get_CompositeMode(int* v) = 0;            // 16
    virtual HRESULT STDMETHODCALLTYPE put_CompositeMode(int v) = 0;             // 17
    // boolean is the one-byte MIDL type, unlike the four-byte BOOL of the browser-control
    // interfaces, so get_IsVisible writes a single byte through its pointer.
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(boolean* v) = 0;            // 18
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(boolean v) = 0;             // 19
    virtual HRESULT STDMETHODCALLTYPE get_Offset(Vector3* v) = 0;               // 20
    virtual HRESULT STDMETHODCALLTYPE put_Offset(Vector3 v) = 0;                // 21
};

// [UC visual] IVisual2 (RelativeSizeAdjustment)
struct IVisual2 : public IInspectable {
    // IVisual2 derives from IInspectable, not from IVisual, so its slots start again at 6; a
    // visual has to be queried with this kIid to reach them.
    static constexpr IID kIid = {0x3052b611, 0x56c3, 0x4c3e, {0x8b, 0xf3, 0xf6, 0xe1, 0xad, 0x47, 0x3f, 0x06}};
    virtual HRESULT STDMETHODCALLTYPE get_ParentForTransform(IVisual** v) = 0;          // 6
    virtual HRESULT STDMETHODCALLTYPE put_ParentForTransform(IVisual* v) = 0;           // 7
    virtual HRESULT STDMETHODCALLTYPE get_RelativeOffsetAdjustment(Vector3* v) = 0;     // 8
    virtual HRESULT STDMETHODCALLTYPE put_RelativeOffsetAdjustment(Vector3 v) = 0;      // 9
    virtual HRESULT STDMETHODCALLTYPE get_RelativeSizeAdjustment(Vector2* v) = 0;       // 10
    // RelativeSizeAdjustment sizes the visual as a fraction of its parent, so (1, 1) makes it
    // follow the parent's size.
    virtual HRESULT STDMETHODCALLTYPE put_RelativeSizeAdjustment(Vector2 v) = 0;        // 11
};

// [UC containervisual] IContainerVisual
struct IContainerVisual : public IInspectable {
    static constexpr IID kIid = {0x02f6bc74, 0xed20, 0x4773, {0xaf, 0xe6, 0xd4, 0x9b, 0x4a, 0x93, 0xdb, 0x32}};
    // Only slot 6 is needed: children are added through the returned collection.
    virtual HRESULT STDMETHODCALLTYPE get_Children(IVisualCollection** children) = 0;  // 6
};

// [UC compositiontarget] ICompositionTarget
struct ICompositionTarget : public IInspectable {
    static constexpr IID kIid = {0xa1bea8ba, 0xd726, 0x4663, {0x81, 0x29, 0x6b, 0x5e, 0x79, 0x27, 0xff, 0xa6}};
    virtual HRESULT STDMETHODCALLTYPE get_Root(IVisual** root) = 0;  // 6
    // put_Root sets the visual tree that the target shows in its window.
    virtual HRESULT STDMETHODCALLTYPE put_Root(IVisual* root) = 0;   // 7
};

// [UC desktop.desktopwindowtarget] IDesktopWindowTarget (only held and
// queried for ICompositionTarget)
struct IDesktopWindowTarget : public IInspectable {
    static constexpr IID kIid = {0x6329d6ca, 0x3366, 0x490e, {0x9d, 0xb3, 0x25, 0x31, 0x29, 0x29, 0xac, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE get_IsTopmost(boolean* v) = 0;  // 6
};

// [UC compositor] ICompositor
struct ICompositor : public IInspectable {
    static constexpr IID kIid = {0xb403ca50, 0x7f8c, 0x4e83, {0x98, 0x5f, 0xcc, 0x45, 0x06, 0x00, 0x36, 0xd8}};
    virtual HRESULT STDMETHODCALLTYPE CreateColorKeyFrameAnimation(IUnknown** r) = 0;       // 6
    virtual HRESULT STDMETHODCALLTYPE CreateColorBrush(IUnknown** r) = 0;                   // 7
    virtual HRESULT STDMETHODCALLTYPE CreateColorBrushWithColor(UINT32 color, IUnknown** r) = 0;  // 8
    // CreateContainerVisual is slot 9, so the three creation methods before it are declared to
    // keep it at that position.
    virtual HRESULT STDMETHODCALLTYPE CreateContainerVisual(IContainerVisual** r) = 0;      // 9
};

// [CI] ICompositorDesktopInterop
struct ICompositorDesktopInterop : public IUnknown {
    static constexpr IID kIid = {0x29e691fa, 0x4567, 0x4dca, {0xb3, 0x19, 0xd0, 0xf2, 0x07, 0xeb, 0x68, 0x07}};
    // A classic COM interface, so its slots begin at 3; the compositor is queried with this kIid.
    // The returned target binds composition output to the given window.
    virtual HRESULT STDMETHODCALLTYPE CreateDesktopWindowTarget(HWND window, BOOL isTopmost,
                                                                IDesktopWindowTarget** result) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE EnsureOnThread(DWORD threadId) = 0;                            // 4
};

// Runtime class name activated for the compositor [UC compositor].
inline constexpr wchar_t kCompositorClassName[] = L"Windows.UI.Composition.Compositor";

// [DQ] DispatcherQueueOptions: dwSize, threadType, apartmentType (12 bytes).
struct DispatcherQueueOptions {
    // Set to sizeof(DispatcherQueueOptions) before the call.
    DWORD dwSize;
    int threadType;     // DQTYPE_THREAD_CURRENT = 2
    int apartmentType;  // DQTAT_COM_ASTA = 2
};
inline constexpr int kDqTypeThreadCurrent = 2;
inline constexpr int kDqtatComAsta = 2;
// Exported by CoreMessaging.dll; bound at run time only. The controller is
// held as IUnknown (we only keep and release it).
using CreateDispatcherQueueControllerFn = HRESULT(WINAPI*)(DispatcherQueueOptions options, IUnknown** controller);

// Three 4-byte fields with no padding; the struct is passed by value to the creation function, so
// its size has to match what that function reads.
static_assert(sizeof(DispatcherQueueOptions) == 12);

}  // namespace wuc
