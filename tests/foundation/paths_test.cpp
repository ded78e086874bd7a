// Path texts and long-path forms.
#include <gtest/gtest.h>
#include "foundation/XPathUtil.h"
#include <string>

namespace {

// Each case edits p in place and must return the new length. "." and ".." vanish, each ".."
// removes the name before it, and one with nothing before it is dropped. A trailing dot segment
// leaves the separator, so "a\\b\\.." becomes "a\\".
TEST(Paths, RemoveDotSegments) {
    struct Case { const wchar_t* in; const wchar_t* out; };
    const Case cases[] = {
        {L"C:\\a\\.\\b\\..\\c", L"C:\\a\\c"},
        {L"a/./b/../c", L"a/c"},
        {L".", L""},
        {L"..", L""},
        {L"./a", L"a"},
        {L"../a", L"a"},
        {L"a\\.", L"a\\"},
        {L"a\\b\\..", L"a\\"},
        {L"a\\b\\..\\..\\c", L"c"},
        {L"a.b\\.c\\..d", L"a.b\\.c\\..d"},  // dots inside names stay
        {L"C:\\..\\..\\x", L"C:\\x"},       // never above the drive
        {L"\\\\srv\\share\\..\\x", L"\\\\srv\\share\\x"},
        {L"\\a\\..\\..\\b", L"\\b"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring p = c.in;
        EXPECT_EQ(RemoveDotSegments(p), wcslen(c.out)) << c.in;
        EXPECT_EQ(p, c.out) << c.in;
    }
}

// ToLongPath adds "\\?\", or "\\?\UNC\" for a share, turns '/' into '\' and resolves dot segments.
// FromLongPath takes the prefix off and leaves a path without one unchanged.
TEST(Paths, LongFormsAndBack) {
    struct Case { const wchar_t* in; const wchar_t* longForm; const wchar_t* back; };
    const Case cases[] = {
        {L"C:\\dir\\file.txt", L"\\\\?\\C:\\dir\\file.txt", L"C:\\dir\\file.txt"},
        {L"C:/dir/sub/../file.txt", L"\\\\?\\C:\\dir\\file.txt", L"C:\\dir\\file.txt"},
        {L"C:\\dir\\.\\x\\..\\file.txt", L"\\\\?\\C:\\dir\\file.txt", L"C:\\dir\\file.txt"},
        {L"\\\\server\\share\\f.txt", L"\\\\?\\UNC\\server\\share\\f.txt", L"\\\\server\\share\\f.txt"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already", L"C:\\already"},
    };
    for (const Case& c : cases) {
        const std::wstring lp = ToLongPath(c.in);
        EXPECT_EQ(lp, c.longForm) << c.in;
        EXPECT_EQ(FromLongPath(lp), c.back) << c.in;
    }
    EXPECT_EQ(FromLongPath(L"C:\\plain"), L"C:\\plain");
}

// Long results must not go through the system canonicaliser (it overruns its
// MAX_PATH buffer on some systems); they are resolved here instead.
TEST(Paths, LongPathWithDotSegmentsIsResolvedSafely) {
    // The input is 320 characters plus extra, and the result 310 plus extra before its prefix, so
    // every case is already past MAX_PATH (260).
    const std::wstring deep(150, L'd');
    for (size_t extra : {size_t{0}, size_t{200}, size_t{600}}) {
        const std::wstring tail = std::wstring(extra, L'x');
        const std::wstring in = L"C:\\" + deep + L"\\.\\" + deep + L"\\gone\\..\\" + tail + L"f.txt";
        const std::wstring expect = L"\\\\?\\C:\\" + deep + L"\\" + deep + L"\\" + tail + L"f.txt";
        EXPECT_EQ(ToLongPath(in), expect) << extra;
    }
}

// Exactly one separator joins the parts whether either side brings one. An empty name or a bare
// separator leaves the folder with a trailing separator, and sep chooses '/' for URLs.
TEST(Paths, CombinePathPutsExactlyOneSeparator) {
    struct Case { const wchar_t* folder; const wchar_t* name; wchar_t sep; const wchar_t* out; };
    const Case cases[] = {
        {L"C:\\a", L"b.txt", L'\\', L"C:\\a\\b.txt"},
        {L"C:\\a\\", L"b.txt", L'\\', L"C:\\a\\b.txt"},
        {L"C:\\a", L"\\b.txt", L'\\', L"C:\\a\\b.txt"},
        {L"C:\\a\\", L"\\b.txt", L'\\', L"C:\\a\\b.txt"},
        {L"C:\\a", L"", L'\\', L"C:\\a\\"},
        {L"C:\\a\\", L"\\", L'\\', L"C:\\a\\"},
        {L"http://h/p", L"/f", L'/', L"http://h/p/f"},
    };
    for (const Case& c : cases) EXPECT_EQ(CombinePath(c.folder, c.name, c.sep), c.out) << c.folder << " + " << c.name;
}

// GetParentFolder keeps the trailing separator and gives an empty string for a bare name.
// GetFileTitleOf drops the folder, after '\', '/' or a drive colon, plus only the last extension;
// null gives an empty string.
TEST(Paths, PiecesOfAPath) {
    EXPECT_EQ(GetParentFolder(L"C:\\a\\b\\"), L"C:\\a\\");
    EXPECT_EQ(GetParentFolder(L"C:\\a\\b.txt"), L"C:\\a\\");
    EXPECT_EQ(GetParentFolder(L"name"), L"");
    EXPECT_EQ(GetFileTitleOf(L"C:\\dir.v2\\photo.final.png"), L"photo.final");
    EXPECT_EQ(GetFileTitleOf(L"C:/x/readme"), L"readme");
    EXPECT_EQ(GetFileTitleOf(L"C:name.txt"), L"name");
    EXPECT_EQ(GetFileTitleOf(nullptr), L"");
    EXPECT_EQ(SafeStrLen(nullptr), 0u);
    EXPECT_EQ(SafeStrLen(L"abc"), 3u);
}

// The folder ends in '\' and prefixes the module path, and no backslash follows it, so the rest is
// the file name alone. The same reference on a second call shows the folder is cached.
TEST(Paths, ModuleFolderHoldsTheRunningProgram) {
    const std::wstring& folder = GetModuleFolder();
    const std::wstring path = GetModulePath();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(path.find(L'\\', folder.size()), std::wstring::npos);
    EXPECT_EQ(&GetModuleFolder(), &folder);  // cached
}

}  // namespace
