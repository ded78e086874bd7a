// The combo box over a real drop-down list: items from Data, opening under
// the box, closing on a second press, picking an item, the list height and
// opening from the keyboard.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/XComboBox.h"

using namespace ctltest;

namespace {

// The box spans 10..130 horizontally and 10..30 vertically. Only Data elements with Text become
// items, so the Item-only entry is skipped and "$three" is kept exactly as written.
const wchar_t* kCombo =
    L"<ComboBox Name=\"c\" ID=\"combo\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"120\" Height=\"20\" Image=\"default\" "
    L"ListHeight=\"80\" Text=\"\">"
    L"<Data Text=\"one\"/><Data Item=\"skipped\"/><Data Text=\"two\"/><Data Text=\"$three\"/></ComboBox>";

// Press sends a move, a press and a release, all at (20, 20), inside the box.
void Press(ControlsHost& host) {
    host.Mouse(WM_MOUSEMOVE, 20, 20);
    host.Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 20, 20);
}

TEST(ComboBox, OpensItsListUnderItselfAndClosesOnTheNextPress) {
    ControlsHost host;
    ::ShowWindow(host.host, SW_SHOWNA);
    ASSERT_TRUE(host.LoadBody(kCombo));
    XComboBox* c = host.Get<XComboBox>(L"c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Items(), (std::vector<std::wstring>{L"one", L"two", L"$three"}));
    EXPECT_EQ(c->List(), nullptr);
    Press(host);
    ASSERT_NE(c->List(), nullptr);
    HWND list = c->List()->Handle();
    EXPECT_TRUE(::IsWindowVisible(list));
    EXPECT_EQ(c->List()->items, c->Items());
    // (10, 30) is the box's bottom-left corner in client coordinates, since Top 10 + Height 20 =
    // 30. The list opens there in screen coordinates, 120 wide like the box and 80 tall from
    // ListHeight.
    POINT origin{10, 30};
    ::ClientToScreen(host.host, &origin);
    RECT placed{};
    ::GetWindowRect(list, &placed);
    EXPECT_EQ(placed.left, origin.x);
    EXPECT_EQ(placed.top, origin.y);
    EXPECT_EQ(placed.right - placed.left, 120);
    EXPECT_EQ(placed.bottom - placed.top, 80);

    // Notifications are drained so the check after the second press sees only what closing the
    // list produced.
    host.Notifications(WM_XSKINNOTIFY_COMBOBOX_CHANGED);
    Press(host);
    EXPECT_FALSE(::IsWindowVisible(list));
    EXPECT_TRUE(host.Notifications(WM_XSKINNOTIFY_COMBOBOX_CHANGED).empty());
    // Closing without a pick leaves the selection at -1.
    EXPECT_EQ(c->Selected(), -1);
    Press(host);  // the same list again
    // Reopening reuses the same window handle rather than creating a new list.
    EXPECT_EQ(c->List()->Handle(), list);
    EXPECT_TRUE(::IsWindowVisible(list));
}

TEST(ComboBox, PickingAnItemSetsTheTextAndNotifies) {
    ControlsHost host;
    RecordingCallback callback;
    host.params.callback = &callback;
    ::ShowWindow(host.host, SW_SHOWNA);
    ASSERT_TRUE(host.LoadBody(kCombo));
    XComboBox* c = host.Get<XComboBox>(L"c");
    Press(host);
    ASSERT_NE(c->List(), nullptr);
    host.Notifications(WM_XSKINNOTIFY_COMBOBOX_CHANGED);
    const int row = c->List()->ItemHeight();
    ::SendMessageW(c->List()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, row + row / 2));
    EXPECT_EQ(c->Selected(), 1);
    EXPECT_EQ(c->GetText(), L"two");
    EXPECT_FALSE(::IsWindowVisible(c->List()->Handle()));
    const auto posted = host.Notifications(WM_XSKINNOTIFY_COMBOBOX_CHANGED);
    ASSERT_EQ(posted.size(), 1u);
    // The notification's first field is the control's id and its second is 0, matching the
    // callback's wParam below.
    EXPECT_EQ(posted[0].first, c->Common().id);
    EXPECT_EQ(posted[0].second, 0);
    ASSERT_FALSE(callback.posted.empty());
    EXPECT_EQ(callback.posted.back().message, WM_XSKINNOTIFY_COMBOBOX_CHANGED);
    EXPECT_EQ(callback.posted.back().wParam, c->Common().id);
    // An index outside the items empties the text.
    c->OnItemSelected(7);
    EXPECT_EQ(c->GetText(), L"");
}

TEST(ComboBox, ListHeightZeroOpensAListOfHeightZero) {
    ControlsHost host;
    ::ShowWindow(host.host, SW_SHOWNA);
    ASSERT_TRUE(host.LoadBody(L"<ComboBox Name=\"c\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"120\" Height=\"20\" "
                              L"Image=\"default\" ListHeight=\"0\"/>"));
    XComboBox* c = host.Get<XComboBox>(L"c");
    Press(host);
    ASSERT_NE(c->List(), nullptr);
    RECT placed{};
    ::GetWindowRect(c->List()->Handle(), &placed);
    EXPECT_EQ(placed.bottom - placed.top, 0);
}

TEST(ComboBox, SpaceOnItsFocusWindowOpensTheList) {
    ControlsHost host;
    host.params.keyboardMode = 2;
    ::ShowWindow(host.host, SW_SHOWNA);
    ASSERT_TRUE(host.LoadBody(kCombo));
    XComboBox* c = host.Get<XComboBox>(L"c");
    // Keyboard mode 2 gives the combo box a focus window.
    ASSERT_NE(c->FocusWindow(), nullptr);
    ::SetFocus(c->FocusWindow()->Handle());
    ::SendMessageW(c->FocusWindow()->Handle(), WM_SETFOCUS, 0, 0);
    // Focusing that window shows the box in its hover state.
    EXPECT_EQ(c->VisualState(), kSkinButtonHover);
    ::SendMessageW(c->FocusWindow()->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_NE(c->List(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(c->List()->Handle()));
}

}  // namespace
