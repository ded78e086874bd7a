// The setup program's nine-grid: every piece and band is a third of the
// smaller of source and target.
#include <gtest/gtest.h>

#include "FrameTestImages.h"

using frametest::kUntouched;
using frametest::NineGrid;

namespace {

// The piece size is min(n, size) / 3, truncated: 31 / 3 = 10 for a 62 target, and min(30, 12) / 3
// = 4.
TEST(SetupDrawFrame, SplitsEvenlyIntoThirds) {
    const struct {
        const char* what;
        int n, size, w;
    } cases[] = {
        {"31 into 62: pieces of 10", 31, 62, 10},
        {"30 into 12: pieces of 4", 30, 12, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap source, target;
        frametest::MakeUnique(source, c.n, c.n);
        ASSERT_TRUE(target.Create(c.size, c.size, 32));
        target.Fill(kUntouched);
        // The first flag is true, so the centre piece is drawn too. All nine cells are checked
        // against the mapping.
        source.DrawFrame(target, RECT{0, 0, c.n, c.n}, RECT{0, 0, c.size, c.size}, true, false);
        frametest::ExpectMapped(target, NineGrid(c.size, c.n, c.w, c.w, c.w, c.w),
                                NineGrid(c.size, c.n, c.w, c.w, c.w, c.w));
    }
}

// A 9 x 9 source in a 15 x 15 target gives pieces of min(9, 15) / 3 = 3.
TEST(SetupDrawFrame, WithoutCentreTheMiddleStays) {
    XBitmap source, target;
    frametest::MakeUnique(source, 9, 9);
    ASSERT_TRUE(target.Create(15, 15, 32));
    target.Fill(kUntouched);
    source.DrawFrame(target, RECT{0, 0, 9, 9}, RECT{0, 0, 15, 15}, false, false);
    EXPECT_EQ(target.GetPixel(7, 7), kUntouched);
    EXPECT_EQ(target.GetPixel(0, 0), frametest::Unique(0, 0));
    EXPECT_EQ(target.GetPixel(14, 14), frametest::Unique(8, 8));
    // The top band repeats source columns 3 to 5, so target x 5 reads source column 3 + (5 − 3) %
    // 3 = 5.
    EXPECT_EQ(target.GetPixel(5, 0), frametest::Unique(3 + (5 - 3) % 3, 0));
}

}  // namespace
