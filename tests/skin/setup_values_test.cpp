// The setup program's smaller name tables of the skin value readers.
#include <gtest/gtest.h>

#include "skin/values/XSkinValues.h"

TEST(SetupSkinValues, TextFormatHasNoVCenterMultiAndCenterIsXyCenter) {
    int out = 0;
    ParseTextFormat(L"center", out, false);
    EXPECT_EQ(out, 0x25);
    // Passing true ORs 0x20000 onto the same flags that "center" gives.
    ParseTextFormat(L"center", out, true);
    EXPECT_EQ(out, 0x25 | 0x20000);
    // out held 0x20025 from the line above and becomes 0x10, so the result is assigned, not
    // merged. The unknown "vcentermulti" adds nothing.
    ParseTextFormat(L"vcentermulti,wordbreak", out, false);
    EXPECT_EQ(out, 0x10);
}

TEST(SetupSkinValues, StyleTablesStopEarlier) {
    EXPECT_EQ(ParseWindowStyle(L"LVS_NOSORTHEADER,WS_CHILD"), uint32_t(0x8000 | WS_CHILD));
    // Names missing from this build's table are dropped one by one; the known names in the same
    // list still count.
    EXPECT_EQ(ParseWindowStyle(L"CBS_DROPDOWNLIST,UDS_ARROWKEYS,WS_VISIBLE"), uint32_t(WS_VISIBLE));
    EXPECT_EQ(ParseWindowStyleEx(L"WS_EX_NOACTIVATE,LVS_EX_FULLROWSELECT"), uint32_t(WS_EX_NOACTIVATE));
}
