// The setup program's script host (the decimal error text, the smaller table
// of built-ins), its inline tooltip text, its list colours and its child
// skins without a borrowed tooltip.
#include <gtest/gtest.h>

#include "Skin4Fixture.h"
#include "foundation/XXmlDoc.h"
#include "skin/ui/XSkinListWnd.h"
#include "skin/ui/XSkinTooltip.h"

using namespace skin4;

namespace {

// Tests parts of the script host and the skin UI on top of SkinFixture, which loads skins from a
// temporary folder. Script errors are read back from the skin's error record. Built-ins are called
// through CallFunc with a key made of the name, an @ and a type signature, and a result of 0 marks
// a key this host lacks. The later tests cover the inline tooltip text, the colours of a dark-mode
// list and whether a child skin gets a tooltip.
class SetupScriptTest : public SkinFixture {};

TEST_F(SetupScriptTest, ErrorCodeIsDecimal) {
    WriteFile(folder + L"\\bad.xs", "int a = ;");
    ASSERT_FALSE(LoadFails(kDefaultBody, "<script src='bad.xs'/>"));
    const std::wstring& second = skin->ErrorInfo().second;
    // The second text must start with ErrCode: followed by a decimal number. Index 8 is the first
    // character after that prefix, so it may not be a leading zero, and no 0x may appear anywhere.
    EXPECT_EQ(0u, second.rfind(L"ErrCode:", 0));
    EXPECT_NE(L'0', second[8]);
    EXPECT_EQ(std::wstring::npos, second.find(L"0x"));
    EXPECT_EQ(kSkinErrScript, skin->ErrorInfo().error.code);
}

TEST_F(SetupScriptTest, EndlessScriptsEndWithinTheBudget) { ExpectEndlessScriptsEndWithinTheBudget(); }

TEST_F(SetupScriptTest, AnUnloadInsideAMessageBoxWaitsForTheScript) { ExpectUnloadInAMessageBoxWaitsForTheScript(); }

TEST_F(SetupScriptTest, TheSixByNameAlphaAndFontBuiltinsAreMissing) {
    ASSERT_TRUE(Load());
    XScriptValue a, b;
    a.SetString(L"IDC_BOX1");
    b.SetInt(1);
    XScriptValue* args[] = {&a, &b};
    for (const wchar_t* key : {L"Enable@s", L"Disable@s", L"SetAlpha@si", L"SetBold@si", L"SetUnderline@si"}) {
        XScriptValue r;
        EXPECT_EQ(0, skin->CallFunc(key, args, 2, &r)) << WideToUtf8(key);
    }
    XScriptValue id, alpha, r;
    id.SetInt(1001);
    alpha.SetInt(10);
    XScriptValue* ints[] = {&id, &alpha};
    // SetAlpha by id is missing as well, while SetImageNum and CheckBoxGetCheck by id return 1.
    // The result separates the missing built-ins from those the table keeps.
    EXPECT_EQ(0, skin->CallFunc(L"SetAlpha@ii", ints, 2, &r));
    EXPECT_EQ(1, skin->CallFunc(L"SetImageNum@ii", ints, 2, &r));
    EXPECT_EQ(1, skin->CallFunc(L"CheckBoxGetCheck@i", ints, 1, &r));
    EXPECT_EQ(1, Eval(L"GetShow(IDC_BOX1);"));
}

TEST_F(SetupScriptTest, InlineTooltipTextEndsAfterTheBorderColour) {
    // The inline text must parse as XML. Its Static element carries BorderColor gray and none of
    // the composition attributes.
    const std::wstring text = XSkinTooltip::InlineSkinText(L"Face & Co", 1);
    EXPECT_EQ(std::wstring::npos, text.find(L"AlphaComposition"));
    EXPECT_EQ(std::wstring::npos, text.find(L"TopLevelItem"));
    XXmlDoc doc;
    ASSERT_TRUE(doc.ParseText(text.c_str()));
    std::wstring v;
    ASSERT_TRUE(FindChildElement(&doc, L"Static")->GetAttribute(L"BorderColor", &v));
    EXPECT_EQ(L"gray", v);
}

TEST_F(SetupScriptTest, ListPaintsSystemColoursEvenInDarkMode) {
    struct Combo : IXSkinComboBox {
        void OnListSelect(int) override {}
    } combo;
    XSkinCreateParam p;
    p.darkMode = 1;
    XSkinListWnd list(&p);
    list.items = {L"a", L"b"};
    // The list is created in dark mode, moved to 100x100 and painted at once. The pixel near the
    // bottom-right of its back buffer, masked to RGB, must still be the system window colour.
    ASSERT_TRUE(list.Create(&combo, host));
    ::MoveWindow(list.Handle(), 0, 0, 100, 100, TRUE);
    ::RedrawWindow(list.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const XBitmap& back = list.BackBuffer();
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(static_cast<uint32_t>(::GetSysColor(COLOR_WINDOW)), back.GetPixel(back.width - 2, back.height - 2) & 0xFFFFFF);
}

TEST_F(SetupScriptTest, ChildSkinsBorrowNoTooltip) {
    WriteFile(folder + L"\\child.xml", "<XSkin><Head/><Body><Box Align='client'/></Body></XSkin>");
    withStatic = true;
    ASSERT_TRUE(Load(std::string(kDefaultBody) + "<ChildSkin ID='IDC_CHILD' File='child.xml' Align='fixed' Left='0' "
                     "Top='200' Width='100' Height='50'/>",
                     "", "<Style TooltipStyle='control'/>"));
    // The parent has a tooltip from the control style, but the child skin must get none.
    ASSERT_TRUE(skin->GetTooltip());
    XXSkin* child = skin->FindControlByName(L"IDC_CHILD")->AsSkin();
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->GetTooltip());
}

}  // namespace
