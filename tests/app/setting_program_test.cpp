// The settings dialog across processes: the real Nimbrafocus.exe opens its
// dialog, and this test process acts as a second instance.
#include <gtest/gtest.h>

#include <string>

#include "AppTestUtil.h"
#include "ProgramTestUtil.h"
#include "app/CSettingDlg.h"
#include "app/resource.h"
#include "tests/support/TestSupport.h"

namespace {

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
    programtest::Process p(programtest::ProgramExe(), L"--startup");
    ASSERT_TRUE(p.started());
    HWND tray = p.WaitFor(L"NimbrafocusTray", false);
    ASSERT_TRUE(tray);
    DWORD error = 0;
    nftest::PumpMessagesUntil(3000, [&] { return !CtrlAltSIsFree(&error); });
    EXPECT_EQ(error, 1409u);  // the program holds it

    ::PostMessageW(tray, WM_COMMAND, CMD_SETTING, 0);
    HWND dialog = p.WaitFor(L"#32770", true);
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
    EXPECT_EQ(p.WaitExit(15000), 0u);
    apptest::ClearProgramRegistry();
}

}  // namespace
