// Texts of skin error records and XML parser errors.
#include <gtest/gtest.h>

#include "skin/values/XSkinError.h"

namespace {

// Builds a record in which only the error pair is set.
XSkinErrorInfo Record(uint32_t code, uint32_t sysError = 0) {
    XSkinErrorInfo r;
    r.error.set(code, sysError);
    return r;
}

// Known codes map to fixed texts, and 0xBADB201 and 0xBADB301 share a text. Codes without a text
// are shown in lower-case hex with a 0x prefix and no zero padding.
TEST(SkinErrorText, SkinCodesTable) {
    const struct { uint32_t code; const wchar_t* text; } cases[] = {
        {0, L"No error"},
        {0xBADB001, L"Failed to open file"},
        {0xBADB003, L"Cannot Open Control ID File."},
        {0xBADB100, L"Invalid root tag - top level tag must be <XSkin>"},
        {0xBADB201, L"The property value of the Align property is invalid."},
        {0xBADB204, L"There is no ThumbImage property. A Slider control must have a ThumbImage property."},
        {0xBADB20C, L"Cannot create a Window using a specified WindowClass"},
        {0xBADB211, L"This control does not have a top-level parent control. Every non-transparent contol must "
                    L"have a top-level parent control."},
        {0xBADB212, L"This control is a top-level contorl has a top-level parent control."},
        {0xBADB301, L"The property value of the Align property is invalid."},
        {0xBADB305, L"The image has the wrong size. This image size must be a multiple of 4 in width."},
        {0xBADB308, L"The WindowHandle property is invalid. The corresponding handle value could not be found."},
        {0xBADB309, L"A duplicate ID value was specified."},
        {0xBADB504, L"Html font creation failed"},
        // Codes without a text show the code.
        {0xBADB20D, L"0xbadb20d"},
        {0xBADB210, L"0xbadb210"},
    };
    // Streams the code in hex so a failure names the code.
    for (const auto& c : cases) EXPECT_EQ(GetSkinErrorText(Record(c.code)), c.text) << std::hex << c.code;
    // The system error joins the generic form.
    EXPECT_EQ(GetSkinErrorText(Record(0xBADB20D, 0x80004005)), L"0xbadb20d(0x80004005)");
}

// ReportXml replaces the earlier Report. The code becomes 0xBADB002, the second text is emptied,
// the line is kept, and the text joins the parser's message with the line and column.
TEST(SkinErrorText, XmlErrorShowsTheParserTextLineAndColumn) {
    XSkinErrorInfo r;
    r.Report(XErrorPair(0xBADB201), L"Skin.xml", L"Left", 3, 4);
    r.ReportXml(L"Skin.xml", XErrorPair(0xBAD6000E), 12, 7);
    EXPECT_EQ(r.error.code, 0xBADB002u);
    EXPECT_EQ(r.second, L"");
    EXPECT_EQ(r.xmlLine, 12);
    EXPECT_EQ(GetSkinErrorText(r), L"XML parsing error(시작과 종료태그가 다름, line:12 col:7)");
    // Any later report replaces the whole record.
    r.Report(XErrorPair(0xBADB003), nullptr, nullptr, 0, 0);
    EXPECT_EQ(r.xmlError.code, 0u);
    EXPECT_EQ(r.detail, L"");
    EXPECT_EQ(GetSkinErrorText(r), L"Cannot Open Control ID File.");
}

// Codes outside the parser table, including the skin code 0xBADB001 and 258, get the generic text
// followed by the code in lower-case hex, as 258 gives 0x102.
TEST(SkinErrorText, XmlCodesTable) {
    const struct { uint32_t code; const wchar_t* text; } cases[] = {
        {0, L"에러 없음"},
        {0xBAD60000, L"일반 오류"},
        {0xBAD60006, L"태그가 제대로 닫히지 않음(?> 필요)"},
        {0xBAD60014, L" <! 다음에 -- 이나 [CDATA[ 가 나오지 않았음"},
        {0xBAD60017, L"토큰 파싱 실패"},
        {0xBAD60018, L"지정되지 않은 에러(0xbad60018"},
        {0xBADB001, L"지정되지 않은 에러(0xbadb001"},
        {258, L"지정되지 않은 에러(0x102"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetXmlErrorTextKorean(c.code), c.text) << std::hex << c.code;
}

}  // namespace
