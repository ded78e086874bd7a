// The folder source of skins, "$" file names, and FileExists.
#include <gtest/gtest.h>

#include "SkinTestContext.h"
#include "foundation/XByteBuffer.h"
#include "foundation/FoundationSeams.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/source/XSkinPathUtil.h"
#include "tests/support/TestSupport.h"

namespace {

class SkinFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryW(dir_.file(L"sub").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(dir_.file(L"sub\\images").c_str(), nullptr));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"sub\\images\\logo.png"), std::string("logo")));
        // A file literally named "$logo" tells a localised lookup apart from a literal one.
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"sub\\$logo"), std::string("as it stands")));
        // UTF-8 bytes with a byte-order mark before "h" and an accented e.
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"sub\\text.txt"), std::string("\xEF\xBB\xBFh\xC3\xA9")));
    }
    std::string Read(const wchar_t* name, int terminators = 2) {
        XByteBuffer buffer;
        if (!files_.ReadFile(name, buffer, terminators)) return "<none>";
        return std::string(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Length()));
    }

    nftest::TempDir dir_;
    XSkinCreateParam param_;
    XSkinFileMan files_{&param_};
};

TEST_F(SkinFolder, OpensAFolderWithOrWithoutFinalBackslash) {
    for (const std::wstring& path : {dir_.path(), dir_.path() + L"\\"}) {
        // The third argument is a prefix inside the folder, so names are read from "sub".
        ASSERT_TRUE(files_.Open(nullptr, path.c_str(), L"sub\\"));
        EXPECT_TRUE(files_.IsFolderMode());
        // Both spellings of the path are kept with exactly one trailing backslash.
        EXPECT_EQ(files_.FolderPath(), dir_.path() + L"\\");
        // Forward slashes in a name are accepted.
        EXPECT_EQ(Read(L"images/logo.png"), "logo");
        EXPECT_EQ(Read(L"missing.png"), "<none>");
        // A missing file does not set LastError.
        EXPECT_EQ(files_.LastError().code, 0u);
    }
}

TEST_F(SkinFolder, TerminatorsFollowTheData) {
    ASSERT_TRUE(files_.Open(nullptr, dir_.path().c_str(), L"sub\\"));
    XByteBuffer buffer;
    ASSERT_TRUE(files_.ReadFile(L"images\\logo.png", buffer, 1));
    EXPECT_EQ(buffer.Length(), 4);
    ASSERT_GE(buffer.Capacity(), 6);  // at least two zero bytes for a terminator count of 1
    // Both bytes after the four data bytes are zero.
    EXPECT_EQ(buffer.Data()[4] | buffer.Data()[5], 0);
}

TEST_F(SkinFolder, DollarNamesAreLocalisedOnlyWithABoundSkin) {
    SkinTestContext skin;
    // The bound skin maps "$logo" to a path written with a forward slash.
    skin.texts[L"$logo"] = L"images/logo.png";
    ASSERT_TRUE(files_.Open(&skin, dir_.path().c_str(), L"sub\\"));
    EXPECT_EQ(Read(L"$logo"), "logo");
    std::wstring name = L"$logo";
    files_.LocalizeFileName(name);
    // Localising also turns the slash into a backslash.
    EXPECT_EQ(name, L"images\\logo.png");

    // Reopened without a skin, the name is used as it stands and reads the file called "$logo".
    ASSERT_TRUE(files_.Open(nullptr, dir_.path().c_str(), L"sub\\"));
    EXPECT_EQ(Read(L"$logo"), "as it stands");
}

TEST_F(SkinFolder, TextFileAndStreams) {
    ASSERT_TRUE(files_.Open(nullptr, dir_.path().c_str(), L"sub\\"));
    std::wstring text;
    // The byte-order mark is dropped and the UTF-8 is decoded.
    ASSERT_TRUE(files_.ReadTextFile(L"text.txt", text));
    EXPECT_EQ(text, L"h\u00e9");
    auto stream = files_.OpenStream(L"images/logo.png");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 4);
    EXPECT_FALSE(files_.OpenStream(L"images/none.png"));
}

TEST_F(SkinFolder, ReopeningDropsThePreviousSource) {
    ASSERT_TRUE(files_.Open(nullptr, dir_.path().c_str(), L"sub\\"));
    // A failed open also clears the folder from the previous success.
    EXPECT_FALSE(files_.Open(nullptr, dir_.file(L"absent").c_str(), L""));
    EXPECT_EQ(files_.LastError(), XErrorPair(0xBADB005, 0));
    EXPECT_FALSE(files_.IsFolderMode());
    EXPECT_EQ(Read(L"images/logo.png"), "<none>");
}

TEST(FileExists, AnswersByAttributesAndByTheError) {
    nftest::TempDir dir;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"a.txt"), std::string("a")));
    EXPECT_TRUE(FileExists(dir.file(L"a.txt").c_str()));
    // A directory does not count as a file.
    EXPECT_FALSE(FileExists(dir.path().c_str()));
    EXPECT_FALSE(FileExists(dir.file(L"none.txt").c_str()));
    EXPECT_FALSE(FileExists(dir.file(L"none\\none.txt").c_str()));

    // The prefix runs as root, so the failures come from the seam.
    static DWORD s_error;
    // The seam's lambda has no captures, so it reads the wanted error from the static s_error.
    FoundationSeamsOverride api;
    api->getFileAttributes = [](LPCWSTR) -> DWORD {
        ::SetLastError(s_error);
        return INVALID_FILE_ATTRIBUTES;
    };
    const struct {
        DWORD error;
        bool exists;
    } cases[] = {{ERROR_ACCESS_DENIED, true}, {ERROR_SHARING_VIOLATION, true}, {ERROR_BAD_NETPATH, false},
                 {ERROR_INVALID_NAME, false}, {ERROR_FILE_NOT_FOUND, false}};
    // Access denied and sharing violation mean something is there; the other errors mean nothing
    // is.
    for (const auto& c : cases) {
        s_error = c.error;
        EXPECT_EQ(FileExists(L"C:\\x.txt"), c.exists) << c.error;
    }
}

TEST(FileExists, RetriesLongPathsWithThePrefix) {
    static std::wstring s_second;
    FoundationSeamsOverride api;
    // Only "\\?\" paths succeed here; any other path fails with ERROR_PATH_NOT_FOUND.
    api->getFileAttributes = [](LPCWSTR path) -> DWORD {
        if (wcsncmp(path, L"\\\\?\\", 4) == 0) {
            s_second = path;
            return FILE_ATTRIBUTE_NORMAL;
        }
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    };
    // 3 + 270 = 273 characters, past MAX_PATH (260), so the failed first try is retried with the
    // prefix.
    const std::wstring longPath = L"C:\\" + std::wstring(270, L'a');
    EXPECT_TRUE(FileExists(longPath.c_str()));
    EXPECT_EQ(s_second, L"\\\\?\\" + longPath);
    // A short path that fails is not retried; a retry would reach the succeeding branch and return
    // true.
    EXPECT_FALSE(FileExists(L"C:\\short\\path.txt"));
}

TEST(SystemDirectoryPath, EndsWithABackslash) {
    const std::wstring path = GetSystemDirectoryPath();
    ASSERT_FALSE(path.empty());
    // The system directory path ends with a backslash, so file names can be appended directly.
    EXPECT_EQ(path.back(), L'\\');
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace
