// The selection slider on a real host: required side thumbs, hit testing
// with its tie rules, the three drags and their limits, the fill, the wheel,
// the notifications' dragged part, capture loss and a DPI change.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Controls2Fixture.h"
#include "skin/values/XSkinError.h"

using c2test::Host;

// Sets a selection without dragging (drawn at once).
class XSelectionSliderTestPeer {
public:
    // Writes the selection fields directly and then draws, so a test can place the thumbs anywhere
    // without a drag.
    static void SetSelection(XSelectionSlider* s, int start, int end) {
        s->start_ = start;
        s->end_ = end;
        s->Render(0);
    }
};

namespace {

// As in the scroll tests, each strip frame has its own colour; frame 3 is the one drawn while
// disabled.
constexpr uint32_t kTrack = 0xFF0000A0u;
constexpr uint32_t kFill = 0xFF00A000u;
constexpr uint32_t kLeft[4] = {0xFF100001u, 0xFF100002u, 0xFF100003u, 0xFF100004u};
constexpr uint32_t kRight[4] = {0xFF200001u, 0xFF200002u, 0xFF200003u, 0xFF200004u};
constexpr uint32_t kMiddle[4] = {0xFF300001u, 0xFF300002u, 0xFF300003u, 0xFF300004u};

// Track 200 x 20; side thumbs 10 x 12 standing on the bottom edge, middle
// thumb 10 x 10 centred: over 0..100 the track is 190 px long.
void WriteImages(Host& h) {
    // With 10 px thumbs on a 200 px track, values 0..100 map onto 190 px: a value v puts a thumb's
    // left edge at v * 190 / 100.
    h.Write(L"track.png", c2test::FlatPng(200, 20, kTrack));
    h.Write(L"fill.png", c2test::FlatPng(200, 20, kFill));
    h.Write(L"left.png", c2test::StripPng(10, 12, kLeft));
    h.Write(L"right.png", c2test::StripPng(10, 12, kRight));
    h.Write(L"middle.png", c2test::StripPng(10, 10, kMiddle));
}

// Max 100 and Pos 50 centre the middle thumb; an empty extra leaves the middle thumb out.
XSelectionSlider* Load(Host& h, const std::wstring& extra = L"ThumbImage='middle.png'") {
    WriteImages(h);
    if (!h.LoadBody(L"<SelectionSlider Name='s' ID='IDS_RANGE' Image='track.png' ImageFill='fill.png' "
                    L"ThumbImageLeft='left.png' ThumbImageRight='right.png' Max='100' Pos='50' Align='fixed' "
                    L"Left='0' Top='0' Width='200' Height='20' " +
                    extra + L"/>"))
        return nullptr;
    return h.Get<XSelectionSlider>(L"s");
}

}  // namespace

TEST(SelectionSlider, SideThumbsAreRequired) {
    for (const wchar_t* missing : {L"ThumbImageRight='right.png'", L"ThumbImageLeft='left.png'"}) {
        Host h;
        WriteImages(h);
        EXPECT_FALSE(h.LoadBody(L"\n <SelectionSlider Image='track.png' " + std::wstring(missing) + L"/>"));
        EXPECT_EQ(h.ErrorCode(), kSkinErrNoThumbImageLR);
        EXPECT_EQ(h.Error().detail, L"");
        EXPECT_EQ(h.Error().line, 2);
    }
    Host h;
    WriteImages(h);
    // A 101 x 10 side image is refused as a file-open error naming the file.
    h.Write(L"odd.png", c2test::FlatPng(101, 10, kLeft[0]));
    EXPECT_FALSE(h.LoadBody(L"<SelectionSlider ThumbImageLeft='odd.png' ThumbImageRight='right.png'/>"));
    EXPECT_EQ(h.ErrorCode(), kSkinErrFileOpen);
    EXPECT_EQ(h.Error().second, L"odd.png");
}

TEST(SelectionSlider, GeometryStandsSideThumbsOnTheBottomEdge) {
    Host h;
    XSelectionSlider* s = Load(h);
    ASSERT_NE(s, nullptr);
    // With no start or end attribute the selection covers the whole range.
    EXPECT_EQ(s->Start(), 0);
    EXPECT_EQ(s->End(), 100);
    // Left at 0 gives 0..10 and right at 100 gives 190..200, both 12 high on the bottom edge
    // (8..20). The middle at 50 gives 95..105, centred as 5..15. PartRect numbers the middle 0,
    // the left 1 and the right 2.
    const RECT left{0, 8, 10, 20}, right{190, 8, 200, 20}, middle{95, 5, 105, 15};
    EXPECT_TRUE(::EqualRect(&s->PartRect(1), &left));
    EXPECT_TRUE(::EqualRect(&s->PartRect(2), &right));
    EXPECT_TRUE(::EqualRect(&s->PartRect(0), &middle));
    EXPECT_EQ(s->Content().GetPixel(100, 10), kMiddle[0]);  // middle over the fill
    // y 2 is above every thumb, and with 0..100 selected the fill shows there.
    EXPECT_EQ(s->Content().GetPixel(50, 2), kFill);
    EXPECT_EQ(s->Content().GetPixel(5, 14), kLeft[0]);
    EXPECT_EQ(s->Content().GetPixel(195, 14), kRight[0]);
}

// HitPart numbers parts its own way: 0 is no thumb, 1 left, 2 right, 3 middle. At (103, 12) with
// the left thumb at 50, the point is 3 across and 2 down from the left centre and 3 across and 2
// up from the middle centre, an exact tie. CenterThumbTop, on by default, gives the tie to the
// middle; off, it goes to the side thumb.
TEST(SelectionSlider, HitPartTable) {
    struct Case {
        const wchar_t* extra;
        int start, end;
        POINT point;
        int expected;
    };
    // With start and end 50 the side thumbs lie on the middle one: left and
    // right centre (100, 14), middle centre (100, 10).
    const Case cases[] = {
        {L"ThumbImage='middle.png'", 0, 100, {150, 2}, 0},      // on no thumb
        {L"ThumbImage='middle.png'", 0, 100, {3, 15}, 1},
        {L"ThumbImage='middle.png'", 0, 100, {196, 15}, 2},
        {L"ThumbImage='middle.png'", 0, 100, {101, 9}, 3},
        {L"ThumbImage='middle.png'", 50, 100, {103, 9}, 3},     // nearer the middle
        {L"ThumbImage='middle.png'", 50, 100, {103, 12}, 3},    // tie, right of centre, outside the right
        {L"ThumbImage='middle.png' CenterThumbTop='0'", 50, 100, {103, 12}, 1},
        {L"ThumbImage='middle.png' CenterThumbTop='TRUE'", 50, 100, {103, 12}, 1},  // only true/1 are on
        {L"ThumbImage='middle.png'", 50, 50, {103, 12}, 2},     // tie, inside the right thumb
        {L"ThumbImage='middle.png'", 0, 50, {97, 12}, 3},       // tie with the right, left of centre
        {L"ThumbImage='middle.png' CenterThumbTop='0'", 0, 50, {97, 12}, 2},
        {L"", 50, 50, {97, 15}, 1},                             // no middle: left equals right
        {L"", 50, 50, {103, 15}, 2},
        {L"", 50, 100, {101, 15}, 1},                           // no middle thumb counts as far away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << skintest::Utf8(c.extra) << " " << c.start << ".." << c.end << " at "
                                        << c.point.x << "," << c.point.y);
        Host h;
        XSelectionSlider* s = Load(h, c.extra);
        ASSERT_NE(s, nullptr);
        // The selection is set and drawn before hit testing so the part rects match it.
        XSelectionSliderTestPeer::SetSelection(s, c.start, c.end);
        EXPECT_EQ(s->HitPart(c.point), c.expected);
    }
}

TEST(SelectionSlider, PressOnTrackMovesThePositionSilently) {
    for (const wchar_t* extra : {L"ThumbImage='middle.png'", L""}) {
        SCOPED_TRACE(skintest::Utf8(extra));
        Host h;
        XSelectionSlider* s = Load(h, extra);
        ASSERT_NE(s, nullptr);
        // Drain drops whatever the load sent, so Take sees only this test's notifications.
        h.Drain();
        // y 3 misses every thumb, so this counts as a track press even without a middle thumb.
        h.Mouse(WM_LBUTTONDOWN, 155, 3, MK_LBUTTON);  // off = 150, MulDiv(150, 100, 190) = 79
        EXPECT_EQ(s->Pos(), 79);
        EXPECT_EQ(s->MiddleState(), 2);
        EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).empty());
        // off = 24 - 5 = 19, and MulDiv(19, 100, 190) = 10. The move, not the press, sends the
        // first changing notification.
        h.Mouse(WM_MOUSEMOVE, 24, 3, MK_LBUTTON);  // and drags on
        EXPECT_EQ(s->Pos(), 10);
        auto changing = h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING);
        ASSERT_EQ(changing.size(), 1u);
        EXPECT_EQ(changing[0].second, 0);
        h.Mouse(WM_LBUTTONUP, 24, 3);
        auto changed = h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].first, s->Common().id);
        EXPECT_EQ(changed[0].second, 0);
        EXPECT_EQ(s->OnMouseWheel(0, 120, POINT{50, 5}), 0);  // the wheel does nothing
        EXPECT_EQ(s->Pos(), 10);
    }
}

TEST(SelectionSlider, SideThumbsKeepTheirDistance) {
    Host h;
    // Start may not pass end - 20, and end may not drop below start + 20.
    XSelectionSlider* s = Load(h, L"ThumbImage='middle.png' MinimumSelectionLength='20'");
    ASSERT_NE(s, nullptr);
    h.Drain();
    // Left thumb: nothing until the point moves, then start follows up to end - 20.
    h.Mouse(WM_LBUTTONDOWN, 3, 15, MK_LBUTTON);
    EXPECT_EQ(s->LeftState(), 2);
    EXPECT_EQ(s->Start(), 0);
    // A move to the press point itself changes nothing and sends nothing.
    h.Mouse(WM_MOUSEMOVE, 3, 15, MK_LBUTTON);
    EXPECT_EQ(s->Start(), 0);
    EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).empty());
    // Start follows the point less half a thumb: MulDiv(100 - 5, 100, 190) = 50.
    h.Mouse(WM_MOUSEMOVE, 100, 15, MK_LBUTTON);
    EXPECT_EQ(s->Start(), 50);
    // 199 - 5 maps past 100, so start is clamped to 100 - 20 = 80.
    h.Mouse(WM_MOUSEMOVE, 199, 15, MK_LBUTTON);
    EXPECT_EQ(s->Start(), 80);
    auto changing = h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING);
    ASSERT_EQ(changing.size(), 2u);
    EXPECT_EQ(changing[1].second, 1);
    h.Mouse(WM_LBUTTONUP, 199, 15);
    auto changed = h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].second, 1);

    // Right thumb: never below start + 20.
    const RECT r = s->PartRect(2);
    // With start 80 and end 100 the right thumb spans 190..200. Dragging it to x 0 leaves end at
    // 100, because start + 20 = 100.
    h.Mouse(WM_LBUTTONDOWN, r.left + 7, 18, MK_LBUTTON);
    ASSERT_EQ(s->RightState(), 2);
    h.Mouse(WM_MOUSEMOVE, 0, 18, MK_LBUTTON);
    EXPECT_EQ(s->End(), 100);
    EXPECT_EQ(s->Start(), 80);
    h.Mouse(WM_LBUTTONUP, 0, 18);
    // The release still reports part 2, even though end did not move.
    EXPECT_EQ(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED)[0].second, 2);
    EXPECT_LE(s->Start(), s->End() - s->MinimumSelectionLength());
}

TEST(SelectionSlider, NegativeMinimumLengthReadsAsZeroAndThumbsNeverCross) {
    Host h;
    XSelectionSlider* s = Load(h, L"MinimumSelectionLength='-5'");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->MinimumSelectionLength(), 0);
    // Start and end 60 stack both side thumbs at 114..124.
    XSelectionSliderTestPeer::SetSelection(s, 60, 60);
    // Drag the right thumb far to the left: it stops at start.
    const RECT r = s->PartRect(2);
    // The press lands right of the shared centre, which the hit table's tie rule gives to the
    // right thumb.
    h.Mouse(WM_LBUTTONDOWN, r.right - 1, 19, MK_LBUTTON);
    ASSERT_EQ(s->RightState(), 2);
    h.Mouse(WM_MOUSEMOVE, 0, 19, MK_LBUTTON);
    h.Mouse(WM_LBUTTONUP, 0, 19);
    EXPECT_EQ(s->End(), 60);
    EXPECT_EQ(s->Start(), 60);
}

TEST(SelectionSlider, FillOnlyWhileEnabledAndDisabledColumns) {
    Host h;
    XSelectionSlider* s = Load(h);
    ASSERT_NE(s, nullptr);
    // The left centre is 20 * 190 / 100 + 5 = 43 and the right centre 157, so x 60 is in the fill
    // and x 20 is before it.
    XSelectionSliderTestPeer::SetSelection(s, 20, 80);
    EXPECT_EQ(s->Content().GetPixel(60, 2), kFill);
    EXPECT_EQ(s->Content().GetPixel(20, 2), kTrack);  // before the left centre
    // Disabling removes the fill and draws the left and middle thumbs with frame 3.
    s->Enable(0);
    EXPECT_EQ(s->Content().GetPixel(60, 2), kTrack);
    EXPECT_EQ(s->LeftState(), 3);
    const RECT l = s->PartRect(1);
    EXPECT_EQ(s->Content().GetPixel(l.left + 1, l.bottom - 1), kLeft[3]);
    EXPECT_EQ(s->Content().GetPixel(100, 10), kMiddle[3]);
    // A disabled slider ignores the press, returning 0, so Pos stays 50.
    EXPECT_EQ(s->OnLButtonDown(POINT{150, 2}, 0), 0);
    s->OnLButtonUp(POINT{150, 2}, 0);
    EXPECT_EQ(s->Pos(), 50);
}

TEST(SelectionSlider, CaptureLossLetsGo) {
    Host h;
    XSelectionSlider* s = Load(h);
    ASSERT_NE(s, nullptr);
    h.Drain();
    h.Mouse(WM_LBUTTONDOWN, 3, 15, MK_LBUTTON);
    h.Mouse(WM_MOUSEMOVE, 60, 15, MK_LBUTTON);
    HWND other = skintest::CreateHostWindow(50, 50);
    ::SetCapture(other);
    // Losing the capture ends the drag: the left thumb falls back to state 1, and a changed
    // notification for part 1 goes out.
    EXPECT_EQ(s->LeftState(), 1);
    auto changed = h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].second, 1);
    const int start = s->Start();
    // A later move without the capture leaves start where it was.
    h.Mouse(WM_MOUSEMOVE, 150, 15);
    EXPECT_EQ(s->Start(), start);
    ::ReleaseCapture();
    ::DestroyWindow(other);
}

TEST(SelectionSlider, DpiChangeKeepsAllThreeThumbs) {
    Host h;
    XSelectionSlider* s = Load(h);
    ASSERT_NE(s, nullptr);
    // At 144 dpi sizes grow by 1.5: the 10 px widths become 15, the 10 px middle height 15 and the
    // 12 px side height 18.
    h.skin->OnDpiChanged(144);
    for (int part = 0; part < 3; ++part) EXPECT_EQ(s->FrameSize(part).cx, 15) << part;
    EXPECT_EQ(s->FrameSize(0).cy, 15);
    EXPECT_EQ(s->FrameSize(1).cy, 18);
    ASSERT_NE(s->ThumbImage(), nullptr);
    const RECT m = s->PartRect(0);
    EXPECT_EQ(m.right - m.left, 15);
    EXPECT_EQ(s->Content().GetPixel((m.left + m.right) / 2, (m.top + m.bottom) / 2), kMiddle[0]);
}

TEST(SelectionSlider, HostileNumbersNeverCrash) {
    // The cases are a reversed range, int extremes with a maximal minimum length, oversized and
    // negative edges, a negative minimum in vertical direction, and padding bigger than the
    // control.
    const wchar_t* cases[] = {
        L"Min='10' Max='0'", L"Min='-2147483648' Max='2147483647' MinimumSelectionLength='2147483647'",
        L"EdgeLeft='5000'", L"EdgeLeft='-5000' EdgeRight='300'", L"MinimumSelectionLength='-5' Direction='vertical'",
        L"Padding='500,500,500,500'",
    };
    for (const wchar_t* extra : cases) {
        SCOPED_TRACE(skintest::Utf8(extra));
        Host h;
        WriteImages(h);
        ASSERT_TRUE(h.LoadBody(L"<SelectionSlider Name='s' Image='track.png' ImageFill='fill.png' "
                               L"ThumbImageLeft='left.png' ThumbImageRight='right.png' ThumbImage='middle.png' "
                               L"Align='fixed' Width='200' Height='20' " + std::wstring(extra) + L"/>"));
        auto* s = h.Get<XSelectionSlider>(L"s");
        // The presses aim at the left, right and middle thumbs. Each is dragged to the mirrored x,
        // then past the left end, before release.
        for (POINT p : {POINT{3, 15}, POINT{196, 15}, POINT{100, 5}}) {
            h.Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
            h.Mouse(WM_MOUSEMOVE, 400 - p.x, p.y, MK_LBUTTON);
            h.Mouse(WM_MOUSEMOVE, -p.x, p.y, MK_LBUTTON);
            h.Mouse(WM_LBUTTONUP, p.x, p.y);
        }
        h.Wheel(120, 100, 10);
        s->Render(0);
        // Start is required to stay at or before end only when the range is not reversed.
        if (s->Min() <= s->Max()) EXPECT_LE(s->Start(), s->End());
    }
}
