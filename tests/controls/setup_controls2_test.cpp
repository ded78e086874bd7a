// The setup program's build of the hosted window and the slider: the smaller
// colour subclasser (its own property, edit and static colours only), the
// reduced slider (no Pos, ImageD, ReverseWheel or wheel) and the frame checks.
#include <gtest/gtest.h>
#include <windows.h>

#include "Controls2Fixture.h"
#include "setup/XPngSimple.h"
#include "skin/values/XSkinError.h"

using c2test::Host;

namespace {

// Registers the setup program's image decoders at static start-up, before any test loads PNG
// files.
struct Decoders {
    Decoders() { RegisterSetupImageDecoders(); }
} g_decoders;

// Sends a control-colour message to the host with a memory DC whose background is first set to
// RGB(4, 5, 6). It returns the background colour the handler leaves behind, so an unhandled
// message gives back that starting colour. The handler's LRESULT, a brush when the message is
// handled, goes to *answer.
COLORREF Background(HWND host, UINT message, HWND window, LRESULT* answer) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetBkColor(dc, RGB(4, 5, 6));
    *answer = ::SendMessageW(host, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window));
    // Read before DeleteDC, because the DC is gone after it.
    const COLORREF c = ::GetBkColor(dc);
    ::DeleteDC(dc);
    return c;
}

}  // namespace

TEST(SetupHostedWindow, SmallerSubclasserAnswersEditAndStaticColoursOnly) {
    EXPECT_STREQ(XSkinControlSubClasser::PropertyName(), L"XSKINEDITSUBCLASSERPROP");
    Host h;
    // Dark mode is switched on, and still no dark colours may answer.
    h.params.darkMode = 1;
    ASSERT_TRUE(h.LoadBody(
        L"<Window Name='e' WindowClass='Edit' EditBkgndColor='#ff0000' Align='fixed' Width='80' Height='20'/>"
        L"<Window Name='c' WindowClass='ComboBox' WindowStyle='WS_CHILD,WS_VISIBLE,CBS_DROPDOWN' "
        L"EditBkgndColor='#00ff00' Align='fixed' Top='30' Width='80' Height='100'/>"));
    HWND edit = h.Get<XWindow>(L"e")->GetWindowHandle();
    HWND combo = h.Get<XWindow>(L"c")->GetWindowHandle();
    // Only the edit subclasser's property is on the host, not the control subclasser's.
    ASSERT_NE(::GetPropW(h.host, L"XSKINEDITSUBCLASSERPROP"), nullptr);
    EXPECT_EQ(::GetPropW(h.host, L"XSKINCONTROLSUBCLASSERPROP"), nullptr);
    LRESULT answer = 0;
    // '#ff0000' is red, and a COLORREF is 0x00BBGGRR, so red reads back as 0x0000FF. The nonzero
    // answer is the brush the handler returned.
    EXPECT_EQ(Background(h.host, WM_CTLCOLOREDIT, edit, &answer), 0x0000FFu);
    EXPECT_NE(answer, 0);
    // No look-up through the combo box, no list colours, no dark records.
    HWND inner = ::FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_NE(inner, nullptr);
    // The edit inside the combo box is not the window the skin registered, so the combo's green
    // EditBkgndColor is not applied to it.
    EXPECT_NE(Background(h.host, WM_CTLCOLOREDIT, inner, &answer), 0x00FF00u);
    // With dark mode on, the list colour message for the combo box still does not give 0x202020.
    EXPECT_NE(Background(h.host, WM_CTLCOLORLISTBOX, combo, &answer), 0x202020u);
    EXPECT_EQ(h.Get<XWindow>(L"c")->ColorParent(), h.host);  // from its own colours only
}

TEST(SetupSlider, ReadsOnlyItsAttributesAndIgnoresTheWheel) {
    Host h;
    h.Write(L"track.png", c2test::FlatPng(200, 20, 0xFF0000A0u));
    const uint32_t thumb[4] = {0xFFC00001u, 0xFFC00002u, 0xFFC00003u, 0xFFC00004u};
    h.Write(L"thumb.png", c2test::StripPng(10, 10, thumb));
    h.Write(L"odd.png", c2test::FlatPng(101, 10, thumb[0]));
    // Pos, ReverseWheel and ImageD are written but not read in this build, so even the missing
    // ImageD file does not fail the load.
    ASSERT_TRUE(h.LoadBody(L"<Slider Name='s' Image='track.png' ThumbImage='thumb.png' ImageD='missing.png' "
                           L"Pos='7' ReverseWheel='1' Max='10' Align='fixed' Width='200' Height='20'/>"));
    XSlider* s = h.Get<XSlider>(L"s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Pos(), 0);
    EXPECT_FALSE(s->ReverseWheel());
    // The wheel is not handled: the handler returns 0 and the position stays.
    EXPECT_EQ(s->OnMouseWheel(0, 120, POINT{100, 10}), 0);
    EXPECT_EQ(s->Pos(), 0);
    // The 10 px thumb leaves 190 px of travel from x = 5 to 195 over 0..10, so x = 100 gives (100
    // - 5) / 19 = 5.
    h.Mouse(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
    EXPECT_EQ(s->Pos(), 5);
    h.Mouse(WM_LBUTTONUP, 100, 10);

    struct Case {
        const wchar_t* attributes;
        uint32_t code;
    };
    // Each row needs only the track and the odd strip. The 101 px strip does not divide into four
    // equal state columns.
    const Case cases[] = {
        {L"ThumbImage='odd.png'", kSkinErrFileOpen},             // a strip not in four states
        {L"ImageType='fillframe'", kSkinErrImageSize3},         // 200 x 20 is no nine-grid
        {L"ImageType='hframe'", kSkinErrImageSize3},
        {L"Direction='Vertical'", kSkinErrPropertyValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(skintest::Utf8(c.attributes));
        // A fresh host for each case, with no thumb.png written: no case needs it.
        Host bad;
        bad.Write(L"track.png", c2test::FlatPng(200, 20, 0xFF0000A0u));
        bad.Write(L"odd.png", c2test::FlatPng(101, 10, thumb[0]));
        EXPECT_FALSE(bad.LoadBody(L"<Slider Image='track.png' " + std::wstring(c.attributes) + L"/>"));
        EXPECT_EQ(bad.ErrorCode(), c.code);
    }
}
