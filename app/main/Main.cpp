// Entry of Nimbrafocus.exe: set-up, the single-instance start, the one
// message loop with the accelerators, tear-down.
#include <windows.h>
#include <shellapi.h>

#include "app/AppInit.h"
#include "app/CTrayWnd.h"
#include "app/resource.h"
#include "foundation/XSysUtil.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    RestrictDllSearchToSystem();
    // A failed set-up exits with 0 and skips AppUninitialize, while a failed Start below exits
    // with 1 after it.
    if (!AppInitialize()) return 0;
    int exitCode = 0;
    {
        // The tray is scoped so that it is destroyed before AppUninitialize runs.
        CTrayWnd tray;
        TrayIconMessage();
        TaskbarCreatedMessage();
        tray.MarkRunning();

        int count = 0;
        wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        // CommandLineToArgvW returns null on failure, so Start then gets a count of 0.
        const bool started = tray.Start(words, words ? count : 0);
        if (words) ::LocalFree(words);
        if (!started) {
            exitCode = 1;
        } else {
            HACCEL accel = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_ACCEL));
            MSG msg;
            // GetMessageW returns 0 for WM_QUIT and -1 on error, and the test stops on both;
            // WM_QUIT's wParam is not returned.
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
                // Accelerators are translated only for the tray window, and a translated key is
                // not dispatched again.
                if (accel && tray.hwnd() && ::TranslateAcceleratorW(tray.hwnd(), accel, &msg)) continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    AppUninitialize();
    return exitCode;
}
