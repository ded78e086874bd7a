/*
 * Maps the RtlGetVersion answer, reached through the foundation seam, to the WindowsVersion table
 * and caches it together with the query that produced it; a separate check asks VerifyVersionInfoW
 * for Windows 10 or later.
 */
#include "foundation/XWinVersion.h"

#include <atomic>
#include "foundation/FoundationSeams.h"

namespace xwin {
namespace {

using RtlGetVersionFn = FoundationSeamTable::RtlGetVersionFn;

// Holds a WindowsVersion; WinVerUnknown is 19, so a failed query is cached too and only 0 means
// nothing computed.
std::atomic<int> g_cachedVersion{0};  // 0: not computed yet
// The query the cached value came from: a test that replaces the query
// gets a fresh answer.
std::atomic<RtlGetVersionFn> g_cachedFrom{nullptr};

}  // namespace

WindowsVersion ClassifyWindowsVersion(const RTL_OSVERSIONINFOEXW& info) {
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return WinVerUnknown;
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    const int sp = info.wServicePackMajor;
    const bool workstation = info.wProductType == VER_NT_WORKSTATION;
    if (major == 5) {
        if (minor == 0) return WinVer2000;
        // Service packs add to the XP base: sp 1 gives WinVerXPSP1 (3), and sp 3 or more gives
        // WinVerXPSP3.
        if (minor == 1) return sp >= 3 ? WinVerXPSP3 : static_cast<WindowsVersion>(WinVerXP + sp);
        if (minor == 2) return WinVerXP64Server2003;
    } else if (major == 6) {
        if (minor == 0) {
            if (!workstation) return WinVerServer2008;
            // Vista works the same way: sp 0 gives WinVerVista, sp 1 gives WinVerVistaSP1 (8).
            return sp >= 2 ? WinVerVistaSP2 : static_cast<WindowsVersion>(WinVerVista + sp);
        }
        if (minor == 1) {
            if (!workstation) return WinVerServer2008R2;
            return sp >= 1 ? WinVer7SP1 : WinVer7;
        }
        if (minor == 2) return WinVer8;
        if (minor == 3) return workstation ? WinVer81 : WinVerServer2012R2;
    } else if (major == 10) {
        // Windows 11 still reports major version 10, so the build number splits them: 19045 gives
        // WinVer10, 22000 gives WinVer11.
        return info.dwBuildNumber >= 22000 ? WinVer11 : WinVer10;
    }
    return WinVerUnknown;
}

WindowsVersion GetWindowsVersion(uint32_t* buildNumber) {
    const RtlGetVersionFn rtlGetVersion = FoundationSeams().rtlGetVersion;
    const int cached = g_cachedVersion.load();
    // The cache serves only a call that asks for no build number and sees the same query function
    // as before.
    if (cached != 0 && !buildNumber && g_cachedFrom.load() == rtlGetVersion) return static_cast<WindowsVersion>(cached);
    // Reset before querying, so a failed query leaves WinVerUnknown cached rather than an older
    // answer.
    g_cachedVersion.store(WinVerUnknown);
    g_cachedFrom.store(rtlGetVersion);
    if (!rtlGetVersion) {
        if (buildNumber) *buildNumber = 0;
        return WinVerUnknown;
    }
    RTL_OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    const bool ok = rtlGetVersion(&info) == 0;  // STATUS_SUCCESS
    if (ok) g_cachedVersion.store(ClassifyWindowsVersion(info));
    if (buildNumber) *buildNumber = ok ? info.dwBuildNumber : 0;
    return static_cast<WindowsVersion>(g_cachedVersion.load());
}

bool IsWindowsVersionOrGreater() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = 10;
    info.dwMinorVersion = 0;
    info.wServicePackMajor = 0;
    ULONGLONG mask = 0;
    mask = ::VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    // Each of the three fields must be at least the given value: version 10.0 with service pack 0.
    return ::VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

}  // namespace xwin
