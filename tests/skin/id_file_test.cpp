// The control-ID file of a skin load: from disk, from the skin source, and
// the error a missing or unreadable file gives.
#include <gtest/gtest.h>

#include "SkinTestContext.h"
#include "foundation/XTextFile.h"
#include "skin/values/XSkinError.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/source/XSkinIdFile.h"
#include "tests/support/TestSupport.h"

namespace {

UINT IdOf(const XSkinIdMap& map, const wchar_t* name) {
    UINT id = 0xDEAD;
    return map.LookupName(name, &id) ? id : 0xDEAD;
}

class SkinIdFile : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(dir.file(L"sub").c_str(), nullptr);
        // UTF-8 with a byte-order mark and CRLF line ends.
        ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"sub\\ids.h"),
                                           std::string("\xEF\xBB\xBF#define IDC_FROM_SKIN 701\r\n#define IDC_OTHER 702")));
        ASSERT_TRUE(files.Open(&skin, dir.path().c_str(), L"sub\\"));
        ids.AddDefaultIds();
    }

    nftest::TempDir dir;
    SkinTestContext skin;
    XSkinFileMan files{&skin.param};
    XSkinIdMap ids;
};

TEST_F(SkinIdFile, EmptyPathLoadsNothing) {
    EXPECT_TRUE(LoadIdFile(skin, ids, &files, L""));
    EXPECT_TRUE(LoadIdFile(skin, ids, nullptr, nullptr));
    EXPECT_TRUE(skin.errors.empty());
}

TEST_F(SkinIdFile, FileOnDiskWinsOverTheSkinSource) {
    // UTF-16 with a byte-order mark.
    const wchar_t text[] = L"\xFEFF#define IDC_FROM_DISK 801\n#define IDOK 99\n";
    const std::wstring path = dir.file(L"host_ids.h");
    ASSERT_TRUE(nftest::WriteFileBytes(path, text, sizeof(text) - sizeof(wchar_t)));
    EXPECT_TRUE(LoadIdFile(skin, ids, &files, path.c_str()));
    EXPECT_EQ(IdOf(ids, L"IDC_FROM_DISK"), 801u);
    EXPECT_EQ(IdOf(ids, L"IDOK"), 99u);   // the file's mapping replaces the preset name's
    EXPECT_STREQ(ids.GetNameById(1), L"IDOK");
    EXPECT_TRUE(skin.errors.empty());
}

TEST_F(SkinIdFile, OtherPathsAreReadFromTheSkinSource) {
    EXPECT_TRUE(LoadIdFile(skin, ids, &files, L"ids.h"));
    EXPECT_EQ(IdOf(ids, L"IDC_FROM_SKIN"), 701u);
    EXPECT_EQ(IdOf(ids, L"IDC_OTHER"), 702u);
    EXPECT_TRUE(skin.errors.empty());
}

TEST_F(SkinIdFile, UnreadableFileReportsTheIdFileError) {
    const wchar_t* paths[] = {L"missing.h", L"..\\sub"};
    for (const wchar_t* path : paths) {
        skin.errors.clear();
        EXPECT_FALSE(LoadIdFile(skin, ids, &files, path)) << path;
        ASSERT_EQ(skin.errors.size(), 1u) << path;
        EXPECT_EQ(skin.Last().code, 0xBADB003u);
        EXPECT_EQ(skin.Last().detail, L"");
        EXPECT_EQ(skin.Last().second, L"");
        EXPECT_EQ(skin.Last().line, 0);
        EXPECT_EQ(skin.Last().column, 0);
    }
    // A file on disk that another process holds exclusively: its read error stays in the registry.
    const std::wstring locked = dir.file(L"locked.h");
    ASSERT_TRUE(nftest::WriteFileBytes(locked, std::string("#define LOCKED 5\n")));
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    skin.errors.clear();
    EXPECT_FALSE(LoadIdFile(skin, ids, &files, locked.c_str()));
    CloseHandle(holder);
    EXPECT_EQ(skin.Last().code, 0xBADB003u);
    EXPECT_EQ(ids.IdFileError().code, kErrTextOpen);
    EXPECT_EQ(IdOf(ids, L"LOCKED"), 0xDEADu);

    // A folder on disk is no file; without a skin source nothing else is tried.
    skin.errors.clear();
    EXPECT_FALSE(LoadIdFile(skin, ids, nullptr, dir.path().c_str()));
    EXPECT_EQ(skin.Last().code, 0xBADB003u);
}

}  // namespace
