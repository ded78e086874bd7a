// The shipped installer end to end: the x86_64 build of the setup program
// packed with the shipped setup data and a stand-in program, run silently
// under Wine into the test prefix's program folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/SetupProcess.h"
#include "setup/SetupRegistry.h"
#include "tests/support/TestSupport.h"

namespace {

const wchar_t kUninstall[] = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrafocus\\";

std::wstring Folder(int csidl) { return GetKnownFolderPath(csidl, L""); }

std::wstring InstallFolder() {
    wchar_t path[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramW6432%\\Nimbrafocus", path, MAX_PATH);
    return path;
}

std::wstring GroupLink() { return Folder(CSIDL_COMMON_PROGRAMS) + L"Nimbrafocus\\Nimbrafocus.lnk"; }
std::wstring DesktopLink() { return Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"Nimbrafocus.lnk"; }

void RemoveInstallation() {
    DeleteFolderRecursive(InstallFolder());
    ::DeleteFileW(GroupLink().c_str());
    ::RemoveDirectoryW((Folder(CSIDL_COMMON_PROGRAMS) + L"Nimbrafocus").c_str());
    ::DeleteFileW(DesktopLink().c_str());
    for (const wchar_t* key : {L"Software\\Nimbrafocus", L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrafocus",
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nimbrafocus.exe"})
        RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, key, kRegView64);
    RegDeleteKeyRecursive(HKEY_CURRENT_USER, L"Software\\Nimbrafocus", kRegView64);
}

// Runs the package with the arguments; its exit code, -1 when it did not end.
int RunPackage(const std::wstring& arguments) {
    std::wstring line = L"\"" + ModuleFolder() + L"Ketterlin64-package.exe\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -2;
    ::CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (nftest::PumpMessagesUntil(120000, [&] { return ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }))
        ::GetExitCodeProcess(pi.hProcess, &code);
    else
        ::TerminateProcess(pi.hProcess, 77);
    ::CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

class ShippedInstallerTest : public testing::Test {
protected:
    void SetUp() override { RemoveInstallation(); }
    void TearDown() override { RemoveInstallation(); }
};

TEST_F(ShippedInstallerTest, SilentInstallThenASecondInstallKeepsTheFolder) {
    const std::wstring folder = InstallFolder();
    ASSERT_EQ(RunPackage(L"/S"), 0);

    EXPECT_TRUE(nftest::FileExists(folder + L"\\Nimbrafocus.exe"));
    EXPECT_FALSE(nftest::FileExists(folder + L"\\Nimbrafocus.x64.exe"));
    EXPECT_EQ(FindProcessByName(L"Nimbrafocus.exe"), 0u);  // a silent install starts nothing

    const std::wstring program = folder + L"\\Nimbrafocus.exe";
    EXPECT_EQ(RegGetString(kRegView64, L"HKLM\\SOFTWARE\\Nimbrafocus\\ProgramFolder"), folder);
    EXPECT_EQ(RegGetInt(kRegView64, L"HKLM\\SOFTWARE\\Nimbrafocus\\AutoReport"), 1);
    EXPECT_EQ(RegGetString(kRegView64, L"HKLM\\SOFTWARE\\Nimbrafocus\\language"), L"english");
    EXPECT_EQ(RegGetString(kRegView64, L"HKCU\\SOFTWARE\\Nimbrafocus\\language"), L"english");
    const std::wstring appPaths = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nimbrafocus.exe\\";
    EXPECT_EQ(RegGetString(kRegView64, appPaths), program);
    EXPECT_EQ(RegGetString(kRegView64, appPaths + L"Path"), folder);
    const std::wstring u = kUninstall;
    EXPECT_EQ(RegGetString(kRegView64, u + L"UninstallString"), L"\"" + folder + L"\\Uninstall.exe\"");
    EXPECT_EQ(RegGetString(kRegView64, u + L"DisplayName"), L"Nimbrafocus");
    EXPECT_EQ(RegGetString(kRegView64, u + L"DisplayIcon"), program);
    EXPECT_EQ(RegGetString(kRegView64, u + L"InstallLocation"), folder);
    EXPECT_EQ(RegGetString(kRegView64, u + L"DisplayVersion"), L"5.04");
    EXPECT_EQ(RegGetInt(kRegView64, u + L"NoModify"), 1);
    EXPECT_EQ(RegGetInt(kRegView64, u + L"NoRepair"), 1);
    EXPECT_TRUE(nftest::FileExists(GroupLink()));
    EXPECT_TRUE(nftest::FileExists(DesktopLink()));

    // A second install finds the folder and makes no new shortcuts.
    ::DeleteFileW(GroupLink().c_str());
    ::DeleteFileW(DesktopLink().c_str());
    ::DeleteFileW(program.c_str());
    ASSERT_EQ(RunPackage(L"/S"), 0);
    EXPECT_TRUE(nftest::FileExists(program));
    EXPECT_EQ(RegGetString(kRegView64, L"HKLM\\SOFTWARE\\Nimbrafocus\\ProgramFolder"), folder);
    EXPECT_FALSE(nftest::FileExists(GroupLink()));
    EXPECT_FALSE(nftest::FileExists(DesktopLink()));
}

}  // namespace
