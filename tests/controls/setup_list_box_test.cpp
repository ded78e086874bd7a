// The setup program's build of the list box: its install log streamed in
// with AddItem and EnsureVisible, immediate paints at most every 30 ms, and
// no drag selection, item tooltips or cursor mark.
#include <gtest/gtest.h>
#include <windows.h>

#include "ListBoxFixture.h"
#include "setup/XPngSimple.h"
#include "tests/skin/AControlBaseTestPeer.h"
#include "tests/controls/XListBoxTestPeer.h"

using lbtest::ListHost;

namespace {

// Registers the setup program's image decoders at static start-up, before any list box loads its
// images.
struct Decoders {
    Decoders() { RegisterSetupImageDecoders(); }
} g_decoders;

}  // namespace

// The fake clock drives the ticks the skin sees, so the 30 ms spacing between paints is checked
// without waiting in real time.
TEST(SetupListBox, LogLinesStayInViewWithAtMostOnePaintPer30Milliseconds) {
    lbtest::FakeClock clock;
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"", ListHost::Slider()));
    XListBox& l = *h.list;
    // Moving 1000 ms on and then invalidating gives a known tick for the last paint before the
    // lines start.
    clock.Advance(1000);
    h.skin->InvalidateControl();
    int paints = 0;
    ULONGLONG last = h.skin->LastInvalidateTick();
    for (int i = 0; i < 100; ++i) {
        clock.Advance(5);  // a line every 5 ms
        l.AddItem(L"Copying file " + std::to_wstring(i), true);
        l.EnsureVisible(l.Count() - 1);
        // A change in the last invalidation tick marks an immediate paint caused by AddItem or
        // EnsureVisible.
        if (h.skin->LastInvalidateTick() != last) {
            EXPECT_GE(h.skin->LastInvalidateTick() - last, 30u) << i;
            last = h.skin->LastInvalidateTick();
            ++paints;
        }
    }
    // 100 lines at 5 ms each take 500 ms. With at least 30 ms between paints that is 500 / 30 = 16
    // paints in integer division.
    EXPECT_EQ(paints, 500 / 30);
    EXPECT_EQ(l.Count(), 100);
    // 15 rows are visible, so 100 items scroll at most to 100 - 15 = 85.
    EXPECT_EQ(XListBoxTestPeer(l).ScrollSlider()->Max(), 100 - 15);
    EXPECT_EQ(XListBoxTestPeer(l).Top(), 85);  // the newest line is the last row
    EXPECT_EQ(XListBoxTestPeer(l).ScrollSlider()->Pos(), 85);

    // Without update the range waits for the caller.
    l.AddItem(L"quiet", false);
    // With update set to false, AddItem counts the item but leaves the slider's range as it was.
    EXPECT_EQ(XListBoxTestPeer(l).ScrollSlider()->Max(), 85);
    EXPECT_EQ(l.Count(), 101);
    // The explicit update brings the range up to date: 101 - 15 = 86.
    l.UpdateScrollSlider();
    EXPECT_EQ(XListBoxTestPeer(l).ScrollSlider()->Max(), 86);
    // An index one past the end, or a negative one, is refused and returns 0.
    EXPECT_EQ(l.EnsureVisible(l.Count()), 0);
    EXPECT_EQ(l.EnsureVisible(-1), 0);
}

// Each attribute asks for a feature that this build does not read, so all of them are ignored.
TEST(SetupListBox, NoDragTooltipOrCursorMode) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"MouseDragMultiSelect='1' EnableTooltip='1' ListItemCursor='gone.png'",
                           lbtest::DataItems(10, L"A long line that does not fit in the row at all, not at all ")));
    XListBox& l = *h.list;
    EXPECT_FALSE(XListBoxTestPeer(l).DragMultiSelect());
    EXPECT_FALSE(XListBoxTestPeer(l).MultiSelect());
    EXPECT_FALSE(XListBoxTestPeer(l).TooltipEnabled());
    // The press selects row 1 but takes no capture. The move to row 4 and the release there
    // therefore extend nothing.
    h.Click(WM_LBUTTONDOWN, 1);
    EXPECT_FALSE(AControlBaseTestPeer(l).capture());
    const POINT p = h.RowPoint(4);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y);
    h.Click(WM_LBUTTONUP, 4);
    EXPECT_EQ(h.Selected(), std::vector<int>{1});
    // The long text still gives no tooltip.
    EXPECT_EQ(l.Common().tooltip, L"");
    // Keys move the selection itself.
    EXPECT_EQ(l.OnKeyDown(VK_DOWN, 1, 0), 1);
    EXPECT_EQ(h.Selected(), std::vector<int>{2});
    EXPECT_EQ(XListBoxTestPeer(l).CursorItem(), -1);
}

TEST(SetupListBox, BackgroundsAndSelectionDrawAsInTheMainBuild) {
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"ListItemBknd='bk.png' ListItemBkndSel='bksel.png' ListItemHeight='fit2image'",
                           lbtest::DataItems(4)));
    // With the fixture's images, 'fit2image' gives a row height of 21.
    EXPECT_EQ(XListBoxTestPeer(*h.list).ItemHeight(), 21);
    h.Click(WM_LBUTTONDOWN, 2);
    // Row 1 draws the plain item background. The selected row 2 draws the selection background,
    // fully opaque.
    EXPECT_EQ(h.RowColour(1), lbtest::kItemBk);
    EXPECT_EQ(h.RowColour(2), lbtest::kItemBkSel);
    EXPECT_EQ(h.RowAlpha(2), 0xFFu);
}
