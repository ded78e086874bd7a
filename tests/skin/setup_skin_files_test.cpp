// The setup program's skin file source: members found through the archive
// interface (an in-memory fake here), its text rules, its image cache key and
// scaling, and cursors by system name only.
#include <gtest/gtest.h>

#include <vector>
#include "foundation/XDpiApi.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinCursor.h"
#include "skin/image/XSkinFileMan.h"
#include "tests/support/TestSupport.h"

namespace {

// Tests XSkinFileMan reading members through the archive interface, with FakeArchive standing in
// for the zip reader. SetUp installs MakeFake as the maker and fills g_members. Each archive
// copies g_members when it opens, so a test that changes the list before OpenFake sees its own
// members, and clearing g_accept makes opening fail with code 4. ExtractToBuffer either fails with
// a member's extractError or copies the data with two zero bytes past its length. The tests cover
// name lookup, error pairs, text decoding, the bitmap cache, DPI scaling and cursor parsing.
struct FakeMember {
    std::string name;  // 8-bit, as an archive stores it
    std::string data;
    uint32_t extractError = 0;  // not 0: extraction fails with this code
};

std::vector<FakeMember> g_members;
bool g_accept = true;
int g_made = 0;

class FakeArchive : public IXSkinArchive {
public:
    bool OpenFile(const wchar_t*) override { return Open(); }
    // A memory open needs a non-null block of non-zero size before the members are taken, while a
    // file open depends only on g_accept.
    bool OpenMemory(const void* data, size_t size) override { return data && size && Open(); }
    int GetEntryCount() override { return static_cast<int>(members_.size()); }
    const char* GetEntryName(int index) override {
        return index >= 0 && index < GetEntryCount() ? members_[index].name.c_str() : nullptr;
    }
    bool ExtractToBuffer(int index, XByteBuffer& buffer) override {
        const FakeMember& m = members_.at(static_cast<size_t>(index));
        if (m.extractError) {
            error_ = m.extractError;
            return false;
        }
        // The two zero bytes past the length end the data for both 8-bit and 16-bit readers, and
        // Length stays the data size.
        if (!buffer.Resize(static_cast<int64_t>(m.data.size()) + 2)) return false;
        memcpy(buffer.Data(), m.data.data(), m.data.size());
        buffer.Data()[m.data.size()] = buffer.Data()[m.data.size() + 1] = 0;
        buffer.SetLength(static_cast<int64_t>(m.data.size()));
        return true;
    }
    uint32_t GetLastErrorCode() override { return error_; }

private:
    bool Open() {
        if (!g_accept) {
            error_ = 4;  // not a zip
            return false;
        }
        members_ = g_members;
        return true;
    }
    std::vector<FakeMember> members_;
    uint32_t error_ = 0;
};

std::unique_ptr<IXSkinArchive> MakeFake() {
    ++g_made;
    return std::make_unique<FakeArchive>();
}

class SetupSkinFiles : public ::testing::Test {
protected:
    void SetUp() override {
        g_members = {{"Skin.xml", "<XSkin/>"},
                     {"Images/Btn.PNG", "button"},
                     {"images\\btn.png", "second match"},
                     {"Bilder/\xC4pfel.txt", "apples"},  // "Ä" in code page 1252
                     {"main/a.txt", "in main"},
                     {"bad.bin", "x", 10}};
        g_accept = true;
        SetSkinArchiveMaker(MakeFake);
        param_.dpi = 96;
    }
    void TearDown() override { SetSkinArchiveMaker(nullptr); }
    bool OpenFake(const wchar_t* subFolder = L"") {
        // Four bytes shaped as a zip signature. The fake reads only the pointer and the size,
        // never the bytes.
        static const char kBlock[] = "PK\x03\x04";
        return files_.OpenMemory(nullptr, kBlock, 4, subFolder);
    }
    std::string Read(const wchar_t* name) {
        XByteBuffer buffer;
        if (!files_.ReadFile(name, buffer, 2)) return "<none>";
        return std::string(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Length()));
    }

    XSkinCreateParam param_;
    XSkinFileMan files_{&param_};
};

TEST_F(SetupSkinFiles, FindsMembersByTheirAnsiNameRegardlessOfCaseAndSlash) {
    ASSERT_TRUE(OpenFake());
    EXPECT_TRUE(files_.IsZipMode());
    for (const wchar_t* name : {L"images\\btn.png", L"IMAGES/BTN.PNG", L"Images\\Btn.PNG"})
        EXPECT_EQ(Read(name), "button") << name;  // the first match wins
    // The wide ä finds the member stored with its code page 1252 byte. skin.xm, a prefix of
    // Skin.xml, finds nothing and sets no error code.
    EXPECT_EQ(Read(L"bilder/\u00e4pfel.txt"), "apples");
    EXPECT_EQ(Read(L"skin.xm"), "<none>");
    EXPECT_EQ(files_.LastError().code, 0u);

    // With the subfolder main\, names resolve inside it, and the stream over a.txt has the
    // member's 7 bytes.
    ASSERT_TRUE(OpenFake(L"main\\"));
    EXPECT_EQ(Read(L"A.TXT"), "in main");
    auto stream = files_.OpenStream(L"a.txt");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 7);
}

TEST_F(SetupSkinFiles, FailuresLeaveAnErrorPair) {
    ASSERT_TRUE(OpenFake());
    EXPECT_EQ(Read(L"bad.bin"), "<none>");
    // A failed extraction pairs kSkinErrOpenFile with the archive's own code, 10. A refused
    // archive pairs it with 4 and leaves zip mode off.
    EXPECT_EQ(files_.LastError(), XErrorPair(kSkinErrOpenFile, 10));
    EXPECT_FALSE(files_.OpenStream(L"bad.bin"));

    g_accept = false;
    EXPECT_FALSE(OpenFake());
    EXPECT_EQ(files_.LastError(), XErrorPair(kSkinErrOpenFile, 4));
    EXPECT_FALSE(files_.IsZipMode());

    SetSkinArchiveMaker(nullptr);  // no reader installed: zip sources cannot be opened
    nftest::TempDir dir;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"Skin.zip"), std::string("PK\x03\x04")));
    // A zip file on disk fails with kSkinErrOpenFile when no reader is installed, while a path
    // that does not exist gives kSkinErrNoSkinFile with 0 as its second value.
    EXPECT_FALSE(files_.Open(nullptr, dir.file(L"Skin.zip").c_str(), L""));
    EXPECT_EQ(files_.LastError().code, kSkinErrOpenFile);
    EXPECT_FALSE(files_.Open(nullptr, dir.file(L"none.zip").c_str(), L""));
    EXPECT_EQ(files_.LastError(), XErrorPair(kSkinErrNoSkinFile, 0));

    // Folders are read directly.
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"a.txt"), std::string("folder")));
    // Opening a folder needs no archive maker, and a name differing only in case still finds
    // a.txt.
    ASSERT_TRUE(files_.Open(nullptr, dir.path().c_str(), L""));
    EXPECT_EQ(Read(L"A.txt"), "folder");
}

TEST_F(SetupSkinFiles, ClosingTheSourceEndsReading) {
    ASSERT_TRUE(OpenFake());
    files_.CloseSource();
    // After CloseSource, reads fail without setting an error code.
    EXPECT_EQ(Read(L"Skin.xml"), "<none>");
    EXPECT_EQ(files_.LastError().code, 0u);
}

TEST_F(SetupSkinFiles, TextIsUtf16AfterItsMarkElseValidUtf8) {
    g_members = {{"u16.txt", std::string("\xFF\xFE" "a\0\xE9\0", 6)},
                 {"bom8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9"},
                 {"plain8.txt", "caf\xC3\xA9"},
                 {"empty.txt", ""},
                 {"latin1.txt", "caf\xE9"},
                 {"broken.txt", "\xC3\x28"}};
    // A UTF-16 LE mark selects UTF-16. Any other text must be valid UTF-8, with or without its
    // mark, so a lone Latin-1 byte or a lead byte followed by a non-continuation byte fails. An
    // empty file succeeds with empty text.
    ASSERT_TRUE(OpenFake());
    const struct {
        const wchar_t* name;
        bool ok;
        const wchar_t* text;
    } cases[] = {{L"u16.txt", true, L"a\u00e9"},  {L"bom8.txt", true, L"caf\u00e9"}, {L"plain8.txt", true, L"caf\u00e9"},
                 {L"empty.txt", true, L""},       {L"latin1.txt", false, L""},       {L"broken.txt", false, L""}};
    for (const auto& c : cases) {
        // Starting from old shows that a successful read, including an empty one, replaces the
        // text.
        std::wstring text = L"old";
        EXPECT_EQ(files_.ReadTextFile(c.name, text), c.ok) << c.name;
        if (c.ok) EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST_F(SetupSkinFiles, ImageCacheKeyIsNameKindAndScaleOnly) {
    // The two options differ only in colourWord. The second load returns the cached pointer
    // despite its other colour and name case, so the colour loaded first stays in that entry. A
    // different third argument gives a new image.
    XBitmapDecodeParam red = GetSkinBitmapDecodeOptions(), blue = red;
    red.colourWord = 0xFF;
    blue.colourWord = 0xFF0000;
    auto a = files_.LoadBitmap(L"groupbox", 0, 0, 0, red);
    ASSERT_TRUE(a);
    EXPECT_EQ(files_.LoadBitmap(L"GroupBox", 0, 0, 0, blue), a);
    EXPECT_NE(files_.LoadBitmap(L"groupbox", 0, 2, 0, red), a);
    EXPECT_FALSE(files_.LoadBitmap(L"button_menu", 0, 0, 0, red));  // not built into the setup program
}

TEST_F(SetupSkinFiles, ScalesUnlessTheSystemRunsAt192) {
    // The test display runs at 96 DPI: a skin at 192 DPI is scaled, not pixel-doubled.
    ASSERT_NE(GetSystemDpi(), 192);
    // At a skin DPI of 192 on a 96 DPI system the button becomes 240 px wide. Its corner pixel is
    // the system shadow colour with the alpha byte set to 0xFF.
    param_.dpi = 192;
    auto button = files_.LoadBitmap(L"button_default", 0, 1, 1, GetSkinBitmapDecodeOptions());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->width, 240);
    const uint32_t shadow = ::GetSysColor(COLOR_BTNSHADOW) | 0xFF000000u;
    EXPECT_EQ(button->GetPixel(0, 0), shadow);
    EXPECT_NE(button->GetPixel(1, 1), shadow);  // a doubled image would repeat the corner here
}

TEST_F(SetupSkinFiles, CursorsBySystemNameOnly) {
    nftest::TempDir dir;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"arrow.cur"), std::string(300, '\0')));
    ASSERT_TRUE(files_.Open(nullptr, dir.path().c_str(), L""));
    // A system cursor name gives the shared system cursor. A cursor file in the skin folder, here
    // 300 zero bytes, is not loaded and gives null.
    EXPECT_EQ(ParseCursor(L"IDC_HAND", &files_), ::LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(ParseCursor(L"arrow.cur", &files_), nullptr);
}

}  // namespace
