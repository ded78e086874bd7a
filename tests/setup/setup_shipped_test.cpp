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
#include "tests/setup/SetupRecorder.h"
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
// `whileRunning` is called while this thread waits (it keeps pumping).
template <typename F>
int RunPackage(const std::wstring& arguments, F whileRunning) {
    std::wstring line = L"\"" + ModuleFolder() + L"Ketterlin64-package.exe\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -2;
    ::CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (nftest::PumpMessagesUntil(120000, [&] {
            whileRunning(pi.dwProcessId);
            return ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
        }))
        ::GetExitCodeProcess(pi.hProcess, &code);
    else
        ::TerminateProcess(pi.hProcess, 77);
    ::CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

int RunPackage(const std::wstring& arguments) {
    return RunPackage(arguments, [](DWORD) {});
}

// Answers a message box of the process with that caption.
void AnswerBox(DWORD pid, const wchar_t* caption, int button, bool* answered) {
    for (HWND w = ::FindWindowW(L"#32770", caption); w; w = ::FindWindowExW(nullptr, w, L"#32770", caption)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner != pid) continue;
        ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(w, button)));
        *answered = true;
    }
}

class ShippedInstallerTest : public testing::Test {
protected:
    void SetUp() override { RemoveInstallation(); }
    void TearDown() override { RemoveInstallation(); }
};

TEST_F(ShippedInstallerTest, SilentInstallThenASecondInstallKeepsTheFolder) {
    const std::wstring folder = InstallFolder();
    setuptest::Recorder& recorder = setuptest::Recorder::Get();
    recorder.Take();
    ::SetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", recorder.Base().c_str());
    const int exitCode = RunPackage(L"/S");
    ::SetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", nullptr);
    ASSERT_EQ(exitCode, 0);
    // The install report, on the log server.
    const std::vector<std::string> requests = recorder.Take();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /inst/app.php?name=nimbrafocus&configid=standard&ver=", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("&lang=english&first=1&t="), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("User-Agent: NimbrafocusInstaller(gl)"), std::string::npos) << requests[0];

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
    EXPECT_EQ(RegGetString(kRegView64, u + L"DisplayVersion"), NF_SHIPPED_VERSION);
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

TEST_F(ShippedInstallerTest, AnUpdateClosesTheRunningProgramAndStartsTheNewOne) {
    // The running program's tray window: it closes when asked.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = L"NimbrafocusTray";
    ::RegisterClassW(&wc);
    const HWND tray = ::CreateWindowExW(0, L"NimbrafocusTray", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                       nullptr);
    ASSERT_NE(tray, nullptr);
    ASSERT_EQ(RunPackage(L"/update"), 0);
    EXPECT_FALSE(::IsWindow(tray));
    EXPECT_TRUE(nftest::FileExists(InstallFolder() + L"\\Nimbrafocus.exe"));
    // The new program is started (through the desktop shell, or explorer and a link).
    DWORD started = 0;
    nftest::PumpMessagesUntil(15000, [&] { return (started = FindProcessByName(L"Nimbrafocus.exe")) != 0; });
    EXPECT_NE(started, 0u);
    if (started) {
        const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, started);
        if (process) {
            ::TerminateProcess(process, 0);
            ::WaitForSingleObject(process, 5000);
            ::CloseHandle(process);
        }
    }
}

TEST_F(ShippedInstallerTest, AFirstInstallOnA32BitSystemEndsWith909) {
    bool answered = false;
    EXPECT_EQ(RunPackage(L"/32", [&](DWORD pid) { AnswerBox(pid, L"Nimbrafocus Setup", IDNO, &answered); }), 909);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(nftest::FileExists(InstallFolder() + L"\\Nimbrafocus.exe"));
}

}  // namespace
