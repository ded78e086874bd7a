// The setup program's bitmap: a top-down DIB section or a zero-filled heap
// block, no size limits, its own out-of-memory code.
#include <gtest/gtest.h>

#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"

TEST(SetupXBitmap, NonPositiveSizeFailsWithoutCode) {
    XBitmap b;
    EXPECT_FALSE(b.Create(0, 5, 32));
    EXPECT_FALSE(b.CreateHeap(5, -1, 32));
    EXPECT_EQ(b.error, XErrorPair());
}

TEST(SetupXBitmap, HeapBlockIsZeroFilledWithSpareRow) {
    XBitmap b;
    ASSERT_TRUE(b.CreateHeap(5, 7, 24));
    EXPECT_EQ(b.allocKind, XBMP_HEAP);
    const size_t bytes = 8u * 16u;
    EXPECT_GE(HeapSize(GetProcessHeap(), 0, b.pixels), bytes);
    std::vector<uint8_t> zeros(bytes, 0);
    EXPECT_EQ(memcmp(b.pixels, zeros.data(), bytes), 0);
    ASSERT_TRUE(b.ConvertTo32Bpp());
    EXPECT_EQ(b.GetPixel(4, 6), 0xFF000000u);
}

TEST(SetupXBitmap, NoLimitsAndOwnOutOfMemoryCode) {
    XBitmap wide;
    EXPECT_TRUE(wide.Create(1000001, 1, 24));
    XBitmap huge;  // 19.6 GB: past a DIB section's 32-bit size
    EXPECT_FALSE(huge.Create(70000, 70000, 32));
    EXPECT_EQ(huge.error, XErrorPair(0xA0010012u, 0));
    XBitmap other;
    XBitmapAllocSpec spec;
    spec.kind = XBMP_DIB_BOTTOMUP;  // unknown here
    EXPECT_FALSE(other.CreateEx(2, 2, 32, spec));
}

// The setup program numbers the bitmap's and the front end's errors in its
// own family.
TEST(SetupXBitmap, SetupFamilyCodes) {
    const std::pair<uint32_t, uint32_t> codes[] = {
        {XIMG_E_DEPTH0, 0xA0010002},    {XIMG_E_CREATE, 0xA0010003},     {XIMG_E_EMPTY, 0xA0010008},
        {XIMG_E_UNKNOWN, 0xA0010009},   {XIMG_E_NODECODER, 0xA001000A},  {XIMG_E_NOTOPEN, 0xA001000B},
        {XIMG_E_ALREADYOPEN, 0xA001000C}, {XIMG_E_CONVERT, 0xA0010011},  {XBMP_E_NOMEMORY, 0xA0010012},
    };
    for (const auto& [code, want] : codes) EXPECT_EQ(code, want) << std::hex << want;
}

TEST(SetupXCodecConfig, LibraryNamesAre32Bit) {
    XCodecConfig config;
    EXPECT_EQ(config.libraryNames[XCODEC_LIBRARY_AVIF], L"libavif.x86.dll");
    EXPECT_EQ(config.libraryNames[12], L"icudtl.dat");
}
