// The control base: common attributes, the rectangle and its buffers, hit
// tests, composition (covered controls, blur, debug frames) and cursors.
#include <gtest/gtest.h>

#include "SkinHostFixture.h"
#include "foundation/XDpiApi.h"
#include "foundation/XXmlDoc.h"
#include "skin/layout/XLayout.h"
#include "skin/text/XSkinText.h"
#include "tests/skin/AControlBaseTestPeer.h"

using namespace skintest;

namespace {

// The counter behind generated names carries over from one skin to the next, so the test reads the
// first number instead of assuming one. If the first Static is NonameControl-5, the second gets 6,
// the named control takes no number, the fourth gets 7, and the Static of skin b gets 8.
TEST(ControlBase, UnnamedControlsCountOnAcrossSkins) {
    SkinHost a, b;
    ASSERT_TRUE(a.LoadXml(SkinXml(L"<Static/><Static/><Static Name=\"named\"/><Static/>")));
    const std::wstring first = a.skin->Children()[0]->Common().name;
    ASSERT_EQ(first.rfind(L"NonameControl-", 0), 0u);
    // 14 is the length of "NonameControl-", so _wtoi parses only the number after the prefix.
    const int n = _wtoi(first.c_str() + 14);
    EXPECT_GE(n, 1);
    EXPECT_EQ(a.skin->Children()[1]->Common().name, L"NonameControl-" + std::to_wstring(n + 1));
    EXPECT_EQ(a.skin->Children()[3]->Common().name, L"NonameControl-" + std::to_wstring(n + 2));
    ASSERT_TRUE(b.LoadXml(SkinXml(L"<Static/>")));
    EXPECT_EQ(b.skin->Children()[0]->Common().name, L"NonameControl-" + std::to_wstring(n + 3));
}

// At 144 DPI lengths grow by 1.5, so BorderWidth 2 becomes 3 and BorderRound 4 becomes 6, while
// Alpha 300 ends at 255.
TEST(ControlBase, CommonAttributes) {
    SkinHost h;
    h.params.dpi = 144;
    ASSERT_TRUE(h.LoadXml(SkinXml(
        L"<Static Name=\"a\" BorderColor=\"#102030\" Alpha=\"300\" AlphaComposition=\"Add\" Tooltip=\"one\\ntwo\""
        L" Command=\"\" Link=\"\" CommandR=\"CMD_R\" Enable=\"0\" IgnoreMouseEvent=\"1\" Blur=\"3\"/>"
        L"<Static Name=\"b\" BorderWidth=\"2\" BorderRound=\"4\" AlphaComposition=\"add\" ClearColor=\"#ff0000\""
        L" TopLevelItem=\"true\" AlphaText=\"1\" Alt=\"alt\"/>"
        L"<Static Name=\"c\" AlphaComposition=\"max\" AutoHideTooltip=\"0\" TabStop=\"1\" ResizeImageWithDPI=\"0\"/>")));
    const XControlCommon& a = h.Stub(L"a")->Common();
    EXPECT_EQ(a.borderWidth, 1);  // a colour alone gives a 1-pixel border
    // The colour is stored with red in the low byte and full alpha on top: red 0x10, green 0x20
    // and blue 0x30 give 0xFF302010.
    EXPECT_EQ(a.borderColor, 0xFF302010u);
    EXPECT_EQ(a.alpha, 255);
    EXPECT_EQ(a.alphaComposition, 0);  // the names are case-sensitive
    EXPECT_EQ(a.tooltip, L"one\ntwo");
    // Empty Command and Link attributes leave both ids at 0.
    EXPECT_EQ(a.commandId, 0u);
    EXPECT_EQ(a.linkId, 0u);
    UINT id = 0;
    // CMD_R gets its id from the skin's id table, so the test looks it up instead of writing a
    // number.
    ASSERT_TRUE(h.skin->Ids().LookupName(L"CMD_R", &id));
    EXPECT_EQ(a.commandIdR, id);
    // Enable="0" clears both the enabled flag and the enabled look.
    EXPECT_EQ(a.enabled, 0);
    EXPECT_EQ(a.enabledLook, 0);
    EXPECT_EQ(a.ignoreMouseEvent, 1);
    EXPECT_EQ(a.blur, 3);
    const XControlCommon& b = h.Stub(L"b")->Common();
    EXPECT_EQ(b.borderWidth, 3);  // 2 at 144 DPI
    EXPECT_EQ(b.borderRound, 6);
    // b has a width but no colour, so its border is opaque black.
    EXPECT_EQ(b.borderColor, 0xFF000000u);
    // Lower-case "add" gives 1 and "max" on c gives 2, while "Add" on a stays at 0.
    EXPECT_EQ(b.alphaComposition, 1);
    EXPECT_EQ(b.hasClearColor, 1);
    // ClearColor uses the same byte order with no alpha byte: #ff0000 gives 0x0000FF.
    EXPECT_EQ(b.clearColor, 0x0000FFu);
    EXPECT_EQ(b.topLevelItem, 1);
    EXPECT_EQ(b.alphaText, 1);
    EXPECT_EQ(b.alt, L"alt");
    const XControlCommon& c = h.Stub(L"c")->Common();
    EXPECT_EQ(c.alphaComposition, 2);
    EXPECT_EQ(c.autoHideTooltip, 0);
    EXPECT_EQ(c.tabStop, 1);
    EXPECT_EQ(c.resizeImageWithDpi, 0);
    // c sets neither a width nor a colour, so it has no border.
    EXPECT_EQ(c.borderWidth, 0);
}

// #ffffff maps to 0xFFFFFFFF, so the border colour survives Reset along with the width. Alpha,
// tooltip, children and the skin pointer go back to their empty state.
TEST(ControlBase, ResetKeepsTheBorderOnly) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"a\" BorderWidth=\"2\" BorderColor=\"#ffffff\" Alpha=\"9\""
                                  L" Tooltip=\"t\"><Static/></Static>")));
    StubControl* a = h.Stub(L"a");
    const int width = a->Common().borderWidth;
    a->Reset();
    EXPECT_EQ(a->Common().borderWidth, width);
    EXPECT_EQ(a->Common().borderColor, 0xFFFFFFFFu);
    EXPECT_EQ(a->Common().alpha, 255);
    EXPECT_TRUE(a->Common().tooltip.empty());
    EXPECT_TRUE(a->Children().empty());
    EXPECT_EQ(a->Skin(), nullptr);
    // -2 is also the hit-test answer where no control responds, as the ChildFromPoint cases show.
    EXPECT_EQ(a->OwnNcHitTest(), -2);
}

// Only a rectangle that is huge in both directions is refused, and the old one stays. 20000 by 100
// is accepted, and the content buffer grows to at least that width.
TEST(ControlBase, HugeRectanglesInBothDirectionsAreIgnored) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"a\"/>")));
    StubControl* a = h.Stub(L"a");
    const RECT before = a->Rect();
    const RECT huge{0, 0, 20000, 20000}, wide{0, 0, 20000, 100};
    a->SetRect(&huge);
    EXPECT_TRUE(::EqualRect(&a->Rect(), &before));
    a->SetRect(&wide);
    EXPECT_TRUE(::EqualRect(&a->Rect(), &wide));
    EXPECT_GE(a->Content().width, 20000);
}

TEST(ControlBase, SetTextWithTheSameTextInvalidatesNothing) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"a\" Text=\"same\" Height=\"20\"/>")));
    StubControl* a = h.Stub(L"a");
    // Flushes pending repaints so the dirty count starts at zero.
    h.skin->InvalidateControl();
    ASSERT_EQ(h.skin->DirtyCount(), 0u);
    // SetText returns 1 whether or not the text changed. Only a different text marks the skin
    // dirty.
    EXPECT_EQ(a->SetText(L"same"), 1);
    EXPECT_EQ(h.skin->DirtyCount(), 0u);
    EXPECT_EQ(a->SetText(L"other"), 1);
    EXPECT_EQ(a->GetText(), L"other");
    EXPECT_EQ(h.skin->DirtyCount(), 1u);
}

// A fit2text width is the text extent plus the 4 and 3 of TextPadding, so it equals the extent +
// 7.
TEST(ControlBase, FitToTextWidthFollowsTheText) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"a\" Align=\"left\" Width=\"fit2text\" Text=\"ab\""
                                  L" TextPadding=\"0,4,0,3\"/>")));
    StubControl* a = h.Stub(L"a");
    const float narrow = a->LayoutNode()->spec.width;
    EXPECT_EQ(static_cast<int>(narrow), a->GetTextExtent().cx + 7);
    a->SetText(L"a much longer text");
    EXPECT_GT(a->LayoutNode()->spec.width, narrow);
    // Changing the text measures the width again and queues the control once for alignment.
    EXPECT_EQ(h.skin->AlignQueueCount(), 1u);
}

// Bold text measures wider, so the fit2text width grows and the rectangle is updated in the same
// call. Setting bold a second time changes nothing and dirties nothing, and a control without a
// text object returns 0.
TEST(ControlBase, BoldFollowsTheFitToTextWidth) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"a\" Align=\"left\" Width=\"fit2text\""
                                  L" Text=\"Wide enough words\"/><Static Name=\"b\"/>")));
    StubControl* a = h.Stub(L"a");
    const float regular = a->LayoutNode()->spec.width;
    EXPECT_EQ(a->SetBold(1), 1);
    EXPECT_GT(a->LayoutNode()->spec.width, regular);
    EXPECT_GT(a->Rect().right - a->Rect().left, static_cast<LONG>(regular));  // laid out and repainted at once
    h.skin->InvalidateControl();
    EXPECT_EQ(a->SetBold(1), 1);
    EXPECT_EQ(h.skin->DirtyCount(), 0u);  // no change, nothing to repaint
    EXPECT_EQ(a->SetUnderline(1), 1);
    EXPECT_EQ(a->Text()->GetFontDesc().underline, 1);
    EXPECT_EQ(h.Stub(L"b")->SetBold(1), 0);  // no text object
}

// Three overlapping children, the last on top, with the hit-test answers of
// both searches.
TEST(ControlBase, ChildFromPointWalksFromTheTopAndDescends) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(
        L"<Static Name=\"bottom\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"100\" NcHit=\"2\">"
        L"  <Static Name=\"inner\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"20\" Height=\"20\" NcHit=\"5\"/></Static>"
        L"<Static Name=\"disabled\" Align=\"fixed\" Left=\"50\" Top=\"50\" Width=\"100\" Height=\"100\" Enable=\"0\""
        L" NcHit=\"7\"/>"
        L"<Static Name=\"ignored\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"30\" Height=\"30\""
        L" IgnoreMouseEvent=\"1\" NcHit=\"9\"/>"
        L"<Static Name=\"hidden\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"300\" Show=\"0\"/>")));
    AControlBase* root = h.skin.get();
    // Mode 1 is the mouse-event search and mode 0 the cursor search. nc is the root's non-client
    // answer, -2 where nothing answers.
    struct {
        POINT p;
        const wchar_t* mouse;  // mode 1
        const wchar_t* cursor; // mode 0
        int nc;
    } cases[] = {
        {{15, 15}, L"ignored", L"inner", 9},  // topmost first; the ignored one still takes events
        {{60, 60}, L"bottom", L"disabled", 2},  // disabled: looked through for events
        {{120, 120}, nullptr, L"disabled", -2},
        {{250, 250}, nullptr, nullptr, -2},  // only the hidden control is there
    };
    // At 15,15 the cursor search skips ignored and descends through bottom to inner. At 60,60 the
    // mouse search looks through disabled to bottom. At 120,120 only disabled and the hidden
    // control cover the point.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        AControlBase* mouse = root->ChildFromPoint(c.p, 1);
        AControlBase* cursor = root->ChildFromPoint(c.p, 0);
        EXPECT_EQ(mouse, c.mouse ? FindByName(root, c.mouse) : nullptr);
        EXPECT_EQ(cursor, c.cursor ? FindByName(root, c.cursor) : nullptr);
        // The qualified call runs the base-class version even if the class overrides it.
        EXPECT_EQ(root->AControlBase::GetNcHitTest(c.p), c.nc);
    }
    // A disabled control with a tooltip takes mouse events again.
    AControlBaseTestPeer(*h.Stub(L"disabled")).common().tooltip = L"tip";
    EXPECT_EQ(root->ChildFromPoint(POINT{60, 60}, 1), FindByName(root, L"disabled"));
    EXPECT_EQ(root->AControlBase::GetNcHitTest(POINT{60, 60}), 7);
}

TEST(ControlBase, AControlUnderAnOpaqueChildIsNotDrawn) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(
        L"<Static Name=\"back\" Align=\"client\" StubColor=\"#0000ff\">"
        L"  <Static Name=\"cover\" Align=\"client\" StubColor=\"#00ff00\" StubOpaque=\"1\"/></Static>"
        L"<Static Name=\"side\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\""
        L" StubColor=\"#ff0000\"/>")));
    StubControl* back = h.Stub(L"back");
    StubControl* cover = h.Stub(L"cover");
    // Zeroes the counters so they count only the repaints below.
    back->drawCount = cover->drawCount = 0;
    // 100..120 lies inside back and cover and away from side's 0..10 square.
    h.skin->Invalidate(RECT{100, 100, 120, 120});
    // The pending repaint happens here, which is when the stubs' draw counters rise.
    h.skin->InvalidateControl();
    EXPECT_EQ(back->drawCount, 0);
    EXPECT_EQ(cover->drawCount, 1);
    AControlBaseTestPeer(*cover).opaque() = 0;
    h.skin->Invalidate(RECT{100, 100, 120, 120});
    h.skin->InvalidateControl();
    EXPECT_EQ(back->drawCount, 1);
    // cover is still on top, so its green is the pixel that shows even though back now draws.
    EXPECT_EQ(h.skin->Composition().GetPixel(110, 110), 0xFF00FF00u);
}

// Blur 8 at Alpha 128 gives a radius of 8*128/255 = 4 in integer arithmetic. The expected bitmap
// blurs the same 40x40 square at 10,10 with that radius, and the two must match pixel for pixel.
TEST(ControlBase, BlurRadiusIsBlurTimesAlphaOver255) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"b\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"40\""
                                  L" Height=\"40\" Blur=\"8\" Alpha=\"128\" StubTextOnly=\"1\"/>")));
    StubControl* b = h.Stub(L"b");
    XBitmap target, expected;
    ASSERT_TRUE(target.Create(100, 100, 32));
    // A 3 by 5 pixel checkerboard, so any blur visibly changes the pixels.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) target.SetPixel(x, y, ((x / 3 + y / 5) & 1) ? 0xFFFFFFFFu : 0xFF000000u);
    ASSERT_TRUE(expected.Copy(target));
    expected.BlurRect(8 * 128 / 255, 10, 10, 40, 40);
    const RECT all{0, 0, 100, 100};
    // DrawSelf returns 1 after drawing into the target.
    EXPECT_EQ(b->DrawSelf(&all, &b->Content(), &b->Rect(), &target, &all, &all, 255, 0), 1);
    int differences = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) differences += target.GetPixel(x, y) != expected.GetPixel(x, y);
    EXPECT_EQ(differences, 0);
}

TEST(ControlBase, DebugFrameColours) {
    SkinHost h;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align=\"client\" StubColor=\"#000000\">"
                                  L"<Static Name=\"d\" Debug=\"1\" Align=\"fixed\" Left=\"20\" Top=\"20\" Width=\"50\""
                                  L" Height=\"50\" Margin=\"5,5,5,5\" Padding=\"4,4,4,4\" StubColor=\"#808080\"/>"
                                  L"</Static>")));
    StubControl* d = h.Stub(L"d");
    // The sampled points are relative to the laid-out rectangle: its edges, 4 px inside for the
    // padding box, 5 px outside for the margin box, and an inner point that keeps the stub colour.
    const RECT r = d->Rect();
    h.skin->Invalidate(h.skin->Rect());
    h.skin->InvalidateControl();
    const XBitmap& root = h.skin->Composition();
    EXPECT_EQ(root.GetPixel(r.left, r.top + 10), 0xFF0000FFu);       // the rectangle
    EXPECT_EQ(root.GetPixel(r.right - 1, r.top + 10), 0xFF0000FFu);  // right made inclusive
    EXPECT_EQ(root.GetPixel(r.left + 4, r.top + 10), 0xFFFF0000u);   // padding box
    EXPECT_EQ(root.GetPixel(r.left - 5, r.top + 10), 0xFF00FF00u);   // margin box
    EXPECT_EQ(root.GetPixel(r.left + 10, r.top + 10), 0xFF808080u);
}

TEST(ControlBase, SharedSystemCursorsAreNeverDestroyed) {
    // LoadCursorW with a null instance returns the shared system cursor, which is the handle the
    // control must end up with.
    HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
    {
        SkinHost h;
        ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name=\"a\" Cursor=\"IDC_HAND\"/>")));
        EXPECT_EQ(h.Stub(L"a")->Common().cursor, hand);
        // The control records that it does not own the cursor.
        EXPECT_EQ(AControlBaseTestPeer(*h.Stub(L"a")).ownsCursor(), 0);
        EXPECT_EQ(h.Stub(L"a")->OnSetCursor(POINT{0, 0}), 1);
    }
    ICONINFO info{};
    // GetIconInfo on the handle must still succeed after the host is gone. The bitmaps it creates
    // belong to the caller and are deleted here.
    ASSERT_TRUE(::GetIconInfo(hand, &info));
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
}

TEST(ControlBase, ReleaseAtZeroDeletes) {
    SkinHost h;
    auto* c = new StubControl(h.skin.get());
    // A new control starts at a count of 0, so the first AddRef returns 1. The Release that
    // returns 0 deletes it.
    EXPECT_EQ(c->AddRef(), 1u);
    EXPECT_EQ(c->AddRef(), 2u);
    EXPECT_EQ(c->Release(), 1u);
    EXPECT_EQ(c->Release(), 0u);
    // out starts non-null, pointing at itself, so the test can see QueryInterface clear it.
    void* out = &out;
    EXPECT_EQ(h.skin->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
