/*
 * Loads wininet.dll and SensApi.dll through LoadSystemLibrary on the first request, keeps the
 * handles in the function-local static cache and frees them when it is destroyed at exit.
 */
#include "foundation/XLazyModuleCache.h"

#include "foundation/XSysUtil.h"

XLazyModuleCache::~XLazyModuleCache() {
    if (wininet) ::FreeLibrary(wininet);
    if (sensapi) ::FreeLibrary(sensapi);
}

HMODULE XLazyModuleCache::Wininet() {
    if (!wininet) wininet = LoadSystemLibrary(L"wininet.dll");
    return wininet;
}

HMODULE XLazyModuleCache::SensApi() {
    if (!sensapi) sensapi = LoadSystemLibrary(L"SensApi.dll");
    return sensapi;
}

XLazyModuleCache& GetLazyModuleCache() {
    static XLazyModuleCache cache;
    return cache;
}
