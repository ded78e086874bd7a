// Sliders on a real host: geometry against the formulas, mouse and wheel
// input through the host's messages, notifications, the disabled look and
// capture loss.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "Controls2Fixture.h"
#include "controls/XSliderMath.h"
#include "controls/XSplitter.h"
#include "tests/skin/SkinSeamsTestUtil.h"
#include "skin/values/XSkinError.h"
#include "tests/skin/AControlBaseTestPeer.h"

using c2test::Host;

namespace {

// Opaque ARGB colours, so that a pixel read back shows which image drew it.
constexpr uint32_t kTrack = 0xFF0000A0u;
constexpr uint32_t kFill = 0xFF00A000u;
constexpr uint32_t kTrackD = 0xFF505050u;
constexpr uint32_t kFillD = 0xFF707070u;
// The thumb strip's columns, one colour each. The tests read column 0 for the normal thumb, 2 for
// the pressed thumb and 3 for the disabled one.
constexpr uint32_t kThumb[4] = {0xFFC00001u, 0xFFC00002u, 0xFFC00003u, 0xFFC00004u};

// The images every slider test uses: a 200 x 20 track and fill, a strip of
// 10 x 10 thumbs, disabled variants and a strip 101 pixels wide.
void WriteImages(Host& h) {
    // Every image is written into each host, including the ones a case does not use, so that only
    // the attributes differ from case to case.
    h.Write(L"track.png", c2test::FlatPng(200, 20, kTrack));
    h.Write(L"fill.png", c2test::FlatPng(200, 20, kFill));
    h.Write(L"trackd.png", c2test::FlatPng(200, 20, kTrackD));
    h.Write(L"filld.png", c2test::FlatPng(200, 20, kFillD));
    h.Write(L"thumb.png", c2test::StripPng(10, 10, kThumb));
    h.Write(L"vtrack.png", c2test::FlatPng(20, 200, kTrack));
    // 101 px does not split into four equal columns, so naming this strip as a thumb must fail the
    // load.
    XBitmap odd;
    odd.Create(101, 10, 32);
    odd.Fill(kThumb[0]);
    h.Write(L"thumb101.png", c2test::PngOf(odd));
}

// The tag is left open on purpose: LoadSlider appends the geometry and the extra attributes and
// then closes it with "/>".
const wchar_t kSlider[] =
    L"<Slider Name='s' ID='IDS_VOLUME' ImageFill='fill.png' ImageD='trackd.png' "
    L"ImageFillD='filld.png' ThumbImage='thumb.png' Align='fixed' Left='0' Top='0' ";
const wchar_t kHorizontal[] = L"Image='track.png' Width='200' Height='20' ";
const wchar_t kVertical[] = L"Direction='vertical' Image='vtrack.png' Width='20' Height='200' ";

// Returns null when the load fails, so callers can assert on it and print the error detail.
XSlider* LoadSlider(Host& h, const std::wstring& extra = L"", const wchar_t* geometry = kHorizontal) {
    WriteImages(h);
    if (!h.LoadBody(std::wstring(kSlider) + geometry + extra + L"/>")) return nullptr;
    return h.Get<XSlider>(L"s");
}

// Counts the notifier's calls and keeps the last ID it was given, to set against the posted
// messages.
struct Recorder : XSliderNotifier {
    void OnSliderChanged(uint32_t id) override {
        ++calls;
        lastId = id;
    }
    int calls = 0;
    uint32_t lastId = 0;
};

// Setting the high bit 0x80 in this thread's key-state table marks Ctrl as down for the wheel
// handling without any real key press.
void SetCtrl(bool down) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

}  // namespace

TEST(SliderMath, WideMulDivRoundsAsMulDivAndKeepsFullRanges) {
    const int cases[][3] = {{5, 1, 2}, {10, 3, 7}, {-10, 3, 7}, {10, -3, 7}, {7, 7, -2}, {190, 5, 10},
                            {133, 5, 10}, {0, 5, 3}, {1, 1, 2}, {-1, 1, 2}, {200, 5, 15}};
    for (auto& c : cases) {
        EXPECT_EQ(MulDivRound64(c[0], c[1], c[2]), ::MulDiv(c[0], c[1], c[2])) << c[0] << " " << c[1] << " " << c[2];
    }
    EXPECT_EQ(MulDivRound64(5, 5, 0), -1);
    EXPECT_EQ(MulDivTrunc64(5, 5, 0), 0);
    // A full 32-bit range: the product needs more than 64 bits.
    EXPECT_EQ(MulDivRound64(190, 2147483648LL, 4294967295LL), 95);
    EXPECT_EQ(MulDivRound64(INT_MAX, 4294967295LL, 4294967295LL), INT_MAX);
    // Worked example: (2^31 - 1 + 95) * (2^32 - 1) / (2^31 - 1) = (2^32 - 1) + 95 * 2.0000000005,
    // and truncation leaves exactly +190.
    EXPECT_EQ(MulDivTrunc64(2147483647LL + 95, 4294967295LL, 2147483647LL), 4294967295LL + 190);
    // Results beyond 64 bits saturate at INT64_MAX or INT64_MIN instead of wrapping.
    EXPECT_EQ(MulDivRound64(INT64_MAX, INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(MulDivRound64(INT64_MIN, INT64_MAX, 1), INT64_MIN);
    EXPECT_EQ(ClampToInt(1LL << 40), INT_MAX);
}

// Worked example for the first case: the 10 px thumb leaves 200 - 10 = 190 px of travel over
// 0..10. Value 5 gives x = 95, the centre is 100, and y = (20 - 10) / 2 = 5. With PageSize 5, the
// thumb's length is the track times the page over range plus page, MulDiv(200, 5, 15) = 67. That
// leaves 133 px of travel, so x = MulDiv(133, 5, 10) = 67.
TEST(Slider, ThumbGeometryFollowsTheFormulas) {
    struct Case {
        const wchar_t* attributes;
        long long value;
        XSliderThumb expected;  // x, y, w, h, centre
        const wchar_t* geometry = kHorizontal;
    };
    const Case cases[] = {
        {L"", 5, {95, 5, 10, 10, 100}},
        {L"PageSize='5'", 5, {67, 5, 67, 10, 100}},  // MulDiv(200, 5, 15) = 67; MulDiv(133, 5, 10) = 67
        {L"PageSize='5'", 0, {0, 5, 67, 10, 33}},
        {L"Min='3' Max='3'", 3, {5, 5, 10, 10, 10}},  // no range: half a thumb in
        {L"Min='3' Max='3' PageSize='4'", 3, {100, 5, 200, 10, 200}},
        {L"Min='-2147483648' Max='2147483647'", 0, {95, 5, 10, 10, 100}},
        {L"Min='-2147483648' Max='2147483647'", 2147483647, {190, 5, 10, 10, 195}},
        {L"Min='-2147483648' Max='2147483647'", -2147483648LL, {0, 5, 10, 10, 5}},
        {L"Min='-2147483648' Max='2147483647' PageSize='1'", 0, {95, 5, 10, 10, 100}},
        {L"PageSize='-1' Max='1'", 1, {190, 5, 10, 10, 195}},  // P + R = 0: the image length
        {L"", 10, {5, 190, 10, 10, 195}, kVertical},
        {L"PageSize='10'", 5, {5, 50, 10, 100, 100}, kVertical},
    };
    // Each case loads its own host, since the attributes differ from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << skintest::Utf8(c.attributes) << " value " << c.value);
        Host h;
        XSlider* s = LoadSlider(h, c.attributes, c.geometry);
        ASSERT_NE(s, nullptr) << skintest::Utf8(h.Error().detail);
        // The thumb is computed for the value given, not for the slider's position.
        const XSliderThumb t = s->CalcThumbRect(c.value);
        EXPECT_EQ(t.x, c.expected.x);
        EXPECT_EQ(t.y, c.expected.y);
        EXPECT_EQ(t.w, c.expected.w);
        EXPECT_EQ(t.h, c.expected.h);
        EXPECT_EQ(t.centre, c.expected.centre);
    }
}

// Worked example: 19 px per unit, measured from x = 5. x = 14 is 9 / 19 = 0.47 and gives 0, while
// x = 15 is 10 / 19 = 0.53 and gives 1. Points past either end clamp to Min or Max.
TEST(Slider, PointsRoundToTheNearestValue) {
    struct Case {
        const wchar_t* attributes;
        int x;
        int pos;
    };
    // Track 190 px over 10 units: half a unit is 9 px past the thumb's half.
    const Case cases[] = {
        {L"", 5, 0},   {L"", 14, 0},  {L"", 15, 1},  {L"", 100, 5},   {L"", 195, 10},
        {L"", 900, 10}, {L"", -50, 0}, {L"Min='-2147483648' Max='2147483647'", 100, -1},
        {L"Min='-2147483648' Max='2147483647'", 195, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << skintest::Utf8(c.attributes) << " x " << c.x);
        Host h;
        XSlider* s = LoadSlider(h, c.attributes);
        ASSERT_NE(s, nullptr);
        // Takes the range explicitly and stores the value it finds as the position.
        s->ValueFromPoint(POINT{c.x, 10}, s->Min(), s->Max());
        EXPECT_EQ(s->Pos(), c.pos);
    }
    // No range: clicks change nothing.
    Host h;
    XSlider* s = LoadSlider(h, L"Min='4' Max='4'");
    ASSERT_NE(s, nullptr);
    // With Min equal to Max there is nothing to pick, so the call reports no change.
    EXPECT_FALSE(s->ValueFromPoint(POINT{150, 10}, 4, 4));
    EXPECT_EQ(s->Pos(), 4);
}

TEST(Slider, DragPostsChangingThenChangedAndCallsTheNotifier) {
    Host h;
    XSlider* s = LoadSlider(h);
    ASSERT_NE(s, nullptr);
    Recorder rec;
    s->SetNotifier(&rec);
    const UINT id = s->Common().id;
    // Clears the messages posted during loading, so that Take sees only those the drag posts.
    h.Drain();

    // The thumb jumps to value 5 and the state becomes 2, pressed. Exactly one CHANGING message
    // arrives, carrying the slider's ID and 0, and the notifier is called once with the same ID.
    h.Mouse(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);  // the thumb jumps to the click
    EXPECT_EQ(s->Pos(), 5);
    EXPECT_EQ(s->ThumbState(), 2);
    auto changing = h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING);
    ASSERT_EQ(changing.size(), 1u);
    EXPECT_EQ(changing[0].first, id);
    EXPECT_EQ(changing[0].second, 0);
    EXPECT_EQ(rec.calls, 1);
    EXPECT_EQ(rec.lastId, id);

    h.Mouse(WM_MOUSEMOVE, 150, 10, MK_LBUTTON);  // and is dragged on
    // x = 150 is (150 - 5) / 19 = 7.63, which rounds to 8.
    EXPECT_EQ(s->Pos(), 8);
    EXPECT_EQ(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).size(), 1u);
    // x = 151 is 7.68, still 8: no message is posted and the notifier is not called again.
    h.Mouse(WM_MOUSEMOVE, 151, 10, MK_LBUTTON);  // same value: nothing
    EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).empty());
    EXPECT_EQ(rec.calls, 2);
    // The pressed thumb is drawn from column 2.
    EXPECT_EQ(s->Content().GetPixel(s->CalcThumbRect(8).centre, 10), kThumb[2]);

    // The release posts CHANGED once but does not call the notifier. The state drops to 1 because
    // the pointer is still over the thumb.
    h.Mouse(WM_LBUTTONUP, 150, 10);
    auto changed = h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first, id);
    EXPECT_EQ(changed[0].second, 0);
    EXPECT_EQ(rec.calls, 2);  // not on release
    EXPECT_EQ(s->ThumbState(), 1);

    // A press on the thumb that keeps the value: no CHANGING, but CHANGED.
    const int centre = s->CalcThumbRect(8).centre;
    h.Mouse(WM_LBUTTONDOWN, centre, 10, MK_LBUTTON);
    EXPECT_EQ(s->Pos(), 8);
    EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).empty());
    h.Mouse(WM_LBUTTONUP, centre, 10);
    EXPECT_EQ(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED).size(), 1u);
    EXPECT_EQ(rec.calls, 2);
}

// Collects the rectangles passed to the host's invalidation. A null rectangle, meaning the whole
// window, is not recorded, so a full repaint fails the size check below.
std::vector<RECT> g_hostInvalidations;
void RecordInvalidation(HWND, const RECT* r) {
    if (r) g_hostInvalidations.push_back(*r);
}

// A drag move repaints the stretch from the old thumb to the new one, not
// the whole slider, and leaves the window's pixels as a full repaint would.
TEST(Slider, DragRepaintsOnlyTheStretchBetweenTheThumbs) {
    // Horizontal: value 5's thumb starts at x = 95, and value 8's ends at 152 + 10 = 162.
    // Vertical: y = 100 is value 5 (95..105), and y = 50 is (50 - 5) / 19 = 2.4, which gives 2, at
    // y = 38.
    struct Case {
        const wchar_t* geometry;
        POINT press, move;
        RECT within;  // the old and the new thumb across the whole control
    } cases[] = {{kHorizontal, {100, 10}, {150, 10}, {95, 0, 162, 20}},
                 {kVertical, {10, 100}, {10, 50}, {0, 38, 20, 105}}};
    for (const Case& c : cases) {
        Host h;
        XSlider* s = LoadSlider(h, L"", c.geometry);
        ASSERT_NE(s, nullptr);
        h.Mouse(WM_LBUTTONDOWN, c.press.x, c.press.y, MK_LBUTTON);
        h.Drain();
        {
            // The override lives only in this block, so only the single move is recorded; leaving
            // the block ends the recording.
            SkinSeamsOverride seams;
            skintest::RecordInvalidations(seams, RecordInvalidation);
            g_hostInvalidations.clear();
            h.Mouse(WM_MOUSEMOVE, c.move.x, c.move.y, MK_LBUTTON);
        }
        ASSERT_EQ(g_hostInvalidations.size(), 1u);
        const RECT r = g_hostInvalidations[0];
        EXPECT_LE(r.left, c.within.left);
        EXPECT_LE(r.top, c.within.top);
        EXPECT_GE(r.right, c.within.right);
        EXPECT_GE(r.bottom, c.within.bottom);
        // The area repainted must be under half of the 200 x 20 slider, that is below 2000 px.
        EXPECT_LT((r.right - r.left) * (r.bottom - r.top), 200 * 20 / 2);

        // The picture left by the partial repaint is copied out first and then compared, pixel by
        // pixel, with the same picture after a full redraw.
        const XBitmap& shown = h.skin->Composition();
        std::vector<uint32_t> partial;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) partial.push_back(shown.GetPixel(x, y));
        h.skin->RedrawAll();
        size_t i = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x, ++i)
                ASSERT_EQ(partial[i], shown.GetPixel(x, y)) << x << "," << y;
        h.Mouse(WM_LBUTTONUP, c.move.x, c.move.y);
    }
}

// Worked steps from 5: a notch of 120 adds 4 to give 9, and the next stops at 10. A notch at the
// end still posts. With Ctrl, -120 moves 1. A delta of 29, and -29 after it, move nothing and post
// nothing. -240 takes 9 down to 1, and -60 then clamps at 0.
TEST(Slider, WheelMovesFourUnitsANotchOneWithCtrl) {
    Host h;
    XSlider* s = LoadSlider(h, L"Pos='5'");
    ASSERT_NE(s, nullptr);
    h.Drain();
    struct Step {
        short delta;
        bool ctrl;
        int pos;
        size_t posted;
    };
    const Step steps[] = {
        {120, false, 9, 1}, {120, false, 10, 1}, {120, false, 10, 1},  // the end still posts
        {-120, true, 9, 1}, {29, false, 9, 0},   {-29, false, 9, 0},   {-240, false, 1, 1},
        {-60, false, 0, 1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << st.delta << (st.ctrl ? " ctrl" : ""));
        SetCtrl(st.ctrl);
        h.Wheel(st.delta, 100, 10);
        // Ctrl is released after each step, so later steps and tests see it up.
        SetCtrl(false);
        EXPECT_EQ(s->Pos(), st.pos);
        EXPECT_EQ(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).size(), st.posted);
    }
    Host r;
    XSlider* reversed = LoadSlider(r, L"Pos='5' ReverseWheel='1'");
    ASSERT_NE(reversed, nullptr);
    EXPECT_TRUE(reversed->ReverseWheel());
    // Reversed, a notch of 120 moves down 4, from 5 to 1.
    r.Wheel(120, 100, 10);
    EXPECT_EQ(reversed->Pos(), 1);
}

TEST(Slider, SetPosRulesFirstCallPressedThumbAndNoNotification) {
    Host h;
    XSlider* s = LoadSlider(h);
    ASSERT_NE(s, nullptr);
    // Letting pending paints run leaves nothing dirty, so the next count shows only what SetPos
    // drew.
    nftest::PumpMessages(30);
    h.Drain();
    ASSERT_EQ(h.skin->DirtyCount(), 0u);
    // The first call draws even though the value is equal. The same call a second time marks
    // nothing dirty.
    EXPECT_EQ(s->SetPos(0), 0);  // equal, but the first call draws
    EXPECT_GT(h.skin->DirtyCount(), 0u);
    nftest::PumpMessages(30);
    EXPECT_EQ(s->SetPos(0), 0);
    EXPECT_EQ(h.skin->DirtyCount(), 0u);
    // SetPos clamps to Min..Max and returns the position it keeps.
    EXPECT_EQ(s->SetPos(99), 10);
    EXPECT_EQ(s->SetPos(-7), 0);
    h.Mouse(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
    h.Drain();
    // While the thumb is pressed, SetPos is ignored and returns the dragged value, 5.
    EXPECT_EQ(s->SetPos(2), 5);  // ignored while pressed
    h.Mouse(WM_LBUTTONUP, 100, 10);
    // SetPos posts no CHANGING message, in the drag and after it alike. The press's own message
    // was cleared by the Drain above.
    EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).empty());
    EXPECT_EQ(s->SetPos(2), 2);
    EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).empty());
}

TEST(Slider, DisabledShowsItsImagesAndColumnThreeAndIgnoresInput) {
    Host h;
    XSlider* s = LoadSlider(h, L"Pos='5'");
    ASSERT_NE(s, nullptr);
    const XSliderThumb t = s->CalcThumbRect(5);
    // Left of the thumb the fill image shows, and right of it the track image.
    EXPECT_EQ(s->Content().GetPixel(2, 10), kFill);
    EXPECT_EQ(s->Content().GetPixel(180, 10), kTrack);
    EXPECT_EQ(s->Content().GetPixel(t.x + 5, t.y + 5), kThumb[0]);
    // Disabling swaps in ImageD, ImageFillD and thumb column 3 in the kept content.
    s->Enable(0);
    EXPECT_EQ(s->Common().enabledLook, 0);
    EXPECT_EQ(s->Content().GetPixel(2, 10), kFillD);
    EXPECT_EQ(s->Content().GetPixel(180, 10), kTrackD);
    EXPECT_EQ(s->Content().GetPixel(t.x + 5, t.y + 5), kThumb[3]);
    h.Drain();
    // Calling the handlers directly while disabled changes nothing and posts nothing.
    s->OnLButtonDown(POINT{150, 10}, 0);
    s->OnMouseMove(POINT{190, 10}, 0);
    s->OnMouseWheel(0, 120, POINT{150, 10});
    s->OnLButtonUp(POINT{190, 10}, 0);
    EXPECT_EQ(s->Pos(), 5);
    EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGING).empty());
    EXPECT_TRUE(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED).empty());
    s->Enable(1);
    // Enabling again resets the thumb state to 0 and goes back to column 0.
    EXPECT_EQ(s->ThumbState(), 0);
    EXPECT_EQ(s->Content().GetPixel(t.x + 5, t.y + 5), kThumb[0]);
    // The drawn track and fill kept between renders follow the look.
    EXPECT_EQ(s->Content().GetPixel(2, 10), kFill);
    EXPECT_EQ(s->Content().GetPixel(180, 10), kTrack);
}

TEST(Slider, CaptureTakenByAnotherWindowEndsTheDragWithChanged) {
    Host h;
    XSlider* s = LoadSlider(h);
    ASSERT_NE(s, nullptr);
    h.Drain();
    h.Mouse(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
    ASSERT_EQ(h.skin->CaptureControl(), s);
    ASSERT_EQ(::GetCapture(), h.host);
    HWND other = skintest::CreateHostWindow(50, 50);
    ::SetCapture(other);
    EXPECT_EQ(h.skin->CaptureControl(), nullptr);
    EXPECT_EQ(::GetCapture(), other);  // the other window keeps what it took
    EXPECT_EQ(s->ThumbState(), 1);
    EXPECT_EQ(h.Take(WM_XSKINNOTIFY_SLIDER_CHANGED).size(), 1u);
    // Moves afterwards no longer drag.
    h.Mouse(WM_MOUSEMOVE, 190, 10);
    EXPECT_EQ(s->Pos(), 5);
    ::ReleaseCapture();
    ::DestroyWindow(other);
}

// A splitter also lets go when it loses capture: the panel's width stays at 100 after the move.
TEST(Splitter, CaptureTakenByAnotherWindowLetsGo) {
    Host h(400, 300);
    h.skin->RegisterCustomTag(L"Splitter", c2test::MakeControl<XSplitter>, nullptr);
    ASSERT_TRUE(h.LoadBody(L"<Static Name='panel' Align='left' Width='100'><Splitter Name='s' Align='right' "
                           L"Width='4'/></Static>"));
    auto* s = h.Get<XSplitter>(L"s");
    ASSERT_NE(s, nullptr);
    h.Mouse(WM_LBUTTONDOWN, 98, 50, MK_LBUTTON);
    ASSERT_TRUE(AControlBaseTestPeer(*s).capture());
    HWND other = skintest::CreateHostWindow(50, 50);
    ::SetCapture(other);
    EXPECT_FALSE(AControlBaseTestPeer(*s).capture());
    EXPECT_EQ(h.skin->CaptureControl(), nullptr);
    // Moves no longer reach it as a drag.
    h.Mouse(WM_MOUSEMOVE, 300, 50);
    // A move to x = 300 as a live drag would have widened the panel.
    EXPECT_EQ(h.Get<AControlBase>(L"panel")->LayoutNode()->spec.width, 100.0f);
    ::ReleaseCapture();
    ::DestroyWindow(other);
}

TEST(Slider, BadAttributesFailWithTheirCodes) {
    struct Case {
        const wchar_t* attributes;
        uint32_t code;
        const wchar_t* detail;
        const wchar_t* second;
    };
    const Case cases[] = {
        {L"ThumbImage='thumb101.png'", kSkinErrFileOpen, L"Image", L"thumb101.png"},
        {L"ImageFill='missing.png'", kSkinErrFileOpen, L"Image", L"missing.png"},
        {L"ImageD='missing.png'", kSkinErrFileOpen, L"Image", L"missing.png"},
        {L"ImageType='bogus'", kSkinErrPropertyValue, L"ImageType", L"bogus"},
        {L"ThumbImageType='Default'", kSkinErrPropertyValue, L"ThumbImageType", L"Default"},
        {L"Direction='Vertical'", kSkinErrPropertyValue, L"Direction", L"Vertical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(skintest::Utf8(c.attributes));
        Host h;
        WriteImages(h);
        EXPECT_FALSE(h.LoadBody(L"\n<Slider Name='s' " + std::wstring(c.attributes) + L" Image='track.png'/>"));
        EXPECT_EQ(h.ErrorCode(), c.code);
        EXPECT_EQ(h.Error().detail, c.detail);
        EXPECT_EQ(h.Error().second, c.second);
        EXPECT_EQ(h.Error().line, 2);
    }
    // No thumb image is no error.
    Host h;
    WriteImages(h);
    ASSERT_TRUE(h.LoadBody(L"<Slider Name='s' Image='track.png' Align='fixed'/>"));
    XSlider* s = h.Get<XSlider>(L"s");
    // A slider without a thumb image loads with a thumb of zero width.
    EXPECT_EQ(s->CalcThumbRect(0).w, 0);
    // The track gives the size the skin left open.
    EXPECT_EQ(s->Rect().right - s->Rect().left, 200);
    EXPECT_EQ(s->Rect().bottom - s->Rect().top, 20);
}

// The checks are only that the thumb's size is not negative and that the position stays in range
// when Min <= Max. The case with Min 10 and Max 0 skips the range check.
TEST(Slider, HostileNumbersNeverCrash) {
    const wchar_t* cases[] = {
        L"Min='10' Max='0'",
        L"Min='-2147483648' Max='2147483647' Pos='2147483647'",
        L"PageSize='-1'",
        L"PageSize='-1' Max='1'",
        L"PageSize='2147483647' Min='-2147483648' Max='2147483647'",
        L"EdgeLeft='5000' EdgeRight='-5000'",
        L"Max='99999999999999'",
        L"ThumbImageType='fillframe' PageSize='3'",
        L"ThumbImageType='hframe' PageSize='1000'",
        L"Width='0'",
        L"Direction='vertical' ThumbImageType='vframe' PageSize='2' Height='5'",
    };
    for (const wchar_t* attributes : cases) {
        SCOPED_TRACE(skintest::Utf8(attributes));
        Host h;
        // Only the track is given, without Width or Height, so the track's size applies unless a
        // case sets Width.
        XSlider* s = LoadSlider(h, attributes, L"Image='track.png' ");
        ASSERT_NE(s, nullptr);
        // A press near the left end, drags past both ends, a release and two wheel turns, run the
        // same on every case.
        h.Mouse(WM_LBUTTONDOWN, 3, 10, MK_LBUTTON);
        h.Mouse(WM_MOUSEMOVE, 197, 10, MK_LBUTTON);
        h.Mouse(WM_MOUSEMOVE, -40, 10, MK_LBUTTON);
        h.Mouse(WM_LBUTTONUP, 120, 10);
        h.Wheel(-360, 50, 10);
        h.Wheel(360, 50, 10);
        s->Render(0);
        const XSliderThumb t = s->CalcThumbRect(s->Pos());
        EXPECT_GE(t.w, 0);
        EXPECT_GE(t.h, 0);
        if (s->Min() <= s->Max()) {
            EXPECT_GE(s->Pos(), s->Min());
            EXPECT_LE(s->Pos(), s->Max());
        }
    }
}
