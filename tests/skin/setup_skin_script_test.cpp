// The setup program's script host: the decimal error text and the smaller
// table of built-ins.
#include <gtest/gtest.h>

#include "Skin4Fixture.h"

using namespace skin4;

namespace {

class SetupScriptTest : public SkinFixture {};

TEST_F(SetupScriptTest, ErrorCodeIsDecimal) {
    // A script with a syntax error, so loading it records a script error.
    WriteFile(folder + L"\\bad.xs", "int a = ;");
    ASSERT_FALSE(LoadFails(kDefaultBody, "<script src='bad.xs'/>"));
    const std::wstring& second = skin->ErrorInfo().second;
    // rfind at position 0 tests for the "ErrCode:" prefix. That prefix is 8 characters, so
    // second[8] is the first digit, and it must not be a leading zero.
    EXPECT_EQ(0u, second.rfind(L"ErrCode:", 0));
    EXPECT_NE(L'0', second[8]);
    EXPECT_EQ(std::wstring::npos, second.find(L"0x"));
    EXPECT_EQ(kSkinErrScript, skin->ErrorInfo().error.code);
}

TEST_F(SetupScriptTest, TheSixByNameAlphaAndFontBuiltinsAreMissing) {
    ASSERT_TRUE(Load());
    XScriptValue a, b;
    a.SetString(L"IDC_BOX1");
    b.SetInt(1);
    XScriptValue* args[] = {&a, &b};
    // Together with SetAlpha@ii below, these make six keys, and each returns 0 from CallFunc,
    // unlike the keys checked after.
    for (const wchar_t* key : {L"Enable@s", L"Disable@s", L"SetAlpha@si", L"SetBold@si", L"SetUnderline@si"}) {
        XScriptValue r;
        EXPECT_EQ(0, skin->CallFunc(key, args, 2, &r)) << WideToUtf8(key);
    }
    XScriptValue id, alpha, r;
    id.SetInt(1001);
    alpha.SetInt(10);
    XScriptValue* ints[] = {&id, &alpha};
    EXPECT_EQ(0, skin->CallFunc(L"SetAlpha@ii", ints, 2, &r));
    // SetImageNum and CheckBoxGetCheck are still present and return 1. CheckBoxGetCheck is passed
    // a count of 1, so only the id is read.
    EXPECT_EQ(1, skin->CallFunc(L"SetImageNum@ii", ints, 2, &r));
    EXPECT_EQ(1, skin->CallFunc(L"CheckBoxGetCheck@i", ints, 1, &r));
    // Looking a control up by name still works through a script call.
    EXPECT_EQ(1, Eval(L"GetShow(IDC_BOX1);"));
}

}  // namespace
