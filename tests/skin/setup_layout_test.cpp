// The setup program's layout: a larger default maximum, percentages that
// truncate, and fixed items placed from the left in a right-to-left layout.
#include <gtest/gtest.h>

#include "tests/skin/LayoutTestTree.h"

namespace {

TEST(SetupLayout, DiffersInItsThreePoints) {
    EXPECT_EQ(XAlignSpec{}.maxWidth, 1073741824.0f);
    EXPECT_EQ(XAlignSpec{}.maxHeight, 1073741824.0f);

    LayoutTestTree wide;
    ASSERT_TRUE(wide.Build(L"<Body><A ID='a' Align='left' Width='100000'/><B ID='b' Align='left' Width='50%'/></Body>"));
    wide.layout.Arrange(100301, 10);
    EXPECT_EQ(wide.Rect(L"a"), (RECT{0, 0, 100000, 10}));
    // 301 * 50 / 100 truncates to 150 here; the main program rounds to 151.
    EXPECT_EQ(wide.Rect(L"b"), (RECT{100000, 0, 100150, 10}));

    LayoutTestTree rtl;
    rtl.context.param.rtl = 1;
    ASSERT_TRUE(rtl.Build(L"<Body><A ID='a' Align='fixed' Left='10' Top='5' Width='30' Height='20'/>"
                          L"<B ID='b' Align='hardfixed' Left='10' Top='5' Width='30' Height='20'/></Body>"));
    rtl.layout.Arrange(200, 100);
    EXPECT_EQ(rtl.Rect(L"a"), (RECT{10, 5, 40, 25}));
    EXPECT_EQ(rtl.Rect(L"b"), (RECT{10, 5, 40, 25}));
}

}  // namespace
