// The settings dialog across processes: the real Nimbrafocus.exe opens its
// dialog, and this test process acts as a second instance.
#include <gtest/gtest.h>

#include <string>

#include "AppTestUtil.h"
#include "app/CSettingDlg.h"
#include "app/resource.h"
#include "tests/support/TestSupport.h"

namespace {

// A visible top-level window of the process with the class.
HWND FindOf(DWORD pid, const wchar_t* cls) {
    struct Data {
        DWORD pid;
        const wchar_t* cls;
        HWND found;
    } d{pid, cls, nullptr};
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* d = reinterpret_cast<Data*>(p);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            wchar_t name[64] = {};
            ::GetClassNameW(w, name, 64);
            if (owner != d->pid || wcscmp(name, d->cls) != 0) return TRUE;
            if (wcscmp(d->cls, L"NimbrafocusTray") != 0 && !::IsWindowVisible(w)) return TRUE;
            d->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&d));
    return d.found;
}

bool CtrlAltSIsFree(DWORD* error) {
    if (!::RegisterHotKey(nullptr, 0x7F01, MOD_CONTROL | MOD_ALT, 'S')) {
        *error = ::GetLastError();
        return false;
    }
    ::UnregisterHotKey(nullptr, 0x7F01);
    *error = 0;
    return true;
}

TEST(SettingProgramTest, WhileOneInstanceShowsTheDialogNoOneHoldsTheHotkeysAndNoSecondDialogOpens) {
    apptest::ClearProgramRegistry();  // defaults: hotkeys on, Ctrl+Alt+S captures
    const std::wstring exe = apptest::ProgramFolder() + L"Nimbrafocus.exe";
    std::wstring line = L"\"" + exe + L"\" --startup";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const DWORD pid = pi.dwProcessId;
    HWND tray = apptest::WaitForWindow(15000, [&] { return FindOf(pid, L"NimbrafocusTray"); });
    ASSERT_TRUE(tray);
    DWORD error = 0;
    nftest::PumpMessagesUntil(3000, [&] { return !CtrlAltSIsFree(&error); });
    EXPECT_EQ(error, 1409u);  // the program holds it

    ::PostMessageW(tray, WM_COMMAND, CMD_SETTING, 0);
    HWND dialog = apptest::WaitForWindow(15000, [&] { return FindOf(pid, L"#32770"); });
    ASSERT_TRUE(dialog);
    nftest::PumpMessagesUntil(3000, [&] { return CtrlAltSIsFree(&error); });
    EXPECT_EQ(error, 0u);  // released while the dialog is open

    // A second instance's request: nothing shown, false.
    HWND slot = nullptr;
    {
        CSettingDlg second(&slot);
        EXPECT_FALSE(second.DoModal(nullptr));
    }
    EXPECT_EQ(slot, nullptr);

    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    nftest::PumpMessagesUntil(5000, [&] { return !::IsWindow(dialog); });
    nftest::PumpMessagesUntil(3000, [&] { return !CtrlAltSIsFree(&error); });
    EXPECT_EQ(error, 1409u);  // held again after Cancel

    ::PostMessageW(tray, WM_COMMAND, CMD_QUIT, 0);
    if (::WaitForSingleObject(pi.hProcess, 15000) == WAIT_TIMEOUT) ::TerminateProcess(pi.hProcess, 99);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    apptest::ClearProgramRegistry();
}

}  // namespace
