// The setup program's creation parameters: one language section only.
#include <gtest/gtest.h>

#include "skin/source/XSkinCreateParam.h"

TEST(SetupSkinCreateParam, DefaultsWithOneLanguageSection) {
    XSkinCreateParam p;
    p.langSection = L"SETUP";
    p.fullscreenBehaviour[3] = 9;
    p.SetDefaults();
    EXPECT_EQ(p.langSection, L"SKIN");
    EXPECT_EQ(p.fullscreenBehaviour[0], 1);
    EXPECT_EQ(p.fullscreenBehaviour[3], 9);
    EXPECT_EQ(p.postCommands, 1u);
    EXPECT_EQ(p.styleBits, 0x30000u);
}
