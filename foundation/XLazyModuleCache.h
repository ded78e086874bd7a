#pragma once
// Two system modules loaded by their first user (the update check's online
// tests) and kept until exit.
#include <windows.h>

struct XLazyModuleCache {
    XLazyModuleCache() = default;
    ~XLazyModuleCache();
    XLazyModuleCache(const XLazyModuleCache&) = delete;
    XLazyModuleCache& operator=(const XLazyModuleCache&) = delete;

    HMODULE wininet = nullptr;  // "wininet.dll"
    HMODULE sensapi = nullptr;  // "SensApi.dll"

    // The module, loaded from the system folder on first use; null when missing.
    HMODULE Wininet();
    HMODULE SensApi();
};

// The process-wide cache, created empty on first use.
XLazyModuleCache& GetLazyModuleCache();
