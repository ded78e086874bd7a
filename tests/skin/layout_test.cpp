// The layout tree and the layout attributes, driven by skin XML with
// recording targets.
#include <gtest/gtest.h>

#include <climits>

#include "skin/values/XSkinError.h"
#include "tests/skin/LayoutTestTree.h"

namespace {

// One table row: width and height go to Arrange, and each expected pair names an item ID and its
// RECT as left, top, right, bottom.
struct LayoutCase {
    const char* name;
    int rtl;
    int dpi;
    int width, height;
    const wchar_t* xml;
    std::vector<std::pair<const wchar_t*, RECT>> expected;
};

// Worked numbers: 50% of 301 is 150.5, which the width rounds to 151 and the height cuts to 150; a
// width of -20 in a 100-wide area gives 80, placed after the 5-pixel left margin at 5..85, with
// the next item after the right margin at 90; at 144 dpi Position 1,2 gives 1,3, and Width 20
// scaled to 30 then scaled again gives 45, so b's right is 46; the FixedSize item c runs from 170
// to 270, past the 200-wide area.
const LayoutCase kCases[] = {
    {"NoAlignDocksAtTop", 0, 96, 100, 50,
     L"<Body><A ID='a' Height='20'/><B ID='b' Height='10'/></Body>",
     {{L"a", {0, 0, 100, 20}}, {L"b", {0, 20, 100, 30}}}},
    // AlignRTL without Align is still "top"; AlignRTL's "left" is mirrored
    // too; a "top" item with a width hugs the right edge.
    {"RightToLeftDocks", 1, 96, 100, 50,
     L"<Body><A ID='a' AlignRTL='left' Height='10'/><B ID='b' Width='40' Height='10'/>"
     L"<C ID='c' Align='top' AlignRTL='left' Width='30'/></Body>",
     {{L"a", {0, 0, 100, 10}}, {L"b", {60, 10, 100, 20}}, {L"c", {70, 20, 100, 50}}}},
    {"PercentWidthRoundsHeightTruncates", 0, 96, 301, 301,
     L"<Body><A ID='a' Align='left' Width='50%'/><B ID='b' Align='top' Height='50%'/></Body>",
     {{L"a", {0, 0, 151, 301}}, {L"b", {151, 0, 301, 150}}}},
    // FixedSize keeps its width even past the area's edge.
    {"MinMaxAndFixedSize", 0, 96, 200, 100,
     L"<Body><A ID='a' Align='left' Width='100' MinWidth='120'/><B ID='b' Align='left' Width='100' MaxWidth='50'/>"
     L"<C ID='c' Align='left' Width='100' FixedSize='true'/></Body>",
     {{L"a", {0, 0, 120, 100}}, {L"b", {120, 0, 170, 100}}, {L"c", {170, 0, 270, 100}}}},
    {"MinWidthYieldsToTheRoomLeft", 0, 96, 90, 50,
     L"<Body><A ID='a' Align='left' Width='100' MinWidth='120'/></Body>", {{L"a", {0, 0, 90, 50}}}},
    {"DefaultMaximum", 0, 96, 200000, 10,
     L"<Body><A ID='a' Align='left' Width='100000'/></Body>", {{L"a", {0, 0, 65535, 10}}}},
    {"NegativeWidthLeavesThatMuch", 0, 96, 100, 40,
     L"<Body><A ID='a' Align='left' Width='-20' Margin='0,5,0,5'/><B ID='b' Align='client'/></Body>",
     {{L"a", {5, 0, 85, 40}}, {L"b", {90, 0, 100, 40}}}},
    {"StackedItemsWrapIntoRows", 0, 96, 100, 100,
     L"<Body><A ID='a' Align='stack' Width='40' Height='10'/><B ID='b' Align='stack' Width='40' Height='10'/>"
     L"<C ID='c' Align='stack' Width='40' Height='10'/><D ID='d' Align='top' Height='5'/></Body>",
     {{L"a", {0, 0, 40, 10}}, {L"b", {40, 0, 80, 10}}, {L"c", {0, 10, 40, 20}}, {L"d", {0, 20, 100, 25}}}},
    // Only a hardfixed child of a hidden item keeps its size.
    {"HiddenItemTakesNoSpace", 0, 96, 100, 50,
     L"<Body><P ID='p' Align='left' Width='50' Show='0'><C ID='c' Align='client'/>"
     L"<H ID='h' Align='hardfixed' Left='3' Top='4' Width='10' Height='10'/>"
     L"<F ID='f' Align='fixed' Left='3' Top='4' Width='10' Height='10'/></P><Q ID='q' Align='client'/></Body>",
     {{L"p", {0, 0, 0, 0}}, {L"c", {0, 0, 0, 0}}, {L"h", {3, 4, 13, 14}}, {L"f", {3, 4, 3, 4}},
      {L"q", {0, 0, 100, 50}}}},
    {"HideWhenSmallGivesItsSpaceBack", 0, 96, 150, 50,
     L"<Body><A ID='a' Align='left' Width='100'/><B ID='b' Align='left' Width='80' HideWhenSmall='true'/>"
     L"<C ID='c' Align='client'/></Body>",
     {{L"a", {0, 0, 100, 50}}, {L"b", {0, 0, 0, 0}}, {L"c", {100, 0, 150, 50}}}},
    {"HideWhenSmallShownWhenItFits", 0, 96, 200, 50,
     L"<Body><A ID='a' Align='left' Width='100'/><B ID='b' Align='left' Width='80' HideWhenSmall='true'/>"
     L"<C ID='c' Align='client'/></Body>",
     {{L"b", {100, 0, 180, 50}}, {L"c", {180, 0, 200, 50}}}},
    {"CenterLargerThanTheRoomIsCut", 0, 96, 150, 50,
     L"<Body><T ID='t' Height='10'/><C ID='c' Align='center' Width='200' Height='100'/></Body>",
     {{L"c", {0, 10, 150, 50}}}},
    // Position scales what Width gave once more; a width that was still
    // -1.0 becomes -1.5 and is no longer taken for "not given".
    {"PositionAt144Dpi", 0, 144, 200, 100,
     L"<Body><A ID='a' Align='fixed' Position='1,2'/><B ID='b' Align='fixed' Width='20' Position='1,2'/></Body>",
     {{L"a", {1, 3, 1, 3}}, {L"b", {1, 3, 46, 3}}}},
    {"FitToChildren", 0, 96, 200, 100,
     L"<Body><P ID='p' Align='left' Width='fit2child' Padding='0,5,0,5'><C ID='c' Align='left' Width='30'/>"
     L"<D ID='d' Align='left' Width='20'/></P><Q ID='q' Align='client'/></Body>",
     {{L"p", {0, 0, 60, 100}}, {L"c", {5, 0, 35, 100}}, {L"d", {35, 0, 55, 100}}, {L"q", {60, 0, 200, 100}}}},
    {"FitToStackedChildren", 0, 96, 100, 100,
     L"<Body><P ID='p' Height='fit2child'><A ID='a' Align='stack' Width='40' Height='10'/>"
     L"<B ID='b' Align='stack' Width='40' Height='10'/><C ID='c' Align='stack' Width='40' Height='10'/></P>"
     L"<R ID='r' Height='5'/></Body>",
     {{L"p", {0, 0, 100, 20}}, {L"c", {0, 10, 40, 20}}, {L"r", {0, 20, 100, 25}}}},
    // The parent's full width, padding included, then cut to the room.
    {"FitToParent", 0, 96, 200, 100,
     L"<Body><P ID='p' Height='40' Padding='0,10,0,10'><C ID='c' Align='lefttop' Width='fit2parent' Height='10'/>"
     L"</P></Body>",
     {{L"p", {0, 0, 200, 40}}, {L"c", {10, 0, 190, 10}}}},
    {"RightToLeftFixedFromTheRight", 1, 96, 200, 100,
     L"<Body><A ID='a' Align='fixed' Left='10' Top='5' Width='30' Height='20'/></Body>",
     {{L"a", {160, 5, 190, 25}}}},
    // Sizes beyond the int range clamp instead of overflowing.
    {"HugeValuesClamp", 0, 96, 100, 50,
     L"<Body><A ID='a' Align='top' Height='3000000000'/><B ID='b' Align='fixed' Left='3000000000' "
     L"Width='3000000000'/><C ID='c' Align='left' Width='-3000000000'/><D ID='d' Align='left' Width='1e30%'/></Body>",
     {{L"a", {0, 0, 100, 50}}, {L"b", {INT_MAX, 0, INT_MAX, 0}}, {L"c", {0, 50, 0, 50}}, {L"d", {0, 50, 100, 50}}}},
};

// gtest prints each case by its name rather than as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

// Direction and dpi are set before Build so the XML is read with them; the tree is arranged once,
// every listed item is compared, and no error may be reported.
TEST_P(LayoutTable, PlacesEveryItem) {
    const LayoutCase& c = GetParam();
    LayoutTestTree tree;
    tree.context.param.rtl = uint8_t(c.rtl);
    tree.context.dpi = c.dpi;
    ASSERT_TRUE(tree.Build(c.xml));
    tree.layout.Arrange(c.width, c.height);
    // PrintToString shows the wide ID readably in failure messages.
    for (const auto& [id, rect] : c.expected) EXPECT_EQ(tree.Rect(id), rect) << "item " << testing::PrintToString(std::wstring(id));
    EXPECT_TRUE(tree.context.errors.empty());
}

// The generator turns each case name into the test name, so names must stay unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layout, LayoutTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(LayoutAttributes, UnknownAlignIsReportedAndStopsReading) {
    LayoutTestTree tree;
    tree.context.fileName = L"Mini.xml";
    EXPECT_FALSE(tree.Build(L"<Body>\n  <A ID='a' Align='Left' Width='20'/></Body>"));
    ASSERT_EQ(tree.context.errors.size(), 1u);
    const SkinTestError& e = tree.context.errors[0];
    EXPECT_EQ(e.code, 0xBADB201u);
    EXPECT_EQ(e.detail, L"Mini.xml");
    EXPECT_EQ(e.second, L"Left");
    EXPECT_EQ(e.line, 2);
    EXPECT_GT(e.column, 0);
}

TEST(LayoutAttributes, ReadsSizesInsetsAndFlags) {
    SkinTestContext context;
    context.dpi = 144;
    XXmlDoc doc;
    ASSERT_TRUE(doc.ParseText(
        L"<A Align='stack' Width='fit2text' Height='12.5%' MinWidth='10' MaxHeight='-4' Margin='1,2,3,4' "
        L"Padding='8' Show='0' HideWhenSmall='true' FixedSize='1'/>"));
    // The parsed document is either the element itself or a node whose first child is it; either
    // way the A element is used.
    const XXmlNode* element = doc.name == L"A" ? &doc : doc.children.at(0).get();
    XAlignSpec spec;
    ASSERT_TRUE(LoadLayoutAttributes(context, &spec, element));
    EXPECT_EQ(spec.align, kAlignStack);
    EXPECT_EQ(spec.width, -1.0f);  // for the control to fill in
    EXPECT_EQ(spec.widthFitText, 1);
    EXPECT_EQ(spec.height, 12.5f);  // a percentage is not scaled
    EXPECT_EQ(spec.heightPercent, 1);
    // At 144 dpi plain lengths scale by 1.5: MinWidth 10 gives 15 and MaxHeight -4 gives -6.
    EXPECT_EQ(spec.minWidth, 15.0f);
    EXPECT_EQ(spec.maxHeight, -6.0f);
    // Insets are written top, right, bottom, left; a missing number keeps 0.
    EXPECT_EQ(spec.margin.top, 1.5f);
    EXPECT_EQ(spec.margin.right, 3.0f);
    EXPECT_EQ(spec.margin.bottom, 4.5f);
    EXPECT_EQ(spec.margin.left, 6.0f);
    EXPECT_EQ(spec.padding.top, 12.0f);
    EXPECT_EQ(spec.padding.left, 0.0f);
    EXPECT_EQ(spec.visible, 0);
    EXPECT_EQ(spec.hideWhenSmall, 1);
    EXPECT_EQ(spec.fixedSize, 1);

    // Right to left: the left and right insets swap.
    context.param.rtl = 1;
    // Loaded again into the same spec, left now takes the written right value 2 × 1.5 = 3 and
    // right the written left 4 × 1.5 = 6.
    ASSERT_TRUE(LoadLayoutAttributes(context, &spec, element));
    EXPECT_EQ(spec.margin.left, 3.0f);
    EXPECT_EQ(spec.margin.right, 6.0f);
}

TEST(LayoutTree, ATargetAnsweringZeroIsSetAgainAfterItsChildren) {
    LayoutTestTree tree;
    ASSERT_TRUE(tree.Build(L"<Body><P ID='p' Align='client'><C ID='c' Height='10'/></P></Body>"));
    // With answer 0 the target of p is set before its child and once more after it; the last call
    // carries p's full 100 × 50 rect.
    tree.Target(L"p").answer = 0;
    tree.layout.Arrange(100, 50);
    ASSERT_EQ(tree.log.size(), 3u);
    EXPECT_EQ(tree.log[0].id, L"p");
    EXPECT_EQ(tree.log[1].id, L"c");
    EXPECT_EQ(tree.log[2].id, L"p");
    EXPECT_EQ(tree.log[2].rect, (RECT{0, 0, 100, 50}));

    // Nothing moved: no target hears of it; a new size reaches every one.
    tree.log.clear();
    // Arranging again at the same size must reach no target, while a new width repeats all three
    // calls.
    tree.layout.Arrange(100, 50);
    EXPECT_TRUE(tree.log.empty());
    tree.layout.Arrange(80, 50);
    EXPECT_EQ(tree.log.size(), 3u);

    // Each node holds one reference on its target until the tree goes.
    EXPECT_EQ(tree.Target(L"c").refs, 1u);
    tree.layout.Clear();
    EXPECT_EQ(tree.Target(L"p").refs, 0u);
    EXPECT_EQ(tree.Target(L"c").refs, 0u);
}

TEST(LayoutTree, ScrollContainerMeasuresItsContentAndScrolls) {
    LayoutTestTree tree;
    ASSERT_TRUE(tree.Build(L"<Body><S ID='s' Align='client'><A ID='a' Height='40'/><B ID='b' Height='40'/>"
                           L"<C ID='c' Height='40'/></S></Body>"));
    XAlignSpec& s = tree.Node(L"s")->spec;
    // Measuring makes scrollHeight the sum of the three 40-pixel children, 120; the offset of 15
    // moves every child up 15, so a spans -15..25 and c, otherwise 80..120, spans 65..105.
    s.measureScrollHeight = 1;
    s.scrollOffsetV = 15;
    tree.layout.Arrange(100, 100);
    EXPECT_EQ(s.scrollHeight, 120.0f);
    EXPECT_EQ(tree.Rect(L"s"), (RECT{0, 0, 100, 100}));
    EXPECT_EQ(tree.Rect(L"a"), (RECT{0, -15, 100, 25}));
    EXPECT_EQ(tree.Rect(L"c"), (RECT{0, 65, 100, 105}));
    // The measuring pass told no target anything: one call per item.
    EXPECT_EQ(tree.log.size(), 4u);
}

}  // namespace
