#pragma once
// Our own loader for the browser-control runtime: finds an installed runtime
// and calls the runtime's own entry. No loader library ships with the
// program. Discovery, in this order:
//   1. the browser folder given by the caller;
//   2. the folder in the environment variable
//      WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (the documented override);
//   3. the installed evergreen runtime: the "pv" version value of the
//      runtime's update client key {F3017226-FE2A-4295-8BDF-00C3A9A7E4C5},
//      per machine (32-bit registry view) then per user; a missing, empty or
//      "0.0.0.0" version means not installed. The runtime's folder is the
//      key's "location" value, else the standard install folder, with the
//      version folder below it.
// In a browser folder the runtime library is EBWebView\<arch>\EmbeddedBrowserWebView.dll.
#include "platform/WebView2Lite.h"
#include <string>

namespace wv2 {

// S_OK with the runtime's version text (free it with CoTaskMemFree);
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) and a null text when no runtime
// is installed.
HRESULT GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo);

// Loads the runtime and starts creating an environment; the handler is called
// later on this thread. HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when no
// runtime is installed, the load error when it cannot be loaded.
HRESULT CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                 ICoreWebView2EnvironmentOptions* options,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The runtime found, as discovery above describes; false when none.
struct RuntimeLocation {
    std::wstring library;  // full path of the runtime library
    std::wstring version;
};
bool FindRuntime(PCWSTR browserExecutableFolder, RuntimeLocation* found);

// The runtime library's entry that creates an environment.
inline constexpr char kRuntimeEntryName[] = "CreateWebViewEnvironmentWithOptionsInternal";
using RuntimeCreateEnvironmentFn = HRESULT(STDMETHODCALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace wv2
