// Readers of skin attribute values: rectangles, booleans, colours, text
// formats, hit-test names and window styles, with hostile texts.
#include <gtest/gtest.h>

#include <locale.h>
#include <string>

#include "skin/values/XSkinValues.h"

namespace {

// One row of the rectangle table: the text, the DPI it is read at, and the four values expected
// after scaling, given that every field starts at 10 before the call.
struct RectCase {
    const wchar_t* text;
    int dpi;
    float expect[4];
};

// Values read at a DPI are scaled by dpi/96, so 144 gives a factor of 1.5 and turns 1,2,3,4 into
// 1.5,3,4.5,6. Fields the text does not reach keep their 10 and are still scaled. Reading stops at
// the first text that is not a number, so "1;2;3;4" sets only the first field. Spaces and a
// leading '+' or '-' are accepted, and trailing letters after the last number are ignored.
TEST(SkinValues, ParseRectFReadsFourNumbersAndScalesAll) {
    const RectCase cases[] = {
        {L"1,2,3,4", 96, {1, 2, 3, 4}},
        {L"1.5,2,3,4", 96, {1.5f, 2, 3, 4}},
        {L"1,5,2,3", 96, {1, 5, 2, 3}},
        // Only the first number given: the rest keep their values but are scaled too.
        {L"5", 192, {10, 20, 20, 20}},
        {L"1,2,3,4", 144, {1.5f, 3, 4.5f, 6}},
        {L"", 96, {10, 10, 10, 10}},
        {L"abc", 96, {10, 10, 10, 10}},
        {L"1;2;3;4", 96, {1, 10, 10, 10}},
        {L"-2,  3,+4,5xyz", 96, {-2, 3, 4, 5}},
    };
    for (const RectCase& c : cases) {
        // The 10s are not zero, so a field the parser never wrote can be told apart from one it
        // set.
        float v[4] = {10, 10, 10, 10};
        ParseRectF(c.text, v[0], v[1], v[2], v[3], c.dpi);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i], c.expect[i]) << c.text << " #" << i;
    }
}

// Under a locale with a comma decimal separator, a reader that follows the process locale would
// stop at the '.' and give 1 instead of 1.5.
TEST(SkinValues, ParseRectFIgnoresTheProcessLocale) {
    // The returned name is copied at once because the next setlocale call may overwrite the buffer
    // it points to.
    const char* previous = setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    // A locale whose decimal separator is a comma.
    ASSERT_NE(setlocale(LC_ALL, "German"), nullptr);
    float a = 0, b = 0, c = 0, d = 0;
    ParseRectF(L"1.5,2,3,4", a, b, c, d, 96);
    // The locale is restored before the checks, so a failed expectation still leaves the next
    // tests in the saved locale.
    setlocale(LC_ALL, saved.c_str());
    EXPECT_FLOAT_EQ(a, 1.5f);
    EXPECT_FLOAT_EQ(b, 2);
    EXPECT_FLOAT_EQ(d, 4);
    // Two calls give the same handle, so the C locale is made once and reused.
    EXPECT_EQ(GetCLocale(), GetCLocale());
}

// Long runs of separators, digits that overflow a float, exponents beyond the range, and the words
// nan and inf must not produce NaN in any field.
TEST(SkinValues, ParseRectFSurvivesHostileTexts) {
    const std::wstring commas(10000, L',');
    const std::wstring digits(5000, L'9');
    const std::wstring texts[] = {commas, digits, L"1e999,-1e999,0,0", L"," + digits + L",,", L"nan,inf"};
    for (const std::wstring& t : texts) {
        float a = 1, b = 1, c = 1, d = 1;
        ParseRectF(t.c_str(), a, b, c, d, 96);
        // x != x holds only for NaN.
        EXPECT_FALSE(a != a || b != b || c != c || d != d) << "NaN from " << t.substr(0, 20).c_str();
    }
    float a = 1, b = 1, c = 1, d = 1;
    // A null text sets no field but still scales, so the starting 1 becomes 2 at 192 DPI.
    ParseRectF(nullptr, a, b, c, d, 192);
    EXPECT_FLOAT_EQ(a, 2);
}

// Only the exact texts "true" and "1" give 1. Case, leading zeros and surrounding spaces all give
// 0, and so does a null pointer.
TEST(SkinValues, ParseBoolTakesOnlyTrueAndOne) {
    const struct { const wchar_t* text; int expect; } cases[] = {
        {L"true", 1}, {L"1", 1}, {L"TRUE", 0}, {L"True", 0}, {L"yes", 0}, {L"2", 0},
        {L"01", 0}, {L"", 0}, {L" 1", 0}, {L"true ", 0}, {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseBool(c.text), c.expect) << (c.text ? c.text : L"(null)");
}

// Expected values are COLORREFs (0x00BBGGRR), so #FF0000 puts FF in the low byte. Colour names are
// matched without case but spaces are not trimmed. COLOR_ names give the negated system colour
// index, so COLOR_WINDOW, which is 5, gives -5. COLOR_BACKGROUND is index 1, so its -1 equals the
// value for transparent.
TEST(SkinValues, ParseColorTable) {
    const struct { const wchar_t* text; COLORREF expect; } cases[] = {
        {L"#FF0000", 0x000000FF},
        {L"#00ff80", 0x0080FF00},
        {L"#333", 0x00000333},  // short forms are not expanded
        {L"#", 0},
        {L"#zz", 0},
        {L"#-1-1-1", 0x00FFFFFF},  // never a special value
        {L"Red", 0x000000FF},
        {L"rebeccapurple", 0x00993366},
        {L"lightgoldenrodyellow", 0x00D2FAFA},
        {L"grey", 0x00808080},
        {L"darkslategrey", 0x004F4F2F},
        {L"transparent", 0xFFFFFFFF},
        {L"TRANSPARENT", 0xFFFFFFFF},
        {L"color_window", COLORREF(-5)},
        {L"COLOR_BACKGROUND", 0xFFFFFFFF},
        {L"COLOR_3DFACE", COLORREF(-15)},
        {L"COLOR_BTNHIGHLIGHT", COLORREF(-20)},
        {L"none", 0},
        {L"255", 0},  // a decimal text is no colour
        {L"", 0},
        {L" red", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseColor(c.text), c.expect) << (c.text ? c.text : L"(null)");
}

// The buffer is writable, so a parser that lowercased it in place would be caught. RANDOM is drawn
// 50 times, and each channel must stay below 255 with the top byte clear.
TEST(SkinValues, ParseColorLeavesTheCallersTextAndRandomStaysBelow255) {
    wchar_t text[] = L"Red";
    EXPECT_EQ(ParseColor(text), 0x000000FFu);
    EXPECT_STREQ(text, L"Red");
    for (int i = 0; i < 50; ++i) {
        const COLORREF c = ParseColor(L"RANDOM");
        EXPECT_LT(GetRValue(c), 255);
        EXPECT_LT(GetGValue(c), 255);
        EXPECT_LT(GetBValue(c), 255);
        EXPECT_EQ(c >> 24, 0u);
    }
}

// This lookup matches only lowercase names from its own table. Mixed case, transparent and COLOR_
// names all fail here, even though ParseColor accepts them.
TEST(SkinValues, ColorKeywordLookupIsExact) {
    COLORREF c = 1;
    EXPECT_TRUE(LookupColorKeyword(L"aliceblue", &c));
    EXPECT_EQ(c, 0x00FFF8F0u);
    EXPECT_TRUE(LookupColorKeyword(L"yellowgreen", &c));
    EXPECT_EQ(c, 0x0032CD9Au);
    EXPECT_FALSE(LookupColorKeyword(L"Red", &c));
    EXPECT_FALSE(LookupColorKeyword(L"transparent", &c));
    EXPECT_FALSE(LookupColorKeyword(L"COLOR_WINDOW", &c));
    EXPECT_FALSE(LookupColorKeyword(nullptr, &c));
}

// No hostile text may reach transparent or a negative system colour; every result stays within 24
// bits.
TEST(SkinValues, ParseColorSurvivesHostileTexts) {
    const std::wstring texts[] = {std::wstring(10000, L','), L"#" + std::wstring(5000, L'f'),
                                  std::wstring(5000, L'z'), L"#ffffffffffffffff"};
    for (const std::wstring& t : texts) EXPECT_LE(ParseColor(t.c_str()), 0x00FFFFFFu);
}

// Expected values are DrawText flags: 0x20 single line, 0x2 right, 0x1 centre, 0x4 vertical
// centre, and 0x20000 RTL reading. The top bit is what vcentermulti sets, so center is that bit
// plus 0x5. In RTL, left becomes right, right becomes left, and RTL reading is always added, even
// with no keywords. Keywords are case-sensitive, spaces after commas are allowed, and empty items
// between commas are skipped.
TEST(SkinValues, ParseTextFormatTable) {
    const struct { const wchar_t* text; bool rtl; uint32_t expect; } cases[] = {
        {L"singleline, left", false, 0x20},
        {L"singleline, left", true, 0x20 | 0x2 | 0x20000},
        {L"singleline,right", true, 0x20 | 0x20000},
        {L"singleline,right", false, 0x22},
        {L"singleline,hcenter", true, 0x21 | 0x20000},
        {L"left", true, 0x2 | 0x20000},
        {L"center", false, 0x80000005},
        {L"center", true, 0x80000005 | 0x20000},
        {L"vcentermulti", false, 0x80000000},
        {L"vcentermulti,wordbreak", true, 0x80000010 | 0x20000},
        {L"xycenter", false, 0x25},
        {L",,vcenter,,,bottom,", false, 0xC},
        {L"noprefix,endellipsis,pathellipsis,internal,externalleading,noclip,tabstop,expandtabs,top",
         false, 0x800 | 0x8000 | 0x4000 | 0x1000 | 0x200 | 0x100 | 0x80 | 0x40},
        {L"SingleLine", false, 0},
        {L"", false, 0},
        {L"", true, 0x20000},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        // The 12345 start value shows the result is assigned, not OR'ed into what was there.
        int out = 12345;
        EXPECT_EQ(ParseTextFormat(c.text, out, c.rtl), 1);
        EXPECT_EQ(uint32_t(out), c.expect) << (c.text ? c.text : L"(null)") << " rtl=" << c.rtl;
    }
    int out = 0;
    const std::wstring commas(10000, L',');
    ParseTextFormat((commas + L"wordbreak" + commas).c_str(), out, false);
    EXPECT_EQ(out, 0x10);
}

// Unknown, differently cased, space-padded or null names give -2. In RTL only HTBOTTOMLEFT (16)
// and HTBOTTOMRIGHT (17) trade places; the top corners keep their values.
TEST(SkinValues, ParseHitTestSwapsOnlyBottomCornersInRtl) {
    const struct { const wchar_t* text; int ltr; int rtl; } cases[] = {
        {L"HTTRANSPARENT", -1, -1}, {L"HTNOWHERE", 0, 0}, {L"HTCAPTION", 2, 2},
        {L"HTSIZE", 4, 4}, {L"HTGROWBOX", 4, 4}, {L"HTLEFT", 10, 10}, {L"HTTOPLEFT", 13, 13},
        {L"HTBOTTOMLEFT", 16, 17}, {L"HTBOTTOMRIGHT", 17, 16}, {L"HTHELP", 21, 21},
        {L"htcaption", -2, -2}, {L"", -2, -2}, {L"HTCAPTION ", -2, -2}, {nullptr, -2, -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHitTest(c.text, false), c.ltr) << (c.text ? c.text : L"(null)");
        EXPECT_EQ(ParseHitTest(c.text, true), c.rtl) << (c.text ? c.text : L"(null)");
    }
}

// Names are split only at commas, so a '|' makes the whole text one unknown name. Names are
// case-sensitive and not trimmed, so " WS_VISIBLE" is not found. The plain reader ignores WS_EX_
// names, while the extended reader also takes LVS_EX_ ones; for example, LVS_EX_FULLROWSELECT
// gives 0x20. Mask names add their full value: 0x3 | 0xFC00 gives 0xFC03.
TEST(SkinValues, WindowStyleTable) {
    const struct { const wchar_t* text; uint32_t style; uint32_t exStyle; } cases[] = {
        {L"WS_CHILD,WS_VISIBLE", 0x50000000, 0},
        {L"WS_CHILD|WS_VISIBLE", 0, 0},
        {L",,WS_CHILD,,WS_TABSTOP,", 0x40010000, 0},
        {L"WS_TILEDWINDOW", 0x00CF0000, 0},
        {L"WS_CAPTION", 0x00C00000, 0},
        {L"LVS_TYPEMASK,LVS_TYPESTYLEMASK", 0xFC03, 0},
        {L"LVS_ALIGNMASK,LVS_ICON,LVS_ALIGNTOP", 0xC00, 0},
        {L"CBS_DROPDOWNLIST", 0x3, 0},
        {L"UDS_ARROWKEYS", 0x20, 0},
        {L"ws_child, WS_VISIBLE", 0, 0},
        {L"WS_EX_OVERLAPPEDWINDOW", 0, 0x300},
        {L"WS_EX_PALETTEWINDOW,WS_EX_LAYERED", 0, 0x188 | WS_EX_LAYERED},
        {L"LVS_EX_FULLROWSELECT,WS_EX_LEFT", 0, 0x20},
        {L"WS_EX_TOOLWINDOW,WS_EX_NOACTIVATE", 0, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE},
        {L"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseWindowStyle(c.text), c.style) << c.text;
        EXPECT_EQ(ParseWindowStyleEx(c.text), c.exStyle) << c.text;
    }
    EXPECT_EQ(WindowStyleValue(L"ES_NUMBER"), uint32_t(ES_NUMBER));
    EXPECT_EQ(WindowStyleValue(L"LVA_DEFAULT"), 0u);
    EXPECT_EQ(WindowStyleValue(L"nothing"), 0u);
    EXPECT_EQ(WindowStyleExValue(L"WS_EX_LAYOUTRTL"), uint32_t(WS_EX_LAYOUTRTL));
    EXPECT_EQ(ParseWindowStyle(std::wstring(10000, L',').c_str()), 0u);
}

}  // namespace
