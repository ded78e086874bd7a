// The scroll container on a real host: thumb placement for content and view,
// buttons with auto-repeat, track clicks, the wheel, thumb drags with the
// immediate-paint rule, capture loss and bad images.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "Controls2Fixture.h"
#include "skin/SkinSeams.h"
#include "skin/layout/XLayout.h"
#include "skin/values/XSkinError.h"

using c2test::Host;

namespace {

// Each four-entry colour array gives one flat colour per strip frame. Reading a pixel therefore
// tells which frame, and so which state, a part is drawn in: kUp[1] is the up button in state 1,
// shown while hovered.
constexpr uint32_t kBack = 0xFF404040u;
constexpr uint32_t kThumb[4] = {0xFF0000C1u, 0xFF0000C2u, 0xFF0000C3u, 0xFF0000C4u};
constexpr uint32_t kUp[4] = {0xFF00C100u, 0xFF00C200u, 0xFF00C300u, 0xFF00C400u};
constexpr uint32_t kDown[4] = {0xFFC10000u, 0xFFC20000u, 0xFFC30000u, 0xFFC40000u};

// Bar 12 px wide; buttons 10 px high. In a 200 x 100 container the bar is
// (188, 0, 200, 100), the track (188, 10, 200, 90).
void WriteImages(Host& h) {
    h.Write(L"bg.png", c2test::FlatPng(12, 12, kBack));
    h.Write(L"thumb.png", c2test::StripPng(12, 12, kThumb));
    h.Write(L"up.png", c2test::StripPng(12, 10, kUp));
    h.Write(L"dn.png", c2test::StripPng(12, 10, kDown));
}

// The default bar names all four images, and an empty bar string builds a container with no bar
// images at all. The two 50 px children stack from the top and exactly fill the 100 px view.
std::wstring Body(const std::wstring& extra, const std::wstring& bar =
                                                 L"ScrollBarBkgnd='bg.png' ScrollBarThumb='thumb.png' "
                                                 L"ScrollBarBtnUp='up.png' ScrollBarBtnDn='dn.png' ") {
    return L"<Scroll Name='sc' " + bar + L"Align='fixed' Left='0' Top='0' Width='200' Height='100' " + extra +
           L"><Static Name='c1' Align='top' Height='50'/><Static Name='c2' Align='top' Height='50'/></Scroll>";
}

// Returns null when the body fails to load, so every caller asserts before use. The default
// ScrollHeight of 1000 is ten views high.
XScroll* Load(Host& h, const std::wstring& extra = L"ScrollHeight='1000'") {
    WriteImages(h);
    if (!h.LoadBody(Body(extra))) return nullptr;
    return h.Get<XScroll>(L"sc");
}

// The content height set directly, then a drawing that places the thumb.
void SetContent(XScroll* s, float content) {
    // Writing the spec alone leaves the thumb and offset as they were, and the tests read both
    // right after this call.
    s->LayoutNode()->spec.scrollHeight = content;
    s->Render(0);
}

POINT g_cursor{};
// Stands in for the cursor-position seam by returning the stored screen point.
BOOL FakeCursor(POINT* p) {
    *p = g_cursor;
    return TRUE;
}
struct CursorAt {
    // The seam hands back screen coordinates, so the client point is converted against the host
    // first. Tests scope each CursorAt in a block so that position holds only for the OnTimer
    // calls inside it.
    CursorAt(HWND host, int x, int y) {
        g_cursor = POINT{x, y};
        ::ClientToScreen(host, &g_cursor);
        seams->cursorPos = FakeCursor;
    }
    SkinSeamsOverride seams;
};

// Fake clock read through the tick seam; the drag test sets it relative to LastInvalidateTick.
ULONGLONG g_now = 0;
ULONGLONG FakeTick() { return g_now; }

}  // namespace

// The track is 80 px long (10..90). With content 1000 the proportional thumb would be 80 * 100 /
// 1000 = 8 px, raised to the 20 px floor, giving 10..30. With content below the view there is
// nothing to scroll, so the bar hides and the offset is 0.
TEST(ScrollContainer, ThumbPlacementTable) {
    struct Case {
        const wchar_t* extra;
        float content;
        bool visible;
        int thumbTop, thumbBottom;  // when visible
    };
    const Case cases[] = {
        {L"", 100, true, 10, 90},                      // content = view: a full thumb
        {L"ScrollAutoHide='1'", 100, false, 0, 0},    // auto-hide only from view + 2
        {L"ScrollAutoHide='1'", 101, false, 0, 0},
        {L"ScrollAutoHide='1'", 102, true, 10, 88},   // 80 * 100 / 102 = 78
        {L"", 1000, true, 10, 30},                     // at least 20 px
        {L"", 1000000, true, 10, 30},
        {L"", 50, false, 0, 0},
        {L"", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << skintest::Utf8(c.extra) << " content " << c.content);
        // A new host per case, so no offset or hover from an earlier case carries over.
        Host h;
        XScroll* s = Load(h, std::wstring(L"ScrollHeight='1000' ") + c.extra);
        ASSERT_NE(s, nullptr);
        SetContent(s, c.content);
        EXPECT_EQ(s->BarVisible(), c.visible);
        const RECT track{188, 10, 200, 90};
        // The track rect stays the same whether or not the bar is shown.
        EXPECT_TRUE(::EqualRect(&s->TrackRect(), &track));
        if (c.visible) {
            EXPECT_EQ(s->ThumbRect().top, c.thumbTop);
            EXPECT_EQ(s->ThumbRect().bottom, c.thumbBottom);
        } else {
            EXPECT_TRUE(::IsRectEmpty(&s->ThumbRect()));
            EXPECT_EQ(s->Offset(), 0);
        }
    }
    // A hidden auto-hide bar draws nothing of the bar; a shown one draws its parts.
    Host h;
    // With the default content of 1000 at offset 0 the thumb spans 10..30. So y 20 is thumb, y 5
    // the up button, y 95 the down button and y 60 bare track, each shown in frame 0.
    XScroll* s = Load(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Content().GetPixel(194, 20), kThumb[0]);
    EXPECT_EQ(s->Content().GetPixel(194, 5), kUp[0]);
    EXPECT_EQ(s->Content().GetPixel(194, 95), kDown[0]);
    EXPECT_EQ(s->Content().GetPixel(194, 60), kBack);
}

TEST(ScrollContainer, ShrinkingContentResetsTheOffsetAndDpiScalesTheLeastThumb) {
    Host h;
    XScroll* s = Load(h);
    ASSERT_NE(s, nullptr);
    // -1200 is ten notches down.
    h.Wheel(-1200, 50, 50);  // 120 steps of 5 px
    EXPECT_EQ(s->Offset(), 600);
    // Content 60 is below the 100 px view, so the bar hides and the offset is pulled back to 0.
    SetContent(s, 60);
    EXPECT_EQ(s->Offset(), 0);
    EXPECT_TRUE(::IsRectEmpty(&s->ThumbRect()));

    Host big;
    // 144 dpi is 1.5 times 96. The 20 px least thumb becomes 30, and the step 5 * 144 / 96 = 7.5
    // comes out as 7.
    big.params.dpi = 144;
    XScroll* b = Load(big, L"ScrollHeight='100000'");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ThumbRect().bottom - b->ThumbRect().top, 30);
    EXPECT_EQ(b->LayoutNode()->spec.scrollStepV, 7.0f);  // 5 * 144 / 96
}

TEST(ScrollContainer, DownButtonScrollsAtOnceThenRepeatsWhileTheCursorStaysOnIt) {
    Host h;
    XScroll* s = Load(h);
    ASSERT_NE(s, nullptr);
    // The press itself scrolls one 5 px step, sets the button's state to 2 and takes the capture.
    h.Mouse(WM_LBUTTONDOWN, 194, 95, MK_LBUTTON);
    EXPECT_EQ(s->Offset(), 5);
    EXPECT_EQ(s->DownState(), 2);
    EXPECT_TRUE(s->DownPressed());
    EXPECT_EQ(h.skin->CaptureControl(), s);
    {
        CursorAt on(h.host, 194, 95);
        // OnTimer is called directly in place of a real timer tick. Each tick scrolls one more
        // step only while the cursor lies on the down button (y 90..100).
        s->OnTimer();
        EXPECT_EQ(s->Offset(), 10);
    }
    {
        // x 100 is off the bar, so the repeat pauses without ending the press; y 92 below still
        // lies on the button.
        CursorAt off(h.host, 100, 95);
        s->OnTimer();
        s->OnTimer();
        EXPECT_EQ(s->Offset(), 10);  // paused
    }
    {
        CursorAt on(h.host, 194, 92);
        s->OnTimer();
        EXPECT_EQ(s->Offset(), 15);  // resumed
    }
    // The children follow through the layout.
    h.skin->ProcessAlignQueue();
    EXPECT_EQ(h.Get<AControlBase>(L"c1")->Rect().top, -15);
    // After release the state falls to 1, not 0, because the cursor is still over the button, and
    // a later tick no longer scrolls.
    h.Mouse(WM_LBUTTONUP, 194, 95);
    EXPECT_FALSE(s->DownPressed());
    EXPECT_EQ(s->DownState(), 1);
    EXPECT_EQ(h.skin->CaptureControl(), nullptr);
    CursorAt on(h.host, 194, 95);
    s->OnTimer();
    EXPECT_EQ(s->Offset(), 15);

    // The up button mirrors it.
    h.Mouse(WM_LBUTTONDOWN, 194, 3, MK_LBUTTON);
    EXPECT_EQ(s->Offset(), 10);
    h.Mouse(WM_LBUTTONUP, 300, 200);
    EXPECT_EQ(s->UpState(), 0);  // released off the button
}

// A click at y 60 gives MulDiv(60 - 20, 1000, 80) = 500, centring the 20 px thumb on the click. y
// 89 gives 69 * 12.5 = 862.5, rounded to 863. The upper clamp is 1000 - 100 = 900.
TEST(ScrollContainer, TrackClicksCentreTheThumbAndClamp) {
    struct Case {
        int y;
        int offset;
    };
    // offset = MulDiv(y - 10 - 10, 1000, 80), clamped to 0..900.
    const Case cases[] = {{60, 500}, {89, 863}, {50, 375}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Host h;
        XScroll* s = Load(h);
        ASSERT_NE(s, nullptr);
        h.Mouse(WM_LBUTTONDOWN, 194, c.y, MK_LBUTTON);
        h.Mouse(WM_LBUTTONUP, 194, c.y);
        EXPECT_EQ(s->Offset(), c.offset);
        // Above the thumb now: back to the start.
        const int above = s->ThumbRect().top - 1;
        h.Mouse(WM_LBUTTONDOWN, 194, above, MK_LBUTTON);
        h.Mouse(WM_LBUTTONUP, 194, above);
        EXPECT_LT(s->Offset(), c.offset);
    }
    Host h;
    XScroll* s = Load(h);
    // y 11 lies inside the 10..30 thumb at offset 0.
    h.Mouse(WM_LBUTTONDOWN, 194, 11, MK_LBUTTON);  // on the thumb: a drag, no jump
    EXPECT_TRUE(s->Dragging());
    EXPECT_EQ(s->Offset(), 0);
}

TEST(ScrollContainer, WheelScrollsSixtyPixelsANotchAlsoWithoutABar) {
    Host h;
    XScroll* s = Load(h);
    ASSERT_NE(s, nullptr);
    // -240 is two notches: 24 steps of 5 px.
    h.Wheel(-240, 50, 50);
    EXPECT_EQ(s->Offset(), 120);  // 24 steps
    h.Wheel(120, 50, 50);
    EXPECT_EQ(s->Offset(), 60);
    h.Wheel(5, 50, 50);  // less than a step's tenth: nothing
    EXPECT_EQ(s->Offset(), 60);

    // Without bar images the bar has no width and no padding is reserved, yet the wheel still
    // scrolls 60 px a notch. The barred container, by contrast, reserves 12 px of right padding,
    // so its children end at 188.
    Host bare;
    WriteImages(bare);
    ASSERT_TRUE(bare.LoadBody(Body(L"ScrollHeight='1000'", L"")));
    XScroll* b = bare.Get<XScroll>(L"sc");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->BarWidth(), 0);
    EXPECT_EQ(b->LayoutNode()->spec.padding.right, 0.0f);
    bare.Wheel(-120, 50, 50);
    EXPECT_EQ(b->Offset(), 60);
    EXPECT_EQ(bare.Get<AControlBase>(L"c1")->Rect().right, 200);  // children keep the full width
    EXPECT_EQ(s->LayoutNode()->spec.padding.right, 12.0f);
    EXPECT_EQ(h.Get<AControlBase>(L"c1")->Rect().right, 188);
}

TEST(ScrollContainer, ThumbDragRepaintsAtOnceOnlyAfterNineMilliseconds) {
    Host h;
    XScroll* s = Load(h);
    ASSERT_NE(s, nullptr);
    // The fake clock is held in an optional so it can be dropped before the release, letting the
    // rest of the test run on the real tick.
    std::optional<SkinSeamsOverride> clock(std::in_place);
    (*clock)->tick = FakeTick;
    g_now = h.skin->LastInvalidateTick();
    // y 20 is on the thumb, so the press starts a drag with the thumb in state 2.
    h.Mouse(WM_LBUTTONDOWN, 194, 20, MK_LBUTTON);
    ASSERT_TRUE(s->Dragging());
    EXPECT_EQ(s->ThumbState(), 2);
    g_now = h.skin->LastInvalidateTick() + 9;
    // The thumb has 80 - 20 = 60 px of free travel, and 30 px of it maps to 30 * 900 / 60 = 450.
    // At 9 ms since the last invalidation the layout is only queued.
    s->OnMouseMove(POINT{194, 50}, 0);  // 30 px of 60 free: half of 900
    EXPECT_EQ(s->Offset(), 450);
    EXPECT_GT(h.skin->AlignQueueCount(), 0u);  // queued, not painted
    // At 10 ms the rule allows painting at once. The queue is emptied, the invalidation tick
    // becomes the fake now, and c1 already sits at -540, from 36 * 900 / 60.
    g_now = h.skin->LastInvalidateTick() + 10;
    s->OnMouseMove(POINT{194, 56}, 0);
    EXPECT_EQ(s->Offset(), 540);
    EXPECT_EQ(h.skin->AlignQueueCount(), 0u);  // painted at once
    EXPECT_EQ(h.skin->LastInvalidateTick(), g_now);
    EXPECT_EQ(h.Get<AControlBase>(L"c1")->Rect().top, -540);
    // Far past the track the offset stops at the 900 maximum.
    s->OnMouseMove(POINT{194, 500}, 0);
    EXPECT_EQ(s->Offset(), 900);
    clock.reset();
    h.Mouse(WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(s->Dragging());
    EXPECT_EQ(s->ThumbState(), 0);
}

TEST(ScrollContainer, HoverAndLeave) {
    Host h;
    XScroll* s = Load(h);
    ASSERT_NE(s, nullptr);
    h.Mouse(WM_MOUSEMOVE, 194, 5);
    EXPECT_EQ(s->UpState(), 1);
    EXPECT_EQ(s->Content().GetPixel(194, 5), kUp[1]);
    // y 20 is on the thumb, so hover moves from the up button to it; OnMouseLeave then clears the
    // thumb's hover.
    h.Mouse(WM_MOUSEMOVE, 194, 20);
    EXPECT_EQ(s->UpState(), 0);
    EXPECT_EQ(s->ThumbState(), 1);
    s->OnMouseLeave();
    EXPECT_EQ(s->ThumbState(), 0);
}

TEST(ScrollContainer, CaptureLossStopsTheRepeatAndClearsThePress) {
    Host h;
    XScroll* s = Load(h);
    ASSERT_NE(s, nullptr);
    h.Mouse(WM_LBUTTONDOWN, 194, 95, MK_LBUTTON);
    ASSERT_TRUE(s->DownPressed());
    HWND other = skintest::CreateHostWindow(50, 50);
    {
        CursorAt on(h.host, 194, 95);
        ::SetCapture(other);
        EXPECT_FALSE(s->DownPressed());
        EXPECT_EQ(s->DownState(), 1);
        const int offset = s->Offset();
        s->OnTimer();  // hovering over the button no longer scrolls
        EXPECT_EQ(s->Offset(), offset);
    }
    ::ReleaseCapture();
    ::DestroyWindow(other);
}

TEST(ScrollContainer, AttributesAndErrors) {
    {
        Host h;
        WriteImages(h);
        h.Write(L"odd.png", c2test::FlatPng(30, 10, kThumb[0]));
        EXPECT_FALSE(h.LoadBody(L"\n<Scroll ScrollBarThumb='odd.png'/>"));
        EXPECT_EQ(h.ErrorCode(), kSkinErrFileOpen);
        EXPECT_EQ(h.Error().detail, L"Image");
        EXPECT_EQ(h.Error().second, L"odd.png");
        EXPECT_EQ(h.Error().line, 2);
    }
    {
        Host h;
        EXPECT_FALSE(h.LoadBody(L"<Scroll ScrollBarBkgnd='missing.png'/>"));
        EXPECT_EQ(h.ErrorCode(), kSkinErrFileOpen);
        EXPECT_EQ(h.Error().second, L"missing.png");
    }
    // 'fit2child' and an empty value both switch to measuring, so their scrollHeight is not
    // checked. A number is taken as it stands. With no attribute, scrollHeight stays -1 and
    // nothing is measured.
    struct Case {
        const wchar_t* extra;
        float height;
        int measure;
    };
    const Case cases[] = {
        {L"ScrollHeight='fit2child'", -1.0f, 1},
        {L"ScrollHeight=''", -1.0f, 1},
        {L"ScrollHeight='300'", 300.0f, 0},
        {L"", -1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(skintest::Utf8(c.extra));
        Host h;
        XScroll* s = Load(h, c.extra);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->LayoutNode()->spec.measureScrollHeight, c.measure);
        if (!c.measure) {
            EXPECT_EQ(s->LayoutNode()->spec.scrollHeight, c.height);
        }
    }
    // fit2child: the layout measures the two 50 px children.
    Host h;
    XScroll* s = Load(h, L"ScrollHeight='fit2child'");
    ASSERT_NE(s, nullptr);
    // Measuring yields 100, the two 50 px children. The bar shows, as in the table's case of
    // content equal to the view without auto-hide.
    EXPECT_EQ(s->ContentHeight(), 100);
    EXPECT_TRUE(s->BarVisible());
}

TEST(ScrollContainer, HostileNumbersNeverCrash) {
    // The cases are a height beyond the int range, a negative height, a zero MaxHeight, padding
    // larger than the container, and a negative auto-hide.
    const wchar_t* cases[] = {L"ScrollHeight='3000000000'", L"ScrollHeight='-5'", L"ScrollHeight='1000' MaxHeight='0'",
                              L"ScrollHeight='1000' Padding='0,500,0,500'", L"ScrollHeight='99' ScrollAutoHide='-3'"};
    for (const wchar_t* extra : cases) {
        SCOPED_TRACE(skintest::Utf8(extra));
        Host h;
        XScroll* s = Load(h, extra);
        ASSERT_NE(s, nullptr);
        // The four y values land on the up button, the thumb, the track and the down button. Each
        // press is dragged 300 px past both ends before a tick and the release.
        for (int y : {3, 20, 50, 95}) {
            h.Mouse(WM_LBUTTONDOWN, 194, y, MK_LBUTTON);
            h.Mouse(WM_MOUSEMOVE, 194, y + 300, MK_LBUTTON);
            h.Mouse(WM_MOUSEMOVE, 194, y - 300, MK_LBUTTON);
            s->OnTimer();
            h.Mouse(WM_LBUTTONUP, 194, y);
        }
        // ±32000 is more than 266 notches each way.
        h.Wheel(-32000, 50, 50);
        h.Wheel(32000, 50, 50);
        h.skin->ProcessAlignQueue();
        s->Render(0);
        // The invariants checked are a non-negative offset and a thumb rect never turned inside
        // out.
        EXPECT_GE(s->Offset(), 0);
        EXPECT_LE(s->ThumbRect().top, s->ThumbRect().bottom);
    }
}
