/*
 * Binds optional DPI entry points from SHCore.dll and user32.dll into the process-wide XDpiApi
 * table, and offers helpers that use an entry when it is bound and an older call otherwise. Until
 * Load runs, every entry is null, so GetWindowDpi and GetSystemDpi use the screen's LOGPIXELSX.
 * Unload frees both modules, and the table's destructor also calls it.
 */
#include "foundation/XDpiApi.h"

#include "foundation/XSysUtil.h"

namespace {

template <typename Fn>
void Bind(Fn& slot, HMODULE module, const char* name) {
    // The slot takes whatever GetProcAs returns for the name, so callers must still test it before
    // calling.
    slot = GetProcAs<Fn>(module, name);
}

// LOGPIXELSX of the screen; 96 without a screen device context.
int ScreenDpi() {
    HDC screen = ::GetDC(nullptr);
    if (!screen) return 96;
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

}  // namespace

void XDpiApi::Load() {
    // A loaded module stops a second binding; if both loads failed, both handles stay null and a
    // later call tries again.
    if (shcore || user32) return;
    shcore = LoadSystemLibrary(L"SHCore.dll");
    Bind(pfnGetDpiForMonitor, shcore, "GetDpiForMonitor");
    Bind(pfnSetProcessDpiAwareness, shcore, "SetProcessDpiAwareness");
    user32 = LoadSystemLibrary(L"user32.dll");
    Bind(pfnSetProcessDpiAwarenessContext, user32, "SetProcessDpiAwarenessContext");
    Bind(pfnSetDialogControlDpiChangeBehavior, user32, "SetDialogControlDpiChangeBehavior");
    Bind(pfnGetDpiForWindow, user32, "GetDpiForWindow");
    Bind(pfnSystemParametersInfoForDpi, user32, "SystemParametersInfoForDpi");
    Bind(pfnEnableNonClientDpiScaling, user32, "EnableNonClientDpiScaling");
    Bind(pfnSetThreadDpiAwarenessContext, user32, "SetThreadDpiAwarenessContext");
    Bind(pfnGetSystemMetricsForDpi, user32, "GetSystemMetricsForDpi");
}

void XDpiApi::Unload() {
    if (shcore) ::FreeLibrary(shcore);
    if (user32) ::FreeLibrary(user32);
    shcore = user32 = nullptr;
}

XDpiApi& GetDpiApi() {
    static XDpiApi api;
    return api;
}

void UnscaleRectByDpi(RECT& rect, int dpi) {
    // Example: at DPI 144, 300 becomes 300*96/144 = 200, and -100 becomes -66 because the division
    // truncates toward zero.
    if (dpi == 0) dpi = GetDpiApi().currentDpi;
    // This prevents a division by zero when currentDpi is also 0.
    if (dpi == 0) return;
    // Widening to 64 bits keeps v * 96 from overflowing LONG for large coordinates.
    auto unscale = [dpi](LONG v) { return static_cast<LONG>(static_cast<int64_t>(v) * 96 / dpi); };
    rect.left = unscale(rect.left);
    rect.top = unscale(rect.top);
    rect.right = unscale(rect.right);
    rect.bottom = unscale(rect.bottom);
}

int GetWindowDpi(HWND window) {
    if (auto getDpiForWindow = GetDpiApi().pfnGetDpiForWindow) return static_cast<int>(getDpiForWindow(window));
    return ScreenDpi();
}

int GetSystemDpi() {
    if (auto getDpiForMonitor = GetDpiApi().pfnGetDpiForMonitor) {
        UINT dpiX = 96, dpiY = 96;
        HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        // The HRESULT is not checked; dpiX is preset to 96, so a value the call never writes reads
        // as 96.
        getDpiForMonitor(primary, kEffectiveDpi, &dpiX, &dpiY);
        return static_cast<int>(dpiX);
    }
    return ScreenDpi();
}

HFONT CreateIconTitleFont(HFONT* font, int dpi) {
    LOGFONTW logFont{};
    HFONT created = nullptr;
    if (::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0)) {
        // Example: lfHeight -12 at dpi 144 becomes 144 * -12 / 96 = -18, and its sign is kept.
        if (dpi != 0) logFont.lfHeight = static_cast<LONG>(static_cast<int64_t>(dpi) * logFont.lfHeight / 96);
        created = ::CreateFontIndirectW(&logFont);
    }
    if (!created) created = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (font) *font = created;
    return created;
}

int GetIconTitleFontForDpi(std::wstring* faceName, int* height, int dpi) {
    // Defaults are written first so the out-parameters still hold them when both queries fail.
    if (faceName) *faceName = L"System";
    if (height) *height = -12;
    LOGFONTW logFont{};
    bool ok = false;
    if (auto spiForDpi = GetDpiApi().pfnSystemParametersInfoForDpi)
        ok = spiForDpi(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0, static_cast<UINT>(dpi)) != FALSE;
    // Without the per-DPI entry, or when it fails, this query gives the font without any scaling
    // for dpi.
    if (!ok) ok = ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0) != FALSE;
    if (!ok) return 0;
    if (faceName) *faceName = logFont.lfFaceName;
    if (height) *height = logFont.lfHeight;
    return logFont.lfHeight;
}
