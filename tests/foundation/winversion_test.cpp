/*
 * Tests how version records are classified and how GetWindowsVersion reads them through a
 * replaceable RtlGetVersion seam and keeps the result. Info builds a record from its parts;
 * FakeRtlGetVersion counts its calls and returns a set status, filling the record only on success.
 * The fixture resets the fake's state before each test and holds a FoundationSeamsOverride through
 * which each test sets the seam.
 */
#include <gtest/gtest.h>

#include "foundation/FoundationSeams.h"
#include "foundation/XWinVersion.h"

namespace {

RTL_OSVERSIONINFOEXW Info(DWORD major, DWORD minor, DWORD build, WORD sp, BYTE productType,
                         DWORD platform = VER_PLATFORM_WIN32_NT) {
    RTL_OSVERSIONINFOEXW info{};
    // The size field is set as callers of RtlGetVersion must set it.
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    info.wServicePackMajor = sp;
    info.wProductType = productType;
    info.dwPlatformId = platform;
    return info;
}

constexpr BYTE kWorkstation = VER_NT_WORKSTATION;
constexpr BYTE kServer = VER_NT_SERVER;

RTL_OSVERSIONINFOEXW g_fakeInfo;
// 0 is success; any other status leaves the caller's record untouched.
LONG g_fakeStatus = 0;
int g_fakeCalls = 0;
LONG WINAPI FakeRtlGetVersion(RTL_OSVERSIONINFOEXW* info) {
    ++g_fakeCalls;
    if (g_fakeStatus == 0) *info = g_fakeInfo;
    return g_fakeStatus;
}

class WindowsVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fakeCalls = 0;
        g_fakeStatus = 0;
    }
    FoundationSeamsOverride seams;
};

}  // namespace

TEST(ClassifyWindowsVersion, Table) {
    // The table shows major and minor version, service pack and product type telling releases
    // apart, while 10.0 splits on build 22000 alone: 21999 is Windows 10, 22000 and above is 11
    // even on a server; an unlisted version or a non-NT platform gives unknown.
    struct Case {
        RTL_OSVERSIONINFOEXW info;
        xwin::WindowsVersion expected;
    } cases[] = {
        {Info(5, 0, 2195, 4, kWorkstation), xwin::WinVer2000},
        {Info(5, 1, 2600, 0, kWorkstation), xwin::WinVerXP},
        {Info(5, 1, 2600, 1, kWorkstation), xwin::WinVerXPSP1},
        {Info(5, 1, 2600, 2, kWorkstation), xwin::WinVerXPSP2},
        {Info(5, 1, 2600, 3, kWorkstation), xwin::WinVerXPSP3},
        {Info(5, 2, 3790, 2, kServer), xwin::WinVerXP64Server2003},
        {Info(6, 0, 6000, 0, kWorkstation), xwin::WinVerVista},
        {Info(6, 0, 6001, 1, kWorkstation), xwin::WinVerVistaSP1},
        {Info(6, 0, 6002, 2, kWorkstation), xwin::WinVerVistaSP2},
        {Info(6, 0, 6001, 1, kServer), xwin::WinVerServer2008},
        {Info(6, 1, 7600, 0, kWorkstation), xwin::WinVer7},
        {Info(6, 1, 7601, 1, kWorkstation), xwin::WinVer7SP1},
        {Info(6, 1, 7601, 1, kServer), xwin::WinVerServer2008R2},
        {Info(6, 2, 9200, 0, kServer), xwin::WinVer8},
        {Info(6, 3, 9600, 0, kWorkstation), xwin::WinVer81},
        {Info(6, 3, 9600, 0, kServer), xwin::WinVerServer2012R2},
        {Info(10, 0, 19045, 0, kWorkstation), xwin::WinVer10},
        {Info(10, 0, 21999, 0, kWorkstation), xwin::WinVer10},
        {Info(10, 0, 22000, 0, kWorkstation), xwin::WinVer11},
        {Info(10, 0, 26100, 0, kServer), xwin::WinVer11},
        {Info(6, 4, 9841, 0, kWorkstation), xwin::WinVerUnknown},
        {Info(4, 0, 1381, 6, kWorkstation), xwin::WinVerUnknown},
        {Info(10, 0, 19045, 0, kWorkstation, VER_PLATFORM_WIN32_WINDOWS), xwin::WinVerUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xwin::ClassifyWindowsVersion(c.info), c.expected)
            << c.info.dwMajorVersion << "." << c.info.dwMinorVersion << " build " << c.info.dwBuildNumber;
}

TEST_F(WindowsVersionTest, UsesRtlGetVersionAndCachesTheValue) {
    // Build 22631 is at or above 22000, so Windows 11.
    g_fakeInfo = Info(10, 0, 22631, 0, kWorkstation);
    seams->rtlGetVersion = FakeRtlGetVersion;
    EXPECT_EQ(xwin::GetWindowsVersion(), xwin::WinVer11);
    EXPECT_EQ(xwin::GetWindowsVersion(), xwin::WinVer11);
    // The second call uses the kept value, so the fake is called once.
    EXPECT_EQ(g_fakeCalls, 1);
    uint32_t build = 0;
    // Asking for the build calls the system again, making two calls.
    EXPECT_EQ(xwin::GetWindowsVersion(&build), xwin::WinVer11);  // asks again for the build
    EXPECT_EQ(build, 22631u);
    EXPECT_EQ(g_fakeCalls, 2);
}

TEST_F(WindowsVersionTest, FailureGivesUnknownAndBuildZero) {
    g_fakeStatus = static_cast<LONG>(0xC0000001);
    seams->rtlGetVersion = FakeRtlGetVersion;
    // Preset to 77 so the check below shows a failure writes 0.
    uint32_t build = 77;
    EXPECT_EQ(xwin::GetWindowsVersion(&build), xwin::WinVerUnknown);
    EXPECT_EQ(build, 0u);

    // A null seam also gives unknown rather than a call.
    seams->rtlGetVersion = nullptr;  // a system without it
    EXPECT_EQ(xwin::GetWindowsVersion(), xwin::WinVerUnknown);
}

TEST_F(WindowsVersionTest, RealSystemAnswers) {
    uint32_t build = 0;
    const xwin::WindowsVersion v = xwin::GetWindowsVersion(&build);
    // The real system must classify as a known version with a nonzero build.
    EXPECT_NE(v, xwin::WinVerUnknown);
    EXPECT_GT(build, 0u);
    // IsWindowsVersionOrGreater goes through VerifyVersionInfoW, whose answer
    // depends on the program's compatibility manifest; it may say false on
    // Windows 10 where RtlGetVersion does not.
    if (!(v == xwin::WinVer10 || v == xwin::WinVer11)) { EXPECT_FALSE(xwin::IsWindowsVersionOrGreater()); }
}
