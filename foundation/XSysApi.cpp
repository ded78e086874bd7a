/*
 * Fills the process-wide XSysApi table by loading uxtheme, user32 and dwmapi from the system
 * folder and looking up each optional entry by name. Unload frees the modules and nulls every
 * entry, and the destructor calls it when the static table is destroyed. A module that fails to
 * load leaves its entries null, because GetProcAs returns null for a null module.
 */
#include "foundation/XSysApi.h"

#include "foundation/XSysUtil.h"

namespace {

// Fn is deduced from the slot, so each pointer gets the type declared for it.
template <typename Fn>
void Bind(Fn& slot, HMODULE module, const char* name) {
    slot = GetProcAs<Fn>(module, name);
}

}  // namespace

void XSysApi::Load() {
    if (loaded) return;
    uxtheme = LoadSystemLibrary(L"uxtheme.dll");
    Bind(pfnSetWindowTheme, uxtheme, "SetWindowTheme");
    Bind(pfnIsThemeActive, uxtheme, "IsThemeActive");
    user32 = LoadSystemLibrary(L"user32.dll");
    Bind(pfnChangeWindowMessageFilter, user32, "ChangeWindowMessageFilter");
    Bind(pfnAdjustWindowRectExForDpi, user32, "AdjustWindowRectExForDpi");
    dwmapi = LoadSystemLibrary(L"dwmapi.dll");
    Bind(pfnDwmGetWindowAttribute, dwmapi, "DwmGetWindowAttribute");
    Bind(pfnDwmGetColorizationColor, dwmapi, "DwmGetColorizationColor");
    Bind(pfnDwmIsCompositionEnabled, dwmapi, "DwmIsCompositionEnabled");
    loaded = 1;
}

void XSysApi::Unload() {
    if (!loaded) return;
    for (HMODULE* module : {&uxtheme, &user32, &dwmapi}) {
        if (*module) ::FreeLibrary(*module);
        *module = nullptr;
    }
    pfnSetWindowTheme = nullptr;
    pfnIsThemeActive = nullptr;
    pfnChangeWindowMessageFilter = nullptr;
    pfnDwmGetWindowAttribute = nullptr;
    pfnDwmGetColorizationColor = nullptr;
    pfnDwmIsCompositionEnabled = nullptr;
    pfnAdjustWindowRectExForDpi = nullptr;
    loaded = 0;
}

XSysApi& GetSysApi() {
    static XSysApi api;
    return api;
}
