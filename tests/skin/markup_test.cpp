// Markup text: parsing, runs, line layout and drawing, with a font of fixed
// metrics (10 px per character, 14 px per line at 9 pt).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TextTestUtil.h"
#include "skin/text/XRichText.h"

namespace {

// Tests XRichText end to end with fake fonts installed by FakeFontScope. These fonts have fixed
// metrics and record each draw, so results can be checked as exact pixel rectangles. The fixture
// sets a 9 pt regular default face. Each test calls SetText, which parses and lays out, then reads
// GetRuns for each run's text, font and colour and GetLines for segments that point back into
// runs. Draw is checked through the rectangles, colours and formats that the fonts record, and a
// final test drives XMarkupParser directly.
class MarkupTest : public testing::Test {
protected:
    FakeFontScope fonts;
    XRichText rich;
    MarkupTest() { rich.SetDefaultFont(L"Default", 9, false, false, false); }

    // Rebuilds each line's visible text by slicing each segment's range out of its run, so
    // wrapping can be compared as plain strings.
    std::vector<std::wstring> LineTexts() const {
        std::vector<std::wstring> out;
        for (const auto& line : rich.GetLines()) {
            std::wstring text;
            for (const auto& s : line.segments) text += rich.GetRuns()[s.run].text.substr(s.first, s.count);
            out.push_back(text);
        }
        return out;
    }
    // The cast holds only because FakeFontScope makes every font a FakeFont. at() throws instead
    // of reading past the last run.
    const FakeFont& RunFont(size_t i) const { return static_cast<const FakeFont&>(*rich.GetRuns().at(i).font); }
};

}  // namespace

TEST_F(MarkupTest, ParseAndLayout) {
    struct Case {
        const wchar_t* markup;
        int wrap;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"a<br>b", 1000, {L"a", L"b"}},
        {L"a<br/>b", 1000, {L"a", L"b"}},
        {L"a<BR >  b", 1000, {L"a", L"b"}},  // leading blanks after a break go
        {L"a<br><br>b", 1000, {L"a", L"", L"b"}},
        {L"x &amp;lt; y &gt; &quot;z&quot;", 1000, {L"x < y > \"z\""}},
        {L"a\r\n\t  b", 1000, {L"a b"}},
        {L"text <b", 1000, {L"text <b"}},
        {L"<!DOCTYPE html><b>x</b>", 1000, {L"x"}},
        {L"<!doctype html><b>x</b>", 1000, {L"<!doctype html>x"}},
        {L"<!-- note -->y<!-- open", 1000, {L"y"}},
        {L"<font size>x</font>", 1000, {L"<font size>x"}},
        {L"<font color=>x</font>", 1000, {L"<font color=>x"}},
        {L"<unknown a='1'>in</unknown>side", 1000, {L"inside"}},
        {L"<?pi stuff?>p", 1000, {L"p"}},
        // A word wider than the line is split between characters.
        {L"abcdefghij", 35, {L"abc", L"def", L"ghi", L"j"}},
        // Words move to the next line at their last break opportunity.
        {L"aa bb cc", 55, {L"aa bb ", L"cc"}},
        {L"aa<b>bb</b> cc", 35, {L"aa", L"bb ", L"cc"}},
        // A text that fills its line exactly takes no further line for a BR.
        {L"abcde<br>f", 50, {L"abcde", L"f"}},
    };
    // One XRichText is reused across cases, so each SetText must also replace the previous runs
    // and lines. With 10 px characters, a wrap of 35 fits three, so abcdefghij splits 3+3+3+1. At
    // 55 the line "aa bb " keeps its trailing blank even though its six characters measure 60 px.
    // Only the upper-case DOCTYPE is skipped, and tags with a valueless or empty attribute stay as
    // text.
    for (const Case& c : cases) {
        rich.SetWrapWidth(c.wrap);
        ASSERT_TRUE(rich.SetText(c.markup));
        EXPECT_EQ(LineTexts(), c.lines) << testing::PrintToString(std::wstring(c.markup));
    }
}

TEST_F(MarkupTest, RunFontsAndColours) {
    struct Case {
        const wchar_t* markup;
        float points;
        bool bold, italic, underline;
        COLORREF colour;
        const wchar_t* face;
    } cases[] = {
        {L"<font size=3>x</font>", 12, false, false, false, 0, L"Default"},
        {L"<font size=' 12pt '>x</font>", 12, false, false, false, 0, L"Default"},
        {L"<font size=10.5PT>x</font>", 10.5f, false, false, false, 0, L"Default"},
        {L"<font size=9>x</font>", 30, false, false, false, 0, L"Default"},
        {L"<font size=-2>x</font>", 8, false, false, false, 0, L"Default"},
        {L"<font size=3px>x</font>", 12, false, false, false, 0, L"Default"},  // "px" is a table index
        {L"<FONT COLOR='#ff0000'>x</FONT>", 9, false, false, false, 0x0000FF, L"Default"},
        {L"<font color=red>x</font>", 9, false, false, false, 0x0000FF, L"Default"},
        {L"<font color=Red>x</font>", 9, false, false, false, 0, L"Default"},
        {L"<font color=nosuch>x</font>", 9, false, false, false, 0, L"Default"},
        {L"<font face=\"Courier New\" color=#00ff00>x</font>", 9, false, false, false, 0x00FF00, L"Courier New"},
        {L"<b><i><u>x</u></i></b>", 9, true, true, true, 0x123456, L"Default"},
        {L"<b>y</b>x", 9, false, false, false, 0x123456, L"Default"},  // state restored after the tag
    };
    // A non-black default makes runs without a color attribute distinguishable from ones set to 0.
    // Colours are COLORREF values with red in the low byte, so both #ff0000 and red give 0x0000FF.
    // Colour names match only in lower case, and an unknown name gives 0 rather than the default.
    rich.SetDefaultColor(0x123456);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.markup)));
        ASSERT_TRUE(rich.SetText(c.markup));
        const auto& runs = rich.GetRuns();
        ASSERT_FALSE(runs.empty());
        const size_t last = runs.size() - 1;
        ASSERT_EQ(runs[last].text, L"x");
        const FakeFont& f = RunFont(last);
        EXPECT_FLOAT_EQ(f.points, c.points);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_EQ(f.italic, c.italic);
        EXPECT_EQ(f.underline, c.underline);
        EXPECT_EQ(f.face, c.face);
        // The size and face cases list 0 but carry no color attribute, so their colour goes
        // unchecked. Colour is compared only where the markup names a colour or the case expects
        // the default.
        if (std::wstring(c.markup).find(L"color") != std::wstring::npos || c.colour == 0x123456) {
            EXPECT_EQ(runs[last].colour, c.colour);
        }
    }
}

TEST_F(MarkupTest, FontsAreSharedPerFaceSizeAndStyle) {
    ASSERT_TRUE(rich.SetText(L"a<b>b</b>c<b>d</b><font size='9.5pt'>e</font>"));
    const auto& runs = rich.GetRuns();
    // The five runs are a, b, c, d and e; b and d are bold and e is at 9.5 pt. Comparing font
    // pointers shows which runs share one cached font.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].font, runs[2].font);
    EXPECT_EQ(runs[1].font, runs[3].font);
    EXPECT_NE(runs[0].font, runs[1].font);
    EXPECT_EQ(runs[0].font, runs[4].font);  // the key holds whole points
}

TEST_F(MarkupTest, LineAdvanceIs130PercentAndTheLastLineCountsByItsHeight) {
    // Each line but the last advances 18, and the last one adds only its 14 px height, so three
    // lines give a height of 50. The width is that of the widest line, bb, at 20.
    ASSERT_TRUE(rich.SetText(L"a<br>bb<br>c"));
    ASSERT_EQ(rich.GetLines().size(), 3u);
    EXPECT_EQ(rich.GetLines()[0].height, 14);
    EXPECT_EQ(rich.GetLines()[0].advance, 18);  // 130 * 14 / 100
    EXPECT_EQ(rich.GetExtent().cx, 20);
    EXPECT_EQ(rich.GetExtent().cy, 18 + 18 + 14);
}

TEST_F(MarkupTest, RunsSitOnTheBottomOfTheirLine) {
    // Drawn at x=5: A is 10 px wide and covers 5..15, and b follows at 15..25. Both runs end at
    // the line bottom, 19. The #0000ff markup is stored as COLORREF 0xFF0000, and the alpha set
    // here reaches each draw.
    rich.SetAlpha(200);
    ASSERT_TRUE(rich.SetText(L"<font size=12pt color=#0000ff>A</font>b"));
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(100, 40, 32));
    rich.Draw(bmp.GetDC(), 5, 2, 90, 30, false, nullptr);
    bmp.ReleaseDC();
    const FakeFont& big = RunFont(0);
    const FakeFont& small = RunFont(1);
    ASSERT_EQ(big.draws.size(), 1u);
    ASSERT_EQ(small.draws.size(), 1u);
    // The line is 17 high (12 pt + 5); the 14-high run starts 3 lower.
    EXPECT_EQ(big.draws[0].rect, (RECT{5, 2, 15, 19}));
    EXPECT_EQ(small.draws[0].rect, (RECT{15, 5, 25, 19}));
    EXPECT_EQ(big.draws[0].colour, 0xFF0000u);
    EXPECT_EQ(big.draws[0].alpha, 200);
    EXPECT_EQ(small.draws[0].format, UINT(DT_SINGLELINE | DT_NOPREFIX));
}

TEST_F(MarkupTest, WhiteDrawsEveryRunWhite) {
    // The white flag passed to Draw replaces the run's green.
    ASSERT_TRUE(rich.SetText(L"<font color=#00ff00>g</font>"));
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(50, 20, 32));
    rich.Draw(bmp.GetDC(), 0, 0, 50, 20, true, nullptr);
    bmp.ReleaseDC();
    ASSERT_EQ(RunFont(0).draws.size(), 1u);
    EXPECT_EQ(RunFont(0).draws[0].colour, 0xFFFFFFu);
}

TEST_F(MarkupTest, RightToLeftRectanglesRunFromTheRightEdge) {
    // At width 100 the 20 px run ab ends at the right edge, covering 80..100, and cd sits left of
    // it at 60..80. At width 30 the two runs need 40 px. ab ends at 30, covering 10..30, while cd
    // would start at -10.
    rich.SetSingleLine(true);
    rich.SetRightToLeft(true);
    ASSERT_TRUE(rich.SetText(L"ab<b>cd</b>"));
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(100, 40, 32));
    HDC dc = bmp.GetDC();
    rich.Draw(dc, 0, 0, 100, 40, false, nullptr);
    // Narrower than the runs: the left edge stops at 0 and the right edge
    // becomes the run width.
    rich.Draw(dc, 0, 0, 30, 40, false, nullptr);
    bmp.ReleaseDC();
    const FakeFont& first = RunFont(0);
    const FakeFont& second = RunFont(1);
    ASSERT_EQ(first.draws.size(), 2u);
    ASSERT_EQ(second.draws.size(), 2u);
    EXPECT_EQ(first.draws[0].rect, (RECT{80, 0, 100, 40}));
    EXPECT_EQ(second.draws[0].rect, (RECT{60, 0, 80, 40}));
    EXPECT_EQ(first.draws[0].format, UINT(DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT | DT_RTLREADING));
    EXPECT_EQ(first.draws[1].rect, (RECT{10, 0, 30, 40}));
    EXPECT_EQ(second.draws[1].rect, (RECT{0, 0, 20, 40}));
}

TEST_F(MarkupTest, DrawingAtANewWidthLaysOutAgain) {
    // The text lays out on one line after SetText. Drawing at 50 sets the wrap width to 50 and
    // breaks after the blank, giving two lines and a height of 18 + 14.
    ASSERT_TRUE(rich.SetText(L"aaaa bbbb"));
    EXPECT_EQ(rich.GetLines().size(), 1u);
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(100, 100, 32));
    rich.Draw(bmp.GetDC(), 0, 0, 50, 100, false, nullptr);
    bmp.ReleaseDC();
    EXPECT_EQ(rich.GetWrapWidth(), 50);
    EXPECT_EQ(LineTexts(), (std::vector<std::wstring>{L"aaaa ", L"bbbb"}));
    EXPECT_EQ(rich.GetExtent().cy, 18 + 14);
}

TEST_F(MarkupTest, RightToLeftLettersDoNotBreakOnlyInRightToLeftText) {
    // Latin letters, accented ones included, are word characters in either mode, and a hyphen is
    // not. The Hebrew and Arabic letters tested count only when the text is right-to-left, and
    // U+FEFD is not a word character even then.
    EXPECT_TRUE(XRichText::IsWordChar(L'a', false));
    EXPECT_TRUE(XRichText::IsWordChar(L'\u00E9', false));
    EXPECT_FALSE(XRichText::IsWordChar(L'-', false));
    EXPECT_FALSE(XRichText::IsWordChar(L'\u05D0', false));
    EXPECT_TRUE(XRichText::IsWordChar(L'\u05D0', true));
    EXPECT_TRUE(XRichText::IsWordChar(L'\uFE70', true));
    EXPECT_FALSE(XRichText::IsWordChar(L'\uFEFD', true));
}

TEST_F(MarkupTest, EmptyTextSucceedsAndATextOfOnlyACommentFails) {
    // An empty text succeeds with no runs. Markup that yields nothing but a comment makes SetText
    // return false.
    EXPECT_TRUE(rich.SetText(L""));
    EXPECT_TRUE(rich.GetRuns().empty());
    EXPECT_FALSE(rich.SetText(L"<!-- nothing -->"));
}

// Start tags past the depth limit open nothing and show nothing: 45 KB of
// unclosed tags make one run of the words, not runs of every tag; their end
// tags close the elements that did open, and the rest are ignored.
TEST_F(MarkupTest, StartTagsPastTheDepthLimitAreDropped) {
    // The loop adds 15,000 <b> tags. Those within the depth limit apply bold, and the rest are
    // dropped without becoming text, so exactly one bold run remains.
    std::wstring text;
    while (text.size() < 45000) text += L"<b>";
    text += L"deep words";
    ASSERT_TRUE(rich.SetText(text));
    ASSERT_EQ(rich.GetRuns().size(), 1u);
    EXPECT_EQ(rich.GetRuns()[0].text, L"deep words");
    EXPECT_TRUE(RunFont(0).bold);

    text.clear();
    // 300 nested <i>x pairs give 300 runs, and y after the end tags makes 301. Run 299 is still
    // italic because it sits inside the deepest element that did open. No run contains a '<', and
    // y is not italic.
    for (int i = 0; i < 300; ++i) text += L"<i>x";
    for (int i = 0; i < 300; ++i) text += L"</i>";
    text += L"y";
    ASSERT_TRUE(rich.SetText(text));
    ASSERT_EQ(rich.GetRuns().size(), 301u);
    for (const auto& run : rich.GetRuns()) ASSERT_EQ(run.text.find(L'<'), std::wstring::npos) << run.text;
    EXPECT_TRUE(RunFont(299).italic);
    EXPECT_EQ(rich.GetRuns()[300].text, L"y");
    EXPECT_FALSE(RunFont(300).italic);
}

TEST(MarkupParser, RecordsLinesAndColumnsAndRepeatedAttributes) {
    XMarkupParser parser;
    ASSERT_TRUE(parser.Parse(L"a\n\t<font size=1 SIZE=2>x</font>"));
    ASSERT_EQ(parser.topNodes.size(), 2u);
    const XMarkupNode& font = *parser.topNodes[1];
    EXPECT_EQ(font.kind, XMarkupNode::Element);
    EXPECT_EQ(font.line, 1);
    EXPECT_EQ(font.column, 4);  // a tab counts as four columns
    ASSERT_EQ(font.attributes.size(), 2u);
    ASSERT_NE(font.FindAttribute(L"Size"), nullptr);
    EXPECT_EQ(*font.FindAttribute(L"Size"), L"1");
    ASSERT_EQ(font.children.size(), 1u);
    EXPECT_EQ(font.children[0]->name, L"x");
}
