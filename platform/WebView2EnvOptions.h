#pragma once
// The environment-options object handed to the browser-control loader: a
// small COM object holding the option texts (additional browser arguments,
// language, target compatible browser version) and the single-sign-on flag.
#include "platform/WebView2Lite.h"

namespace wv2 {

// A new options object with one reference owned by the caller; null when
// memory runs out.
ICoreWebView2EnvironmentOptions* CreateEnvironmentOptions();

}  // namespace wv2
