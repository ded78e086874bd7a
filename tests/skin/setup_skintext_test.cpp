// The setup program's text: GDI fonts for both engines, no menu texts.
#include <gtest/gtest.h>
#include <memory>
#include "TextTestUtil.h"
#include "foundation/XXmlNode.h"
#include "image/XBitmap.h"
#include "skin/text/XFontGDI.h"
#include "skin/text/XSkinText.h"

TEST(SetupFont, BothEnginesGiveGdiFonts) {
    // CreateXFont takes an engine number: 0 and 1 both give GDI fonts, and 2 gives null.
    EXPECT_NE(dynamic_cast<XFontGDI*>(CreateXFont(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<XFontGDI*>(CreateXFont(1).get()), nullptr);
    EXPECT_EQ(CreateXFont(2), nullptr);
}

TEST(SetupSkinText, DrawCountsEffectListsAndFontSizesHaveLimits) { ExpectTextAttributeLimits(); }

TEST(SetupSkinText, MenuTextIsNotReadAndTabsDoNotSplit) {
    FakeFontScope fonts;
    XXmlNode element;
    element.AddAttribute(L"Text", L"Open\tCtrl+O");
    // Asks for menu text; the loaded style keeps menuText at 0.
    element.AddAttribute(L"MenuText", L"true");
    XSkinText text(nullptr);
    ASSERT_TRUE(text.LoadAttributes(nullptr, &element, 1));
    EXPECT_EQ(text.GetStyle().menuText, 0);
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(100, 20, 32));
    // Because menu text is off, the tab does not split the label. The fake font gets one draw call
    // with the whole string.
    text.Draw(bmp, RECT{0, 0, 100, 20}, nullptr, RECT{0, 0, 0, 0}, true, false, 255, false);
    const auto& draws = FakeFontScope::made().at(0)->draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].text, L"Open\tCtrl+O");
}
