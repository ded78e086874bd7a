// The setup program's skin error texts: 12-bit codes, Korean texts, and the
// parser's own small codes.
#include <gtest/gtest.h>
#include <windows.h>

#include "skin/values/XSkinError.h"

namespace {

// Checks the text lookups for skin error records. GetSkinErrorText maps a code to fixed text and
// gives a generic text for any code it does not list. For parser failures it appends the parser's
// own text together with the line and column. GetXmlErrorTextKorean maps parser codes counted from
// 258 and shows unknown ones with their hexadecimal value. Record builds a record that holds only
// an error code.
XSkinErrorInfo Record(uint32_t code) {
    XSkinErrorInfo r;
    r.error.set(code);
    return r;
}

TEST(SetupSkinErrorText, TwelveBitCodesTable) {
    // The test prefix's interface language is not Korean.
    ASSERT_NE(GetUserDefaultUILanguage(), 1042);
    EXPECT_EQ(kSkinErrOpenFile, 1u);
    EXPECT_EQ(kSkinErrRootTag, 0x100u);
    const struct { uint32_t code; const wchar_t* text; } cases[] = {
        {0, L"No error"},
        {0x20C, L"Cannot create a Window using a specified WindowClass"},
        {1, L"파일 열기 실패"},
        {3, L"Control ID 파일을 열 수 없습니다"},
        {0x200, L"'태그가 있어야 할 곳에 태그가 아닌 일반 텍스트 엘리먼트가 있습니다."},
        {0x201, L"Align 속성의 속성값이 잘못되었습니다."},
        {0x301, L"Align 속성의 속성값이 잘못되었습니다."},
        {0x309, L"중복된 ID값이 지정되었습니다."},
        {0x400, L"Error At Do XScript"},
        {0x501, L"Error At XScript caller"},
        {0x504, L"Html font creation failed"},
        {0x004, L"지정되지 않은 에러입니다."},
        {0x005, L"지정되지 않은 에러입니다."},
        {0x211, L"지정되지 않은 에러입니다."},
        {0x212, L"지정되지 않은 에러입니다."},
        {0xBADB001, L"지정되지 않은 에러입니다."},
    };
    // Listed codes keep their own text, and 0x201 and 0x301 share one. Unlisted codes, including
    // one far above 12 bits, all get the generic text.
    for (const auto& c : cases) EXPECT_EQ(GetSkinErrorText(Record(c.code)), c.text) << std::hex << c.code;
}

TEST(SetupSkinErrorText, ParserCodesShowTheirTexts) {
    EXPECT_EQ(GetXmlErrorTextKorean(258), L"일반 오류");
    EXPECT_EQ(GetXmlErrorTextKorean(258 + 0x17), L"토큰 파싱 실패");
    EXPECT_EQ(GetXmlErrorTextKorean(258 + 0x18), L"지정되지 않은 에러(0x11a");
    EXPECT_EQ(GetXmlErrorTextKorean(257), L"지정되지 않은 에러(0x101");

    // Code 2 together with a parser error adds the parser's text and the recorded line and column
    // inside parentheses.
    XSkinErrorInfo r = Record(2);
    r.xmlError.set(258 + 0x0A);
    r.line = 3;
    r.column = 4;
    EXPECT_EQ(GetSkinErrorText(r), L"XML 파싱 에러(이퀄(=) 토큰이 필요함, line:3 col:4)");
}

}  // namespace
