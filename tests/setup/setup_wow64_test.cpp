// What differs between the shipped 32-bit setup program and its x86_64 test
// build: under WoW64 the 32-bit process has its own registry view, its own
// "Program Files" and system folder, and crash handlers of its own. The same
// source runs in both trees; each expectation names the build it holds for.
#include <gtest/gtest.h>
#include <windows.h>
#include <csignal>
#include <string>
#include "foundation/XFileUtil.h"
#include "setup/CrashReport.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/SetupRegistry.h"
#include "setup/SetupSysInfo.h"
#include "tests/setup/SetupProcessUtil.h"
#include "tests/support/TestSupport.h"

namespace {

#ifdef _WIN64
constexpr bool kWow64 = false;
#else
constexpr bool kWow64 = true;
#endif

std::wstring Env(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH);
    return n && n < MAX_PATH ? value : L"";
}

std::wstring ReadRaw(REGSAM view, const wchar_t* key) {
    HKEY k = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &k) != ERROR_SUCCESS) return L"(none)";
    wchar_t data[64] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    const LSTATUS r = ::RegQueryValueExW(k, L"Where", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(k);
    return r == ERROR_SUCCESS ? data : L"(none)";
}

TEST(SetupWow64, TheProcessKnowsWhereItRuns) {
    BOOL wow = FALSE;
    ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow));
    EXPECT_EQ(wow != FALSE, kWow64) << "the i686 build runs under WoW64 in a 64-bit prefix";
    // Either way the machine is x64, which decides the program file installed.
    EXPECT_TRUE(Is64BitOS());
    EXPECT_EQ(GetNativePlatform(), L"x64");
}

TEST(SetupWow64, BothRegistryViewsAreReachedExplicitly) {
    const std::wstring path = L"HKLM\\SOFTWARE\\NfWow64Test\\Where";
    RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NfWow64Test", kRegView32);
    RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NfWow64Test", kRegView64);
    ASSERT_TRUE(RegSetString(kRegView32, path, L"32"));
    ASSERT_TRUE(RegSetString(kRegView64, path, L"64"));
    // The 32-bit view is the 64-bit view's Wow6432Node in both builds...
    EXPECT_EQ(ReadRaw(KEY_WOW64_64KEY, L"SOFTWARE\\Wow6432Node\\NfWow64Test"), L"32");
    EXPECT_EQ(ReadRaw(KEY_WOW64_64KEY, L"SOFTWARE\\NfWow64Test"), L"64");
    EXPECT_EQ(RegGetString(kRegView32, path), L"32");
    EXPECT_EQ(RegGetString(kRegView64, path), L"64");
    // ...and a call that names no view sees the process's own one.
    EXPECT_EQ(ReadRaw(0, L"SOFTWARE\\NfWow64Test"), kWow64 ? L"32" : L"64");
    RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NfWow64Test", kRegView32);
    RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NfWow64Test", kRegView64);
}

TEST(SetupWow64, TheInstallFolderIsTheNativeProgramFiles) {
    const std::wstring native = Env(L"ProgramW6432");
    ASSERT_FALSE(native.empty());
    if (kWow64) EXPECT_NE(Env(L"ProgramFiles"), native) << "the 32-bit process has Program Files (x86)";
    // The shipped configuration's folder expands to the native one in both.
    std::wstring folder = L"%ProgramW6432%\\Nimbrafocus";
    ExpandPathVariables(folder);
    EXPECT_EQ(folder, native + L"\\Nimbrafocus");
    // Program Files is not redirected: a file made there by this process is
    // found there, not in the 32-bit one.
    const std::wstring dir = native + L"\\NfWow64Test";
    ASSERT_TRUE(CreateDirectoryTree(dir));
    ASSERT_TRUE(nftest::WriteFileBytes(dir + L"\\f.txt", std::string("x")));
    if (kWow64) EXPECT_FALSE(nftest::FileExists(Env(L"ProgramFiles") + L"\\NfWow64Test\\f.txt"));
    EXPECT_TRUE(DeleteFolderRecursive(dir));
}

TEST(SetupWow64, TheSystemFolderIsRedirected) {
    // The 32-bit process's system32 is SysWOW64; "Sysnative" reaches the real one.
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring name = L"\\nf-wow64-test.txt";
    ASSERT_TRUE(nftest::WriteFileBytes(system + name, std::string("x")));
    const std::wstring windows = Env(L"SystemRoot");
    EXPECT_EQ(nftest::FileExists(windows + L"\\SysWOW64" + name), kWow64);
    if (kWow64) EXPECT_FALSE(nftest::FileExists(windows + L"\\Sysnative" + name));
    ::DeleteFileW((system + name).c_str());
}

#ifndef _WIN64
// Only the 32-bit program catches SIGSEGV and SIGILL (the x86_64 run-time
// would turn faults into those signals and lose the exception record).
TEST(SetupWow64, TheCrashHandlersTakeSegmentationAndIllegalInstructionSignals) {
    for (const wchar_t* kind : {L"segv", L"ill"}) {
        setuptest::ProbeProcess probe(std::wstring(L"crash ") + kind);
        ASSERT_TRUE(probe.ok());
        HWND box = probe.FindBox(CrashReport::kCaption, 20000);
        ASSERT_NE(box, nullptr) << testing::PrintToString(std::wstring(kind));
        setuptest::ProbeProcess::Answer(box, IDNO);
        EXPECT_EQ(probe.Wait(30000), 1);
    }
}
#endif

}  // namespace
