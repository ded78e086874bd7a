#pragma once
// Optional system functions bound by name, so the program starts on systems
// that lack them. Every entry may be null.
#include <windows.h>
#include <cstdint>

class XSysApi {
public:
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR subAppName, LPCWSTR subIdList);
    using IsThemeActiveFn = BOOL(WINAPI*)();
    using ChangeWindowMessageFilterFn = BOOL(WINAPI*)(UINT message, DWORD flag);
    using DwmGetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD attribute, PVOID value, DWORD size);
    using DwmGetColorizationColorFn = HRESULT(WINAPI*)(DWORD* colour, BOOL* opaqueBlend);
    using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL* enabled);
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);

    XSysApi() = default;
    ~XSysApi() { Unload(); }
    XSysApi(const XSysApi&) = delete;
    XSysApi& operator=(const XSysApi&) = delete;

    HMODULE uxtheme = nullptr;
    HMODULE user32 = nullptr;
    HMODULE dwmapi = nullptr;
    SetWindowThemeFn pfnSetWindowTheme = nullptr;
    IsThemeActiveFn pfnIsThemeActive = nullptr;
    ChangeWindowMessageFilterFn pfnChangeWindowMessageFilter = nullptr;
    DwmGetWindowAttributeFn pfnDwmGetWindowAttribute = nullptr;
    DwmGetColorizationColorFn pfnDwmGetColorizationColor = nullptr;
    DwmIsCompositionEnabledFn pfnDwmIsCompositionEnabled = nullptr;
    AdjustWindowRectExForDpiFn pfnAdjustWindowRectExForDpi = nullptr;
    int32_t loaded = 0;

    // Binds every entry once (the start-up calls it); sets the loaded flag
    // also when modules or entries are missing.
    void Load();
    // Only when loaded: frees the modules, clears the table.
    void Unload();
};

// The process-wide table, created on first use (all null, not loaded).
XSysApi& GetSysApi();
