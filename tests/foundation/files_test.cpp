// Existence tests, folders, listings, CRC-32 and the shell helpers.
#include <gtest/gtest.h>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileUtil.h"
#include "foundation/XPathUtil.h"
#include "foundation/XShellUtil.h"
#include "foundation/XOwners.h"
#include "tests/support/TestSupport.h"
#include <algorithm>
#include <string>
#include <vector>

namespace {

bool StartsLong(const wchar_t* p) { return wcsncmp(p, L"\\\\?\\", 4) == 0; }

// Attribute queries that only the long form can answer, or that fail with a
// chosen error.
struct AttributeLog {
    static inline std::vector<std::wstring> paths;
    static inline DWORD plainError = ERROR_PATH_NOT_FOUND;
    static inline DWORD longError = 0;  // 0: ask the system
    static DWORD WINAPI Get(LPCWSTR p) {
        paths.push_back(p);
        const DWORD err = StartsLong(p) ? longError : plainError;
        if (err) {
            ::SetLastError(err);
            return INVALID_FILE_ATTRIBUTES;
        }
        return ::GetFileAttributesW(p);
    }
    static void Reset(DWORD plain, DWORD longErr) {
        paths.clear();
        plainError = plain;
        longError = longErr;
    }
};

TEST(FileExist, FilesFoldersAndMissingNames) {
    nftest::TempDir dir;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"f.txt"), std::string("x")));
    EXPECT_TRUE(IsFileExist(dir.file(L"f.txt")));
    EXPECT_FALSE(IsFileExist(dir.path()));
    EXPECT_FALSE(IsFileExist(dir.file(L"none.txt")));
    EXPECT_FALSE(IsFileExist(dir.file(L"none\\deeper.txt")));
    EXPECT_TRUE(IsFileExistByFind(dir.file(L"f.txt")));
    EXPECT_FALSE(IsFileExistByFind(dir.path()));
    EXPECT_FALSE(IsFileExistByFind(dir.file(L"none.txt")));
    EXPECT_TRUE(IsDirectory(dir.path()));
    EXPECT_FALSE(IsDirectory(dir.file(L"f.txt")));
    EXPECT_EQ(GetFileSizeByPath(dir.file(L"f.txt")), 1);
    EXPECT_EQ(GetFileSizeByPath(dir.file(L"none.txt")), -1);
}

TEST(FileExist, ErrorsOtherThanNotFound) {
    FoundationSeamsOverride api;
    api->getFileAttributes = AttributeLog::Get;
    struct Case { DWORD error; bool exists; };
    // Access denied and the like: something is there. Bad names and
    // unreachable network paths: nothing.
    for (Case c : {Case{ERROR_ACCESS_DENIED, true}, Case{ERROR_SHARING_VIOLATION, true},
                   Case{ERROR_BAD_NETPATH, false}, Case{ERROR_BAD_NET_NAME, false},
                   Case{ERROR_INVALID_NAME, false}}) {
        AttributeLog::Reset(c.error, c.error);
        EXPECT_EQ(IsFileExist(L"C:\\some\\file.txt"), c.exists) << c.error;
        EXPECT_EQ(AttributeLog::paths.size(), 1u) << c.error;  // no long-form retry
    }
    // Not found, then access denied in the long form: there.
    AttributeLog::Reset(ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsFileExist(L"C:\\some\\file.txt"));
    EXPECT_EQ(AttributeLog::paths.size(), 2u);
}

TEST(FileExist, LongPathsGoThroughTheLongForm) {
    nftest::TempDir dir;
    std::wstring folder = dir.path();
    while (folder.size() < 300) folder += L"\\" + std::wstring(40, L'n');
    ASSERT_TRUE(CreateDirectoryTree(folder));
    const std::wstring file = folder + L"\\f.txt";
    ASSERT_TRUE(nftest::WriteFileBytes(L"\\\\?\\" + file, std::string("x")));
    EXPECT_TRUE(IsDirectory(folder));

    FoundationSeamsOverride api;
    api->getFileAttributes = AttributeLog::Get;
    AttributeLog::Reset(ERROR_FILENAME_EXCED_RANGE, 0);  // only the long form works
    EXPECT_TRUE(IsFileExist(file));
    ASSERT_EQ(AttributeLog::paths.size(), 2u);
    EXPECT_EQ(AttributeLog::paths[1], L"\\\\?\\" + file);
    AttributeLog::Reset(ERROR_FILENAME_EXCED_RANGE, 0);
    EXPECT_FALSE(IsFileExist(folder));

    struct Find {
        static HANDLE WINAPI First(LPCWSTR p, LPWIN32_FIND_DATAW fd) {
            AttributeLog::paths.push_back(p);
            if (!StartsLong(p)) {
                ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
                return INVALID_HANDLE_VALUE;
            }
            return ::FindFirstFileW(p, fd);
        }
    };
    api->findFirstFile = Find::First;
    AttributeLog::paths.clear();
    EXPECT_TRUE(IsFileExistByFind(file));
    EXPECT_EQ(AttributeLog::paths.size(), 2u);
}

// Some network redirectors answer a missing name with an entry that has only
// the archive attribute and nothing else.
struct BlankFind {
    static inline std::wstring real;  // a real file, for a real find handle
    static inline DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    static inline DWORD size = 0;
    static HANDLE WINAPI First(LPCWSTR, LPWIN32_FIND_DATAW fd) {
        HANDLE h = ::FindFirstFileW(real.c_str(), fd);
        *fd = WIN32_FIND_DATAW{};
        fd->dwFileAttributes = attributes;
        fd->nFileSizeLow = size;
        return h;
    }
};

TEST(FileExist, BlankArchiveEntryCountsAsMissing) {
    nftest::TempDir dir;
    BlankFind::real = dir.file(L"r.txt");
    ASSERT_TRUE(nftest::WriteFileBytes(BlankFind::real, std::string("x")));
    FoundationSeamsOverride api;
    api->findFirstFile = BlankFind::First;
    struct Case { DWORD attributes, size; bool exists; };
    for (Case c : {Case{FILE_ATTRIBUTE_ARCHIVE, 0, false}, Case{FILE_ATTRIBUTE_ARCHIVE, 5, true},
                   Case{FILE_ATTRIBUTE_NORMAL, 0, true},
                   Case{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY, 0, false}}) {
        BlankFind::attributes = c.attributes;
        BlankFind::size = c.size;
        EXPECT_EQ(IsFileExistByFind(L"\\\\srv\\share\\f.txt"), c.exists) << c.attributes << " " << c.size;
    }
}

TEST(Folders, CreateDirectoryTreeMakesEveryLevel) {
    nftest::TempDir dir;
    const std::wstring deep = dir.path() + L"\\a\\b\\c";
    EXPECT_TRUE(CreateDirectoryTree(deep));
    EXPECT_TRUE(IsDirectory(deep));
    EXPECT_TRUE(CreateDirectoryTree(deep));  // exists already
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"file"), std::string("x")));
    EXPECT_FALSE(CreateDirectoryTree(dir.path() + L"\\file\\sub"));  // a file is in the way
}

TEST(Folders, FindFilesListsFilesOnlyWithTheirFolder) {
    nftest::TempDir dir;
    for (const wchar_t* n : {L"a.png", L"b.png", L"c.txt"}) ASSERT_TRUE(nftest::WriteFileBytes(dir.file(n), std::string("x")));
    ASSERT_TRUE(::CreateDirectoryW(dir.file(L"d.png").c_str(), nullptr));
    std::vector<std::wstring> found = {L"stale"};
    FindFiles(dir.path() + L"\\*.png", found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{dir.file(L"a.png"), dir.file(L"b.png")}));
    FindFiles(dir.path() + L"\\*.none", found);
    EXPECT_TRUE(found.empty());
}

TEST(Crc32, KnownValuesAndBlockChaining) {
    nftest::TempDir dir;
    uint32_t crc = 1;
    struct Case { std::string bytes; uint32_t crc; };
    for (const Case& c : {Case{"abc", 0x352441C2u}, Case{"123456789", 0xCBF43926u}, Case{"", 0u}}) {
        ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"c.bin"), c.bytes));
        ASSERT_TRUE(GetFileCrc32(dir.file(L"c.bin"), &crc));
        EXPECT_EQ(crc, c.crc) << c.bytes;
    }
    std::string big(10000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"big.bin"), big));
    ASSERT_TRUE(GetFileCrc32(dir.file(L"big.bin"), &crc));
    EXPECT_EQ(crc, Crc32Update(0, big.data(), big.size()));
    EXPECT_EQ(Crc32Update(Crc32Update(0, "12345", 5), "6789", 4), 0xCBF43926u);
    EXPECT_FALSE(GetFileCrc32(dir.file(L"missing.bin"), &crc));
    EXPECT_EQ(crc, 0u);
}

// What Explorer was asked to show.
struct ShellLog {
    static inline std::vector<std::wstring> shown;     // "folder|item"
    static inline std::vector<std::wstring> executed;  // ShellExecute targets
    static inline HRESULT result = S_OK;
    static std::wstring PathOf(PCIDLIST_ABSOLUTE ids) {
        wchar_t p[MAX_PATH] = {};
        ::SHGetPathFromIDListW(ids, p);
        return p;
    }
    static HRESULT WINAPI Open(PCIDLIST_ABSOLUTE folder, UINT n, PCUITEMID_CHILD_ARRAY items, DWORD) {
        shown.push_back(PathOf(folder) + L"|" + (n ? PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(items[0])) : L""));
        return result;
    }
    static HINSTANCE WINAPI Execute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT show) {
        executed.push_back(std::wstring(verb) + L" " + file + (show == SW_SHOWNORMAL ? L"" : L" ?"));
        return reinterpret_cast<HINSTANCE>(42);
    }
    static void Reset(HRESULT r) {
        shown.clear();
        executed.clear();
        result = r;
    }
};

TEST(Shell, OpenFolderAndSelectShowsFileFolderOrParent) {
    nftest::TempDir dir;
    const std::wstring file = dir.file(L"shot.png");
    ASSERT_TRUE(nftest::WriteFileBytes(file, std::string("x")));
    FoundationSeamsOverride seams;
    seams->openFolderAndSelectItems = ShellLog::Open;
    seams->shellExecute = ShellLog::Execute;

    ShellLog::Reset(S_OK);
    EXPECT_TRUE(OpenFolderAndSelect(file));
    ASSERT_EQ(ShellLog::shown.size(), 1u);
    EXPECT_EQ(ShellLog::shown[0], dir.path() + L"|" + file);

    // A folder, when the shell call fails: opened with ShellExecute and a trailing "\".
    ShellLog::Reset(E_FAIL);
    EXPECT_TRUE(OpenFolderAndSelect(dir.path()));
    EXPECT_EQ(ShellLog::executed, (std::vector<std::wstring>{L"open " + dir.path() + L"\\"}));

    // A missing file: its folder is shown.
    ShellLog::Reset(S_OK);
    EXPECT_TRUE(OpenFolderAndSelect(dir.file(L"gone.png")));
    EXPECT_EQ(ShellLog::shown, (std::vector<std::wstring>{dir.path() + L"|" + dir.path()}));

    ShellLog::Reset(S_OK);
    EXPECT_FALSE(OpenFolderAndSelect(dir.file(L"no\\such\\gone.png")));
    EXPECT_TRUE(ShellLog::shown.empty() && ShellLog::executed.empty());
}

TEST(Shell, MultiLineTextWidthIsTheWidestLine) {
    XMemDC dc(::CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    const int wide = GetMultiLineTextWidth(dc, L"abcdefgh");
    EXPECT_GT(wide, 0);
    EXPECT_EQ(GetMultiLineTextWidth(dc, L"ab\nabcdefgh\nabc"), wide);
    EXPECT_LT(GetMultiLineTextWidth(dc, L"ab\nabc"), wide);
    EXPECT_EQ(GetMultiLineTextWidth(dc, nullptr), 0);
    EXPECT_EQ(GetMultiLineTextWidth(dc, L""), 0);
}

TEST(Shell, UserFolders) {
    const std::wstring programs = GetUserProgramsFolder();
    ASSERT_GT(programs.size(), 10u);
    EXPECT_EQ(programs.substr(programs.size() - 10), L"\\Programs\\");
    EXPECT_TRUE(IsDirectory(programs));
    const std::wstring output = GetDefaultOutputFolder();
    ASSERT_GT(output.size(), 13u);
    EXPECT_EQ(output.substr(output.size() - 13), L"\\Nimbrafocus\\");
}

}  // namespace
