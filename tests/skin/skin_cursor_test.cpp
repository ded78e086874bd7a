// Cursors of the skin: system names and cursor files from the skin source.
#include <gtest/gtest.h>

#include "SkinZipWriter.h"
#include "skin/XSkinCreateParam.h"
#include "skin/XSkinCursor.h"
#include "skin/XSkinFileMan.h"
#include "tests/support/TestSupport.h"

namespace {

void Add32(std::string& s, uint32_t v) { skintest::Add32(s, v); }
void Add16(std::string& s, uint16_t v) { skintest::Add16(s, v); }

// A 32 x 32, 32-bpp .cur file with its hot spot at (5, 7).
std::string CurFile() {
    std::string image;
    Add32(image, 40);
    Add32(image, 32);
    Add32(image, 64);  // colour and mask
    Add16(image, 1);
    Add16(image, 32);
    image.append(24, '\0');
    for (int i = 0; i < 32 * 32; ++i) Add32(image, i < 16 * 32 ? 0xFF2040E0u : 0x80FFFFFFu);
    image.append(32 * 4, '\0');  // AND mask
    std::string s;
    Add16(s, 0);
    Add16(s, 2);  // cursor
    Add16(s, 1);
    s += std::string("\x20\x20\x00\x00", 4);
    Add16(s, 5);
    Add16(s, 7);
    Add32(s, static_cast<uint32_t>(image.size()));
    Add32(s, 22);
    return s + image;
}

// An animated cursor of one frame holding that .cur file.
std::string AniFile() {
    const std::string frame = CurFile();
    std::string anih = "anih";
    Add32(anih, 36);
    for (uint32_t v : {36u, 1u, 1u, 0u, 0u, 0u, 0u, 10u, 1u}) Add32(anih, v);  // one frame, AF_ICON
    std::string icon = "icon";
    Add32(icon, static_cast<uint32_t>(frame.size()));
    icon += frame;
    std::string list = "LIST";
    Add32(list, static_cast<uint32_t>(4 + icon.size()));
    list += "fram" + icon;
    std::string body = "ACON" + anih + list;
    std::string s = "RIFF";
    Add32(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

class SkinCursor : public ::testing::Test {
protected:
    void SetUp() override {
        // Temporary files of this process go to a folder of its own.
        ASSERT_TRUE(::CreateDirectoryW(dir_.file(L"temp").c_str(), nullptr));
        ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", dir_.file(L"temp").c_str()));
        ASSERT_TRUE(::CreateDirectoryW(dir_.file(L"skin").c_str(), nullptr));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"skin\\arrow.cur"), CurFile()));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"skin\\busy.ani"), AniFile()));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"skin\\broken.cur"), std::string(64, 'x')));
        ASSERT_TRUE(files_.Open(nullptr, dir_.file(L"skin").c_str(), L""));
    }
    void TearDown() override { ::SetEnvironmentVariableW(L"TMP", nullptr); }
    int TempFileCount() {
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW(dir_.file(L"temp\\*").c_str(), &data);
        int count = 0;
        if (find == INVALID_HANDLE_VALUE) return 0;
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
    HCURSOR cursor = ParseCursor(L"arrow.cur", &files_);
    ASSERT_TRUE(cursor);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 7u);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    ::DestroyCursor(cursor);
    EXPECT_EQ(TempFileCount(), 0);

    // A file that is no cursor leaves nothing behind either.
    EXPECT_EQ(ParseCursor(L"broken.cur", &files_), nullptr);
    EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(SkinCursor, AnimatedCursorLoadsFromMemory) {
    HCURSOR cursor = ParseCursor(L"busy.ani", &files_);
    ASSERT_TRUE(cursor);
    ::DestroyCursor(cursor);
    EXPECT_EQ(TempFileCount(), 0);
}

}  // namespace
