// The skin's host window: the frame hit test, mouse, wheel and key routing,
// hover notices, capture and focus, sizing, the full-screen handler, DPI
// changes, and the host subclasses coming and going in any order.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SkinHostFixture.h"
#include "SkinImageFiles.h"
#include "foundation/XWndSubclass.h"
#include "skin/SkinSeams.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/core/XSkinHostSubclass.h"
#include "skin/core/XSkinMessages.h"

using namespace skintest;

namespace {

// Stored in screen coordinates once CursorScope has run ClientToScreen on it; FakeCursor hands it
// to the skin in place of the real cursor position.
POINT g_cursor{};  // client coordinates of the test host at (0, 0)
// Same shape as GetCursorPos: copies g_cursor into the caller's point and always reports success,
// so the skin sees whatever position the test last set.
BOOL FakeCursor(POINT* p) {
    *p = g_cursor;
    return TRUE;
}

// Places the fake cursor at a client point of the given host and points the cursorPos seam at
// FakeCursor. The seams member is built before the constructor body runs, so the assignment goes
// to this object's override.
struct CursorScope {
    explicit CursorScope(HWND host, POINT client) {
        g_cursor = client;
        ::ClientToScreen(host, &g_cursor);
        seams->cursorPos = FakeCursor;
    }
    SkinSeamsOverride seams;
};

// Client-area mouse messages carry x in the low word and y in the high word of lParam; MAKELPARAM
// packs them in that order.
LPARAM Pt(int x, int y) { return MAKELPARAM(x, y); }

// WM_NCHITTEST and the non-client button messages carry screen coordinates, so the client point is
// converted against the host before packing.
LPARAM ScreenPt(HWND host, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(host, &p);
    return MAKELPARAM(p.x, p.y);
}

// Notifications posted to the host, in order (drains the queue).
std::vector<std::pair<UINT, WPARAM>> TakeNotifications(HWND host) {
    // PeekMessageW with PM_REMOVE and no range takes every message queued for the host, so
    // anything other than the two hover notices is thrown away. The tests call this once after
    // loading to start from an empty queue.
    std::vector<std::pair<UINT, WPARAM>> out;
    MSG msg;
    while (::PeekMessageW(&msg, host, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_XSKINNOTIFY_MOUSEOVER || msg.message == WM_XSKINNOTIFY_MOUSELEAVE)
            out.emplace_back(msg.message, msg.wParam);
    }
    return out;
}

// Records what reaches the host's procedure below the skin's subclass.
class HostRecorder : public XWndSubclass {
public:
    // Every message code that gets this far, in arrival order, repeats kept, so a test can count
    // duplicates as well as look for one.
    std::vector<UINT> seen;

protected:
    // Returning false never handles the message: it goes on down to the window's own procedure,
    // and the recorder only watches.
    bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) override {
        seen.push_back(msg);
        return false;
    }
};

// Linear search of the recorded codes; the lists stay short in these tests.
bool Saw(const std::vector<UINT>& seen, UINT msg) {
    for (UINT m : seen)
        if (m == msg) return true;
    return false;
}

// The background fills a 400 by 300 host. NcHit 1 and 2 come back as HTCLIENT and HTCAPTION in the
// table below, though the check box's value never does. "edge" spans x 150 to 210 and y 280 to
// 300, so it touches the bottom edge inside the 4-pixel sizing band.
const wchar_t* kFrameBody =
    L"<Static Name='bg' Align='client' NcHit='2'>"
    L"<Button Name='btn' Align='fixed' Left='100' Top='100' Width='50' Height='50' NcHit='1'/>"
    L"<CheckBox Name='chk' Align='fixed' Left='200' Top='100' Width='50' Height='50' NcHit='2'/>"
    L"<Button Name='edge' Align='fixed' Left='150' Top='280' Width='60' Height='20'/>"
    L"</Static>";

// One row of the hit-test table; a frame size of 0 falls back to the system frame and a corner
// size of 0 falls back to the default corner.
struct HitCase {
    const char* name;
    int dpi;
    uint32_t frameWidth, frameHeight, corner;
    // 1 turns on the sizing bands; with 0, points on the borders fall through to the controls and
    // the background.
    uint32_t resizable;
    bool background;  // the background Static answers HTCAPTION
    POINT point;
    int expected;     // -1: HTLEFT etc. computed from the system frame below
};

class FrameHitTest : public ::testing::TestWithParam<HitCase> {};

// The host is 400 by 300 client pixels. The point is tested twice: directly in client coordinates,
// and through WM_NCHITTEST after conversion to screen coordinates.
TEST_P(FrameHitTest, AnswersBordersCornersControlsAndTheBackground) {
    const HitCase& c = GetParam();
    SkinHost h(400, 300);
    // Frame and corner parameters scale with dpi/96. With frameWidth 10, x 12 is past the band at
    // 96 DPI (HTCAPTION) but inside the 15-pixel band at 144 (HTLEFT). frameHeight 20 becomes 30
    // at 144, which takes y 28 into HTTOP, and the default corner grows from 16 to 24, turning (2,
    // 20) from HTLEFT into HTTOPLEFT.
    h.params.dpi = static_cast<uint32_t>(c.dpi);
    h.params.resizableFrame = c.resizable;
    h.params.frameWidth = c.frameWidth;
    h.params.frameHeight = c.frameHeight;
    h.params.cornerSize = c.corner;
    std::wstring body = kFrameBody;
    // The search string is ten characters long. find returns its first match, which is the
    // background Static's attribute because that element opens the body, so the check box keeps
    // its own NcHit.
    if (!c.background) body.replace(body.find(L" NcHit='2'"), 10, L"");
    ASSERT_TRUE(h.LoadXml(SkinXml(body))) << h.Error().error.code;
    EXPECT_EQ(h.skin->NcHitTest(c.point), c.expected);
    // The same through the window message; 0 leaves it to the system.
    const LRESULT viaMessage =
        ::SendMessageW(h.host, WM_NCHITTEST, 0, ScreenPt(h.host, c.point.x, c.point.y));
    // A direct result of 0 means no control answered; the message path then gives back HTCLIENT
    // instead of 0.
    if (c.expected) EXPECT_EQ(viaMessage, c.expected);
    else EXPECT_EQ(viaMessage, HTCLIENT);
}

// The test prefix gives SM_CXFRAME = SM_CYFRAME = 4 (read at run time by the
// code): the default bands are 4 pixels, corners 16 at 96 DPI and 24 at 144.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameHitTest,
    ::testing::Values(
        HitCase{"LeftEdge", 96, 0, 0, 0, 1, true, {2, 40}, HTLEFT},
        HitCase{"BottomRight", 96, 0, 0, 0, 1, true, {398, 298}, HTBOTTOMRIGHT},
        HitCase{"Background", 96, 0, 0, 0, 1, true, {200, 150}, HTCAPTION},
        HitCase{"NoBackgroundValue", 96, 0, 0, 0, 1, false, {200, 150}, 0},
        HitCase{"NotResizable", 96, 0, 0, 0, 0, true, {2, 40}, HTCAPTION},
        HitCase{"CornerAt96", 96, 0, 0, 0, 1, true, {2, 20}, HTLEFT},
        HitCase{"CornerAt144", 144, 0, 0, 0, 1, true, {2, 20}, HTTOPLEFT},
        HitCase{"TopBand", 96, 0, 0, 0, 1, true, {200, 3}, HTTOP},
        HitCase{"BorderParameterAt96", 96, 10, 20, 0, 1, true, {12, 150}, HTCAPTION},
        HitCase{"BorderParameterAt144", 144, 10, 20, 0, 1, true, {12, 150}, HTLEFT},
        HitCase{"TopParameterAt96", 96, 10, 20, 0, 1, true, {200, 28}, HTCAPTION},
        HitCase{"TopParameterAt144", 144, 10, 20, 0, 1, true, {200, 28}, HTTOP},
        HitCase{"CornerParameter", 96, 0, 0, 30, 1, true, {25, 2}, HTTOPLEFT},
        HitCase{"NoCornerParameter", 96, 0, 0, 0, 1, true, {25, 2}, HTTOP},
        HitCase{"ButtonValue", 96, 0, 0, 0, 1, true, {120, 120}, HTCLIENT},
        HitCase{"CheckBoxNeverAnswers", 96, 0, 0, 0, 1, true, {220, 120}, 0},
        // A button against the bottom edge leaves the sizing band to the frame.
        HitCase{"ButtonInTheBottomBand", 96, 0, 0, 0, 1, true, {180, 298}, HTBOTTOM},
        HitCase{"ButtonAboveTheBand", 96, 0, 0, 0, 1, true, {180, 290}, 0},
        HitCase{"ButtonInTheBandNotResizable", 96, 0, 0, 0, 0, true, {180, 298}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Three columns under RTL: "a" docks left in the file, so right on screen.
const wchar_t* kRtlBody =
    L"<Static Name='a' Align='left' Width='50'/>"
    L"<Static Name='b' Align='client'>"
    L"<Static Name='b1' Align='left' Width='100'><Static Name='b2' Align='client'/></Static>"
    L"</Static>";

// A 300-pixel host: "a" is 50 wide and mirrors to 250..300, "b" fills the rest, and "b1" (with
// "b2" filling it) mirrors to 150..250. Clicks are mirrored before routing, but the wheel uses the
// cursor position unmirrored.
TEST(SkinHostInput, RightToLeftClicksAreMirroredAndTheWheelIsNotAndClimbs) {
    SkinHost h(300, 100);
    h.params.rtl = 1;
    ASSERT_TRUE(h.LoadXml(SkinXml(kRtlBody)));
    StubControl *a = h.Stub(L"a"), *b = h.Stub(L"b"), *b1 = h.Stub(L"b1"), *b2 = h.Stub(L"b2");
    // Rect() is read in skin coordinates after mirroring, so the docked-left "a" sits at the right
    // end.
    ASSERT_EQ(a->Rect().left, 250);
    ASSERT_EQ(b1->Rect().left, 150);

    // Client x 10 is skin x 290: the control docked on the right.
    ::SendMessageW(h.host, WM_LBUTTONDOWN, MK_LBUTTON, Pt(10, 20));
    ASSERT_TRUE(a->Called(L"OnLButtonDown"));
    // The control gets the point relative to its own rectangle: 290 - 250 = 40.
    EXPECT_EQ(a->points.back().x, 40);
    EXPECT_EQ(a->points.back().y, 20);
    EXPECT_FALSE(b->Called(L"OnLButtonDown"));

    // The wheel takes the cursor as it is: client x 200 is inside b1/b2.
    b->wheelResult = 1;
    CursorScope cursor(h.host, POINT{200, 30});
    // The wheel lParam is 0 on purpose: the position comes from the cursor seam, not from the
    // message.
    EXPECT_EQ(::SendMessageW(h.host, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 0);
    ASSERT_TRUE(b2->Called(L"OnMouseWheel"));
    ASSERT_TRUE(b1->Called(L"OnMouseWheel"));
    ASSERT_TRUE(b->Called(L"OnMouseWheel"));
    EXPECT_FALSE(a->Called(L"OnMouseWheel"));
    // Each gets the point relative to its own rectangle.
    EXPECT_EQ(b2->points.back().x, 200 - b2->Rect().left);
    // b1 starts at 150, so client x 200 is 50 inside it; b starts at 0 and gets 200 unchanged.
    EXPECT_EQ(b1->points.back().x, 50);
    EXPECT_EQ(b->points.back().x, 200);

    // Nobody handles a horizontal wheel: it reaches the root and is passed on.
    b->wheelResult = 0;
    // The last argument asks for the horizontal wheel. No control returns nonzero for it, so the
    // root returns 0 and the event is left to the host. The cursor scope from above is still
    // active, so the same chain is walked.
    EXPECT_EQ(h.skin->OnMouseWheel(0, 120, true), 0);
    EXPECT_TRUE(b->Called(L"OnMouseHWheel"));
}

// Two 50-pixel buttons stacked from the top of the client area: "top" covers y 0..50 and "plain" y
// 50..100. Only "top" has a named ID.
const wchar_t* kTwoButtons =
    L"<Button Name='top' Align='top' Height='50' ID='IDC_TOP'/>"
    L"<Button Name='plain' Align='top' Height='50'/>";

// While a control holds the skin's capture, the host also holds the system capture. Releases and
// moves go to the captured control wherever the mouse is, but presses are still routed by
// position.
TEST(SkinHostInput, CaptureTakesReleasesAndMovesButNotPresses) {
    SkinHost h(200, 200);
    ASSERT_TRUE(h.LoadXml(SkinXml(kTwoButtons)));
    StubControl *top = h.Stub(L"top"), *plain = h.Stub(L"plain");
    h.skin->SetCapture(top);
    EXPECT_EQ(::GetCapture(), h.host);

    ::SendMessageW(h.host, WM_LBUTTONUP, 0, Pt(10, 160));  // below both
    ASSERT_TRUE(top->Called(L"OnLButtonUp"));
    // "top" starts at y 0, so the point it gets equals the client y even though 160 is outside
    // both buttons.
    EXPECT_EQ(top->points.back().y, 160);
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 70));
    EXPECT_EQ(top->calls.back(), L"OnMouseMove");
    EXPECT_FALSE(plain->Called(L"OnMouseMove"));
    ::SendMessageW(h.host, WM_RBUTTONDOWN, 0, Pt(10, 70));
    EXPECT_TRUE(plain->Called(L"OnRButtonDown"));
    EXPECT_FALSE(top->Called(L"OnRButtonDown"));

    // Releasing with nullptr also releases the system capture, after which routing is purely
    // positional again.
    h.skin->SetCapture(nullptr);
    EXPECT_EQ(::GetCapture(), nullptr);
    ::SendMessageW(h.host, WM_LBUTTONUP, 0, Pt(10, 70));
    EXPECT_TRUE(plain->Called(L"OnLButtonUp"));
}

// Both stubs accept focus. A press on a focusable control moves the focus to it and sends
// KillFocus to the old holder; a press where no control lies clears the focus.
TEST(SkinHostInput, APressOnTheBackgroundDropsTheFocusAndOnAControlMovesIt) {
    SkinHost h(200, 200);
    ASSERT_TRUE(h.LoadXml(SkinXml(kTwoButtons)));
    StubControl *top = h.Stub(L"top"), *plain = h.Stub(L"plain");
    top->focusable = plain->focusable = 1;
    ::SendMessageW(h.host, WM_LBUTTONDOWN, MK_LBUTTON, Pt(10, 10));
    EXPECT_EQ(h.skin->FocusControl(), top);
    ::SendMessageW(h.host, WM_LBUTTONDOWN, MK_LBUTTON, Pt(10, 60));
    EXPECT_EQ(h.skin->FocusControl(), plain);
    EXPECT_EQ(top->calls.back(), L"KillFocus");
    ::SendMessageW(h.host, WM_LBUTTONDOWN, MK_LBUTTON, Pt(10, 150));  // no control there
    EXPECT_EQ(h.skin->FocusControl(), nullptr);
    EXPECT_EQ(plain->calls.back(), L"KillFocus");
}

// MOUSEOVER is posted only for a control with a nonzero ID and carries that ID in wParam.
// MOUSELEAVE is posted for any control, with 0 for one without an ID.
TEST(SkinHostInput, MouseOverIsPostedForNamedIdsAndMouseLeaveForEveryControl) {
    SkinHost h(200, 200);
    ASSERT_TRUE(h.LoadXml(SkinXml(kTwoButtons)));
    UINT id = 0;
    // IDC_TOP gets its number when the skin loads the Button's ID attribute, so it is looked up
    // here instead of being assumed.
    ASSERT_TRUE(h.skin->Ids().LookupName(L"IDC_TOP", &id));

    // Drains anything the load or first layout may have queued, so the counts below are only from
    // these moves.
    TakeNotifications(h.host);

    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 60));  // over "plain", id 0
    EXPECT_TRUE(TakeNotifications(h.host).empty());
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 10));  // over "top"
    const auto moved = TakeNotifications(h.host);
    // Moving from "plain" onto "top" posts the leave for the old control before the arrival at the
    // new one.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], std::make_pair(WM_XSKINNOTIFY_MOUSELEAVE, WPARAM(0)));
    EXPECT_EQ(moved[1], std::make_pair(WM_XSKINNOTIFY_MOUSEOVER, WPARAM(id)));
    EXPECT_TRUE(h.Stub(L"plain")->Called(L"OnMouseLeave"));

    // The mouse leaves the window: every hovered control is told.
    CursorScope outside(h.host, POINT{-50, -50});
    ::SendMessageW(h.host, WM_MOUSELEAVE, 0, 0);
    const auto left = TakeNotifications(h.host);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], std::make_pair(WM_XSKINNOTIFY_MOUSELEAVE, WPARAM(id)));
    EXPECT_EQ(h.Stub(L"top")->calls.back(), L"OnMouseLeave");
}

// Hover notices follow changes of the control under the mouse: several moves within "top" post
// nothing after the first arrival, and each crossing posts one leave and, for a named ID, one
// arrival.
TEST(SkinHostInput, MouseOverIsPostedWhenTheMouseComesOntoAControlNotOnEveryMove) {
    SkinHost h(200, 200);
    ASSERT_TRUE(h.LoadXml(SkinXml(kTwoButtons)));
    UINT id = 0;
    ASSERT_TRUE(h.skin->Ids().LookupName(L"IDC_TOP", &id));
    TakeNotifications(h.host);
    const auto over = std::make_pair(WM_XSKINNOTIFY_MOUSEOVER, WPARAM(id));
    const auto leftTop = std::make_pair(WM_XSKINNOTIFY_MOUSELEAVE, WPARAM(id));
    const auto leftPlain = std::make_pair(WM_XSKINNOTIFY_MOUSELEAVE, WPARAM(0));
    using Notices = std::vector<std::pair<UINT, WPARAM>>;

    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 10));
    EXPECT_EQ(TakeNotifications(h.host), Notices{over});
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(12, 11));  // still over "top"
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(14, 12));
    EXPECT_TRUE(TakeNotifications(h.host).empty());
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 60));  // onto "plain" and back
    EXPECT_EQ(TakeNotifications(h.host), Notices{leftTop});
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 10));
    // Coming back from "plain" posts plain's leave (ID 0) and then the arrival at "top"; the
    // braces keep the vector from being read as two macro arguments.
    EXPECT_EQ(TakeNotifications(h.host), (Notices{leftPlain, over}));

    // Out of the window and in again: an arrival as well.
    {
        // Scoped so the fake cursor is back over the window, or the seam is released, before the
        // next move re-enters.
        CursorScope outside(h.host, POINT{-50, -50});
        ::SendMessageW(h.host, WM_MOUSELEAVE, 0, 0);
    }
    EXPECT_EQ(TakeNotifications(h.host), Notices{leftTop});
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 10));
    EXPECT_EQ(TakeNotifications(h.host), Notices{over});
}

// The recorder is attached before the skin loads, so the skin's subclass runs first and the
// recorder sees only what the skin passes down. With a resizable frame, (2, 40) lies in the
// 4-pixel left band: the press goes to the host instead of the controls.
TEST(SkinHostInput, APressOnAResizeBorderIsNotRoutedButReachesTheHost) {
    SkinHost h(400, 300);
    HostRecorder below;
    ASSERT_TRUE(below.Attach(h.host));
    h.params.resizableFrame = 1;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name='bg' Align='client'/>")));
    StubControl* bg = h.Stub(L"bg");
    ::SendMessageW(h.host, WM_LBUTTONDOWN, MK_LBUTTON, Pt(2, 40));
    EXPECT_FALSE(bg->Called(L"OnLButtonDown"));
    EXPECT_TRUE(Saw(below.seen, WM_LBUTTONDOWN));
    ::SendMessageW(h.host, WM_LBUTTONDOWN, MK_LBUTTON, Pt(200, 150));
    EXPECT_TRUE(bg->Called(L"OnLButtonDown"));
    // A non-client press a control takes is not passed on.
    below.seen.clear();
    ::SendMessageW(h.host, WM_NCLBUTTONDOWN, HTCLIENT, ScreenPt(h.host, 200, 150));
    EXPECT_FALSE(Saw(below.seen, WM_NCLBUTTONDOWN));
}

// A control that records its keys.
class KeyStub : public StubControl {
public:
    using StubControl::StubControl;
    // Returns 1 only for the space bar, which marks it handled; other keys return 0 and go on to
    // the host.
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override {
        keys.push_back({key, repeat, flags});
        return key == VK_SPACE ? 1 : 0;
    }
    // Returning 1 lets the skin make this control the focus holder.
    int SetFocus() override { return 1; }
    struct Key {
        UINT key, repeat, flags;
    };
    std::vector<Key> keys;
};

// The custom tag has to be registered between writing the file and loading it, which is why this
// test uses Write and Load instead of LoadXml.
TEST(SkinHostInput, KeysGoToTheFocusedControl) {
    SkinHost h(200, 100);
    HostRecorder below;
    ASSERT_TRUE(below.Attach(h.host));
    h.Write(L"Skin.xml", SkinXml(L"<Key Name='k' Align='client'/>"));
    h.skin->RegisterCustomTag(L"Key", [](void*, XXSkin* s) -> AControlBase* { return new KeyStub(s); }, nullptr);
    ASSERT_TRUE(h.Load());
    auto* key = dynamic_cast<KeyStub*>(h.Stub(L"k"));
    ASSERT_NE(key, nullptr);
    ::SendMessageW(h.host, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(key->keys.empty());  // no focus yet
    h.skin->SetFocusControl(key);
    below.seen.clear();
    // The handled space bar returns 1 from the window message and stops at the skin; the unhandled
    // 'A' below goes down to the recorder.
    EXPECT_EQ(::SendMessageW(h.host, WM_KEYDOWN, VK_SPACE, 0x00390001), 1);
    EXPECT_FALSE(Saw(below.seen, WM_KEYDOWN));
    ::SendMessageW(h.host, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(Saw(below.seen, WM_KEYDOWN));
    // Two entries: the space bar and the 'A' after the focus was set. The 'A' sent before the
    // focus was set was never delivered.
    ASSERT_EQ(key->keys.size(), 2u);
    EXPECT_EQ(key->keys[0].key, static_cast<UINT>(VK_SPACE));
    EXPECT_EQ(key->keys[0].repeat, 0u);
    EXPECT_EQ(key->keys[0].flags, 0u);
}

// With customFrame set, WM_NCCALCSIZE returns 0 and leaves the proposed rectangle as it is, so the
// client area covers the whole window with no non-client border.
TEST(SkinHostFrame, ACustomFrameMakesTheWholeWindowClientArea) {
    SkinHost h(300, 200);
    h.params.customFrame = 1;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align='client'/>")));
    NCCALCSIZE_PARAMS nc{};
    nc.rgrc[0] = RECT{10, 10, 310, 210};
    EXPECT_EQ(::SendMessageW(h.host, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&nc)), 0);
    const RECT whole{10, 10, 310, 210};
    EXPECT_TRUE(::EqualRect(&nc.rgrc[0], &whole));
}

// The search for a cursor walks from the deepest control under the point but passes over controls
// with IgnoreMouseEvent. At (50, 50) that skips "glass" and reaches "hand", whose IDC_HAND is set
// and the message answered TRUE.
TEST(SkinHostInput, TheCursorComesFromTheControlUnderItThatTakesMouseEvents) {
    SkinHost h(200, 100);
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name='hand' Align='left' Width='100' Cursor='IDC_HAND'>"
                                  L"<Static Name='glass' Align='client' IgnoreMouseEvent='1'/></Static>"
                                  L"<Static Name='plain' Align='client'/>")));
    {
        CursorScope cursor(h.host, POINT{50, 50});  // over "glass", which the search passes over
        EXPECT_EQ(::SendMessageW(h.host, WM_SETCURSOR, reinterpret_cast<WPARAM>(h.host),
                                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  TRUE);
        EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
    }
    // "plain" has no Cursor attribute, so the skin leaves WM_SETCURSOR to the host's default
    // handling. Clearing the cursor first means a hand left over from the block above cannot make
    // the check pass.
    CursorScope cursor(h.host, POINT{150, 50});  // a control without a cursor: the host decides
    ::SetCursor(nullptr);
    ::SendMessageW(h.host, WM_SETCURSOR, reinterpret_cast<WPARAM>(h.host), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
}

// WM_PARENTNOTIFY with WM_LBUTTONDOWN means a native child window was clicked; the skin then drops
// its own focus and sends KillFocus, so two controls never both look focused.
TEST(SkinHostInput, AClickInANativeChildWindowTakesTheSkinsFocus) {
    SkinHost h(200, 100);
    ASSERT_TRUE(h.LoadXml(SkinXml(kTwoButtons)));
    StubControl* top = h.Stub(L"top");
    top->focusable = 1;
    h.skin->SetFocusControl(top);
    ASSERT_EQ(h.skin->FocusControl(), top);
    ::SendMessageW(h.host, WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), MAKELPARAM(5, 5));
    EXPECT_EQ(h.skin->FocusControl(), nullptr);
    EXPECT_EQ(top->calls.back(), L"KillFocus");
}

// Minimising lays the skin out at a zero size without destroying its controls; restoring lays them
// out again at the client width.
TEST(SkinHostSize, AMinimisedHostLaysOutAtZeroAndKeepsItsControls) {
    SkinHost h(300, 200);
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name='s' Align='top' Height='40'/>")));
    ::ShowWindow(h.host, SW_SHOWNORMAL);
    EXPECT_EQ(h.Stub(L"s")->Rect().right, 300);
    ::ShowWindow(h.host, SW_MINIMIZE);
    // The skin's own rectangle is empty while minimised, and each child is laid out to zero width
    // rather than kept at its last size.
    EXPECT_TRUE(::IsRectEmpty(&h.skin->Rect()));
    ASSERT_NE(h.Stub(L"s"), nullptr);
    EXPECT_EQ(h.Stub(L"s")->Rect().right - h.Stub(L"s")->Rect().left, 0);
    ::ShowWindow(h.host, SW_RESTORE);
    RECT client{};
    ::GetClientRect(h.host, &client);
    EXPECT_EQ(h.skin->Rect().right, client.right);
    EXPECT_EQ(h.Stub(L"s")->Rect().right, client.right);
}

// ---- Full-screen handler ----

RECT g_taskbar{};
// Doubles as the seam's return value: true means the taskbar auto-hides, and g_taskbar then gives
// its edge.
bool g_autoHide = false;
// Stands in for the taskbar query: fills in the rectangle and returns the auto-hide flag. The
// tests set both globals before the handler is created.
bool FakeTaskbar(RECT* r) {
    *r = g_taskbar;
    return g_autoHide;
}

// One taskbar layout: whether it auto-hides, its rectangle on a 1920 by 1080 screen, and the
// expected one-pixel shift of the maximised client rectangle.
struct TaskbarCase {
    const char* name;
    bool autoHide;
    RECT taskbar;
    // Order is left, top, right, bottom. A negative right or bottom and a positive left or top
    // each mean one pixel given up on that side.
    RECT gap;  // added to the inset rectangle
};

class FullscreenTaskbar : public ::testing::TestWithParam<TaskbarCase> {};

// Maximised, the window keeps its normal frame styles and has no region. WM_NCCALCSIZE insets the
// monitor-sized rectangle by f, the system frame plus padded border, on every side. With an
// auto-hiding taskbar, one more pixel is left on the edge it sits on, so the mouse can still reach
// the screen edge that reveals it.
TEST_P(FullscreenTaskbar, AMaximisedWindowLeavesOnePixelOnTheTaskbarsEdge) {
    const TaskbarCase& c = GetParam();
    g_autoHide = c.autoHide;
    g_taskbar = c.taskbar;
    SkinSeamsOverride seams;
    seams->autoHideTaskbar = FakeTaskbar;
    SkinHost h(400, 300);
    h.params.fullscreenHandler = 1;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align='client'/>")));
    const XFullscreenHandler* handler = h.skin->FullscreenHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->State(), XFullscreenHandler::kStateNormal);

    ::ShowWindow(h.host, SW_MAXIMIZE);
    EXPECT_EQ(handler->State(), XFullscreenHandler::kStateMaximized);
    const LONG style = ::GetWindowLongW(h.host, GWL_STYLE);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              static_cast<LONG>(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    HRGN probe = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetWindowRgn(h.host, probe), ERROR);  // no region while maximised

    // Metrics read at run time, as the handler reads them, instead of a fixed 4, because the
    // padded border is not fixed by the test prefix.
    const int f = ::GetSystemMetrics(SM_CXFRAME) + ::GetSystemMetrics(SM_CXPADDEDBORDER);
    NCCALCSIZE_PARAMS nc{};
    nc.rgrc[0] = RECT{0, 0, 1920, 1080};
    EXPECT_EQ(::SendMessageW(h.host, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&nc)),
              WVR_HREDRAW | WVR_VREDRAW);
    // For "Left", left becomes f + 1 while the other three edges take f only.
    EXPECT_EQ(nc.rgrc[0].left, f + c.gap.left);
    EXPECT_EQ(nc.rgrc[0].top, f + c.gap.top);
    EXPECT_EQ(nc.rgrc[0].right, 1920 - f + c.gap.right);
    EXPECT_EQ(nc.rgrc[0].bottom, 1080 - f + c.gap.bottom);

    // Restored: back to normal, a window region of the new size.
    ::ShowWindow(h.host, SW_RESTORE);
    EXPECT_EQ(handler->State(), XFullscreenHandler::kStateNormal);
    RECT client{}, box{};
    ::GetClientRect(h.host, &client);
    // After a restore the handler puts back a rectangular window region sized to the new client
    // area.
    ASSERT_EQ(::GetWindowRgn(h.host, probe), SIMPLEREGION);
    ::GetRgnBox(probe, &box);
    EXPECT_EQ(box.right, client.right);
    EXPECT_EQ(box.bottom, client.bottom);
    ::DeleteObject(probe);
}

// "None" gives a taskbar rectangle but no auto-hide, so no pixel is kept. An empty rectangle with
// auto-hide set is treated like a taskbar on the right.
INSTANTIATE_TEST_SUITE_P(
    Edges, FullscreenTaskbar,
    ::testing::Values(TaskbarCase{"None", false, {0, 1040, 1920, 1080}, {0, 0, 0, 0}},
                      TaskbarCase{"Bottom", true, {0, 1040, 1920, 1080}, {0, 0, 0, -1}},
                      TaskbarCase{"Top", true, {0, 0, 1920, 40}, {0, 1, 0, 0}},
                      TaskbarCase{"Left", true, {0, 0, 40, 1080}, {1, 0, 0, 0}},
                      TaskbarCase{"Right", true, {1880, 0, 1920, 1080}, {0, 0, -1, 0}},
                      TaskbarCase{"EmptyAsUnderWine", true, {0, 0, 0, 0}, {0, 0, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// customFrame keeps the host subclass from changing the rectangle, so any change comes from the
// handler. Index 2 of fullscreenBehaviour turns the inset on for the normal state and index 3
// suppresses the left one. With the inset, 500 by 400 becomes 500 - f by 400 - f and the message
// asks for a full redraw; without it, 0 and the rectangle unchanged.
TEST(FullscreenHandler, TheNormalStateIsInsetOnlyWhenAsked) {
    for (uint8_t inset : {0, 1}) {
        SkinHost h(400, 300);
        h.params.fullscreenHandler = 1;
        h.params.customFrame = 1;  // the host subclass leaves the rectangle alone
        h.params.fullscreenBehaviour[2] = inset;
        h.params.fullscreenBehaviour[3] = 1;  // no left inset
        ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align='client'/>")));
        const int f = ::GetSystemMetrics(SM_CXFRAME) + ::GetSystemMetrics(SM_CXPADDEDBORDER);
        NCCALCSIZE_PARAMS nc{};
        nc.rgrc[0] = RECT{100, 100, 500, 400};
        const LRESULT r = ::SendMessageW(h.host, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&nc));
        const RECT expected = inset ? RECT{100, 100, 500 - f, 400 - f} : RECT{100, 100, 500, 400};
        EXPECT_EQ(r, inset ? (WVR_HREDRAW | WVR_VREDRAW) : 0) << int(inset);
        EXPECT_TRUE(::EqualRect(&nc.rgrc[0], &expected)) << int(inset);
    }
}

// With the handler active, a maximised window loses its sizing bands: (2, 40) falls through to the
// background's HTCAPTION, and restoring brings HTLEFT back.
TEST(FullscreenHandler, AMaximisedWindowHasNoResizeBorders) {
    SkinHost h(400, 300);
    h.params.fullscreenHandler = 1;
    h.params.resizableFrame = 1;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align='client' NcHit='2'/>")));
    EXPECT_EQ(h.skin->NcHitTest(POINT{2, 40}), HTLEFT);
    ::ShowWindow(h.host, SW_MAXIMIZE);
    EXPECT_EQ(h.skin->NcHitTest(POINT{2, 40}), HTCAPTION);
    ::ShowWindow(h.host, SW_RESTORE);
    EXPECT_EQ(h.skin->NcHitTest(POINT{2, 40}), HTLEFT);
}

// ---- DPI ----

TEST(SkinHostDpi, DpiChangedRescalesMovesAndReloadsImages) {
    // Going from 96 to 144 DPI scales by 1.5. Lengths change (height 20 to 30, minHeight 10 to
    // 15), percentages and maxima stay, and the Margin attribute, written top, right, bottom,
    // left, gives top 1 to 1.5 and left 4 to 6.
    SkinHost h(400, 300);
    h.params.dpi = 96;
    h.params.followDpiChanges = 1;
    h.Write(L"pic.png", UniquePng(8, 8));
    ASSERT_TRUE(h.LoadXml(SkinXml(
        L"<Static Name='s' Align='top' Height='20' Width='50%' MaxWidth='300' Margin='1,2,3,4' MinHeight='10'/>")));
    StubControl* s = h.Stub(L"s");
    const XAlignSpec& spec = s->LayoutNode()->spec;
    // "before" stays alive until the end, so its object cannot be freed and its address reused. A
    // different pointer from the second load therefore shows a real reload rather than a
    // coincidence.
    auto before = h.skin->FileMan()->LoadBitmap(L"pic.png", 0, 0, 0, XBitmapDecodeParam{});
    ASSERT_TRUE(before);
    const int draws = s->drawCount;

    RECT suggested{10, 20, 610, 470};
    // The handler answers 0 and moves the window to the suggested rectangle exactly, as the
    // DPI-change message asks.
    EXPECT_EQ(::SendMessageW(h.host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    RECT window{};
    ::GetWindowRect(h.host, &window);
    EXPECT_TRUE(::EqualRect(&window, &suggested));
    EXPECT_EQ(h.skin->GetDpi(), 144);
    EXPECT_FLOAT_EQ(spec.height, 30.0f);
    EXPECT_FLOAT_EQ(spec.minHeight, 15.0f);
    EXPECT_TRUE(spec.widthPercent);
    EXPECT_FLOAT_EQ(spec.width, 50.0f);  // percentages stay
    EXPECT_FLOAT_EQ(spec.maxWidth, 300.0f);  // maxima stay as written
    EXPECT_FLOAT_EQ(spec.margin.top, 1.5f);  // "top, right, bottom, left"
    EXPECT_FLOAT_EQ(spec.margin.left, 6.0f);
    EXPECT_TRUE(s->Called(L"OnFontOrDpiChanged"));
    EXPECT_GT(s->drawCount, draws);  // rendered again
    // The laid-out height is 30, so layout ran again after the spec was rescaled.
    EXPECT_EQ(s->Rect().bottom - s->Rect().top, 30);
    auto after = h.skin->FileMan()->LoadBitmap(L"pic.png", 0, 0, 0, XBitmapDecodeParam{});
    EXPECT_NE(after.get(), before.get());  // the cache was cleared
}

// Without followDpiChanges the skin leaves WM_DPICHANGED to the host: its DPI and the spec keep
// their 96-DPI values.
TEST(SkinHostDpi, WithoutTheFollowFlagTheHostHandlesDpiChanges) {
    SkinHost h(400, 300);
    h.params.dpi = 96;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name='s' Align='top' Height='20'/>")));
    RECT suggested{10, 20, 610, 470};
    ::SendMessageW(h.host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(h.skin->GetDpi(), 96);
    EXPECT_FLOAT_EQ(h.Stub(L"s")->LayoutNode()->spec.height, 20.0f);
}

// ApplyDpi with true scales a tree's specs from 96 to the given DPI and with false scales them
// back, skipping percentage widths and maxima. At 144: height 40 to 60, left 8 to 12, scrollStepV
// 16 to 24.
TEST(SkinHostDpi, ApplyDpiRoundTripsAndLeavesPercentagesAndMaxima) {
    XAlignSpec spec;
    spec.width = 50.0f;
    spec.widthPercent = 1;
    spec.height = 40.0f;
    spec.left = 8.0f;
    spec.maxHeight = 200.0f;
    // This initialiser runs left, top, right, bottom, as the checks below show: bottom 8 becomes
    // 12, and left 2 goes to 3 and back to 2.
    spec.padding = XInsetF{2, 4, 6, 8};
    spec.scrollStepV = 16.0f;
    // A bare root with no controls; ApplyDpi reaches the child through the node tree alone.
    XLayoutNode root(XAlignSpec{}, nullptr, nullptr);
    XLayoutNode* node = root.AddChild(spec, nullptr);
    XXSkin skin;
    skin.ApplyDpi(144, &root, true);
    EXPECT_FLOAT_EQ(node->spec.width, 50.0f);
    EXPECT_FLOAT_EQ(node->spec.height, 60.0f);
    EXPECT_FLOAT_EQ(node->spec.left, 12.0f);
    EXPECT_FLOAT_EQ(node->spec.maxHeight, 200.0f);
    EXPECT_FLOAT_EQ(node->spec.padding.bottom, 12.0f);
    EXPECT_FLOAT_EQ(node->spec.scrollStepV, 24.0f);
    skin.ApplyDpi(144, &root, false);
    EXPECT_FLOAT_EQ(node->spec.height, 40.0f);
    EXPECT_FLOAT_EQ(node->spec.padding.left, 2.0f);
}

// ---- Subclasses ----

// A skin from a folder of its own, loaded into a given host.
struct TempFolderSkin {
    // Each skin gets its own temporary folder, so two skins on one host do not share a Skin.xml.
    nftest::TempDir dir;
    XSkinCreateParam params;
    std::unique_ptr<XXSkin> skin = std::make_unique<XXSkin>();

    // Stub tags have to be registered before the load that creates controls from them. The skin is
    // loaded against the given host and then sized to the host's client area, since nothing else
    // lays it out. Returns false if either the load or the resize fails.
    bool Load(HWND host, const std::wstring& xml) {
        nftest::WriteFileBytes(dir.file(L"Skin.xml"), Utf8(xml));
        RegisterStubTags(*skin);
        if (!skin->LoadFromFileMan(::GetModuleHandleW(nullptr), host, dir.path().c_str(), L"Skin.xml", L"", params))
            return false;
        RECT client{};
        ::GetClientRect(host, &client);
        return skin->Resize(client.right, client.bottom, true);
    }
};

class SubclassOrder : public ::testing::TestWithParam<bool> {};

// Both skins subclass the same host. Whichever is deleted first, the other keeps receiving
// messages, and once both are gone the host's original window procedure is back.
TEST_P(SubclassOrder, TwoSkinsOnOneHostDetachInEitherOrder) {
    const bool firstGoesFirst = GetParam();
    HWND host = CreateHostWindow(300, 200);
    const LONG_PTR original = ::GetWindowLongPtrW(host, GWLP_WNDPROC);
    TempFolderSkin first, second;
    first.params.fullscreenHandler = 1;
    second.params.fullscreenHandler = 1;
    ASSERT_TRUE(first.Load(host, SkinXml(L"<Static Name='one' Align='left' Width='150'/>")));
    ASSERT_TRUE(second.Load(host, SkinXml(L"<Static Name='two' Align='right' Width='150'/>")));
    (firstGoesFirst ? first : second).skin.reset();
    TempFolderSkin& stays = firstGoesFirst ? second : first;
    const wchar_t* name = firstGoesFirst ? L"two" : L"one";
    // "one" docks left over 0..150 and "two" right over 150..300, so the click lands on the
    // surviving skin's control.
    const int x = firstGoesFirst ? 250 : 50;
    ::SendMessageW(host, WM_LBUTTONDOWN, MK_LBUTTON, Pt(x, 10));
    EXPECT_TRUE(Stub(*stays.skin, name)->Called(L"OnLButtonDown"));
    ::SendMessageW(host, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    stays.skin.reset();
    EXPECT_EQ(::GetWindowLongPtrW(host, GWLP_WNDPROC), original);
    ::DestroyWindow(host);
}

INSTANTIATE_TEST_SUITE_P(Orders, SubclassOrder, ::testing::Bool());

// Deleting the skin while its window lives must restore the original procedure; the messages after
// that exercise the window without any skin procedure in the chain.
TEST(SkinHostSubclass, ASkinDeletedBeforeItsWindowLeavesNoProcedureBehind) {
    HWND host = CreateHostWindow(300, 200);
    const LONG_PTR original = ::GetWindowLongPtrW(host, GWLP_WNDPROC);
    {
        TempFolderSkin t;
        t.params.fullscreenHandler = 1;
        ASSERT_TRUE(t.Load(host, SkinXml(L"<Static Align='client'/>")));
        EXPECT_NE(::GetWindowLongPtrW(host, GWLP_WNDPROC), original);
    }
    EXPECT_EQ(::GetWindowLongPtrW(host, GWLP_WNDPROC), original);
    // Messages after the skin is gone reach the window's own procedure only.
    ::SendMessageW(host, WM_MOUSEMOVE, 0, Pt(10, 10));
    ::SendMessageW(host, WM_SIZE, SIZE_RESTORED, MAKELPARAM(250, 150));
    ::InvalidateRect(host, nullptr, FALSE);
    ::UpdateWindow(host);
    ::DestroyWindow(host);
}

// After Unload(false) the subclass stays in place but has no buffer to paint from: WM_PAINT
// validates the window without drawing.
TEST(SkinHostSubclass, AfterAnUnloadPaintFindsNoBufferAndAReloadKeepsOneSubclass) {
    SkinHost h(200, 100);
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align='client'/>")));
    const LONG_PTR subclassed = ::GetWindowLongPtrW(h.host, GWLP_WNDPROC);
    h.skin->Unload(false);
    ::ShowWindow(h.host, SW_SHOWNOACTIVATE);
    ::InvalidateRect(h.host, nullptr, FALSE);
    ::UpdateWindow(h.host);
    RECT update{};
    EXPECT_FALSE(::GetUpdateRect(h.host, &update, FALSE));  // validated, nothing drawn
    ASSERT_TRUE(h.Load());
    // Reloading into the same host reuses the existing subclass rather than adding a second layer,
    // so the window procedure is unchanged.
    EXPECT_EQ(::GetWindowLongPtrW(h.host, GWLP_WNDPROC), subclassed);
    HostRecorder outer;
    ASSERT_TRUE(outer.Attach(h.host));
    ::SendMessageW(h.host, WM_MOUSEMOVE, 0, Pt(10, 10));
    // The recorder is attached above the skin's subclass; exactly one WM_MOUSEMOVE shows that the
    // reloaded skin does not deliver a message twice.
    EXPECT_EQ(std::count(outer.seen.begin(), outer.seen.end(), static_cast<UINT>(WM_MOUSEMOVE)), 1);
}

}  // namespace
