// Entry and exports of Webvine.x64.dll.
#include "webhost/XWebView.h"

// Nothing happens under the loader lock: COM is started by CreateWebView on
// the thread that makes a view.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" __declspec(dllexport) IWebView* CreateWebView(uint32_t stamp) { return XWebView::CreateInstance(stamp); }

extern "C" __declspec(dllexport) bool WebViewInstalled() { return IsWebViewInstalled(); }
