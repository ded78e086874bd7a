// List boxes on a real host: attributes and defaults, items, geometry and the
// scroll range, pixels of the drawn rows, the paint throttle, and bad input.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "ListBoxFixture.h"
#include "skin/text/XFont.h"
#include "skin/values/XSkinError.h"
#include "tests/skin/AControlBaseTestPeer.h"
#include "tests/skin/SkinSeamsTestUtil.h"
#include "tests/controls/XListBoxTestPeer.h"

using lbtest::ListHost;

namespace {

std::wstring Hex(uint32_t bgr) {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return buffer;
}

}  // namespace

// Default text colours alternate across twelve groups: even groups are black and odd groups white.
// Index 12 lies past them and reads 0.
TEST(ListBoxAttributes, DefaultsAndColourGroups) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"", L""));
    XListBox& l = *h.list;
    EXPECT_EQ(XListBoxTestPeer(l).BkColour(), 0xFFFFFFu);
    EXPECT_EQ(XListBoxTestPeer(l).BkSelColour(), 0x80FF80u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(XListBoxTestPeer(l).TextColour(i), (i % 2) ? 0xFFFFFFu : 0u) << i;
    EXPECT_EQ(XListBoxTestPeer(l).TextColour(12), 0u);
    EXPECT_EQ(XListBoxTestPeer(l).ListStyle(), XListBox::kListStyle);
    EXPECT_FALSE(XListBoxTestPeer(l).MultiSelect() || XListBoxTestPeer(l).DragMultiSelect() ||
                 XListBoxTestPeer(l).AutoHideSlider() || XListBoxTestPeer(l).TooltipEnabled());
    EXPECT_EQ(XListBoxTestPeer(l).ItemHeight(), 20);
    EXPECT_EQ(XListBoxTestPeer(l).ItemWidth(), 100);

    // COPY and CUT follow the four base colours unless named; one override.
    ListHost c;
    ASSERT_TRUE(c.LoadList(L"ColorText='#010203' ColorTextSel='#040506' ColorTextActive='#070809' "
                           L"ColorTextActiveSel='#0a0b0c' ColorTextS1A0CUT='#112233' MultiSelect='true' "
                           L"MouseDragMultiSelect='0' AutoHideSlider='1' EnableTooltip='true' ListStyle='ICON'",
                           L""));
    const uint32_t base[4] = {0x030201, 0x060504, 0x090807, 0x0c0b0a};
    for (int i = 0; i < 12; ++i) {
        const uint32_t expected = i == 9 ? 0x332211u : base[i % 4];
        EXPECT_EQ(XListBoxTestPeer(*c.list).TextColour(i), expected) << i;
    }
    EXPECT_TRUE(XListBoxTestPeer(*c.list).MultiSelect());
    EXPECT_TRUE(XListBoxTestPeer(*c.list).AutoHideSlider());
    EXPECT_TRUE(XListBoxTestPeer(*c.list).TooltipEnabled());
    EXPECT_EQ(XListBoxTestPeer(*c.list).ListStyle(), XListBox::kIconStyle);

    // Drag selection turns multiple selection on.
    ListHost d;
    // MouseDragMultiSelect alone turns MultiSelect on.
    ASSERT_TRUE(d.LoadList(L"MouseDragMultiSelect='1'", L""));
    EXPECT_TRUE(XListBoxTestPeer(*d.list).MultiSelect());
}

// Sizes scale with dpi / 96. At 144 the defaults 20 x 100 become 30 x 150, and the explicit 24 x
// 40 becomes 36 x 60. fit2image takes its size from bk.png, here 21 x 30 at 96 dpi. With no
// background it leaves the default in place.
TEST(ListBoxAttributes, SizesFollowTheDpiAndTheBackground) {
    struct Case {
        int dpi;
        const wchar_t* attributes;
        int height;
        int width;
    } cases[] = {
        {96, L"", 20, 100},
        {144, L"", 30, 150},
        {144, L"ListItemHeight='24' ListItemWidth='40'", 36, 60},
        {96, L"ListItemBknd='bk.png' ListItemHeight='FIT2IMAGE' ListItemWidth='fit2image'", 21, 30},
        {144, L"ListItemBknd='bk.png' ListItemHeight='fit2image'", 31, 150},
        {96, L"ListItemHeight='fit2image'", 20, 100},  // no background: the default stays
    };
    for (const Case& c : cases) {
        ListHost h;
        h.params.dpi = static_cast<uint32_t>(c.dpi);
        ASSERT_TRUE(h.LoadList(c.attributes, L"")) << c.attributes;
        EXPECT_EQ(XListBoxTestPeer(*h.list).ItemHeight(), c.height) << c.dpi << " " << c.attributes;
        EXPECT_EQ(XListBoxTestPeer(*h.list).ItemWidth(), c.width) << c.dpi << " " << c.attributes;
    }
}

// Doubling the dpi to 192 doubles each measure. The margin '1,2,3,4' yields top 2 from 1 and left
// 8 from 4. The position '2,3,5,6' yields a left of 4 from 2 and a bottom of 12 from 6.
TEST(ListBoxAttributes, ADpiChangeRemeasuresHeightAndTileWidth) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"ListItemHeight='10' ListItemWidth='50' ListStyle='icon' ListItemMargin='1,2,3,4' "
                           L"ListItemPosition='2,3,5,6'",
                           L""));
    AControlBaseTestPeer(*h.list).params()->dpi = 192;
    h.list->OnFontOrDpiChanged();
    EXPECT_EQ(XListBoxTestPeer(*h.list).ItemHeight(), 20);
    EXPECT_EQ(XListBoxTestPeer(*h.list).ItemWidth(), 100);
    EXPECT_EQ(XListBoxTestPeer(*h.list).ItemMargin().top, 2.0f);
    EXPECT_EQ(XListBoxTestPeer(*h.list).ItemMargin().left, 8.0f);
    EXPECT_EQ(XListBoxTestPeer(*h.list).IconRect().left, 4);
    EXPECT_EQ(XListBoxTestPeer(*h.list).IconRect().bottom, 12);
}

// Column counting stops at the first Col number that is missing. Item 0 has Col1 and Col2, so
// three columns; item 1 has Col2 without Col1, so one column, and asking for column 2 gives an
// empty text. Four Data tags yield three items, and Item at the count returns null.
TEST(ListBoxItems, DataColumnsStopAtTheFirstMissingNumber) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"", L"<Data Text='a' Col1='a1' Col2='a2'/><Data Text='b' Col2='b2'/><Data Col1='x'/>"
                                L"<Data Text=''/>"));
    ASSERT_EQ(h.list->Count(), 3);
    EXPECT_EQ(h.list->Item(0)->ColumnCount(), 3u);
    EXPECT_EQ(h.list->Item(0)->GetColumnText(2), L"a2");
    EXPECT_EQ(h.list->Item(1)->ColumnCount(), 1u);
    EXPECT_EQ(h.list->Item(1)->GetColumnText(2), L"");
    EXPECT_EQ(h.list->Item(2)->GetColumnText(0), L"");
    EXPECT_EQ(h.list->Item(3), nullptr);
}

TEST(ListBoxErrors, UnloadableImagesAndAWidthWithoutBackground) {
    struct Case {
        const wchar_t* attributes;
        uint32_t code;
        const wchar_t* detail;
        const wchar_t* second;
    } cases[] = {
        {L"ListItemBknd='none.png'", kSkinErrFileOpen, L"Image", L"none.png"},
        {L"ListItemBknd='bk.png' ListItemBkndSel='gone.png'", kSkinErrFileOpen, L"Image", L"gone.png"},
        {L"ListItemCursor='gone.png'", kSkinErrFileOpen, L"Image", L"gone.png"},
        {L"ListDefaultIcon='gone.png'", kSkinErrFileOpen, L"Image", L"gone.png"},
        {L"ListItemWidth='Fit2Image'", kSkinErrPropertyValue, L"ListItemWidth", L"Fit2Image"},
    };
    for (const Case& c : cases) {
        ListHost h;
        EXPECT_FALSE(h.LoadList(c.attributes, L"")) << c.attributes;
        EXPECT_EQ(h.Error().error.code, c.code) << c.attributes;
        EXPECT_EQ(h.Error().detail, c.detail) << c.attributes;
        EXPECT_EQ(h.Error().second, c.second) << c.attributes;
        EXPECT_EQ(h.Error().line, 1) << c.attributes;
        EXPECT_GT(h.Error().column, 0) << c.attributes;
    }
    // ListItemBkndSel without ListItemBknd is not read at all.
    ListHost h;
    // gone.png is never opened, because the selected background is only read together with
    // ListItemBknd.
    EXPECT_TRUE(h.LoadList(L"ListItemBkndSel='gone.png'", L""));
}

// Hostile values load, draw and take every input without dividing by zero.
TEST(ListBoxErrors, HostileValuesNeverCrash) {
    // One extra item with a hundred columns goes into every case, so the list is never empty at
    // load.
    std::wstring cols;
    for (int i = 1; i <= 100; ++i) cols += L" Col" + std::to_wstring(i) + L"='c'";
    struct Case {
        const wchar_t* attributes;
        int items;
        bool showsRows;
    } cases[] = {
        {L"ListItemHeight='0'", 5, false},
        {L"ListItemHeight='-5'", 5, false},
        {L"ListStyle='icon' ListItemWidth='0'", 5, false},
        {L"ListStyle='icon' ListItemWidth='0' ListItemMargin='0,0,0,0' ListItemHeight='0'", 5, false},
        {L"ListStyle='icon' ListItemPosition='5' ListDefaultIcon='icon.png' ListItemBknd='bk.png'", 5, true},
        {L"MultiSelect='1'", 0, true},
        {L"ListItemCursor='cursor.png'", 0, true},
    };
    // Cases with showsRows false have no room for a row, so VisibleCount is 0 and both hit tests
    // return -1. The zero-item cases delete every item after the load.
    for (const Case& c : cases) {
        ListHost h;
        ASSERT_TRUE(h.LoadList(c.attributes, ListHost::Slider() + lbtest::DataItems(c.items) +
                                                 L"<Data Text='wide'" + cols + L"/>"))
            << c.attributes;
        XListBox& l = *h.list;
        if (c.items == 0) l.DeleteAllItems();
        l.Render(0);
        if (!c.showsRows) {
            EXPECT_EQ(l.VisibleCount(), 0) << c.attributes;
            EXPECT_EQ(l.ItemFromPoint(POINT{5, 5}), -1) << c.attributes;
            EXPECT_EQ(l.BoundaryFromPoint(POINT{5, 5}), -1) << c.attributes;
        }
        for (UINT key : {UINT(VK_PRIOR), UINT(VK_NEXT), UINT(VK_HOME), UINT(VK_END), UINT(VK_UP), UINT(VK_DOWN), UINT('A')}) {
            const int r = l.OnKeyDown(key, 1, 0);
            // Keys must return 0 when no row fits or no item exists; otherwise only the absence of
            // a crash is checked.
            if (!c.showsRows || c.items == 0) EXPECT_EQ(r, 0) << c.attributes << " " << key;
        }
        h.Click(WM_LBUTTONDOWN, 0);
        h.Click(WM_LBUTTONUP, 0);
        h.Wheel(-120, 50, 50);
        if (!c.showsRows) EXPECT_EQ(XListBoxTestPeer(l).Top(), 0) << c.attributes;
        h.Wheel(120, 50, 50);
        // Out-of-range EnsureVisible returns 0, SetSel with -1 or Count is only required not to
        // crash, and Item outside 0..Count-1 returns null.
        EXPECT_EQ(l.EnsureVisible(-1), 0);
        EXPECT_EQ(l.EnsureVisible(l.Count()), 0);
        l.SetSel(-1, 1);
        l.SetSel(l.Count(), 1);
        l.ScrollTwoRows(true);
        if (!c.showsRows) EXPECT_EQ(XListBoxTestPeer(l).Top(), 0) << c.attributes;
        EXPECT_EQ(l.Item(l.Count()), nullptr);
        EXPECT_EQ(l.Item(-1), nullptr);
    }
}

// The window is 400 x 300. In the list case the inner rect is left 2, top 2 + 24 = 26, right 400 -
// 2 - 16 = 382 and bottom 298. That leaves 272 px, which fits 13 whole rows, and 40 - 13 gives a
// maximum of 27. In RTL the slider moves to the left, so left becomes 18 and right 398.
TEST(ListBoxGeometry, InnerRectColumnsVisibleAndScrollRange) {
    struct Case {
        const wchar_t* name;
        bool rtl;
        const wchar_t* attributes;
        const wchar_t* extra;  // header and slider
        int items;
        RECT inner;
        int columns;
        int visible;
        int maximum;
    } cases[] = {
        // 400 x 300 window, padding 2 on every side, header 24 high, slider 16 wide.
        {L"list", false, L"Padding='2,2,2,2'",
         L"<Static Name='hdr' Align='top' Height='24'><Static Align='left' Width='100'/></Static>", 40,
         RECT{2, 26, 382, 298}, 1, 13, 27},
        {L"rtl", true, L"Padding='2,2,2,2'",
         L"<Static Name='hdr' Align='top' Height='24'><Static Align='left' Width='100'/></Static>", 40,
         RECT{18, 26, 398, 298}, 1, 13, 27},
        {L"few", false, L"", L"", 5, RECT{0, 0, 384, 300}, 1, 15, 0},
        // Icon style: the header does not move the top; tiles 50 + 5 + 5.
        {L"icon", false, L"ListStyle='icon' ListItemWidth='50' ListItemHeight='40' ListItemMargin='5,5,5,5'",
         L"<Static Name='hdr' Align='top' Height='24'><Static Align='left' Width='100'/></Static>", 100,
         RECT{0, 0, 384, 300}, 6, 36, 16},
    };
    for (const Case& c : cases) {
        ListHost h;
        h.params.rtl = c.rtl ? 1 : 0;
        ASSERT_TRUE(h.LoadList(c.attributes, std::wstring(c.extra) + ListHost::Slider() + lbtest::DataItems(c.items)))
            << c.name;
        XListBox& l = *h.list;
        const RECT inner = l.GetInnerRect();
        EXPECT_EQ(inner.left, c.inner.left) << c.name;
        EXPECT_EQ(inner.top, c.inner.top) << c.name;
        EXPECT_EQ(inner.right, c.inner.right) << c.name;
        EXPECT_EQ(inner.bottom, c.inner.bottom) << c.name;
        EXPECT_EQ(l.GetColumnsPerRow(), c.columns) << c.name;
        EXPECT_EQ(l.VisibleCount(), c.visible) << c.name;
        ASSERT_NE(XListBoxTestPeer(l).ScrollSlider(), nullptr);
        EXPECT_EQ(XListBoxTestPeer(l).ScrollSlider()->Min(), 0) << c.name;
        EXPECT_EQ(XListBoxTestPeer(l).ScrollSlider()->Max(), c.maximum) << c.name;
        EXPECT_EQ(XListBoxTestPeer(l).ScrollSlider()->PageSize(), 0) << c.name;  // default thumb type: untouched
    }
}

// With a stretched thumb the page size is the 15 visible rows, and the maximum is 40 - 15 = 25.
TEST(ListBoxGeometry, PageSizeOnlyForAStretchedThumb) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"", ListHost::Slider(L"ThumbImageType='stretch'") + lbtest::DataItems(40)));
    EXPECT_EQ(XListBoxTestPeer(*h.list).ScrollSlider()->PageSize(), 15);
    EXPECT_EQ(XListBoxTestPeer(*h.list).ScrollSlider()->Max(), 25);
}

// With 30-pixel rows, 10 fit, so 5 items hide the slider once the align queue has run. The inner
// rect and the list bitmap keep the 384 width that leaves room for it. Ten more items make 15,
// more than fit, and the slider shows again.
TEST(ListBoxGeometry, AutoHideHidesTheSliderAndKeepsTheRowWidth) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"AutoHideSlider='1' ListItemHeight='30'", ListHost::Slider() + lbtest::DataItems(5)));
    XSlider* s = XListBoxTestPeer(*h.list).ScrollSlider();
    h.skin->ProcessAlignQueue();
    EXPECT_FALSE(s->IsVisible());
    EXPECT_EQ(h.list->GetInnerRect().right, 384);  // 10 rows shown, the slider's width still kept
    EXPECT_EQ(XListBoxTestPeer(*h.list).ListBitmap().width, 384);
    // Growing past the view shows it again.
    for (int i = 0; i < 10; ++i) h.list->AddItem(L"more", true);
    EXPECT_TRUE(s->IsVisible());
}

// Row 5 lies below the three items and shows the list background. The 24-bit list bitmap has no
// alpha channel and is composed fully opaque.
TEST(ListBoxDrawing, SelectedRowsBackgroundsAndOpaqueRows) {
    {
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"", ListHost::Slider() + lbtest::DataItems(3)));
        h.list->SetSel(1, 1);
        EXPECT_EQ(h.RowColour(0), lbtest::kBk);
        EXPECT_EQ(h.RowColour(1), lbtest::kBkSel);
        EXPECT_EQ(h.RowColour(2), lbtest::kBk);
        EXPECT_EQ(h.RowColour(5), lbtest::kBk);  // below the last item
        EXPECT_EQ(h.RowAlpha(1), 0xFFu);         // the 24-bit list bitmap lands opaque
        EXPECT_EQ(XListBoxTestPeer(*h.list).ListBitmap().bpp, 24u);
    }
    {
        // A background without a selected one: the row keeps it, only the text colour changes.
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"ListItemBknd='bk.png'", lbtest::DataItems(3)));
        h.list->SetSel(1, 1);
        EXPECT_EQ(h.RowColour(0), lbtest::kItemBk);
        EXPECT_EQ(h.RowColour(1), lbtest::kItemBk);
    }
    {
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"ListItemBknd='bk.png' ListItemBkndSel='bksel.png'", lbtest::DataItems(3)));
        h.list->SetSel(1, 1);
        EXPECT_EQ(h.RowColour(0), lbtest::kItemBk);
        EXPECT_EQ(h.RowColour(1), lbtest::kItemBkSel);
    }
}

// hasColour scans the first 120 pixels of each row in the 24-bit bitmap. It packs the bytes as
// p[0] << 16 | p[1] << 8 | p[2], giving the same red-low value as a COLORREF. So #ff0000 is
// 0x0000FF and #000001 is 0x010000. The white selected background keeps the text colours apart.
TEST(ListBoxDrawing, ActiveItemTakesTheActiveColours) {
    ListHost h;
    // Big bold text in distinct colours: the text pixels of a row tell its colour group.
    ASSERT_TRUE(h.LoadList(L"FontSize='14' FontBold='1' ColorText='#000001' ColorTextSel='#0000ff' "
                           L"ColorTextActive='#00ff00' ColorTextActiveSel='#ff0000' ColorBkgndSel='#ffffff'",
                           L"<Data Text='MMMMMMMM'/><Data Text='MMMMMMMM'/>"));
    auto hasColour = [&](int row, uint32_t bgr) {
        XListBoxTestPeer list(*h.list);
        const XBitmap& b = list.ListBitmap();
        for (int y = row * list.ItemHeight(); y < (row + 1) * list.ItemHeight(); ++y)
            for (int x = 0; x < 120; ++x) {
                const uint8_t* p = b.Row(y) + x * 3;
                if ((static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]) == bgr) return true;
            }
        return false;
    };
    h.Click(WM_LBUTTONDBLCLK, 1);
    EXPECT_EQ(XListBoxTestPeer(*h.list).ActiveItem(), 1);
    EXPECT_TRUE(hasColour(1, 0x0000FFu));   // selected and active: #ff0000
    EXPECT_TRUE(hasColour(0, 0x010000u));   // plain: #000001
    // Deselecting item 1 keeps it active, so its text turns to the active colour #00ff00.
    h.list->SetSel(1, 0);
    EXPECT_TRUE(hasColour(1, 0x00FF00u));   // active, not selected
}

// Red text pixels are counted per side of x = 60, the right edge of column 0. The long text is cut
// there, and column 1's empty Col1 draws nothing in 60..160.
TEST(ListBoxDrawing, HeaderColumnsClipTheirTexts) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(
        L"FontSize='14' ColorText='#ff0000' ListItemBknd='bk.png'",
        L"<Static Name='hdr' Align='top' Height='20' StubColor='#30a030'>"
        L"<Static Name='c0' Align='left' Width='60'/><Static Name='c1' Align='left' Width='100'/></Static>"
        L"<Data Text='WWWWWWWWWWWWWWWW' Col1='' />"));
    // Column 0 is cut at its right edge: no text pixel in column 1, whose text is empty.
    const XBitmap& b = XListBoxTestPeer(*h.list).ListBitmap();
    ASSERT_EQ(b.bpp, 24u);
    int textLeft = 0, textRight = 0;
    for (int y = 0; y < XListBoxTestPeer(*h.list).ItemHeight(); ++y)
        for (int x = 0; x < 160; ++x) {
            const uint8_t* p = b.Row(y) + x * 3;
            if (p[2] > 0xC0 && p[1] < 0x30 && p[0] < 0x30) (x < 60 ? textLeft : textRight)++;
        }
    EXPECT_GT(textLeft, 0);
    EXPECT_EQ(textRight, 0);
    // Each column's background was stretched to the column.
    EXPECT_EQ(h.RowColour(0, 100), lbtest::kItemBk);
}

// ListItemPosition '2,3,0,0' has zero width and height, so the icon's own size fills them: right
// 12, bottom 9. The margin '4,6,4,6' gives 6 + 60 + 6 = 72 per tile across and 4 + 40 + 4 = 48 per
// row down. 400 / 72 gives 5 columns.
TEST(ListBoxDrawing, IconTilesWithMarginsAndNoCursorMark) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"ListStyle='icon' ListItemBknd='bk.png' ListItemWidth='60' ListItemHeight='40' "
                           L"ListItemMargin='4,6,4,6' ListDefaultIcon='icon.png' ListItemPosition='2,3,0,0' "
                           L"ListItemCursor='cursor.png'",
                           lbtest::DataItems(7)));
    XListBox& l = *h.list;
    EXPECT_EQ(XListBoxTestPeer(l).IconRect().right, 12);  // width 0 took the icon's width
    EXPECT_EQ(XListBoxTestPeer(l).IconRect().bottom, 9);
    const int columns = l.GetColumnsPerRow();  // 400 / 72
    ASSERT_EQ(columns, 5);
    auto at = [&](int x, int y) { return l.Content().GetPixel(x, y) & 0xFFFFFFu; };
    // Tile 1 starts at 6 + 60 + 6 + 6 = 78, its icon at +2, +3; the margin stays the list colour.
    EXPECT_EQ(at(78 + 2 + 1, 4 + 3 + 1), lbtest::kIcon);
    EXPECT_EQ(at(78 + 50, 4 + 30), lbtest::kItemBk);
    // x = 75 falls in the margin between tile 0, which ends at 66, and tile 1, which starts at 78.
    EXPECT_EQ(at(78 - 3, 20), lbtest::kBk);
    // Second row: item 5 and 6, then nothing.
    EXPECT_EQ(at(6 + 50, 48 + 4 + 30), lbtest::kItemBk);
    EXPECT_EQ(at(3 * 72 + 6 + 50, 48 + 4 + 30), lbtest::kBk);
    // The cursor mark is a list-style thing.
    h.Click(WM_LBUTTONDOWN, 0);
    l.RenderIfPending();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 72; ++x) ASSERT_NE(at(x, y), lbtest::kCursor);
}

// A click makes the clicked item the mark item. The mark image shows at x = 2 of row 2 and not on
// row 1.
TEST(ListBoxDrawing, CursorMarkInListStyle) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"ListItemCursor='cursor.png'", lbtest::DataItems(5)));
    h.Click(WM_LBUTTONDOWN, 2);
    h.Click(WM_LBUTTONUP, 2);
    EXPECT_EQ(XListBoxTestPeer(*h.list).CursorItem(), 2);
    EXPECT_EQ(h.RowColour(2, 2), lbtest::kCursor);
    EXPECT_NE(h.RowColour(1, 2), lbtest::kCursor);
}

namespace {

// A GDI font that counts its Draw calls.
std::atomic<int> g_drawCalls{0};
// Forwards every call to a GDI engine font and counts Draw calls in the shared atomic, so a test
// can tell how many texts a render drew.
class CountingFont : public XFont {
public:
    CountingFont() : inner_(CreateEngineFont(XFONT_ENGINE_GDI)) {}
    bool Create(const wchar_t* f, float p, bool b, bool i, bool u, int d) override { return inner_->Create(f, p, b, i, u, d); }
    void SetBold(bool b) override { inner_->SetBold(b); }
    void SetUnderline(bool u) override { inner_->SetUnderline(u); }
    void SetColor(COLORREF c, BYTE a) override { inner_->SetColor(c, a); }
    bool Draw(HDC dc, const wchar_t* t, int n, const RECT& r, UINT f, const RECT* clip) override {
        ++g_drawCalls;
        return inner_->Draw(dc, t, n, r, f, clip);
    }
    SIZE Measure(HDC dc, const wchar_t* t, int n, UINT f) override { return inner_->Measure(dc, t, n, f); }
    RECT CalcRect(HDC dc, const wchar_t* t, int n, const RECT& r, UINT f) override {
        return inner_->CalcRect(dc, t, n, r, f);
    }

private:
    std::shared_ptr<XFont> inner_;
};

// Stands in the makeFont seam. The integer argument is ignored.
std::shared_ptr<XFont> MakeCountingFont(int) { return std::make_shared<CountingFont>(); }

}  // namespace

// The counting seam is dropped right after the load, so only fonts made during the load count.
// 10000 items still give 15 Draw calls, the 300 / 20 visible rows. EnsureVisible(9999) sets Top to
// 9999 - 15 + 1 = 9985, and the render again draws only 15.
TEST(ListBoxDrawing, RenderingStopsBelowTheView) {
    std::optional<SkinSeamsOverride> seams(std::in_place);
    (*seams)->makeFont = MakeCountingFont;
    ListHost h;
    const bool loaded = h.LoadList(L"", ListHost::Slider());
    seams.reset();
    ASSERT_TRUE(loaded);
    for (int i = 0; i < 10000; ++i) h.list->AddItem(L"line " + std::to_wstring(i), false);
    // The slider is updated once after the bulk add.
    h.list->UpdateScrollSlider();
    g_drawCalls = 0;
    h.list->Render(0);
    EXPECT_EQ(g_drawCalls.load(), 15);  // 300 / 20 rows
    h.list->EnsureVisible(9999);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 9985);
    g_drawCalls = 0;
    h.list->Render(0);
    EXPECT_EQ(g_drawCalls.load(), 15);
}

// Collects the rects passed to the invalidation seam, ignoring a null rect.
std::vector<RECT> g_hostRects;
void RecordHostRect(HWND, const RECT* r) {
    if (r) g_hostRects.push_back(*r);
}

// A click that moves the selection draws the two rows that changed, composes
// only them, and leaves the window as a full repaint draws it; plain rows,
// row backgrounds with a cursor mark, and a key press alike.
TEST(ListBoxRepaint, OnlyTheRowsThatChangedAreDrawnAgain) {
    // Each step runs with the clock advanced 100 ms, past the 10 ms throttle, so its paint goes
    // out at once. The click from 2 to 5 changes rows 2 and 5, and Down from 5 changes rows 5 and
    // 6. Exactly two Draw calls are expected each time.
    SkinSeamsOverride fonts;
    fonts->makeFont = MakeCountingFont;
    const wchar_t* looks[] = {L"", L"ListItemBknd='bk.png' ListItemBkndSel='bksel.png' ListItemCursor='cursor.png'"};
    for (const wchar_t* look : looks) {
        SCOPED_TRACE(testing::Message() << "attributes: " << look);
        lbtest::FakeClock clock;
        ListHost h;
        ASSERT_TRUE(h.LoadList(look, lbtest::DataItems(12)));
        clock.Advance(100);
        h.Click(WM_LBUTTONDOWN, 2);
        h.Click(WM_LBUTTONUP, 2);
        h.DrainList();
        const RECT inner = h.list->GetInnerRect();
        const int rowHeight = XListBoxTestPeer(*h.list).ItemHeight();
        struct Step {
            std::function<void()> act;
            int first, second;  // the rows that change
        } steps[] = {{[&] {
                          h.Click(WM_LBUTTONDOWN, 5);
                          h.Click(WM_LBUTTONUP, 5);
                      },
                      2, 5},
                     {[&] { ::SendMessageW(h.host, WM_KEYDOWN, VK_DOWN, 0); }, 5, 6}};
        for (const Step& step : steps) {
            clock.Advance(100);
            g_drawCalls = 0;
            g_hostRects.clear();
            {
                // Scoped to the step, so recording stops before DrainList.
                SkinSeamsOverride seams;
                skintest::RecordInvalidations(seams, RecordHostRect);
                step.act();
            }
            EXPECT_EQ(g_drawCalls.load(), 2);
            ASSERT_FALSE(g_hostRects.empty());
            for (const RECT& r : g_hostRects) {
                // Uses bottom - 1 so a rect ending on a row boundary stays in the row above. Every
                // rect must cover one row, and that row must be one of the two changed ones.
                const int top = (r.top - inner.top) / rowHeight, bottom = (r.bottom - 1 - inner.top) / rowHeight;
                EXPECT_TRUE(top == bottom && (top == step.first || top == step.second))
                    << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            }
            h.DrainList();
            std::vector<uint32_t> partial;
            const XBitmap& shown = h.skin->Composition();
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) partial.push_back(shown.GetPixel(x, y));
            // The composition after the partial repaint must match a full redraw pixel for pixel.
            h.skin->RedrawAll();
            size_t i = 0;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x, ++i) ASSERT_EQ(partial[i], shown.GetPixel(x, y)) << x << "," << y;
        }
    }
}

// InvalidateControl stamps the time of the last immediate paint. 9 ms later a Repaint only queues,
// which leaves dirty regions and the old stamp. At 10 ms it pushes at once, moving the stamp to
// start + 10 and clearing the dirty count.
TEST(ListBoxRepaint, ImmediatePaintsAtMostEveryTenMilliseconds) {
    lbtest::FakeClock clock;
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"", lbtest::DataItems(3)));
    clock.Advance(1000);
    h.skin->InvalidateControl();  // the last immediate paint: now
    const ULONGLONG start = h.skin->LastInvalidateTick();
    ASSERT_EQ(start, lbtest::FakeNow());
    clock.Advance(9);
    h.list->Repaint();  // 9 ms: queued only
    EXPECT_EQ(h.skin->LastInvalidateTick(), start);
    EXPECT_GT(h.skin->DirtyCount(), 0u);
    clock.Advance(1);
    h.list->Repaint();  // 10 ms: pushed now
    EXPECT_EQ(h.skin->LastInvalidateTick(), start + 10);
    EXPECT_EQ(h.skin->DirtyCount(), 0u);
    clock.Advance(3);
    // Three ms after that push, SetSel only queues its paint.
    h.list->SetSel(1, 1);
    EXPECT_EQ(h.skin->LastInvalidateTick(), start + 10);
    // The queued invalidation paints it later, rows drawn then.
    MSG msg;
    while (::PeekMessageW(&msg, h.skin->MessageWindow(), 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_EQ(h.skin->DirtyCount(), 0u);
    const RECT inner = h.list->GetInnerRect();
    EXPECT_EQ(h.list->Content().GetPixel(inner.right - 3, inner.top + 30) & 0xFFFFFFu, lbtest::kBkSel);
}

// Through the real factory: a header static with three column statics, each
// with its own text object and margins, and a real slider.
TEST(ListBoxStandardTags, ThreeColumnHeaderFromRealStatics) {
    // vtrack.png and thumb.png are written for the real slider to load.
    ctltest::ControlsHost h;
    h.Write(L"vtrack.png", c2test::FlatPng(16, 200, 0xFF505050u));
    const uint32_t thumb[4] = {0xFF0000C0u, 0xFF0000C1u, 0xFF0000C2u, 0xFF0000C3u};
    h.Write(L"thumb.png", c2test::StripPng(16, 16, thumb));
    ASSERT_TRUE(h.LoadBody(
        L"<ListBox Name='list' Align='client' ColorText='#ff0000' FontSize='12'>"
        L"<Static Name='hdr' Align='top' Height='20' Color='#30a030'>"
        L"<Static Align='left' Width='120' TextMargin='0,0,0,4' Text='Name' FontSize='12'/>"
        L"<Static Align='left' Width='120' Text='Size' FontSize='12'/>"
        L"<Static Align='left' Width='120' Text='Date'/></Static>"
        L"<Slider Name='sb' Align='right' Width='16' Direction='vertical' Image='vtrack.png' ThumbImage='thumb.png'/>"
        L"<Data Text='MMMM' Col1='MMMM' Col2='MMMM'/><Data Text='MMMM' Col2='MMMM'/></ListBox>"))
        << std::hex << h.Error().error.code;
    auto* l = h.Get<XListBox>(L"list");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(XListBoxTestPeer(*l).Header(), nullptr);
    ASSERT_NE(XListBoxTestPeer(*l).ScrollSlider(), nullptr);
    ASSERT_EQ(XListBoxTestPeer(*l).Header()->Children().size(), 3u);
    // The 20-high header moves the rows' top to 20.
    EXPECT_EQ(l->GetInnerRect().top, 20);
    // Red text pixels per column and row.
    auto redIn = [&](int row, int x0, int x1) {
        int n = 0;
        const XBitmap& b = XListBoxTestPeer(*l).ListBitmap();
        for (int y = row * XListBoxTestPeer(*l).ItemHeight(); y < (row + 1) * XListBoxTestPeer(*l).ItemHeight(); ++y)
            for (int x = x0; x < x1; ++x) {
                // Steps by bpp / 8 so the count works for either bitmap depth.
                const uint8_t* p = b.Row(y) + x * (b.bpp / 8);
                if (p[2] > 0xC0 && p[1] < 0x40 && p[0] < 0x40) ++n;
            }
        return n;
    };
    EXPECT_GT(redIn(0, 0, 120), 0);
    // The first column's TextMargin '0,0,0,4' leaves x 0..3 free of text.
    EXPECT_EQ(redIn(0, 0, 4), 0);  // the first column's text margin
    EXPECT_GT(redIn(0, 120, 240), 0);
    EXPECT_GT(redIn(0, 240, 360), 0);
    // Col2 without Col1: the item has column 0 only.
    EXPECT_GT(redIn(1, 0, 120), 0);
    // Item 1 has Col2 without Col1, so only column 0 draws, and columns 1 and 2 stay free of red.
    EXPECT_EQ(redIn(1, 120, 360), 0);
}
