// The skin creation parameters: defaults, reset, and the dark-mode attribute lookup.
#include <gtest/gtest.h>

#include "foundation/XXmlNode.h"
#include "skin/source/XSkinCreateParam.h"

// Constructing the object fills in the whole default table, including the calling thread's id.
TEST(SkinCreateParam, ConstructorGivesTheDefaultTable) {
    XSkinCreateParam p;
    EXPECT_EQ(p.threadId, GetCurrentThreadId());
    EXPECT_EQ(p.debugMode, 0);
    EXPECT_EQ(p.dpi, 0u);
    EXPECT_EQ(p.rtl, 0);
    EXPECT_EQ(p.darkMode, 0);
    EXPECT_EQ(p.keepSourceOpen, 1u);
    EXPECT_EQ(p.resizableFrame, 0u);
    EXPECT_EQ(p.frameWidth, 0u);
    EXPECT_EQ(p.frameHeight, 0u);
    EXPECT_EQ(p.cornerSize, 0u);
    EXPECT_EQ(p.postCommands, 1u);
    EXPECT_EQ(p.fullscreenHandler, 0u);
    EXPECT_EQ(p.alphaTransition, 1u);
    EXPECT_EQ(p.alphaTransitionSpeed, 128u);
    EXPECT_EQ(p.noAlphaTransition, 0u);
    EXPECT_EQ(p.callback, nullptr);
    EXPECT_EQ(p.langSection, L"SKIN");
    EXPECT_TRUE(p.langSection2.empty());
    EXPECT_EQ(p.clearRegionOnUnload, 1u);
    EXPECT_EQ(p.customFrame, 0u);
    EXPECT_EQ(p.dropShadow, 0u);
    EXPECT_EQ(p.styleBits, 0x30000u);
    EXPECT_EQ(p.fontEngine, 0u);
    EXPECT_EQ(p.scriptSetting, 0u);
    EXPECT_EQ(p.keyboardMode, 0u);
    EXPECT_EQ(p.visualStyles, 1);
    EXPECT_EQ(p.layeredComposition, 0);
    EXPECT_EQ(p.rootAsLayer, 0);
    EXPECT_EQ(p.paint, 1);
    EXPECT_EQ(p.followDpiChanges, 0);
    // fullscreenBehaviour holds four bytes, and the first two default to 1.
    const uint8_t fullscreen[4] = {1, 1, 0, 0};
    EXPECT_EQ(0, memcmp(p.fullscreenBehaviour, fullscreen, 4));
    EXPECT_TRUE(p.idFile.empty());
    EXPECT_EQ(p.fontZoom, 0u);
}

// SetDefaults restores the defaults but keeps langSection2 and the last two fullscreen bytes: four
// bytes of 7 come back as 1,1,7,7.
TEST(SkinCreateParam, SetDefaultsKeepsSecondSectionAndLastFullscreenBytes) {
    XSkinCreateParam p;
    p.langSection = L"OTHER";
    p.langSection2 = L"SECOND";
    p.idFile = L"ids.h";
    p.dpi = 144;
    p.darkMode = 1;
    p.styleBits = 0;
    for (uint8_t& b : p.fullscreenBehaviour) b = 7;
    p.SetDefaults();
    EXPECT_EQ(p.langSection, L"SKIN");
    EXPECT_EQ(p.langSection2, L"SECOND");
    EXPECT_TRUE(p.idFile.empty());
    EXPECT_EQ(p.dpi, 0u);
    EXPECT_EQ(p.darkMode, 0);
    EXPECT_EQ(p.styleBits, 0x30000u);
    const uint8_t fullscreen[4] = {1, 1, 7, 7};
    EXPECT_EQ(0, memcmp(p.fullscreenBehaviour, fullscreen, 4));
}

// In dark mode ReadAttribute first tries the name with a D suffix, here ImageD, and falls back to
// the plain name when that variant is absent.
TEST(SkinCreateParam, ReadAttributePrefersTheDarkVariantInDarkMode) {
    XXmlNode node;
    node.AddAttribute(L"Image", L"light.png");
    node.AddAttribute(L"ImageD", L"dark.png");
    node.AddAttribute(L"Color", L"red");

    XSkinCreateParam p;
    std::wstring text;
    EXPECT_TRUE(p.ReadAttribute(&node, L"Image", &text));
    EXPECT_EQ(text, L"light.png");

    p.darkMode = 1;
    EXPECT_TRUE(p.ReadAttribute(&node, L"Image", &text));
    EXPECT_EQ(text, L"dark.png");
    // No dark variant: the plain name still answers.
    EXPECT_TRUE(p.ReadAttribute(&node, L"Color", &text));
    EXPECT_EQ(text, L"red");
    // Absent, case-sensitive, and a null node.
    text = L"kept";
    // A failed lookup, whether from a name differing only in case or from a null node, returns
    // false and leaves the output untouched.
    EXPECT_FALSE(p.ReadAttribute(&node, L"image", &text));
    EXPECT_FALSE(p.ReadAttribute(nullptr, L"Image", &text));
    EXPECT_EQ(text, L"kept");
}
