// Cursors of the skin: system names and cursor files from the skin source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CursorFiles.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinCursor.h"
#include "skin/image/XSkinFileMan.h"
#include "tests/support/ImportPatch.h"
#include "tests/support/TestSupport.h"

namespace {

using skintest::AniFile;
using skintest::CurFile;

// What GetTempFileNameW made and what LoadCursorFromFileW was given (the
// recorders call the system through its export: the import table entry
// points back at them).
std::vector<std::wstring> g_tempNames, g_loadedNames;
// The import entry points here, so the real function is found through kernel32's export, once
// (static). Calling through the import would come straight back here. A name is recorded only when
// the call succeeds.
UINT WINAPI RecordTempFileName(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out) {
    static auto real = reinterpret_cast<UINT(WINAPI*)(LPCWSTR, LPCWSTR, UINT, LPWSTR)>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetTempFileNameW")));
    const UINT result = real(folder, prefix, unique, out);
    if (result) g_tempNames.push_back(out);
    return result;
}
// Resolves the real function through user32's export for the same reason, and records every name
// it is given, even if loading then fails.
HCURSOR WINAPI RecordLoadCursorFromFile(LPCWSTR name) {
    static auto real = reinterpret_cast<HCURSOR(WINAPI*)(LPCWSTR)>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "LoadCursorFromFileW")));
    g_loadedNames.push_back(name);
    return real(name);
}

class SkinCursor : public ::testing::Test {
protected:
    void SetUp() override {
        // Temporary files of this process go to a folder of its own.
        ASSERT_TRUE(::CreateDirectoryW(dir_.file(L"temp").c_str(), nullptr));
        // GetTempFileNameW's usual folder comes from TMP, so the cursor's temporary files land
        // where TempFileCount can see any left behind.
        ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", dir_.file(L"temp").c_str()));
        ASSERT_TRUE(::CreateDirectoryW(dir_.file(L"skin").c_str(), nullptr));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"skin\\arrow.cur"), CurFile()));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"skin\\busy.ani"), AniFile()));
        // 64 bytes of 'x' make a file with no valid cursor header.
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"skin\\broken.cur"), std::string(64, 'x')));
        ASSERT_TRUE(files_.Open(nullptr, dir_.file(L"skin").c_str(), L""));
    }
    // Clears the override so the next test starts without it.
    void TearDown() override { ::SetEnvironmentVariableW(L"TMP", nullptr); }
    int TempFileCount() {
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW(dir_.file(L"temp\\*").c_str(), &data);
        int count = 0;
        if (find == INVALID_HANDLE_VALUE) return 0;
        // Counts only non-directories, so "." and ".." are not counted.
        do count += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        while (::FindNextFileW(find, &data));
        ::FindClose(find);
        return count;
    }

    nftest::TempDir dir_;
    XSkinCreateParam param_;
    XSkinFileMan files_{&param_};
};

TEST_F(SkinCursor, SystemNamesGiveTheSharedCursors) {
    EXPECT_EQ(ParseCursor(L"IDC_HAND", nullptr), ::LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(ParseCursor(L"IDC_SIZEWE", &files_), ::LoadCursorW(nullptr, IDC_SIZEWE));
    EXPECT_EQ(ParseCursor(L"IDC_NO", nullptr), ::LoadCursorW(nullptr, IDC_NO));
    EXPECT_EQ(ParseCursor(L"idc_hand", nullptr), nullptr);  // exact names; no file source to ask
    EXPECT_EQ(ParseCursor(L"idc_hand", &files_), nullptr);  // no such file either
}

TEST_F(SkinCursor, CursorFileLoadsThroughATemporaryFileThatIsRemoved) {
    g_tempNames.clear();
    g_loadedNames.clear();
    HCURSOR cursor;
    {
        // Both patches are scoped to this block and are undone before the assertions below run.
        nftest::ImportPatch temp(::GetModuleHandleW(nullptr), "kernel32.dll", "GetTempFileNameW",
                                 reinterpret_cast<void*>(&RecordTempFileName));
        nftest::ImportPatch load(::GetModuleHandleW(nullptr), "user32.dll", "LoadCursorFromFileW",
                                 reinterpret_cast<void*>(&RecordLoadCursorFromFile));
        ASSERT_TRUE(temp.ok() && load.ok());
        cursor = ParseCursor(L"arrow.cur", &files_);
    }
    // The file loaded is the unique one the system created, in the temp folder.
    ASSERT_EQ(1u, g_tempNames.size());
    // One temporary name, and the same name passed to LoadCursorFromFileW, shows the cursor was
    // loaded from that temporary copy.
    EXPECT_EQ(g_tempNames, g_loadedNames);
    EXPECT_EQ(0u, g_tempNames[0].rfind(dir_.file(L"temp"), 0));
    ASSERT_TRUE(cursor);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    // The hotspot expected of the test file comes through the temporary copy unchanged.
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 7u);
    // GetIconInfo hands back bitmaps the caller must delete.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    ::DestroyCursor(cursor);
    // After the load, the temporary copy is gone.
    EXPECT_EQ(TempFileCount(), 0);

    // A file that is no cursor leaves nothing behind either.
    EXPECT_EQ(ParseCursor(L"broken.cur", &files_), nullptr);
    EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(SkinCursor, BrokenHeadersNeverReachTheSystem) {
    const std::string good = CurFile();
    // Writes value little-endian into `width` bytes at offset `at`. For example, 0 with width 2
    // clears two bytes.
    auto patched = [&](size_t at, uint32_t value, int width = 4) {
        std::string s = good;
        for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
        return s;
    };
    const std::string ani = AniFile();
    auto aniPatched = [&](size_t at, uint32_t value) {
        std::string s = ani;
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
        return s;
    };
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"bitmap width 0", CurFile(0)},
        {"bitmap height 0", CurFile(32, 0)},
        {"odd bitmap height", CurFile(32, 63)},
        {"bit count 7", CurFile(32, 64, 7)},
        {"wider than the data", CurFile(300, 600)},
        {"no images", patched(4, 0, 2)},
        {"image size 0", patched(14, 0)},
        {"image beyond the data", patched(18, 100000)},
        {"image inside the directory", patched(18, 6)},
        {"cut short", good.substr(0, good.size() - 10)},
        {"animated, no frames", aniPatched(12 + 8 + 4, 0)},
        {"animated, chunk beyond the data", aniPatched(12 + 4, 100000)},
        {"animated, broken frame", std::string(ani).replace(ani.size() - good.size() + 22 + 4, 1, 1, '\0')},
    };
    // Every case reuses one file name; each must be refused.
    for (const auto& c : cases) {
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"skin\\bad.cur"), c.data));
        EXPECT_EQ(ParseCursor(L"bad.cur", &files_), nullptr) << c.what;
    }
    // An empty temp folder shows that no broken case got as far as writing a temporary file.
    EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(SkinCursor, AnimatedCursorLoadsFromMemory) {
    // An animated cursor leaves no temporary file either, which shows it was not loaded through
    // one.
    HCURSOR cursor = ParseCursor(L"busy.ani", &files_);
    ASSERT_TRUE(cursor);
    ::DestroyCursor(cursor);
    EXPECT_EQ(TempFileCount(), 0);
}

}  // namespace
