#pragma once
// DPI functions that not every system has, bound by name, and the current
// DPI of the process. Every entry may be null: callers test it and fall back
// to the older call.
#include <windows.h>
#include <cstdint>
#include <string>

class XDpiApi {
public:
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int dpiType, UINT* dpiX, UINT* dpiY);
    using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int awareness);
    using SetDialogControlDpiChangeBehaviorFn = BOOL(WINAPI*)(HWND, UINT mask, UINT values);
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT action, UINT param, PVOID data, UINT winIni, UINT dpi);
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int index, UINT dpi);
    using SetThreadDpiAwarenessContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

    XDpiApi() = default;
    ~XDpiApi() { Unload(); }
    XDpiApi(const XDpiApi&) = delete;
    XDpiApi& operator=(const XDpiApi&) = delete;

    int32_t currentDpi = 96;  // the start-up stores the screen's DPI
    GetDpiForMonitorFn pfnGetDpiForMonitor = nullptr;
    SetProcessDpiAwarenessContextFn pfnSetProcessDpiAwarenessContext = nullptr;
    SetProcessDpiAwarenessFn pfnSetProcessDpiAwareness = nullptr;
    SetDialogControlDpiChangeBehaviorFn pfnSetDialogControlDpiChangeBehavior = nullptr;
    GetDpiForWindowFn pfnGetDpiForWindow = nullptr;
    SystemParametersInfoForDpiFn pfnSystemParametersInfoForDpi = nullptr;
    EnableNonClientDpiScalingFn pfnEnableNonClientDpiScaling = nullptr;
    GetSystemMetricsForDpiFn pfnGetSystemMetricsForDpi = nullptr;
    SetThreadDpiAwarenessContextFn pfnSetThreadDpiAwarenessContext = nullptr;
    HMODULE shcore = nullptr;
    HMODULE user32 = nullptr;

    // Binds the entries; does nothing when a module is already loaded.
    void Load();
    // Frees both modules and clears their handles (run at exit).
    void Unload();
};

// The process-wide table, created on first use (DPI 96, entries null).
XDpiApi& GetDpiApi();

// Each coordinate becomes coordinate * 96 / dpi (64-bit, truncated toward
// zero). DPI 0 means the current DPI.
void UnscaleRectByDpi(RECT& rect, int dpi = 0);

// The window's DPI (GetDpiForWindow when present), else the screen's
// LOGPIXELSX; 96 without a screen device context.
int GetWindowDpi(HWND window);

// The effective DPI of the primary monitor, else the screen's LOGPIXELSX.
int GetSystemDpi();

// The icon-title font, its height scaled to dpi (0 keeps it); the stock
// DEFAULT_GUI_FONT when it cannot be created. Also stored in *font.
HFONT CreateIconTitleFont(HFONT* font, int dpi);

// Face and height of the icon-title font for a DPI; defaults "System" and
// -12. Returns the height, or 0 when the system gave no font.
int GetIconTitleFontForDpi(std::wstring* faceName, int* height, int dpi);
