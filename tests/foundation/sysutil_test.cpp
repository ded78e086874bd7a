/*
 * Tests the system helpers against the live Windows system: error-code and message formatting,
 * loading libraries only from the system folder, finding a program on a search path, build and
 * today date strings, and fitting rectangles into an area or the monitor work area. Any expected
 * text that comes from the system is built with FormatMessageW at run time, so the checks hold in
 * any language and on Wine. The program-search test changes the process's current directory and
 * sets it back at its end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/XSysUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// The system's own wording, trimmed; Windows and Wine word messages differently.
std::wstring SystemText(DWORD error) {
    wchar_t buffer[512] = {};
    // FormatMessageW returns the number of characters written, or 0 when the code has no message,
    // so the text is then empty.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             LANG_USER_DEFAULT, buffer, 512, nullptr);
    // System messages end in a line break, which the trimming below removes.
    std::wstring text(buffer, n);
    while (!text.empty() && iswspace(text.back())) text.pop_back();
    while (!text.empty() && iswspace(text.front())) text.erase(0, 1);
    return text;
}

}  // namespace

TEST(FormatErrorCode, EachShape) {
    // Without text for a well-known code, the cases built from SystemText would compare empty
    // strings and prove nothing.
    ASSERT_FALSE(SystemText(ERROR_ACCESS_DENIED).empty());
    // The expected strings show five shapes: the code alone in lowercase hex, the system text
    // alone, or the code followed by the system error in parentheses as hex, as decimal or as its
    // system text.
    struct Case {
        XErrorPair error;
        std::wstring expected;
    } cases[] = {
        {{0xBAD20003, 0}, L"0xbad20003"},
        {{0xBAD10000, 5}, SystemText(5)},
        {{0xBAD70003, 0x80070005}, L"0xbad70003(0x80070005)"},
        {{0xBAD70003, 20000}, L"0xbad70003(20000)"},
        {{0xBAD80001, 2}, L"0xbad80001(" + SystemText(2) + L")"},
        {{0xBAD80001, 15000}, L"0xbad80001(" + SystemText(15000) + L")"},  // may have no text
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatErrorCode(c.error), c.expected) << std::hex << c.error.code << " " << c.error.sysError;
}

TEST(FormatSystemMessage, ReplacesInsertsAndGivesEmptyForUnknown) {
    // A code the system has no message for gives an empty string, not an error text.
    EXPECT_EQ(FormatSystemMessage(0x2FFFFFFF, L"x"), L"");
    // Find a message with an insert; the wording varies between systems.
    for (DWORD code = 1; code < 2000; ++code) {
        wchar_t raw[512] = {};
        if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                            LANG_USER_DEFAULT, raw, 512, nullptr))
            continue;
        std::wstring text = raw;
        size_t at = text.find(L"%1");
        if (at == std::wstring::npos) continue;
        const std::wstring formatted = FormatSystemMessage(code, L"<file>");
        EXPECT_EQ(formatted.find(L"%1"), std::wstring::npos) << code;
        EXPECT_EQ(formatted.substr(at, 6), L"<file>") << code;
        return;
    }
    GTEST_SKIP() << "no system message with an insert";
}

TEST(LoadSystemLibrary, LoadsOnlyFromTheSystemFolder) {
    HMODULE version = LoadSystemLibrary(L"version.dll");
    ASSERT_NE(version, nullptr);
    wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {};
    GetModuleFileNameW(version, path, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    // The module's path must begin with the system folder, compared without regard to case.
    EXPECT_EQ(_wcsnicmp(path, system, wcslen(system)), 0) << path;
    FreeLibrary(version);
    EXPECT_EQ(LoadSystemLibrary(L"no-such-module-4711.dll"), nullptr);
    EXPECT_EQ(LoadSystemLibrary(L""), nullptr);
}

TEST(DllSearch, AProgramNamedWithoutAFolderIsNeverTakenFromTheCurrentDirectory) {
    // dir becomes the current directory and holds planted copies; onPath is a folder named on the
    // search path by its absolute path.
    nftest::TempDir dir, onPath;
    ::CreateDirectoryW(dir.file(L"bin").c_str(), nullptr);
    for (const std::wstring& planted : {dir.file(L"nfeditor.exe"), dir.file(L"bin\\nfeditor.exe")})
        ASSERT_TRUE(nftest::WriteFileBytes(planted, std::string("MZ")));
    ASSERT_TRUE(nftest::WriteFileBytes(onPath.file(L"nfeditor.exe"), std::string("MZ")));
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ::SetCurrentDirectoryW(dir.path().c_str());
    // Path lists that name only the current directory, a relative folder, an empty entry or an
    // empty quoted entry must not find the planted copies.
    for (const std::wstring& path : {std::wstring(L""), std::wstring(L"."), std::wstring(L".;bin;"),
                                     std::wstring(L"bin;\"\"")})
        EXPECT_EQ(FindProgramOnPath(L"nfeditor.exe", path), L"") << testing::PrintToString(path);
    // A name without an extension is found as nfeditor.exe in the quoted absolute folder, after
    // "." is passed over.
    EXPECT_EQ(_wcsicmp(FindProgramOnPath(L"nfeditor", L".;\"" + onPath.path() + L"\"").c_str(),
                       onPath.file(L"nfeditor.exe").c_str()),
              0);
    // A name with a relative folder is refused as well.
    EXPECT_EQ(FindProgramOnPath(L"bin\\nfeditor.exe", L"."), L"");
    // The system folders come first.
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(_wcsicmp(FindProgramOnPath(L"notepad.exe", L".").c_str(), (std::wstring(system) + L"\\notepad.exe").c_str()),
              0);
    ::SetCurrentDirectoryW(saved);
}

TEST(BuildDate, ParsesCompilerDateText) {
    EXPECT_EQ(FormatBuildDate("Jul 18 2025", "12:34:56"), L"2025/07/18");
    EXPECT_EQ(FormatBuildDate("Jan  1 2024", "00:00:00"), L"2024/01/01");
    // 2024 is a leap year, so February 30 is one day past February 29: March 1.
    EXPECT_EQ(FormatBuildDate("Feb 30 2024", "10:00:00"), L"2024/03/01");  // normalised
    // An unknown month counts as month -1, one before January: December of the year before, so
    // 2025 gives 2024/12.
    EXPECT_EQ(FormatBuildDate("Xyz 18 2025", "10:00:00"), L"2024/12/18");   // month -1
    // Ten characters: four for the year, two each for month and day, two slashes.
    EXPECT_EQ(GetBuildDateTime().size(), 10u);
}

TEST(TodayString, IsTheLocalDate) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t expected[16];
    swprintf(expected, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    EXPECT_EQ(GetTodayString(), expected);
}

TEST(FitRect, MovesIntoOrCutsToTheArea) {
    const RECT area{0, 0, 1000, 800};
    // A rectangle that fits the area in width or height is moved inside it; one larger than the
    // area is cut to its edges; for example, 900..1100 is 200 wide, so it moves left by 100 to
    // 800..1000.
    struct Case {
        RECT in, out;
    } cases[] = {
        {{100, 100, 300, 300}, {100, 100, 300, 300}},   // inside: unchanged
        {{-50, 10, 1200, 110}, {0, 10, 1000, 110}},     // wider: cut
        {{900, 10, 1100, 110}, {800, 10, 1000, 110}},   // out on the right: moved left
        {{-30, 10, 70, 110}, {0, 10, 100, 110}},        // out on the left: moved right
        {{10, 750, 110, 850}, {10, 700, 110, 800}},     // out at the bottom
        {{10, -20, 110, 900}, {10, 0, 110, 800}},       // taller: cut
        // Values from damaged settings: differences past 32 bits, inverted.
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 1000, 800}},
        {{INT32_MAX - 10, 10, INT32_MAX, 20}, {990, 10, 1000, 20}},
        {{INT32_MIN, INT32_MIN, INT32_MIN + 50, INT32_MIN + 60}, {0, 0, 50, 60}},
        {{500, 40000, 100, 32767}, {500, 800, 500, 800}},  // inverted: empty at its start
    };
    for (const Case& c : cases) {
        RECT r = FitRectToArea(c.in, area);
        EXPECT_TRUE(EqualRect(&r, &c.out)) << c.in.left << "," << c.in.top << " -> " << r.left << "," << r.top
                                          << "," << r.right << "," << r.bottom;
    }
}

TEST(FitRect, UsesTheMonitorWorkArea) {
    RECT work{}, monitor{};
    ASSERT_TRUE(GetMonitorWorkRect(nullptr, &work, &monitor));
    EXPECT_GT(work.right - work.left, 0);
    // The work area lies within the monitor, so it is never wider.
    EXPECT_GE(monitor.right - monitor.left, work.right - work.left);
    RECT wide{work.left - 10, work.top, work.right + 10, work.top + 50};
    RECT fitted = FitRectToWorkArea(wide);
    EXPECT_EQ(fitted.left, work.left);
    EXPECT_EQ(fitted.right, work.right);
    // A 100-wide rectangle 50 past the right edge is moved left and keeps its width.
    RECT outRight{work.right - 50, work.top, work.right + 50, work.top + 50};
    fitted = FitRectToWorkArea(outRight);
    EXPECT_EQ(fitted.right, work.right);
    EXPECT_EQ(fitted.right - fitted.left, 100);
}
