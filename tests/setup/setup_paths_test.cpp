// Path helpers of the setup program.
#include <gtest/gtest.h>
#include <windows.h>
#include "setup/SetupPath.h"

namespace {

// Trailing separators: AddEndBS leaves an empty string or one already ending in either slash as it
// is. RemoveEndBS drops a single backslash, so "C:\a\\" keeps one. FileNameOfPath skips one
// trailing separator, and FileTitleOfPath strips only the last extension ("file.tar.gz" gives
// "file.tar").
TEST(SetupPaths, SeparatorsAndNames) {
    std::wstring p = L"C:\\a";
    AddEndBS(p);
    EXPECT_EQ(p, L"C:\\a\\");
    AddEndBS(p);
    EXPECT_EQ(p, L"C:\\a\\");
    p = L"x/";
    AddEndBS(p);
    EXPECT_EQ(p, L"x/");
    p.clear();
    AddEndBS(p);
    EXPECT_EQ(p, L"");
    p = L"C:\\a\\\\";
    RemoveEndBS(p);
    EXPECT_EQ(p, L"C:\\a\\");  // only one
    EXPECT_EQ(SlashesToBackslashes(L"a/b\\c/"), L"a\\b\\c\\");
    EXPECT_EQ(FileNameOfPath(L"C:/dir/file.tar.gz"), L"file.tar.gz");
    EXPECT_EQ(FileNameOfPath(L"C:\\dir\\sub\\"), L"sub");
    EXPECT_EQ(FileNameOfPath(L"plain"), L"plain");
    EXPECT_EQ(FileTitleOfPath(L"C:\\dir\\file.tar.gz"), L"file.tar");
    EXPECT_EQ(FileTitleOfPath(L"langs\\Korean.lang"), L"Korean");
}

// PathJoin always leaves exactly one separator at the join when the name starts with at most one.
// It drops one leading separator of the name and adds one after the base, so an empty base gives
// "\b.txt".
TEST(SetupPaths, PathJoinDiffersFromCombinePath) {
    struct {
        const wchar_t *base, *name, *expected;
    } cases[] = {
        {L"C:\\a", L"b.txt", L"C:\\a\\b.txt"},
        {L"C:\\a\\", L"b.txt", L"C:\\a\\b.txt"},
        {L"C:\\a\\", L"\\b.txt", L"C:\\a\\b.txt"},
        {L"C:\\a", L"\\\\b.txt", L"C:\\a\\\\b.txt"},  // only one separator is dropped
        {L"C:\\a", L"\\", L"C:\\a\\"},
        {L"C:\\a", L"", L"C:\\a\\"},
        {L"", L"b.txt", L"\\b.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathJoin(c.base, c.name), c.expected) << testing::PrintToString(std::wstring(c.name));
    // The third argument replaces the backslash as the joining separator.
    EXPECT_EQ(PathJoin(L"a", L"b", L"/"), L"a/b");
}

TEST(SetupPaths, InstallFolderChecks) {
    // An accepted folder is a letter drive, a colon, one separator and a non-empty name. Roots,
    // doubled separators, UNC shares, relative paths, digit drives and drive-relative "C:x" are
    // refused.
    for (const wchar_t* ok : {L"C:\\Program Files\\X", L"d:/apps", L"Z:\\x"}) EXPECT_TRUE(IsValidInstallPath(ok));
    for (const wchar_t* bad : {L"C:\\", L"C:\\\\x", L"\\\\server\\share", L"relative\\x", L"1:\\x", L"C:x\\y"})
        EXPECT_FALSE(IsValidInstallPath(bad)) << testing::PrintToString(std::wstring(bad));
    // A drive root is a letter, a colon and at most one separator of either kind.
    for (const wchar_t* root : {L"C:", L"c:\\", L"D:/"}) EXPECT_TRUE(IsDriveRoot(root));
    for (const wchar_t* not_root : {L"C:\\a", L"C", L"CC:", L"\\\\"}) EXPECT_FALSE(IsDriveRoot(not_root));
}

TEST(SetupPaths, NormalizePathGivesTheLongForm) {
    EXPECT_EQ(NormalizePath(L"C:/a/./b/../c"), L"\\\\?\\C:\\a\\c");
    EXPECT_EQ(NormalizePath(L"\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
    EXPECT_EQ(NormalizePath(L"\\\\?\\C:\\a\\..\\b"), L"\\\\?\\C:\\a\\..\\b");  // already long: unchanged
    // Long inputs never reach PathCanonicalizeW, which overruns its buffer.
    std::wstring deep = L"C:\\" + std::wstring(300, L'x') + L"\\..\\y";
    // The 300-character component makes the input longer than MAX_PATH, yet ".." still removes it.
    EXPECT_EQ(NormalizePath(deep), L"\\\\?\\C:\\y");
}

TEST(SetupPaths, ExpandPathVariables) {
    ::SetEnvironmentVariableW(L"NF_SETUP_A", L"C:\\Apps");
    ::SetEnvironmentVariableW(L"NF_SETUP_SELF", L"%NF_SETUP_SELF%x");
    ::SetEnvironmentVariableW(L"ProgramW6432", nullptr);
    std::wstring p = L"%NF_SETUP_A%\\Nimbrafocus\\%NF_SETUP_A%";
    ExpandPathVariables(p);
    // Every occurrence is replaced, not just the leading one.
    EXPECT_EQ(p, L"C:\\Apps\\Nimbrafocus\\C:\\Apps");
    p = L"%ProgramW6432%\\X";
    ExpandPathVariables(p);
    // ProgramW6432 is unset here, so its value must come from GetProgramFilesDir.
    EXPECT_EQ(p, GetProgramFilesDir() + L"\\X");
    p = L"%NF_SETUP_MISSING%\\X";
    ExpandPathVariables(p);
    EXPECT_EQ(p, L"%NF_SETUP_MISSING%\\X");
    p = L"C:\\%NF_SETUP_A%";  // only paths that start with '%'
    ExpandPathVariables(p);
    EXPECT_EQ(p, L"C:\\%NF_SETUP_A%");
    p = L"%NF_SETUP_SELF%\\X";  // a value that names itself ends at once
    ExpandPathVariables(p);
    EXPECT_EQ(p, L"%NF_SETUP_SELF%\\X");
    ::SetEnvironmentVariableW(L"NF_SETUP_PING", L"%NF_SETUP_PONG%");  // two that name each other end too
    ::SetEnvironmentVariableW(L"NF_SETUP_PONG", L"%NF_SETUP_PING%");
    p = L"%NF_SETUP_PING%";
    ExpandPathVariables(p);
    // Either name is accepted because the expansion may stop on either side of the cycle.
    EXPECT_TRUE(p == L"%NF_SETUP_PING%" || p == L"%NF_SETUP_PONG%") << testing::PrintToString(p);
}

TEST(SetupPaths, ModuleAndTempFolders) {
    // ModuleFolder keeps its trailing backslash, so appending the file name rebuilds ModulePath
    // exactly.
    EXPECT_EQ(ModuleFolder() + FileNameOfPath(ModulePath()), ModulePath());
    const std::wstring temp = GetTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    EXPECT_FALSE(IsTempCopy());
    EXPECT_TRUE(IsTempCopyPath(L"C:\\Temp\\Nimbrafocus~SKERL~TEMP~.exe"));
}

}  // namespace
