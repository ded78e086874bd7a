// The shipped installer's x86_64 twin (build/package/Ketterlin64.exe: the
// test build of the setup program with the shipped setup data and the real
// product archive), run under Wine into the test prefix's program folder.
// The shipped 32-bit package itself runs in package_e2e_test.cpp.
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

// A full registry path with a trailing backslash, so value names are appended directly, as in u +
// L"UninstallString".
const wchar_t kUninstall[] = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrafocus\\";

// Results are joined to names without a separator, as GroupLink shows.
std::wstring Folder(int csidl) { return GetKnownFolderPath(csidl, L""); }

// %ProgramW6432% names the 64-bit Program Files folder even for a 32-bit process. If expansion
// fails, the buffer stays zeroed and the result is empty.
std::wstring InstallFolder() {
    wchar_t path[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramW6432%\\Nimbrafocus", path, MAX_PATH);
    return path;
}

std::wstring GroupLink() { return Folder(CSIDL_COMMON_PROGRAMS) + L"Nimbrafocus\\Nimbrafocus.lnk"; }
std::wstring DesktopLink() { return Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"Nimbrafocus.lnk"; }

// Deletes everything an install creates, each step ignoring what is already gone; registry keys go
// through the 64-bit view. SetUp and TearDown both call it, so each test starts and ends with no
// installation.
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
    // NF_SHIPPED_PACKAGE is joined to the wide literals at compile time, so it must itself be a
    // wide string literal. The quotes keep a path with spaces as one argument.
    std::wstring line = L"\"" NF_SHIPPED_PACKAGE L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer. -2 marks a
    // start failure, apart from -1 for a timeout.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -2;
    ::CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    // Polls for up to 120000 ms, calling whileRunning with the process id on each round. On
    // timeout the process is killed with code 77, but the value returned stays -1.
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
    // #32770 is the dialog class message boxes use. Every top-level box with the caption is
    // checked, and only pid's get a posted click, which does not block this thread.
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
    // Take first discards requests from earlier tests, so the check below sees only this
    // install's.
    recorder.Take();
    ::SetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", recorder.Base().c_str());
    const int exitCode = RunPackage(L"/S");
    ::SetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", nullptr);
    ASSERT_EQ(exitCode, 0);
    // The install report, on the log server.
    const std::vector<std::string> requests = recorder.Take();
    ASSERT_EQ(requests.size(), 1u);
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(requests[0].rfind("GET /inst/app.php?name=nimbrafocus&configid=release&ver=", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("&lang=english&first=1&t="), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("User-Agent: NimbrafocusInstaller(gl)"), std::string::npos) << requests[0];

    EXPECT_TRUE(nftest::FileExists(folder + L"\\Nimbrafocus.exe"));
    EXPECT_FALSE(nftest::FileExists(folder + L"\\Nimbrafocus.x64.exe"));
    // The uninstaller's list names every file under its installed name.
    const std::vector<uint8_t> list = nftest::ReadFileBytes(folder + L"\\Uninstall.files");
    ASSERT_FALSE(list.empty());
    std::string text(list.begin(), list.end()), name;
    int listed = 0;
    // Each name ends with CRLF; text after the last CRLF is not counted.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2, ++listed) {
        name = text.substr(at, end - at);
        EXPECT_TRUE(nftest::FileExists(folder + L"\\" + std::wstring(name.begin(), name.end()))) << name;
    }
    EXPECT_GT(listed, 10);
    EXPECT_NE(text.find("Nimbrafocus.exe\r\n"), std::string::npos);
    EXPECT_NE(text.find("data\\Webvine.x64.dll\r\n"), std::string::npos);
    EXPECT_EQ(FindProcessByName(L"Nimbrafocus.exe"), 0u);  // a silent install starts nothing

    const std::wstring program = folder + L"\\Nimbrafocus.exe";
    EXPECT_EQ(RegGetString(kRegView64, L"HKLM\\SOFTWARE\\Nimbrafocus\\ProgramFolder"), folder);
    EXPECT_EQ(RegGetInt(kRegView64, L"HKLM\\SOFTWARE\\Nimbrafocus\\AutoReport"), 1);
    EXPECT_EQ(RegGetString(kRegView64, L"HKLM\\SOFTWARE\\Nimbrafocus\\language"), L"english");
    EXPECT_EQ(RegGetString(kRegView64, L"HKCU\\SOFTWARE\\Nimbrafocus\\language"), L"english");
    const std::wstring appPaths = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nimbrafocus.exe\\";
    // A trailing backslash names the key's default value.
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
    // Default handling destroys the window on WM_CLOSE, which IsWindow checks after the update.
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
    // Waits up to 15 seconds for the process to appear, then ends it so it does not outlive the
    // test.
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

// Wine reports another Windows version to one program through its
// per-program settings.
class ReportedVersion {
public:
    // Setting Version under this key makes Wine report that Windows version to programs with the
    // package's file name. The destructor deletes the whole key.
    explicit ReportedVersion(const wchar_t* version) {
        RegSetString(kRegView64, Key() + L"Version", version);
    }
    // substr(5) strips "HKCU\" because RegDeleteKeyRecursive takes the root and the rest
    // separately.
    ~ReportedVersion() { RegDeleteKeyRecursive(HKEY_CURRENT_USER, Key().substr(5), kRegView64); }

private:
    static std::wstring Key() {
        const std::wstring package = NF_SHIPPED_PACKAGE;
        // The file name is everything after the last slash or backslash of the package path.
        return L"HKCU\\Software\\Wine\\AppDefaults\\" + package.substr(package.find_last_of(L"\\/") + 1) + L"\\";
    }
};

// A silent install never waits for a click: the checks that would ask end it
// with their codes, and a program that will not close ends it with 1.
TEST_F(ShippedInstallerTest, ASilentInstallEndsWithoutABox) {
    const struct {
        const wchar_t* version;
        int exitCode;
    } cases[] = {{L"winxp", 1}, {L"win7", 902}};
    for (const auto& c : cases) {
        ReportedVersion reported(c.version);
        bool asked = false;
        // AnswerBox sets asked if a box with the setup caption appears, so asked staying false
        // proves none was shown.
        EXPECT_EQ(RunPackage(L"/S", [&](DWORD pid) { AnswerBox(pid, L"Nimbrafocus Setup", IDOK, &asked); }), c.exitCode)
            << testing::PrintToString(std::wstring(c.version));
        EXPECT_FALSE(asked);
        EXPECT_FALSE(nftest::FileExists(InstallFolder() + L"\\Nimbrafocus.exe"));
    }

    WNDCLASSW wc{};
    // A captureless lambda converts to a WNDPROC. Returning 0 for WM_CLOSE ignores the request, so
    // the window stays.
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) WINAPI -> LRESULT {
        return m == WM_CLOSE ? 0 : ::DefWindowProcW(w, m, wp, lp);  // stays open
    };
    wc.lpszClassName = L"NimbrafocusTray";
    ::UnregisterClassW(wc.lpszClassName, nullptr);  // another test's polite one
    ASSERT_TRUE(::RegisterClassW(&wc));
    const HWND tray = ::CreateWindowExW(0, L"NimbrafocusTray", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                       nullptr);
    ASSERT_NE(tray, nullptr);
    bool asked = false;
    // The silent install gives up with 1 on the window that will not close, and leaves it alive.
    EXPECT_EQ(RunPackage(L"/S", [&](DWORD pid) { AnswerBox(pid, L"Nimbrafocus Setup", IDOK, &asked); }), 1);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(::IsWindow(tray));
    ::DestroyWindow(tray);
    ::UnregisterClassW(L"NimbrafocusTray", nullptr);
}

TEST_F(ShippedInstallerTest, AFirstInstallOnA32BitSystemEndsWith909) {
    bool answered = false;
    // Under /32 the package asks with a box; answering No ends it with 909 and installs nothing.
    EXPECT_EQ(RunPackage(L"/32", [&](DWORD pid) { AnswerBox(pid, L"Nimbrafocus Setup", IDNO, &answered); }), 909);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(nftest::FileExists(InstallFolder() + L"\\Nimbrafocus.exe"));
}

}  // namespace
