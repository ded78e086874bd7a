// List box selection and input through real host messages: clicks with Shift
// and Ctrl, the right button, double clicks, the wheel, the keyboard (also in
// cursor mode and icon style), drag selection with auto-scroll and capture
// loss, and the tooltip of cut texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ListBoxFixture.h"
#include "skin/text/XSkinText.h"
#include "tests/skin/AControlBaseTestPeer.h"
#include "tests/controls/XListBoxTestPeer.h"

using lbtest::ListHost;
using lbtest::SetKeys;

namespace {

// Calls SetKeys(false, false) when the scope ends, so an ASSERT that leaves a test early still
// leaves Shift and Ctrl released for the tests after it.
struct KeysReset {
    ~KeysReset() { SetKeys(false, false); }
};

// One mouse step: a message at a row with Shift / Ctrl held.
struct Step {
    // Only WM_LBUTTONDOWN gets a paired release from RunStep; the other messages are sent alone,
    // so a right press and its release are two separate steps.
    UINT message;  // WM_LBUTTONDOWN (followed by its release), WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDBLCLK
    int row;
    bool shift = false;
    bool ctrl = false;
};

// Holds the step's modifiers only while its messages are sent and then clears them, so the next
// step has neither Shift nor Ctrl unless it names them. The left release goes to the same row as
// the press.
void RunStep(ListHost& h, const Step& s) {
    SetKeys(s.shift, s.ctrl);
    h.Click(s.message, s.row);
    if (s.message == WM_LBUTTONDOWN) h.Click(WM_LBUTTONUP, s.row);
    SetKeys(false, false);
}

}  // namespace

// Each case loads ten items in a fresh host. Worked case two: click 2 selects {2}; Ctrl+click 7
// adds it, giving {2, 7} with 7 as the anchor; Shift+click 5 adds the range 5..7 and keeps 2,
// giving {2, 5, 6, 7}. Row 12 or 13 lies below item 9, which is how the clearing cases reach empty
// space.
TEST(ListBoxSelection, ClicksWithShiftCtrlRightAndDouble) {
    KeysReset keys;
    struct Case {
        const wchar_t* name;
        bool multi;
        std::vector<Step> steps;
        std::vector<int> selected;
        // In the cases, S follows a selection change, A a double click that sets the active item,
        // and M the right button's release.
        const char* lastPosted;  // notifications of the last step
        // Stays -1 unless the case ends with a double click.
        int active = -1;
    } cases[] = {
        {L"shift without multi selects only the item", false,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 5, true}}, {5}, "S"},
        {L"shift with multi adds the anchor range, keeps earlier", true,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 7, false, true}, {WM_LBUTTONDOWN, 5, true}}, {2, 5, 6, 7}, "S"},
        {L"plain click with multi starts over", true,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 4, true}, {WM_LBUTTONDOWN, 8}}, {8}, "S"},
        {L"ctrl click unselects a selected item", true,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 4, false, true}, {WM_LBUTTONDOWN, 2, false, true}}, {4}, "S"},
        {L"ctrl click without multi selects", false,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 2, false, true}}, {2}, ""},
        {L"the single selected item again posts nothing", false,
         {{WM_LBUTTONDOWN, 3}, {WM_LBUTTONDOWN, 3}}, {3}, ""},
        {L"below the last item clears and posts", true,
         {{WM_LBUTTONDOWN, 3}, {WM_LBUTTONDOWN, 4, true}, {WM_LBUTTONDOWN, 12}}, {}, "S"},
        {L"right click on a selected item keeps the selection", true,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 5, true}, {WM_RBUTTONDOWN, 3}, {WM_RBUTTONUP, 3}}, {2, 3, 4, 5}, "M"},
        {L"right click on another item selects only it", true,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 5, true}, {WM_RBUTTONDOWN, 8}}, {8}, "S"},
        {L"right click below the list clears", false, {{WM_LBUTTONDOWN, 2}, {WM_RBUTTONDOWN, 13}}, {}, "S"},
        {L"release of the right button always reports", false, {{WM_RBUTTONUP, 13}}, {}, "M"},
        {L"double click on a new item", true,
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONDOWN, 5, true}, {WM_LBUTTONDBLCLK, 6}}, {6}, "SA", 6},
        {L"double click on the selected item", false, {{WM_LBUTTONDOWN, 4}, {WM_LBUTTONDBLCLK, 4}}, {4}, "A", 4},
    };
    // Every case starts from a newly loaded list, so no selection, anchor or active item carries
    // over between cases.
    for (const Case& c : cases) {
        ListHost h;
        ASSERT_TRUE(h.LoadList(c.multi ? L"MultiSelect='1'" : L"", lbtest::DataItems(10))) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Drains what the load or the previous step posted, so the final Posted() compare
            // holds only the last step's notifications.
            h.Posted();
            RunStep(h, c.steps[i]);
        }
        EXPECT_EQ(h.Selected(), c.selected) << c.name;
        EXPECT_EQ(h.list->SelectedCount(), static_cast<int>(c.selected.size())) << c.name;
        EXPECT_EQ(h.Posted(), c.lastPosted) << c.name;
        EXPECT_EQ(XListBoxTestPeer(*h.list).ActiveItem(), c.active) << c.name;
    }
}

// The recorder only keeps OnPostMessage; the other callbacks return neutral values. It must be set
// in params before LoadList, and its list is cleared after the load so that load-time messages
// don't count.
TEST(ListBoxSelection, NotificationsReachTheCallbackToo) {
    struct Recorder : IXSkinCallback {
        void OnCommand(UINT, const wchar_t*) override {}
        void OnPostMessage(UINT message, WPARAM, LPARAM) override { messages.push_back(message); }
        void OnBeginLayout(const RECT*) override {}
        void OnEndLayout() override {}
        int OnCallFunc(const wchar_t*, XScriptValue**, int, XScriptValue*) override { return 0; }
        bool OnScriptInit() override { return true; }
        std::vector<UINT> messages;
    } recorder;
    ListHost h;
    h.params.callback = &recorder;
    ASSERT_TRUE(h.LoadList(L"", lbtest::DataItems(5)));
    recorder.messages.clear();
    h.Click(WM_LBUTTONDBLCLK, 1);
    h.Click(WM_RBUTTONUP, 1);
    // A double click on the unselected item 1 posts the selection change and then the active-item
    // notice; the right release then posts the mouse click. The order of the three is checked.
    const std::vector<UINT> expected{WM_XSKINNOTIFY_LISTBOX_SELCHANGE, WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM,
                                     WM_XSKINNOTIFY_LISTBOX_MOUSECLICK};
    EXPECT_EQ(recorder.messages, expected);
}

// Positive deltas move Top up and negative ones down. Magnitudes of 120 or more move two rows (240
// as well), 30 to 119 move one row, and below 30 nothing moves.
TEST(ListBoxWheel, StepsByDelta) {
    const struct {
        short delta;
        int step;
    } cases[] = {{120, -2}, {119, -1}, {30, -1}, {29, 0}, {-29, 0}, {-30, 1}, {-120, 2}, {240, -2}};
    for (const auto& c : cases) {
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"", ListHost::Slider() + lbtest::DataItems(40)));
        h.list->EnsureVisible(24);
        // With 15 rows in view (300 / 20), EnsureVisible(24) puts item 24 on the bottom row, so
        // Top = 24 - 15 + 1 = 10.
        ASSERT_EQ(XListBoxTestPeer(*h.list).Top(), 10);
        h.Wheel(c.delta, 100, 100);
        EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 10 + c.step) << c.delta;
        // The slider position follows Top after a wheel step.
        EXPECT_EQ(XListBoxTestPeer(*h.list).ScrollSlider()->Pos(), 10 + c.step) << c.delta;
    }
    // Without a slider the wheel does nothing.
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"", lbtest::DataItems(40)));
    h.list->EnsureVisible(24);
    h.Wheel(-120, 100, 100);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 10);
}

// From no selection, every key but End picks item 0, and End picks 39. From item 20, a page moves
// by the 15 visible rows: PRIOR gives 5 and NEXT gives 35. From 3 and 30 the page clamps to 0 and
// 39.
TEST(ListBoxKeys, NavigationFromNoneAndFromTheMiddle) {
    KeysReset keys;
    struct Case {
        UINT key;
        int from;  // -1: nothing selected
        int to;
    } cases[] = {
        {VK_PRIOR, -1, 0}, {VK_NEXT, -1, 0},  {VK_HOME, -1, 0},  {VK_END, -1, 39},
        {VK_UP, -1, 0},    {VK_DOWN, -1, 0},  {VK_PRIOR, 20, 5}, {VK_NEXT, 20, 35},
        {VK_HOME, 20, 0},  {VK_END, 20, 39},  {VK_UP, 20, 19},   {VK_DOWN, 20, 21},
        {VK_PRIOR, 3, 0},  {VK_NEXT, 30, 39},
    };
    for (const Case& c : cases) {
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"", ListHost::Slider() + lbtest::DataItems(40)));
        if (c.from >= 0) h.list->SetSel(c.from, 1);
        h.Posted();
        // Sent through the host window, so the key takes the same route as a real key press; a
        // handled key returns 1.
        const LRESULT r = ::SendMessageW(h.host, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(r, 1) << c.key << " from " << c.from;
        EXPECT_EQ(h.Selected(), std::vector<int>{c.to}) << c.key << " from " << c.from;
        EXPECT_EQ(XListBoxTestPeer(*h.list).Anchor(), c.to);
        EXPECT_EQ(h.Posted(), "S");
        // The item is in view.
        EXPECT_LE(XListBoxTestPeer(*h.list).Top(), c.to);
        // Top <= to < Top + VisibleCount: the chosen item ends up inside the view.
        EXPECT_GT(XListBoxTestPeer(*h.list).Top() + h.list->VisibleCount(), c.to);
        EXPECT_EQ(XListBoxTestPeer(*h.list).ScrollSlider()->Pos(), XListBoxTestPeer(*h.list).Top());
    }
}

// At the first item Up, and at the last item Down, have nowhere to go and return 0 with the
// selection unchanged. Ctrl+A returns 0 and selects nothing more without MultiSelect.
TEST(ListBoxKeys, EdgesRangesAndSelectAll) {
    KeysReset keys;
    {
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"", lbtest::DataItems(10)));
        h.list->SetSel(0, 1);
        EXPECT_EQ(h.list->OnKeyDown(VK_UP, 1, 0), 0);
        h.list->SetSel(9, 1);
        EXPECT_EQ(h.list->OnKeyDown(VK_DOWN, 1, 0), 0);
        EXPECT_EQ(h.Selected(), std::vector<int>{9});
        SetKeys(false, true);
        EXPECT_EQ(h.list->OnKeyDown('A', 1, 0), 0);  // Ctrl+A needs MultiSelect
        EXPECT_EQ(h.list->SelectedCount(), 1);
    }
    // Shift ranges from the anchor with either shift key.
    for (int which = 0; which < 3; ++which) {
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"MultiSelect='1'", lbtest::DataItems(20)));
        // The click makes 10 the anchor. Down twice gives 10..12. Up three times moves the far end
        // to 9, so the range turns to 9..10 while the anchor stays 10.
        h.Click(WM_LBUTTONDOWN, 10);
        SetKeys(which == 0, false, which == 1, which == 2);
        EXPECT_EQ(h.list->OnKeyDown(VK_DOWN, 1, 0), 1);
        EXPECT_EQ(h.list->OnKeyDown(VK_DOWN, 1, 0), 1);
        EXPECT_EQ(h.Selected(), (std::vector<int>{10, 11, 12})) << which;
        EXPECT_EQ(h.list->OnKeyDown(VK_UP, 1, 0), 1);
        EXPECT_EQ(h.list->OnKeyDown(VK_UP, 1, 0), 1);
        EXPECT_EQ(h.list->OnKeyDown(VK_UP, 1, 0), 1);
        EXPECT_EQ(h.Selected(), (std::vector<int>{9, 10})) << which;
        EXPECT_EQ(XListBoxTestPeer(*h.list).Anchor(), 10);
        SetKeys(false, false);
        // Without Shift a key starts over; with MultiSelect an unchanged item still counts.
        EXPECT_EQ(h.list->OnKeyDown(VK_HOME, 1, 0), 1);
        EXPECT_EQ(h.Selected(), std::vector<int>{0});
        // Home again leaves item 0 selected as before, yet with MultiSelect it still returns 1.
        EXPECT_EQ(h.list->OnKeyDown(VK_HOME, 1, 0), 1);
    }
    {
        // The clock moves 100 ms past the load, so a LastInvalidateTick equal to FakeNow can only
        // come from Ctrl+A painting at once. Ctrl+A returns 0 even though it selects all 20 items
        // and posts a single S.
        lbtest::FakeClock clock;
        ListHost h;
        ASSERT_TRUE(h.LoadList(L"MultiSelect='1'", lbtest::DataItems(20)));
        h.Posted();
        clock.Advance(100);
        SetKeys(false, true);
        EXPECT_EQ(h.list->OnKeyDown('A', 1, 0), 0);
        EXPECT_EQ(h.list->SelectedCount(), 20);
        EXPECT_EQ(h.Selected().size(), 20u);
        EXPECT_EQ(h.Posted(), "S");
        EXPECT_EQ(h.skin->LastInvalidateTick(), lbtest::FakeNow());  // painted at once
        EXPECT_EQ(h.RowColour(7), lbtest::kBkSel);
    }
}

// With ListItemCursor, arrows move the mark and keep the selection: after the click on 3, two
// Downs put the mark on 5, the selection stays {3}, and each move still posts an S. RowColour(5,
// 2) reads a pixel two in from the left, where the mark image is drawn.
TEST(ListBoxKeys, CursorModeMovesTheMarkNotTheSelection) {
    KeysReset keys;
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"ListItemCursor='cursor.png' MultiSelect='1'", ListHost::Slider() + lbtest::DataItems(40)));
    h.Click(WM_LBUTTONDOWN, 3);
    h.Posted();
    EXPECT_EQ(h.list->OnKeyDown(VK_DOWN, 1, 0), 1);
    EXPECT_EQ(h.list->OnKeyDown(VK_DOWN, 1, 0), 1);
    EXPECT_EQ(XListBoxTestPeer(*h.list).CursorItem(), 5);
    EXPECT_EQ(h.Selected(), std::vector<int>{3});
    EXPECT_EQ(h.Posted(), "SS");
    EXPECT_EQ(h.RowColour(5, 2), lbtest::kCursor);
    // Shift extends from the anchor to the mark.
    SetKeys(true, false);
    EXPECT_EQ(h.list->OnKeyDown(VK_DOWN, 1, 0), 1);
    // Shift+Down moves the mark to 6 and selects from anchor 3 to it: {3, 4, 5, 6}.
    EXPECT_EQ(h.Selected(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(XListBoxTestPeer(*h.list).CursorItem(), 6);
    SetKeys(false, false);
    // End scrolls the mark into view.
    EXPECT_EQ(h.list->OnKeyDown(VK_END, 1, 0), 1);
    EXPECT_EQ(XListBoxTestPeer(*h.list).CursorItem(), 39);
    // End puts the mark on 39 and scrolls it onto the bottom row: 39 - 15 + 1 = 25.
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 25);
}

TEST(ListBoxKeys, IconStyleKeepsTheChosenItemInView) {
    ListHost h;
    // 384 / 60 = 6 tiles a row, 300 / 50 = 6 rows: 36 visible of 100 (17 rows).
    ASSERT_TRUE(h.LoadList(L"ListStyle='icon' ListItemWidth='60' ListItemHeight='50'",
                           ListHost::Slider() + lbtest::DataItems(100)));
    ASSERT_EQ(h.list->GetColumnsPerRow(), 6);
    // The slider range counts rows of tiles: 17 rows give a maximum of 16.
    EXPECT_EQ(XListBoxTestPeer(*h.list).ScrollSlider()->Max(), 16);
    EXPECT_EQ(h.list->OnKeyDown(VK_END, 1, 0), 1);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 16 - 6 + 1);  // item 99 is in row 16
    EXPECT_EQ(h.list->OnKeyDown(VK_HOME, 1, 0), 1);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 0);
    // Without a slider the choice is drawn at once.
    ListHost n;
    ASSERT_TRUE(n.LoadList(L"", lbtest::DataItems(40)));
    EXPECT_EQ(n.list->OnKeyDown(VK_END, 1, 0), 1);
    EXPECT_EQ(XListBoxTestPeer(*n.list).Top(), 25);
    EXPECT_EQ(n.RowColour(14), lbtest::kBkSel);
}

// The click on 8 and its release select 8. With Ctrl held, the press on 1 takes capture and
// remembers that one earlier selection, so the drag keeps 8. The two moves near row 3 land on the
// same boundary and post once; with the move to row 4 and the move back to row 2, three boundaries
// plus the press make SSSS. Moving back to row 2 shrinks the range to 1..2.
TEST(ListBoxDrag, SelectsAcrossRowsCtrlKeepsAndReleaseForgets) {
    KeysReset keys;
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"MouseDragMultiSelect='1'", lbtest::DataItems(10)));
    h.Click(WM_LBUTTONDOWN, 8);
    h.Click(WM_LBUTTONUP, 8);
    SetKeys(false, true);
    h.Posted();
    h.Click(WM_LBUTTONDOWN, 1);
    EXPECT_TRUE(AControlBaseTestPeer(*h.list).capture());
    EXPECT_EQ(XListBoxTestPeer(*h.list).RememberedCount(), 1u);
    // Moves: the boundary nearest the point; one SELCHANGE per new boundary.
    POINT p = h.RowPoint(3);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y - 8);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y - 7);
    EXPECT_EQ(h.Selected(), (std::vector<int>{1, 2, 3, 8}));
    p = h.RowPoint(4);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y + 2);
    EXPECT_EQ(h.Selected(), (std::vector<int>{1, 2, 3, 4, 5, 8}));
    // Back up: the earlier range is dropped.
    p = h.RowPoint(2);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y - 8);
    EXPECT_EQ(h.Selected(), (std::vector<int>{1, 2, 8}));
    EXPECT_EQ(h.Posted(), "SSSS");  // press, then three new boundaries
    // The release drops capture both in the control and in the skin and forgets the remembered
    // selection, so the later move changes nothing.
    h.Click(WM_LBUTTONUP, 2);
    EXPECT_FALSE(AControlBaseTestPeer(*h.list).capture());
    EXPECT_EQ(XListBoxTestPeer(*h.list).RememberedCount(), 0u);
    EXPECT_EQ(h.skin->CaptureControl(), nullptr);
    // A move after the release selects nothing.
    p = h.RowPoint(6);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(h.Selected(), (std::vector<int>{1, 2, 8}));
}

// Item 1 is pressed with MouseDragMultiSelect, and the fake clock drives time. Near the inner
// bottom edge each scroll moves two rows, 0 to 2 and then 2 to 4. A move 199 ms after a scroll
// does nothing, and one at 200 ms scrolls again.
TEST(ListBoxDrag, AutoScrollAtMostEvery200Milliseconds) {
    lbtest::FakeClock clock;
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"MouseDragMultiSelect='1'", ListHost::Slider() + lbtest::DataItems(40)));
    h.Click(WM_LBUTTONDOWN, 1);
    const RECT inner = h.list->GetInnerRect();
    const int x = 50, bottom = inner.bottom - 3;
    clock.Advance(1000);
    h.Mouse(WM_MOUSEMOVE, x, bottom);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 2);
    clock.Advance(199);
    h.Mouse(WM_MOUSEMOVE, x, bottom - 1);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 2);
    clock.Advance(1);
    h.Mouse(WM_MOUSEMOVE, x, bottom);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 4);
    EXPECT_EQ(XListBoxTestPeer(*h.list).ScrollSlider()->Pos(), 4);
    // In the middle nothing scrolls; at the top edge it goes back up.
    clock.Advance(500);
    // A point in the middle of the list doesn't scroll however long has passed. Near the top edge
    // the list scrolls back two rows.
    h.Mouse(WM_MOUSEMOVE, x, 150);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 4);
    clock.Advance(500);
    h.Mouse(WM_MOUSEMOVE, x, inner.top + 1);
    EXPECT_EQ(XListBoxTestPeer(*h.list).Top(), 2);
    // The release ends the drag, so capture isn't left held.
    h.Click(WM_LBUTTONUP, 1);
}

// Item 5 is selected first. The Ctrl+press on 1 starts a drag that remembers it.
TEST(ListBoxDrag, LosingTheCaptureEndsTheDrag) {
    KeysReset keys;
    ListHost h;
    ASSERT_TRUE(h.LoadList(L"MouseDragMultiSelect='1'", lbtest::DataItems(10)));
    h.Click(WM_LBUTTONDOWN, 5);
    SetKeys(false, true);
    h.Click(WM_LBUTTONDOWN, 1);
    ASSERT_TRUE(AControlBaseTestPeer(*h.list).capture());
    ASSERT_EQ(XListBoxTestPeer(*h.list).RememberedCount(), 1u);
    HWND other = skintest::CreateHostWindow(50, 50);
    ::SetCapture(other);
    EXPECT_FALSE(AControlBaseTestPeer(*h.list).capture());
    EXPECT_EQ(XListBoxTestPeer(*h.list).RememberedCount(), 0u);
    EXPECT_EQ(h.skin->CaptureControl(), nullptr);
    ::ReleaseCapture();
    ::DestroyWindow(other);
    // The next move is no drag.
    SetKeys(false, false);
    const POINT p = h.RowPoint(4);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y);
    // The move reaches row 4 but changes nothing: {1, 5} is the selection before the drag ended.
    EXPECT_EQ(h.Selected(), (std::vector<int>{1, 5}));
}

// Sixty W's in a 200-wide row with endellipsis are cut; the ASSERT checks that with the same box
// and format the list uses. Only that row sets the tooltip, to its full text. The fitting 'ok' and
// the empty text clear it.
TEST(ListBoxTooltip, OnlyCutTextsInListStyle) {
    const std::wstring longText(60, L'W');
    const std::wstring items = L"<Data Text='" + longText + L"'/><Data Text='ok'/><Data Text=''/>";
    ListHost h(200, 200);
    ASSERT_TRUE(h.LoadList(L"EnableTooltip='1' TextFormat='left,vcenter,singleline,endellipsis'", items));
    XListBox& l = *h.list;
    const RECT box{0, 0, l.GetInnerRect().right - l.GetInnerRect().left, XListBoxTestPeer(l).ItemHeight()};
    ASSERT_TRUE(l.Text()->IsTruncated(longText.c_str(), box, l.Text()->GetStyle().format));
    POINT p = h.RowPoint(0);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(l.Common().tooltip, longText);
    p = h.RowPoint(1);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(l.Common().tooltip, L"");
    p = h.RowPoint(2);
    h.Mouse(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(l.Common().tooltip, L"");

    ListHost i(200, 200);
    // In icon style even a cut text gives no tooltip.
    ASSERT_TRUE(i.LoadList(L"EnableTooltip='1' ListStyle='icon' ListItemWidth='30'", items));
    p = POINT{5, 5};
    i.Mouse(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(i.list->Common().tooltip, L"");

    // Without EnableTooltip no tooltip is set.
    ListHost off(200, 200);
    ASSERT_TRUE(off.LoadList(L"", items));
    p = off.RowPoint(0);
    off.Mouse(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(off.list->Common().tooltip, L"");
}
