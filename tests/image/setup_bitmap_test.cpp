// The setup program's bitmap: a top-down DIB section or a zero-filled heap
// block, no size limits, its own out-of-memory code.
#include <gtest/gtest.h>

#include <vector>

#include "image/XBitmap.h"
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

TEST(SetupXCodecConfig, LibraryNamesAre32Bit) {
    XCodecConfig config;
    EXPECT_EQ(config.libraryNames[XCODEC_LIBRARY_AVIF], L"libavif.x86.dll");
    EXPECT_EQ(config.libraryNames[12], L"icudtl.dat");
}
