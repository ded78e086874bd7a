// The push button through a real host window: ids and commands, the image
// strip and draw types, states, press handling, linked pairs, the alpha
// region, disabled pictures and cross-fades.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/XCheckBox.h"
#include "controls/XComboBox.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XSkinTimeMan.h"
#include "tests/skin/AControlBaseTestPeer.h"
#include "tests/controls/XButtonTestPeer.h"
#include "tests/skin/XSkinTimeManTestPeer.h"
#include "tests/support/MouseInput.h"

using namespace ctltest;

namespace {

// A fixed button at (10, 10) of 20 x 10 (one state of strip.png).
std::wstring FixedButton(const std::wstring& attributes) {
    return L"<Button Name=\"b\" Align=\"fixed\" Left=\"10\" Top=\"10\" " + attributes + L"/>";
}

// Loads a button with no ID attribute and checks that the id it carries after the load is the one
// a click posts as its command.
TEST(Button, WithoutIdAClickSendsItsAnonymousId) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\"")));
    XButton* b = host.Get<XButton>(L"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Common().id, 63001u);
    // Commands empties whatever the load queued, so the comparison below sees only what the click
    // posted.
    host.Commands();
    // (15, 15) lies inside the button, which spans x 10..30 and y 10..20.
    host.Click(15, 15);
    EXPECT_EQ(host.Commands(), std::vector<UINT>{63001u});
}

// The second button is disabled and its script adds 100, so any run of it would show in x.
TEST(Button, AClickRunsTheOnClickScriptAndADisabledButtonDoesNot) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBodyWithScript(FixedButton(L"Image=\"strip.png\" OnClick=\"x = x + 1;\"") +
                                            L"<Button Name=\"off\" Align=\"fixed\" Left=\"40\" Top=\"10\" "
                                            L"Image=\"strip.png\" Enable=\"0\" OnClick=\"x = x + 100;\"/>",
                                        L"int x = 0;"));
    // Commands is called after each click to drain the posted command before the script variable
    // is read.
    host.Click(15, 15);
    host.Commands();
    EXPECT_EQ(host.ScriptInt(L"x;"), 1);
    // (45, 15) falls on the disabled button at x 40; x must still be 1.
    host.Click(45, 15);
    host.Commands();
    EXPECT_EQ(host.ScriptInt(L"x;"), 1);
}

// Only the exact strings "true" and "1" make a menu button: the match is case-sensitive ("True"
// fails) and other numbers such as 2 do not count.
TEST(Button, MenuButtonIsTrueOrOneAndADecimalColourIsBlack) {
    const struct {
        const wchar_t* value;
        bool menu;
    } cases[] = {{L"true", true}, {L"1", true}, {L"2", false}, {L"True", false}, {L"0", false}};
    for (const auto& c : cases) {
        ControlsHost host;
        // Color is given as the decimal 255; the pixel check below expects opaque black, not a
        // colour parsed from that number.
        ASSERT_TRUE(host.LoadBody(FixedButton(L"Width=\"20\" Height=\"10\" Color=\"255\" MenuButton=\"" +
                                              std::wstring(c.value) + L"\"")));
        XButton* b = host.Get<XButton>(L"b");
        EXPECT_EQ(b->IsMenuButton(), c.menu) << skintest::Utf8(c.value);
        EXPECT_EQ(Pixel(b, 5, 5), 0xFF000000u);
    }
}

// Each case must fail the load and leave an error record naming the code, the attribute, the
// offending value and the line.
TEST(Button, ImageErrorsFailTheLoadWithTheirRecord) {
    struct Case {
        const wchar_t* attributes;
        uint32_t code;
        const wchar_t* detail;
        const wchar_t* second;
    } cases[] = {
        {L"Image=\"strip30.png\"", 0xBADB305, L"Image", L"strip30.png"},
        {L"Image=\"missing.png\"", 0xBADB302, L"Image", L"missing.png"},
        {L"Image=\"notpng.png\"", 0xBADB302, L"Image", L"notpng.png"},
        {L"Image=\"strip.png\" Image3=\"missing.png\"", 0xBADB302, L"Image", L"missing.png"},
        {L"Image=\"strip.png\" ImageType=\"stretch\"", 0xBADB303, L"ImageType", L"stretch"},
        {L"Image=\"strip.png\" ImageType=\"frame\"", 0xBADB303, L"ImageType", L"frame"},
        {L"Image=\"strip.png\" ImageType=\"Tile\"", 0xBADB303, L"ImageType", L"Tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(skintest::Utf8(c.attributes));
        ControlsHost host;
        EXPECT_FALSE(host.LoadBody(L"\n" + FixedButton(c.attributes)));
        EXPECT_EQ(host.Error().error.code, c.code);
        EXPECT_EQ(host.Error().detail, c.detail);
        EXPECT_EQ(host.Error().second, c.second);
        EXPECT_EQ(host.Error().line, 2);
        // A failed load keeps no control named b.
        EXPECT_EQ(host.Find(L"b"), nullptr);
    }
}

// Each accepted ImageType name maps to a fixed DrawType number, and the size stays that of one
// strip state whatever the type.
TEST(Button, ImageTypeNamesAndTheNaturalSize) {
    const std::pair<const wchar_t*, int> table[] = {
        {L"default", 0}, {L"center", 1}, {L"tile", 2},        {L"hframe", 5},
        {L"vframe", 6},  {L"fillframe", 7}, {L"left_center", 8}, {L"follow", 9},
    };
    for (const auto& [name, type] : table) {
        ControlsHost host;
        ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" ImageType=\"" + std::wstring(name) + L"\"")));
        XButton* b = host.Get<XButton>(L"b");
        EXPECT_EQ(b->DrawType(), type) << skintest::Utf8(name);
        EXPECT_EQ(b->Rect().right - b->Rect().left, 20);
        EXPECT_EQ(b->Rect().bottom - b->Rect().top, 10);
    }
}

TEST(Button, FollowDrawsTheWholePictureThenTilesItsRightHalf) {
    // A 10-px state whose left half is transparent: left to right the first
    // 10 px are the picture (transparent, then colour) and the rest repeats
    // the coloured right half; right to left the left half sits at the right
    // edge and the rest is tiled with the right half.
    for (int rtl = 0; rtl < 2; ++rtl) {
        ControlsHost host;
        host.Write(L"half10.png", HalfTransparentStripPng(10, 10));
        // rtl is set on the create params before LoadBody, so the direction is fixed when the
        // button is built.
        host.params.rtl = static_cast<uint8_t>(rtl);
        ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"half10.png\" ImageType=\"follow\" Width=\"40\"")));
        XButton* b = host.Get<XButton>(L"b");
        const uint32_t colour = StateColour(0, 0);
        // Left to right the picture covers x 0..9, its transparent half at 0..4; x 12 and 39 lie
        // in the tiled rest. Right to left the picture sits at 30..39, so 37 is transparent, 34
        // coloured and 2 tiled.
        if (!rtl) {
            EXPECT_EQ(Pixel(b, 2, 5) >> 24, 0u);
            EXPECT_EQ(Pixel(b, 7, 5), colour);
            EXPECT_EQ(Pixel(b, 12, 5), colour);
            EXPECT_EQ(Pixel(b, 39, 5), colour);
        } else {
            EXPECT_EQ(Pixel(b, 37, 5) >> 24, 0u);
            EXPECT_EQ(Pixel(b, 2, 5), colour);
            EXPECT_EQ(Pixel(b, 34, 5), colour);
        }
    }
}

// Button b sets no TextFormat and must get the default format; f sets "left" and must differ from
// it.
TEST(Button, TextFormatDefaultsToCentredSingleLine) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Text=\"OK\" Width=\"60\" Height=\"20\"") +
                              L"<Button Name=\"f\" Text=\"OK\" TextFormat=\"left\"/>"));
    XButton* b = host.Get<XButton>(L"b");
    ASSERT_NE(b->Text(), nullptr);
    EXPECT_EQ(b->Text()->GetStyle().format, 0x25u);
    // With Text and no Image the button counts as text only.
    EXPECT_TRUE(b->IsTextOnly());
    EXPECT_NE(host.Get<XButton>(L"f")->Text()->GetStyle().format, 0x25u);
}

// SetState answers 0 for a state with no loaded image and 1 for one it can show, including the
// state it already has.
TEST(Button, SetStateSwitchesOnlyToLoadedImages) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" Image2=\"strip2.png\"")));
    XButton* b = host.Get<XButton>(L"b");
    // 5 is past any state the button holds, so it is refused and the look stays normal.
    EXPECT_EQ(b->SetState(5), 0);
    EXPECT_EQ(b->SetState(2), 0);  // no Image3
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 0));
    EXPECT_EQ(b->SetState(0), 1);  // the current one
    EXPECT_EQ(b->SetState(1), 1);
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(1, 0));
}

TEST(Button, PressDragOutAndReleaseIsNoClickNorIsDraggingBackIn) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" ID=\"go\"")));
    XButton* b = host.Get<XButton>(L"b");
    host.Commands();
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    // The press shows the third column of the strip.
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 2));
    // Dragging off while held drops the pressed flag at once, so the release away from the button
    // posts nothing.
    host.Mouse(WM_MOUSEMOVE, 100, 100, MK_LBUTTON);
    EXPECT_FALSE(b->IsPressed());
    host.Mouse(WM_LBUTTONUP, 100, 100);
    EXPECT_TRUE(host.Commands().empty());

    // Second round: dragging back in does not press again, so the release over the button is no
    // click either, and the look ends in hover because the mouse rests on it.
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    host.Mouse(WM_MOUSEMOVE, 100, 100, MK_LBUTTON);
    host.Mouse(WM_MOUSEMOVE, 15, 15, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 15, 15);
    EXPECT_TRUE(host.Commands().empty());
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 1));

    // A release off the button with no move before it is no click either.
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 100, 100);
    EXPECT_TRUE(host.Commands().empty());
    // After the release off the button the look returns to normal, not hover.
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 0));
}

// Presses from the system's own input on a shown window: dragged off the
// button within the window or out of it and released there, and a press
// whose mouse another window takes, all end in the normal look and give no
// click; the press holds the mouse meanwhile. A click still clicks.
TEST(Button, RealPressesDraggedOffOrLosingTheMouseEndInTheNormalLook) {
    // The window is shown on top at screen (100, 100) so that system input reaches it; on below is
    // that origin plus the button's (15, 15).
    ControlsHost host;
    ::SetWindowPos(host.host, HWND_TOP, 100, 100, 400, 300, SWP_SHOWWINDOW);
    ASSERT_TRUE(host.LoadBodyWithScript(FixedButton(L"Image=\"strip.png\" OnClick=\"clicks = clicks + 1;\""),
                                        L"int clicks = 0;"));
    XButton* b = host.Get<XButton>(L"b");
    const POINT on{115, 115};
    // The end state every cancelled press must reach: normal look and pixel, not pressed, mouse
    // capture released and no script run.
    auto normal = [&](const char* how) {
        EXPECT_EQ(b->DisplayState(), kSkinButtonNormal) << how;
        EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 0)) << how;
        EXPECT_FALSE(b->IsPressed()) << how;
        EXPECT_NE(::GetCapture(), host.host) << how;
        EXPECT_EQ(host.ScriptInt(L"clicks;"), 0) << how;
    };
    // Checks the held state: pressed and the host holding the capture.
    auto pressed = [&] {
        EXPECT_TRUE(b->IsPressed());
        EXPECT_EQ(::GetCapture(), host.host);
    };
    nftest::LeftDrag(on, POINT{300, 250}, 4, pressed, [] {});
    normal("off within the window");
    // Screen x 700 is past the window's right edge at 500, so this release happens outside it.
    nftest::LeftDrag(on, POINT{700, 250}, 4, pressed, [] {});
    normal("out of the window");

    // A second window takes the capture in the middle of a held press.
    HWND other = skintest::CreateHostWindow(50, 50);
    nftest::MouseTo(on);
    nftest::MouseEvent(MOUSEEVENTF_LEFTDOWN);
    nftest::PumpMessages(60);
    pressed();
    ::SetCapture(other);
    // Pumping lets the capture change reach the host before the look is checked.
    nftest::PumpMessages(60);
    normal("the mouse taken away");
    // The release after the loss must not click; the capture is then released and the other window
    // destroyed so later input reaches the host.
    nftest::MouseEvent(MOUSEEVENTF_LEFTUP);
    nftest::PumpMessages(100);
    ::ReleaseCapture();
    ::DestroyWindow(other);
    EXPECT_EQ(host.ScriptInt(L"clicks;"), 0);

    // A press and release on the same spot still clicks once, and the look ends in hover because
    // the mouse stays over the button.
    nftest::LeftDrag(on, on, 1, pressed, [] {});
    EXPECT_EQ(host.ScriptInt(L"clicks;"), 1);
    EXPECT_EQ(b->DisplayState(), kSkinButtonHover);
    EXPECT_NE(::GetCapture(), host.host);
}

// The mouse taken away from a held press cancels it for the classes built on
// the button too: the check box keeps its state and the combo box stays
// closed.
TEST(Button, CheckAndComboBoxesTakeTheLossOfTheMouseAsNoClick) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(L"<CheckBox Name=\"check\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"60\" Height=\"20\"/>"
                              L"<ComboBox Name=\"combo\" Align=\"fixed\" Left=\"10\" Top=\"40\" Width=\"60\" "
                              L"Height=\"20\" Image=\"default\"><Data Text=\"one\"/></ComboBox>"));
    HWND other = skintest::CreateHostWindow(50, 50);
    // The same press-then-lose-capture sequence runs for each control; x 20 is inside both and y
    // is five pixels into each.
    for (const wchar_t* name : {L"check", L"combo"}) {
        XButton* b = host.Get<XButton>(name);
        const int y = b->Rect().top + 5;
        host.Mouse(WM_MOUSEMOVE, 20, y);
        host.Mouse(WM_LBUTTONDOWN, 20, y, MK_LBUTTON);
        // The press must have taken the capture, or the SetCapture below would not be a loss for
        // the host.
        ASSERT_EQ(::GetCapture(), host.host) << skintest::Utf8(name);
        ::SetCapture(other);
        // Checked right after SetCapture, with no pumping, so the loss is handled while SetCapture
        // runs.
        EXPECT_FALSE(b->IsPressed()) << skintest::Utf8(name);
        EXPECT_EQ(b->DisplayState(), kSkinButtonNormal) << skintest::Utf8(name);
        // State 0 means the check box did not toggle.
        EXPECT_EQ(b->GetState(), 0) << skintest::Utf8(name);
        ::ReleaseCapture();
    }
    // No list means the combo box never opened its drop-down.
    EXPECT_EQ(host.Get<XComboBox>(L"combo")->List(), nullptr);
    ::DestroyWindow(other);
}

// A move that changes a button's look is composed before it returns: nothing
// is left queued and no repaint message waits on the skin's window; a
// rectangle queued outside input still posts one.
TEST(Button, AHoverIsComposedWithinTheMoveAndPostsNoRepaintMessage) {
    // Counts and removes the WM_XSKIN_INVALIDATE messages waiting on the skin's message window.
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\"")));
    XButton* b = host.Get<XButton>(L"b");
    const auto waiting = [&] {
        MSG m;
        int n = 0;
        while (::PeekMessageW(&m, host.skin->MessageWindow(), WM_XSKIN_INVALIDATE, WM_XSKIN_INVALIDATE, PM_REMOVE)) ++n;
        return n;
    };
    // Clears any repaint messages the load left.
    waiting();
    // Enter, leave and enter again: each move changes the look, and each must leave nothing dirty
    // and post nothing.
    for (const POINT p : {POINT{15, 15}, POINT{100, 100}, POINT{15, 15}}) {
        host.Mouse(WM_MOUSEMOVE, p.x, p.y);
        EXPECT_EQ(host.skin->DirtyCount(), 0u) << p.x;
        EXPECT_EQ(waiting(), 0);
    }
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 1));
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 15, 15);
    // A press and release, which also change the look, post no repaint message either.
    EXPECT_EQ(waiting(), 0);
    // An Invalidate made outside input handling posts exactly one message.
    host.skin->Invalidate(b->Rect());
    EXPECT_EQ(waiting(), 1);
}

TEST(Button, RightAndMiddleClicksActOnlyWithTheirCommands) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\"") +
                              L"<Button Name=\"r\" Align=\"fixed\" Left=\"50\" Top=\"10\" Image=\"strip.png\" "
                              L"CommandR=\"menu\" CommandM=\"middle\"/>"));
    XButton* b = host.Get<XButton>(L"b");
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    // The hover colour is kept so the right press can be shown not to switch to the pressed
    // column.
    const uint32_t hover = Pixel(b, 5, 5);
    host.Commands();
    host.Mouse(WM_RBUTTONDOWN, 15, 15, MK_RBUTTON);
    EXPECT_EQ(Pixel(b, 5, 5), hover);
    EXPECT_FALSE(b->IsPressed());
    host.Mouse(WM_RBUTTONUP, 15, 15);
    // b has no CommandR, so its right click posts nothing.
    EXPECT_TRUE(host.Commands().empty());

    UINT menu = 0, middle = 0;
    // The command ids are looked up by the names the load registered for CommandR and CommandM.
    host.skin->Ids().GetIdByName(L"menu", &menu);
    host.skin->Ids().GetIdByName(L"middle", &middle);
    host.Mouse(WM_MOUSEMOVE, 55, 15);
    host.Mouse(WM_RBUTTONDOWN, 55, 15, MK_RBUTTON);
    host.Mouse(WM_RBUTTONUP, 55, 15);
    host.Mouse(WM_MBUTTONDOWN, 55, 15, MK_MBUTTON);
    host.Mouse(WM_MBUTTONUP, 55, 15);
    // Each click posts its own command, in the order the buttons were clicked.
    EXPECT_EQ(host.Commands(), (std::vector<UINT>{menu, middle}));
}

// Each button links to the other, so hovering either lights both, each in its own image's hover
// column; leaving both returns both to normal.
TEST(Button, LinkedPairsLightUpTogether) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(
        L"<Button Name=\"a\" ID=\"a\" Link=\"b\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"strip.png\"/>"
        L"<Button Name=\"b\" ID=\"b\" Link=\"a\" Align=\"fixed\" Left=\"30\" Top=\"10\" Image=\"strip2.png\"/>"));
    XButton* a = host.Get<XButton>(L"a");
    XButton* b = host.Get<XButton>(L"b");
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    EXPECT_EQ(Pixel(a, 5, 5), StateColour(0, 1));
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(1, 1));
    host.Mouse(WM_MOUSEMOVE, 35, 15);
    EXPECT_EQ(Pixel(a, 5, 5), StateColour(0, 1));
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(1, 1));
    host.Mouse(WM_MOUSEMOVE, 200, 200);
    EXPECT_EQ(Pixel(a, 5, 5), StateColour(0, 0));
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(1, 0));
}

TEST(Button, AlphaRegionLetsTransparentPixelsFallThrough) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(
        L"<Static Name=\"back\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"100\" Color=\"#000000\"/>" +
        FixedButton(L"Image=\"half.png\" UseAlphaRegion=\"true\"")));
    XButton* b = host.Get<XButton>(L"b");
    // HitTest answers 0 on a transparent pixel of the normal column and 1 on an opaque one.
    EXPECT_EQ(b->HitTest(POINT{12, 15}), 0);  // transparent left half of the normal column
    EXPECT_EQ(b->HitTest(POINT{25, 15}), 1);
    // MouseSearch passes through the transparent pixel to the static behind.
    EXPECT_EQ(host.skin->MouseSearch(POINT{12, 15}), host.Find(L"back"));
    EXPECT_EQ(host.skin->MouseSearch(POINT{25, 15}), b);
    // The normal column decides even while the button shows another one.
    host.Mouse(WM_MOUSEMOVE, 25, 15);
    EXPECT_EQ(b->HitTest(POINT{12, 15}), 0);
}

TEST(Button, DisabledShowsTheFourthColumnAndTakesNoClick) {
    ControlsHost host;
    ::ShowWindow(host.host, SW_SHOWNA);
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" ID=\"go\" Enable=\"0\"")));
    XButton* b = host.Get<XButton>(L"b");
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 3));
    WindowCopy painted(host.host);
    // The window copy holds no alpha, so only the colour bytes are compared.
    EXPECT_EQ(painted.At(15, 15), StateColour(0, 3) & 0xFFFFFFu);
    host.Commands();
    host.Click(15, 15);
    EXPECT_TRUE(host.Commands().empty());
    // Enable(1) must redraw the normal column and set enabledLook.
    b->Enable(1);
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 0));
    EXPECT_EQ(b->Common().enabledLook, 1);
}

// The CrossFade weighting of one colour byte.
uint32_t Mix(uint32_t to, uint32_t from, int alpha) {
    // Each of the four bytes, alpha included, is weighted alpha/255 toward to; e.g. to 200, from 0
    // and alpha 128 give 25600 / 255 = 100 after integer division.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = (to >> shift) & 0xFF, f = (from >> shift) & 0xFF;
        out |= ((t * alpha + f * (255 - alpha)) / 255) << shift;
    }
    return out;
}

TEST(Button, FadeShowsHalfAtOnceAndTheNewStateOneStepLater) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" AlphaTransition=\"true\"")));
    XButton* b = host.Get<XButton>(L"b");
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    ASSERT_TRUE(b->Transition().running);
    // The first step of a fade sits at alpha 128, halfway.
    EXPECT_EQ(b->Transition().alpha, 128);
    const uint32_t half = Pixel(b, 5, 5);
    const uint32_t expected = Mix(StateColour(0, 1), StateColour(0, 0), 128);
    // Only the three colour bytes are compared, with one unit allowed for rounding.
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(static_cast<int>((half >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 1);
    // One tick carries the fade from 128 to its end, after which it holds no timer.
    b->OnTimer();
    EXPECT_FALSE(b->Transition().running);
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 1));
    EXPECT_FALSE(b->HoldsTimer());
}

// half.png's normal picture is transparent in its left half, its other
// states opaque: the button is opaque exactly while an opaque picture fills
// it, not while a fade mixes in the transparent one.
TEST(Button, OpaqueFollowsThePictureShownThroughStatesAndFades) {
    for (const bool fade : {false, true}) {
        ControlsHost host;
        ASSERT_TRUE(host.LoadBody(FixedButton(std::wstring(L"Image=\"half.png\" AlphaTransition=\"") +
                                              (fade ? L"true" : L"false") + L"\"")));
        XButton* b = host.Get<XButton>(L"b");
        EXPECT_FALSE(b->IsOpaque()) << fade;
        // Without a fade the hover picture replaces the transparent normal one at once, so the
        // button becomes opaque; with a fade the first step still mixes in the transparent
        // picture.
        b->SetVisualState(b->DisplayState(), kSkinButtonHover, 0);
        EXPECT_EQ(b->IsOpaque(), !fade) << fade;
        if (fade) {
            // One tick ends the fade here, which the assert confirms before opacity is read.
            b->OnTimer();
            ASSERT_FALSE(b->Transition().running);
            EXPECT_TRUE(b->IsOpaque());
        }
        b->SetVisualState(b->DisplayState(), kSkinButtonNormal, 0);
        // The fade back to normal also needs a tick to finish; once the transparent picture shows,
        // the button is no longer opaque.
        if (fade) b->OnTimer();
        EXPECT_FALSE(b->IsOpaque()) << fade;
    }
}

// A full redraw draws a button's look again when it changed since its last
// Render, and during a fade (its content then holds a mix); a look that did
// not change is left as it is. Every change here goes a way that does not
// render by itself, so only the full redraw can show it.
TEST(Button, RedrawAllRendersAChangedLookAndAFadingButton) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\"")));
    XButton* b = host.Get<XButton>(L"b");
    AControlBaseTestPeer peer(*b);
    // The first full redraw sets the baseline, so every later redraw compares against a rendered
    // look.
    host.skin->RedrawAll();
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 0));
    // A pixel written straight into the content survives a redraw only if nothing marks the look
    // as changed.
    b->Content().SetPixel(5, 5, 0xFF123456u);  // nothing changed: the mark stays
    host.skin->RedrawAll();
    EXPECT_EQ(Pixel(b, 5, 5), 0xFF123456u);
    // The peer writes the flag directly, so nothing renders until the full redraw notices the
    // change.
    peer.common().enabled = 0;  // the flag alone, without Enable
    host.skin->RedrawAll();
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 3));
    // A one-pixel border shows on the top row (y 0) while the inside keeps the disabled column.
    peer.common().borderWidth = 1;
    peer.common().borderColor = 0xFF0000FFu;
    host.skin->RedrawAll();
    EXPECT_EQ(Pixel(b, 5, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 3));

    ControlsHost fading;
    // Speed 50 takes several steps, so the fade is still running after the first one.
    ASSERT_TRUE(fading.LoadBody(FixedButton(L"Image=\"strip.png\" AlphaTransition=\"true\" AlphaTransitionSpeed=\"50\"")));
    XButton* f = fading.Get<XButton>(L"b");
    f->SetVisualState(f->DisplayState(), kSkinButtonHover, 0);  // the first step shows a mix
    ASSERT_NE(Pixel(f, 5, 5), StateColour(0, 1));
    // A redraw during the fade draws the target hover column.
    fading.skin->RedrawAll();
    EXPECT_EQ(Pixel(f, 5, 5), StateColour(0, 1));
    // The tick after that redraw mixes again, so the redraw did not end the fade.
    f->OnTimer();  // the next step mixes again
    ASSERT_NE(Pixel(f, 5, 5), StateColour(0, 1));
    fading.skin->RedrawAll();
    EXPECT_EQ(Pixel(f, 5, 5), StateColour(0, 1));
}

TEST(Button, AResizeDuringAFadeStopsIt) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" AlphaTransition=\"true\" AlphaTransitionSpeed=\"50\"")));
    XButton* b = host.Get<XButton>(L"b");
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    ASSERT_TRUE(b->Transition().running);
    // The new rectangle is 30 px wide, wider than the 20 px the fade began with.
    const RECT bigger{10, 10, 40, 20};
    b->SetRect(&bigger);
    // The first tick after the resize ends the fade and gives up its timer.
    b->OnTimer();
    EXPECT_FALSE(b->Transition().running);
    EXPECT_FALSE(b->HoldsTimer());
}

TEST(Button, ANewFadeReplacesTheTimerOfTheOldOne) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" AlphaTransition=\"true\" AlphaTransitionSpeed=\"40\"")));
    XButton* b = host.Get<XButton>(L"b");
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    ASSERT_TRUE(b->Transition().running);
    // The press starts a fade toward the pressed column while the hover fade still runs; it starts
    // over at alpha 40, the set speed.
    host.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);  // a second fade before the first ended
    EXPECT_TRUE(b->Transition().running);
    EXPECT_EQ(b->Transition().alpha, 40);
    EXPECT_TRUE(b->HoldsTimer());
    // Each fade started its own timer, yet the button holds only one at a time.
    EXPECT_EQ(XButtonTestPeer(*b).TimersStarted(), 2);
    // Each tick advances one step: seven ticks end the fade (40 * 7 > 254).
    for (int i = 0; i < 6; ++i) b->OnTimer();
    EXPECT_FALSE(b->Transition().running);
    EXPECT_FALSE(b->HoldsTimer());
    // The fade ends on the pressed column because the button is still held.
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 2));
}

TEST(Button, ButtonsDestroyedOutsideAnUnloadLeaveNoTimerOrFade) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\"")));
    XSkinTimeMan& time = host.skin->TimeMan();
    XSkinCreateParam* params = &host.skin->Params();
    // A button and two classes built on it, made outside any load.
    AControlBase* controls[] = {new XButton(params), new XCheckBox(params), new XComboBox(params)};
    for (AControlBase* c : controls) {
        c->SetOwnerSkin(host.skin.get());
        AControlBaseTestPeer(*c).common().id = 7777;
        // Each is registered under id 7777 so the time manager can address its timer and fade.
        ASSERT_TRUE(host.skin->Ids().RegisterControl(7777, c));
        c->SetTimer(1000);
        // 1 confirms the fade started, so the counts below test its removal.
        ASSERT_EQ(1, time.AlphaTransition(7777, 0, 10));
        // The id is unregistered before the delete, so the counts of zero show the destruction
        // itself cleared the timer and the fade.
        host.skin->Ids().UnregisterControl(7777);
        delete c;
        EXPECT_EQ(0u, XSkinTimeManTestPeer(time).ControlTimerCount());
        EXPECT_EQ(0u, XSkinTimeManTestPeer(time).TransitionCount());
    }
}

TEST(Button, NoTransitionsForbidsFades) {
    ControlsHost host;
    // The skin-wide flag is set before the load and outweighs the button's own AlphaTransition.
    host.params.noAlphaTransition = 1;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" AlphaTransition=\"true\"")));
    XButton* b = host.Get<XButton>(L"b");
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    EXPECT_FALSE(b->Transition().running);
    // The hover look appears at once, with no mix.
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 1));
}

TEST(Button, BuiltInDefaultDrawsWithSystemColoursAndNoneDrawsNothing) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"default\" Width=\"60\" Height=\"24\"") +
                              L"<Button Name=\"n\" Align=\"fixed\" Left=\"100\" Top=\"10\" Width=\"20\" Height=\"20\" "
                              L"Image=\"none\" Text=\"x\"/>"));
    XButton* b = host.Get<XButton>(L"b");
    // The built-in default image draws as type 7, the number fillframe has in the table above.
    EXPECT_EQ(b->DrawType(), 7);
    // Visual styles are off here: the face is the system's button face.
    const uint32_t face = ::GetSysColor(COLOR_BTNFACE) | 0xFF000000u;
    // A pixel near the centre of the 60 x 24 face.
    EXPECT_EQ(Pixel(b, 30, 12), face);
    XButton* n = host.Get<XButton>(L"n");
    // Image none leaves the button transparent at this pixel even though it has text.
    EXPECT_EQ(Pixel(n, 10, 10) >> 24, 0u);
}

}  // namespace

namespace {

TEST(Button, FocusWindowCarriesTheTextAndSpaceClicks) {
    ControlsHost host;
    // Keyboard mode 2 with a shown window gives each tab-stop button a focus window; a button with
    // TabStop false gets none.
    host.params.keyboardMode = 2;
    ::ShowWindow(host.host, SW_SHOWNA);
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" ID=\"go\" Text=\"Go\"") +
                              L"<Button Name=\"off\" TabStop=\"false\" Align=\"fixed\" Left=\"50\" Top=\"10\" Image=\"strip.png\"/>"));
    XButton* b = host.Get<XButton>(L"b");
    ASSERT_NE(b->FocusWindow(), nullptr);
    EXPECT_EQ(host.Get<XButton>(L"off")->FocusWindow(), nullptr);
    wchar_t title[32] = {};
    ::GetWindowTextW(b->FocusWindow()->Handle(), title, 32);
    EXPECT_STREQ(title, L"Go");
    host.Commands();
    ::SetFocus(b->FocusWindow()->Handle());
    ::SendMessageW(b->FocusWindow()->Handle(), WM_SETFOCUS, 0, 0);
    // Focus shows the hover column.
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 1));
    ::SendMessageW(b->FocusWindow()->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    // Space on the focus window posts the button's id, as a click would.
    EXPECT_EQ(host.Commands(), std::vector<UINT>{b->Common().id});
}

TEST(Button, FadeRunsOnTheRealTimer) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(FixedButton(L"Image=\"strip.png\" AlphaTransition=\"true\" AlphaTransitionSpeed=\"32\"")));
    XButton* b = host.Get<XButton>(L"b");
    host.Mouse(WM_MOUSEMOVE, 15, 15);
    ASSERT_TRUE(b->Transition().running);
    // Eight 30 ms steps; Wine's timers are coarse, so allow a generous time.
    EXPECT_TRUE(nftest::PumpMessagesUntil(3000, [&] { return !b->Transition().running; }));
    // At the end of the fade the hover column shows and no timer remains.
    EXPECT_EQ(Pixel(b, 5, 5), StateColour(0, 1));
    EXPECT_FALSE(b->HoldsTimer());
}

}  // namespace
