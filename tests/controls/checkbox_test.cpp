// Check boxes and radio groups through a real host: built-in pictures,
// toggles that stick only with something to deliver, radio exclusivity, the
// disabled box, SetCheck's range, the picture alignment and the text margin.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/XCheckBox.h"
#include "skin/layout/XLayout.h"

using namespace ctltest;

namespace {

// Box builds a fixed-position check box at x = left, y = 10, with both pictures set. The attribute
// string goes in verbatim before the closing slash, so an empty string gives a box with only these
// defaults, and Box(L"a", 10, L"ID=\"a\"") ends in ID="a"/>.
std::wstring Box(const wchar_t* name, int left, const std::wstring& attributes) {
    return L"<CheckBox Name=\"" + std::wstring(name) + L"\" Align=\"fixed\" Left=\"" + std::to_wstring(left) +
           L"\" Top=\"10\" ImageOff=\"box16.png\" ImageOn=\"boxon16.png\" " + attributes + L"/>";
}

TEST(CheckBox, WithoutImagesShowsTheBuiltInBox) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(L"<CheckBox Name=\"c\" Align=\"fixed\" Left=\"0\" Top=\"0\"/>"));
    XCheckBox* c = host.Get<XCheckBox>(L"c");
    ASSERT_NE(c, nullptr);
    // With neither ImageOff nor ImageOn, the control still gets a picture of nonzero size from the
    // built-in one.
    EXPECT_GT(c->StateSize().cx, 0);
    // No Width is given, so the box is exactly as wide as its picture.
    EXPECT_EQ(c->Rect().right - c->Rect().left, c->StateSize().cx);
    EXPECT_EQ(c->GetCheck(), 0);
    EXPECT_EQ(c->SetState(1), 1);  // the built-in "on" strip is loaded too
}

TEST(CheckBox, RadioButtonsKeepOneCheckedAndIgnoreClicksOnTheCheckedOne) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(Box(L"a", 10, L"ID=\"a\" RadioGroup=\"g\"") + Box(L"b", 40, L"ID=\"b\" RadioGroup=\"g\"") +
                              Box(L"other", 70, L"ID=\"o\" RadioGroup=\"G\"")));
    XCheckBox* a = host.Get<XCheckBox>(L"a");
    XCheckBox* b = host.Get<XCheckBox>(L"b");
    XCheckBox* other = host.Get<XCheckBox>(L"other");
    // Other is in group "G" and is checked first, so the later check can show that checking a
    // member of "g" leaves it alone.
    other->SetCheck(1);
    // Boxes start at x = 10, 40 and 70 and at y = 10, so (15, 15) hits a and (45, 15) hits b.
    host.Click(15, 15);
    EXPECT_EQ(a->GetCheck(), 1);
    host.Click(45, 15);
    EXPECT_EQ(a->GetCheck(), 0);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(other->GetCheck(), 1);  // group names are case-sensitive
    // Pending commands are drained, so the empty() check below sees only what the press on the
    // already checked b produces.
    host.Commands();
    host.Mouse(WM_MOUSEMOVE, 45, 15);
    host.Mouse(WM_LBUTTONDOWN, 45, 15, MK_LBUTTON);
    // The release point is local to the box. On a radio button that is already checked, the
    // release is still handled (it returns 1), but it neither unchecks the box nor posts a
    // command.
    EXPECT_EQ(b->OnLButtonUp(POINT{5, 5}, 0), 1);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_TRUE(host.Commands().empty());
    // The script built-in's path: checking a member clears the others first.
    a->SetCheck(1);
    EXPECT_EQ(b->GetCheck(), 0);
}

TEST(CheckBox, AToggleSticksOnlyWithSomethingToDeliver) {
    ControlsHost host;
    // Plain has neither an ID nor a script, while named has an ID to deliver its click through.
    ASSERT_TRUE(host.LoadBody(Box(L"plain", 10, L"") + Box(L"named", 40, L"ID=\"named\"")));
    XCheckBox* plain = host.Get<XCheckBox>(L"plain");
    XCheckBox* named = host.Get<XCheckBox>(L"named");
    // Commands queued by the load are drained, so the checks below see only what the clicks post.
    host.Commands();
    host.Click(15, 15);
    // The click on plain is undone, because nothing would receive it.
    EXPECT_EQ(plain->GetCheck(), 0);
    EXPECT_EQ(plain->Common().id, 0u);  // check boxes get no anonymous id
    EXPECT_TRUE(host.Commands().empty());
    host.Click(45, 15);
    EXPECT_EQ(named->GetCheck(), 1);
    // Named's click sticks and posts exactly one command, which carries its id.
    EXPECT_EQ(host.Commands(), std::vector<UINT>{named->Common().id});
}

TEST(CheckBox, AClickThatDidNotGoThroughRestoresTheStateAndRunsNoScript) {
    // A disabled box reached by the keyboard, and a release without a press,
    // keep their state even with an OnClick script.
    ControlsHost host;
    ASSERT_TRUE(host.LoadBodyWithScript(Box(L"off", 10, L"Enable=\"0\" OnClick=\"x = x + 1;\"") +
                                            Box(L"nopress", 40, L"OnClick=\"x = x + 10;\""),
                                        L"int x = 0;"));
    XCheckBox* off = host.Get<XCheckBox>(L"off");
    // PerformClick takes the keyboard path, which still reaches the disabled box.
    off->PerformClick();
    EXPECT_EQ(off->GetCheck(), 0);
    EXPECT_EQ(Pixel(off, 2, 8), StateColour(2, 3));
    XCheckBox* noPress = host.Get<XCheckBox>(L"nopress");
    host.Mouse(WM_MOUSEMOVE, 45, 15);
    // A release with no press before it is not handled: it returns 0 and the box stays unchecked.
    EXPECT_EQ(noPress->OnLButtonUp(POINT{5, 5}, 0), 0);
    EXPECT_EQ(noPress->GetCheck(), 0);
    // Posted commands are drained before x is read, so any script they would run has already had
    // its chance.
    host.Commands();
    EXPECT_EQ(host.ScriptInt(L"x;"), 0);
    // A click that goes through runs the box's script, once.
    host.Click(45, 15);
    // The script runs when the command is processed, so x goes from 0 to 10 only after this drain.
    host.Commands();
    EXPECT_EQ(noPress->GetCheck(), 1);
    EXPECT_EQ(host.ScriptInt(L"x;"), 10);
}

TEST(CheckBox, SetCheckOutsideZeroAndOneChangesNothing) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(Box(L"a", 10, L"RadioGroup=\"g\"") + Box(L"b", 40, L"RadioGroup=\"g\"")));
    XCheckBox* a = host.Get<XCheckBox>(L"a");
    XCheckBox* b = host.Get<XCheckBox>(L"b");
    // ApplyCheck returns the check state it leaves behind. A value other than 0 or 1 returns 0.
    EXPECT_EQ(a->ApplyCheck(1), 1);
    EXPECT_EQ(b->ApplyCheck(2), 0);
    EXPECT_EQ(b->ApplyCheck(-1), 0);
    // The rejected values did not touch the group: a keeps the check it got, and b stays
    // unchecked.
    EXPECT_EQ(a->GetCheck(), 1);
    EXPECT_EQ(b->GetCheck(), 0);
}

TEST(CheckBox, PictureAlignmentAndTextMargin) {
    // The offsets fit a 16-pixel-tall picture in the 40-pixel box: at the bottom, 40 − 16 = 24,
    // and centred, 24 / 2 = 12. An unknown alignment falls back to the centre.
    const std::pair<const wchar_t*, int> aligns[] = {
        {L"leftbottom", 24}, {L"lefttop", 0}, {L"leftcenter", 12}, {L"nonsense", 12}};
    for (const auto& [align, top] : aligns) {
        SCOPED_TRACE(skintest::Utf8(align));
        ControlsHost host;
        ASSERT_TRUE(host.LoadBody(Box(L"c", 10, L"Height=\"40\" Width=\"100\" ImageAlign=\"" + std::wstring(align) + L"\"")));
        XCheckBox* c = host.Get<XCheckBox>(L"c");
        EXPECT_EQ(Pixel(c, 2, top), StateColour(2, 0));
        // The row just above is fully transparent (alpha byte 0), which proves the picture starts
        // exactly at top.
        if (top > 0) EXPECT_EQ(Pixel(c, 2, top - 1) >> 24, 0u);
        // The text is pushed 16 pixels in from the left, past the picture.
        EXPECT_EQ(c->LayoutNode()->spec.textMargin.left, 16.0f);
    }
    ControlsHost rtl;
    // With rtl set, the margin moves to the right side. Column 99 is the last column of the
    // 100-wide box, and row 12 is the centred default.
    rtl.params.rtl = 1;
    ASSERT_TRUE(rtl.LoadBody(Box(L"c", 10, L"Height=\"40\" Width=\"100\" Text=\"x\"")));
    XCheckBox* c = rtl.Get<XCheckBox>(L"c");
    EXPECT_EQ(c->LayoutNode()->spec.textMargin.right, 16.0f);
    EXPECT_EQ(c->LayoutNode()->spec.textMargin.left, 0.0f);
    EXPECT_EQ(Pixel(c, 99, 12), StateColour(2, 0));  // the box sits at the right
}

TEST(CheckBox, ImageTypeTakesOnlyTheBoxModes) {
    // Only these three names are accepted, each mapped to the draw type in the table.
    const std::pair<const wchar_t*, int> table[] = {{L"default", 0}, {L"hframe", 5}, {L"fillframe", 7}};
    for (const auto& [name, type] : table) {
        ControlsHost host;
        ASSERT_TRUE(host.LoadBody(Box(L"c", 10, L"ImageType=\"" + std::wstring(name) + L"\"")));
        EXPECT_EQ(host.Get<XCheckBox>(L"c")->DrawType(), type) << skintest::Utf8(name);
    }
    // The button's other modes are not the box's.
    for (const wchar_t* name : {L"center", L"vframe", L"left_center", L"follow", L"Default"}) {
        ControlsHost host;
        EXPECT_FALSE(host.LoadBody(Box(L"c", 10, L"ImageType=\"" + std::wstring(name) + L"\"")));
        EXPECT_EQ(host.Error().error.code, 0xBADB303u) << skintest::Utf8(name);
        // The error's second field carries the rejected value as written.
        EXPECT_EQ(host.Error().second, name);
    }
}

TEST(CheckBox, BadImageTypeAndStripFailTheLoad) {
    struct Case {
        const wchar_t* attributes;
        uint32_t code;
    } cases[] = {
        {L"ImageType=\"tile\"", 0xBADB303},
        {L"ImageOn=\"strip30.png\"", 0xBADB305},
        {L"ImageOff=\"missing.png\"", 0xBADB302},
    };
    // Each bad attribute on its own fails the whole load and reports its own error code.
    for (const Case& c : cases) {
        ControlsHost host;
        EXPECT_FALSE(host.LoadBody(L"<CheckBox Name=\"c\" " + std::wstring(c.attributes) + L"/>"));
        EXPECT_EQ(host.Error().error.code, c.code) << skintest::Utf8(c.attributes);
    }
}

TEST(CheckBox, TabStopGivesAFocusWindowInKeyboardModes) {
    for (uint32_t mode : {0u, 1u, 2u}) {
        ControlsHost host;
        host.params.keyboardMode = mode;
        ASSERT_TRUE(host.LoadBody(Box(L"tab", 10, L"TabStop=\"true\"") + Box(L"plain", 40, L"")));
        EXPECT_EQ(host.Get<XCheckBox>(L"plain")->FocusWindow(), nullptr);
        // A box without TabStop never gets a focus window. A TabStop box gets one in every
        // keyboard mode except 0.
        EXPECT_EQ(host.Get<XCheckBox>(L"tab")->FocusWindow() != nullptr, mode != 0);
    }
}

}  // namespace
