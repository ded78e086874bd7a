// The setup program's ZIP reader as the archive of the skin file source, and
// its PNG reader behind the image layer.
#include <gtest/gtest.h>
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "setup/XPngSimple.h"
#include "setup/XZipReader.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinFileMan.h"
#include "tests/setup/SetupTestUtil.h"

namespace {

TEST(SetupSkinArchive, ZippedSkinMembersAndTheirImagesLoad) {
    // XSkinFileMan needs the archive registration to open the zip, and XBitmap needs the decoders
    // for the PNG member.
    RegisterSetupSkinArchive();
    RegisterSetupImageDecoders();
    XSkinCreateParam param;
    param.dpi = 96;
    XSkinFileMan files(&param);
    ASSERT_TRUE(files.Open(nullptr, setuptest::Fixture(L"skin.zip").c_str(), L""));
    EXPECT_TRUE(files.IsZipMode());
    const std::vector<uint8_t> expected = setuptest::ReadFixture(L"skin\\btn.png");
    // A member is found with backslashes or forward slashes and in any letter case, and its bytes
    // must match the unpacked fixture.
    for (const wchar_t* name : {L"images\\btn.png", L"IMAGES/BTN.PNG"}) {
        XByteBuffer b;
        ASSERT_TRUE(files.ReadFile(name, b, 2)) << testing::PrintToString(std::wstring(name));
        EXPECT_TRUE(std::vector<uint8_t>(b.Data(), b.Data() + b.Length()) == expected);
    }
    XByteBuffer png;
    ASSERT_TRUE(files.ReadFile(L"images/btn.png", png, 0));
    XBitmap bmp;
    XBitmapLoadOptions options;
    ASSERT_TRUE(bmp.LoadFromMemory(options, png.Data(), static_cast<size_t>(png.Length())));
    EXPECT_EQ(bmp.width, 4);
    EXPECT_EQ(bmp.height, 3);
    // GetPixel packs 0xAABBGGRR, so R 180, G 160, B 30 read 0x1EA0B4 in the low 24 bits.
    EXPECT_EQ(bmp.GetPixel(3, 2) & 0xFFFFFF, 0x1EA0B4u);  // 0xAABBGGRR of (180, 160, 30)
    // Leaves no archive maker set for later tests.
    SetSkinArchiveMaker(nullptr);
}

}  // namespace
