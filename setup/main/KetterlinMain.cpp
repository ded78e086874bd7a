// Ketterlin.exe: the setup program's entry.
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "foundation/XSysUtil.h"
#include "setup/CMainWnd.h"
#include "setup/SetupStartup.h"
#ifdef NF_SETUP_TEST_BUILD
#include "setup/CrashReport.h"
#endif

namespace {

#ifdef NF_SETUP_TEST_BUILD
// The test build's crash switch: "/nf-crash:av", ":abort" or ":crt" at the
// start of the argument text crashes once the entry has installed the
// handlers.
std::wstring g_crash;

int CrashingRun(const std::wstring& argumentText) {
    if (g_crash == L"av") *static_cast<volatile int*>(nullptr) = 1;
    if (g_crash == L"abort") std::abort();
    if (g_crash == L"crt") {
        char small[2];
        strcpy_s(small, sizeof small, "too long");
        // Wine's run-time reports invalid arguments only through errno; call
        // the handler as the Windows run-time does.
        if (_invalid_parameter_handler handler = _get_invalid_parameter_handler())
            handler(L"strcpy_s", L"strcpy_s", L"KetterlinMain.cpp", __LINE__, 0);
    }
    return skerl::RunMainWindow(argumentText);
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    // Before anything can load a DLL by name: the setup program runs
    // elevated from a folder such as Downloads.
    RestrictDllSearchToSystem();
    const std::wstring argumentText = commandLine ? commandLine : L"";
#ifdef NF_SETUP_TEST_BUILD
    constexpr wchar_t kCrash[] = L"/nf-crash:";
    if (argumentText.rfind(kCrash, 0) == 0) {
        g_crash = argumentText.substr(std::wcslen(kCrash));
        g_crash = g_crash.substr(0, g_crash.find(L' '));
        return SetupMain(argumentText, &CrashingRun);
    }
#endif
    return SetupMain(argumentText, &skerl::RunMainWindow);
}
