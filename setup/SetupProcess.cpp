// Processes and windows for the setup program.
#include "setup/SetupProcess.h"

#include <tlhelp32.h>
#include <vector>
#include "foundation/XOwners.h"
#include "foundation/XSysUtil.h"

DWORD ExecWait(const std::wstring& program, const std::wstring& arguments, DWORD* exitCode, HANDLE cancel) {
    // The program is quoted so spaces in its path survive; arguments are appended as given.
    std::wstring command = L"\"" + program + L"\" " + arguments;
    // CreateProcessW may write into the command line, so it gets a writable, NUL-terminated copy.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // On failure nothing is waited for and exitCode is untouched.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return 0;
    XHandle process(info.hProcess), thread(info.hThread);
    // The process comes first so WAIT_OBJECT_0 means it ended; the cancel event is waited on only
    // when given.
    const HANDLE waitFor[2] = {process, cancel};
    DWORD waited;
    // Only paints are dispatched while waiting, every 10 ms, so the window redraws but takes no
    // input.
    while ((waited = ::WaitForMultipleObjects(cancel ? 2 : 1, waitFor, FALSE, 10)) == WAIT_TIMEOUT) {
        PumpMessagesOf(WM_PAINT);
        PumpMessagesOf(WM_NCPAINT);
    }
    // Only a process that ended yields its code; a cancel or a failed wait leaves exitCode as it
    // was.
    if (exitCode && waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        *exitCode = code;
    }
    return info.dwProcessId;
}

bool PumpMessagesOf(UINT message) {
    bool any = false;
    MSG msg;
    // With the same message as both filter bounds, only that message is taken.
    while (::PeekMessageW(&msg, nullptr, message, message, PM_REMOVE)) {
        ::DispatchMessageW(&msg);
        any = true;
    }
    return any;
}

bool PumpMessagesFor10ms() {
    const ULONGLONG start = ::GetTickCount64();
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The pump runs inside the outer loop: taking WM_QUIT here would
            // keep the program running with no window. Hand it back.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // The time is checked after each dispatch, so one slow message can exceed 10 ms, and at
        // least one message is handled.
        if (::GetTickCount64() - start >= 10) break;
    }
    return true;
}

DWORD FindProcessByName(const std::wstring& name) {
    XHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // A failed snapshot reports no process.
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        // The first match in snapshot order wins; szExeFile is the file name only, not a path.
        if (::lstrcmpiW(entry.szExeFile, name.c_str()) == 0) return entry.th32ProcessID;
    }
    return 0;
}

void FitWindowToWorkArea(HWND window) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return;
    const RECT fitted = FitRectToWorkArea(rect);
    // Equal rectangles mean the window already fits, so no MoveWindow and no repaint.
    if (::EqualRect(&rect, &fitted)) return;
    ::MoveWindow(window, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top, TRUE);
}
