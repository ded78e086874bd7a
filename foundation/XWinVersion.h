#pragma once
// Which Windows the program runs on, read once through RtlGetVersion (which,
// unlike GetVersionEx, is not subject to compatibility shims). In a namespace
// because <versionhelpers.h> declares a global IsWindowsVersionOrGreater.
#include <windows.h>
#include <cstdint>

namespace xwin {

enum WindowsVersion : int {
    WinVer2000 = 1,
    WinVerXP = 2,
    WinVerXPSP1 = 3,
    WinVerXPSP2 = 4,
    WinVerXPSP3 = 5,
    WinVerXP64Server2003 = 6,
    WinVerVista = 7,
    WinVerVistaSP1 = 8,
    WinVerVistaSP2 = 9,
    WinVerServer2008 = 10,
    WinVer7 = 11,
    WinVer7SP1 = 12,
    WinVerServer2008R2 = 13,
    WinVer8 = 14,
    WinVer81 = 15,
    WinVerServer2012R2 = 16,
    WinVer10 = 17,
    WinVer11 = 18,
    WinVerUnknown = 19,
};

// The version; computed once (through FoundationSeams().rtlGetVersion) and
// then served from the cache, unless the build number is asked for (then the
// query runs again) or the query was replaced.
WindowsVersion GetWindowsVersion(uint32_t* buildNumber = nullptr);

// The table of versions, for one successful RtlGetVersion result.
WindowsVersion ClassifyWindowsVersion(const RTL_OSVERSIONINFOEXW& info);

// True on Windows 10 and later.
bool IsWindowsVersionOrGreater();

}  // namespace xwin
