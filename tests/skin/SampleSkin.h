#pragma once
// The sample skin of the engine tests (tests/skin/data/sample) copied to a
// temporary folder, with its images drawn here and encoded with the
// project's PNG encoder, and the same files packed into a stored zip. The
// sample's "Static" tag is a stub that also paints its Image attribute.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SkinHostFixture.h"
#include "SkinImageFiles.h"
#include "SkinZipWriter.h"
#include "foundation/XLangTable.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/image/XSkinDrawMode.h"
#include "skin/image/XSkinFileMan.h"

namespace skintest {

// A stub Static that draws Image (ImageD in dark mode) with ImageType over
// its colour.
class ImageStub : public StubControl {
public:
    using StubControl::StubControl;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override {
        if (!StubControl::LoadAttributes(element, spec)) return false;
        std::wstring name, type;
        if (!CreateParams()->ReadAttribute(element, L"Image", &name)) return true;
        imageName = name;
        if (CreateParams()->ReadAttribute(element, L"ImageType", &type)) ParseImageDrawMode(type.c_str(), &mode);
        if (Skin() && Skin()->FileMan())
            image = Skin()->FileMan()->LoadBitmap(name.c_str(), 0, ImageKindForDrawMode(mode),
                                                Common().resizeImageWithDpi, XBitmapDecodeParam{});
        return true;
    }
    int Render(int flags) override {
        StubControl::Render(flags);
        if (image && Content().pixels && !IsEmptyRect())
            DrawBitmapByMode(mode, *image, Content(), Rect().right - Rect().left, Rect().bottom - Rect().top);
        return 0;
    }

    std::wstring imageName;
    int mode = kDrawDefault;
    std::shared_ptr<XSkinBitmap> image;
};

inline AControlBase* MakeImageStub(void*, XXSkin* skin) { return new ImageStub(skin); }

inline void RegisterSampleTags(XXSkin& skin) {
    skin.RegisterCustomTag(L"Static", MakeImageStub, nullptr);
    skin.RegisterCustomTag(L"Button", MakeStubButton, nullptr);
    skin.RegisterCustomTag(L"CheckBox", MakeStubCheckBox, nullptr);
}

inline std::string ReadAll(const std::wstring& path) {
    const std::vector<uint8_t> bytes = nftest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The generated images: a gradient, a flat colour, a strip of four cells
// with a colour each, a 30 x 30 frame and an SVG icon.
inline std::vector<std::pair<std::wstring, std::string>> SampleImages() {
    std::vector<std::pair<std::wstring, std::string>> out;
    XBitmap b;
    b.Create(64, 8, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            b.SetPixel(x, y, 0xFF000000u | (0x80u << 16) | (static_cast<uint32_t>(x * 4) << 8));
    out.emplace_back(L"gradient.png", EncodePng(b));
    b.Create(8, 8, 32);
    b.Fill(0xFF336699u);
    out.emplace_back(L"flat.png", EncodePng(b));
    b.Create(16, 4, 32);
    const uint32_t cells[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) b.SetPixel(x, y, cells[x / 4]);
    out.emplace_back(L"strip.png", EncodePng(b));
    b.Create(30, 30, 32);
    b.Fill(0xFF202020u);
    b.FillRect(RECT{10, 10, 20, 20}, 0xFFE0E0E0u);
    out.emplace_back(L"frame.png", EncodePng(b));
    out.emplace_back(L"icon.svg",
                     "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                     "<circle cx='8' cy='8' r='6' fill='#ffcc00'/></svg>");
    return out;
}

class SampleSkinFiles {
public:
    SampleSkinFiles() {
        folder = dir.file(L"Skin");
        ::CreateDirectoryW(folder.c_str(), nullptr);
        std::vector<ZipMember> members;
        const std::string dataDir = NF_TEST_DATA_DIR;
        const std::wstring source = std::wstring(dataDir.begin(), dataDir.end()) + L"\\sample\\";
        WIN32_FIND_DATAW found{};
        HANDLE find = ::FindFirstFileW((source + L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                Add(members, found.cFileName, ReadAll(source + found.cFileName));
            } while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
        for (const auto& [name, bytes] : SampleImages()) Add(members, name, bytes);
        zip = dir.file(L"Skin.zip");
        nftest::WriteFileBytes(zip, BuildZip(members).bytes);
        langFile = folder + L"\\lang_test.ini";
    }

    // The language file of the sample in the process-wide table.
    bool LoadLanguage() const { return GetLangTable().LoadFiles(langFile.c_str(), L"", L""); }

    nftest::TempDir dir;
    std::wstring folder;    // the skin folder
    std::wstring zip;       // the same files, stored
    std::wstring langFile;
    int fileCount = 0;

private:
    void Add(std::vector<ZipMember>& members, const std::wstring& name, const std::string& bytes) {
        nftest::WriteFileBytes(folder + L"\\" + name, bytes);
        members.push_back(ZipMember{Utf8(name), bytes});
        ++fileCount;
    }
};

// The sample loaded into a visible host window of its Head's size.
class SampleSkinHost {
public:
    explicit SampleSkinHost(const SampleSkinFiles& files) : files_(files), host(CreateHostWindow(400, 300)) {}
    ~SampleSkinHost() {
        skin.reset();
        if (host) ::DestroyWindow(host);
    }

    bool Load(bool fromZip, const wchar_t* fileName = L"Skin.xml") {
        RegisterSampleTags(*skin);
        const std::wstring& source = fromZip ? files_.zip : files_.folder;
        if (!skin->LoadFromFileMan(::GetModuleHandleW(nullptr), host, source.c_str(), fileName, L"sample_ids.h",
                                   params))
            return false;
        ::ShowWindow(host, SW_SHOWNOACTIVATE);
        RECT client{};
        ::GetClientRect(host, &client);
        skin->Resize(client.right, client.bottom, true);
        ::UpdateWindow(host);
        return true;
    }
    StubControl* Stub(const wchar_t* name) { return skintest::Stub(*skin, name); }

    XSkinCreateParam params;
    std::unique_ptr<XXSkin> skin = std::make_unique<XXSkin>();

private:
    const SampleSkinFiles& files_;

public:
    HWND host;
};

// A test suite over the sample, run from its folder (false) and its zip
// (true); the files are made once per suite.
class SampleSkinSuite : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { files = new SampleSkinFiles(); }
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(files->LoadLanguage()); }
    void TearDown() override { GetLangTable().Clear(); }

    static inline SampleSkinFiles* files = nullptr;
};

}  // namespace skintest
