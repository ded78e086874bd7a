/*
 * Checks that the setup build's date text is eight digits with no separators, and that the DPI
 * entry points load with 96 as the starting DPI.
 */
#include <gtest/gtest.h>

#include "foundation/XDpiApi.h"
#include "foundation/XSysUtil.h"

TEST(SetupBuildDate, HasNoSeparators) {
    EXPECT_EQ(FormatBuildDate("Jul 18 2025", "12:34:56"), L"20250718");
    EXPECT_EQ(GetBuildDateTime().size(), 8u);
}

TEST(SetupDpiApi, LoadsWithoutThePerThreadEntries) {
    XDpiApi& api = GetDpiApi();
    api.Load();
    EXPECT_NE(api.user32, nullptr);
    EXPECT_NE(api.pfnGetDpiForWindow, nullptr);
    EXPECT_EQ(api.currentDpi, 96);
}
