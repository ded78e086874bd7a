// Statics, group boxes and progress bars through a real host: natural
// sizes, image indexes, the opaque flag, colours, DPI changes, vector
// images, the caption gap and the progress fill.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/XGroupBox.h"
#include "controls/XProgress.h"
#include "controls/XStatic.h"
#include "skin/layout/XLayout.h"
#include "skin/text/XSkinText.h"
#include "tests/skin/AControlBaseTestPeer.h"

using namespace ctltest;

namespace {

// With no image, colour or size the static falls back to a 30 by 30 box; its text alone makes it
// text-only, yet DrawsNothing stays false because there is text to draw.
TEST(Static, WithoutImageColourOrSizeIs30SquareAndTextOnly) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(L"<Static Name=\"s\" Align=\"fixed\" Left=\"0\" Top=\"0\" Text=\"hi\"/>"));
    XStatic* s = host.Get<XStatic>(L"s");
    EXPECT_EQ(s->Rect().right - s->Rect().left, 30);
    EXPECT_EQ(s->Rect().bottom - s->Rect().top, 30);
    EXPECT_TRUE(s->IsTextOnly());
    EXPECT_FALSE(s->DrawsNothing());
}

TEST(Static, ABorderAloneMakesItDrawAndEnableLeavesTheLookAlone) {
    ControlsHost host;
    // Three 20 by 20 statics: one with nothing to draw, one with only a border, and one whose
    // Color is a bare decimal number rather than a colour value.
    ASSERT_TRUE(host.LoadBody(L"<Static Name=\"plain\" Align=\"fixed\" Width=\"20\" Height=\"20\"/>"
                              L"<Static Name=\"bordered\" Align=\"fixed\" Left=\"30\" Width=\"20\" Height=\"20\" "
                              L"BorderWidth=\"1\" BorderColor=\"#ff0000\"/>"
                              L"<Static Name=\"decimal\" Align=\"fixed\" Left=\"60\" Width=\"20\" Height=\"20\" "
                              L"Color=\"255\"/>"));
    XStatic* plain = host.Get<XStatic>(L"plain");
    XStatic* bordered = host.Get<XStatic>(L"bordered");
    // The plain static has no text, colour, image or border, so it draws nothing; the border alone
    // is enough to make the second one draw and stop being text-only.
    EXPECT_TRUE(plain->DrawsNothing());
    EXPECT_TRUE(plain->IsTextOnly());
    EXPECT_FALSE(bordered->DrawsNothing());
    EXPECT_FALSE(bordered->IsTextOnly());
    // A decimal number is no colour: black.
    EXPECT_EQ(Pixel(host.Find(L"decimal"), 10, 10), 0xFF000000u);
    // Enabling and disabling change whether it takes the mouse, not its look.
    const int look = plain->Common().enabledLook;
    // Enable returns 1 here, and only the enabled field changes; enabledLook keeps its earlier
    // value.
    EXPECT_EQ(plain->Enable(0), 1);
    EXPECT_EQ(plain->Common().enabled, 0);
    EXPECT_EQ(plain->Common().enabledLook, look);
    // Setting enabledLook to 0 through the peer and then enabling again shows that Enable never
    // writes enabledLook, whichever way it switches.
    AControlBaseTestPeer(*plain).common().enabledLook = 0;
    plain->Enable(1);
    EXPECT_EQ(plain->Common().enabled, 1);
    EXPECT_EQ(plain->Common().enabledLook, 0);
}

// Pixels read back as 0xAABBGGRR, as the colour test below shows with #102030 becoming 0xFF302010.
// So 0xFF0000FF is red.png, 0xFF00FF00 is green.png and 0xFFFF0000 is blue.png.
TEST(Static, ImagesByIndex) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(
        L"<Static Name=\"s\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"red.png\" Image2=\"green.png\" Image4=\"blue.png\"/>"));
    XStatic* s = host.Get<XStatic>(L"s");
    // The width is not set, so it comes from the natural width of the first image.
    EXPECT_EQ(s->Rect().right - s->Rect().left, 20);
    // State n selects Image(n+1). Both 9 and 2 name images that are not given, so SetState returns
    // 0 and red, state 0, stays on screen.
    EXPECT_EQ(s->SetState(9), 0);
    EXPECT_EQ(s->SetState(2), 0);  // no Image3
    EXPECT_EQ(Pixel(s, 5, 5), 0xFF0000FFu);
    // State 3 selects Image4, which is blue.png.
    EXPECT_EQ(s->SetState(3), 1);
    EXPECT_EQ(s->GetState(), 3);
    EXPECT_EQ(Pixel(s, 5, 5), 0xFFFF0000u);
    // SetImageIndex takes the same zero-based index, so 1 selects Image2, which is green.
    s->SetImageIndex(1);  // the engine's interface
    EXPECT_EQ(Pixel(s, 5, 5), 0xFF00FF00u);
}

TEST(Static, OpaqueOnlyForAnAllOpaqueImageAtFullAlpha) {
    // A static is opaque only when a fully opaque image covers the whole control at alpha 255.
    // Centring the 20 pixel red.png in a 40 pixel width leaves a margin on each side uncovered,
    // while tiling it fills any size.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Image=\"red.png\"", true},
        {L"Image=\"noisy.png\"", false},
        {L"Image=\"red.png\" Alpha=\"200\"", false},
        {L"Image=\"border.png\"", false},
        {L"Image=\"red.png\" ImageType=\"center\" Width=\"40\"", false},
        {L"Image=\"red.png\" ImageType=\"tile\" Width=\"50\" Height=\"30\"", true},
        {L"Image=\"noisy.png\" ImageType=\"tile\" Width=\"50\" Height=\"50\"", false},
        {L"Image=\"border.png\" ImageType=\"tile\" Width=\"90\" Height=\"90\"", false},
    };
    for (const auto& [attributes, opaque] : cases) {
        ControlsHost host;
        // Each case gets a fresh host, so no state is shared between cases; the attributes are
        // printed with any failure.
        ASSERT_TRUE(host.LoadBody(L"<Static Name=\"s\" Align=\"fixed\" Left=\"0\" Top=\"0\" " + std::wstring(attributes) + L"/>"));
        EXPECT_EQ(host.Get<XStatic>(L"s")->IsOpaque() != 0, opaque) << skintest::Utf8(attributes);
    }
}

// A full redraw composes what did not change as it is, and renders again
// what did: a new colour, a new size, a new image.
TEST(Static, RedrawAllRendersWhatChangedSinceTheLastRender) {
    // Every change below goes a way that does not render by itself, so only
    // the full redraw can show it; a static that did not change is left as
    // it is.
    ControlsHost host;
    // c is a colour-only static; i tiles red.png over 20 by 10 and has green.png as its second
    // image.
    ASSERT_TRUE(host.LoadBody(L"<Static Name=\"c\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"20\" Height=\"10\" Color=\"#102030\"/>"
                              L"<Static Name=\"i\" Align=\"fixed\" Left=\"30\" Top=\"0\" Image=\"red.png\" Image2=\"green.png\" ImageType=\"tile\" Width=\"20\" Height=\"10\"/>"));
    XStatic* c = host.Get<XStatic>(L"c");
    XStatic* i = host.Get<XStatic>(L"i");
    host.skin->RedrawAll();
    // The colour #102030 is stored with its red and blue bytes swapped and full alpha: 0xFF302010.
    EXPECT_EQ(Pixel(c, 5, 5), 0xFF302010u);
    // The mark is written straight into the control's content. If RedrawAll rendered unchanged
    // controls again, the mark would be overwritten.
    c->Content().SetPixel(5, 5, 0xFF123456u);  // nothing changed: the mark stays
    host.skin->RedrawAll();
    EXPECT_EQ(Pixel(c, 5, 5), 0xFF123456u);
    // SetColour does not render by itself, so only the RedrawAll that follows shows the new
    // colour.
    c->SetColour(0x405060);  // shown from the next Render
    host.skin->RedrawAll();
    EXPECT_EQ(Pixel(c, 5, 5), 0xFF405060u);
    // Resized while hidden: a hidden static does not render on a resize.
    c->LayoutNode()->spec.visible = 0;
    const RECT larger{0, 0, 40, 20};
    c->SetRect(&larger);
    c->LayoutNode()->spec.visible = 1;
    ASSERT_NE(Pixel(c, 35, 15), 0xFF405060u);
    host.skin->RedrawAll();
    EXPECT_EQ(Pixel(c, 35, 15), 0xFF405060u);
    // Alpha set directly: the opaque flag follows at the next Render.
    EXPECT_TRUE(i->IsOpaque());
    // Alpha is written through the peer, bypassing any setter. IsOpaque therefore stays true until
    // the next Render works it out again.
    AControlBaseTestPeer(*i).common().alpha = 128;
    host.skin->RedrawAll();
    EXPECT_FALSE(i->IsOpaque());
    // After the redraw the pixel read back is still the image's opaque red.
    EXPECT_EQ(Pixel(i, 5, 5), 0xFF0000FFu);
}

TEST(Static, ColourFillsOpaqueAndPaintsTheWindow) {
    ControlsHost host;
    ::ShowWindow(host.host, SW_SHOWNA);
    ASSERT_TRUE(host.LoadBody(L"<Static Name=\"s\" Align=\"fixed\" Left=\"10\" Top=\"10\" Width=\"40\" Height=\"40\" Color=\"#102030\"/>"
                              L"<Static Name=\"sys\" Align=\"fixed\" Left=\"60\" Top=\"10\" Width=\"10\" Height=\"10\" Color=\"COLOR_HIGHLIGHT\"/>"));
    EXPECT_EQ(Pixel(host.Find(L"s"), 5, 5), 0xFF302010u);
    // A system colour name such as COLOR_HIGHLIGHT resolves through GetSysColor, with alpha 0xFF
    // added.
    EXPECT_EQ(Pixel(host.Find(L"sys"), 5, 5), ::GetSysColor(COLOR_HIGHLIGHT) | 0xFF000000u);
    WindowCopy painted(host.host);
    // Window point (30, 30) falls inside the static at 10..50. The copy has no alpha byte, so it
    // reads 0x302010.
    EXPECT_EQ(painted.At(30, 30), 0x302010u);
}

TEST(Static, ADpiChangeKeepsTheCurrentImageAtTheNewScale) {
    ControlsHost host;
    // followDpiChanges must be set before the load for WM_DPICHANGED to rescale the skin.
    host.params.followDpiChanges = 1;
    ASSERT_TRUE(host.LoadBody(L"<Static Name=\"s\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"red.png\" Image2=\"green.png\"/>"));
    XStatic* s = host.Get<XStatic>(L"s");
    s->SetState(1);
    RECT suggested{0, 0, 600, 450};
    ::SendMessageW(host.host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(s->GetState(), 1);
    ASSERT_NE(s->CurrentImage(), nullptr);
    EXPECT_EQ(s->CurrentImage()->width, 30);
    EXPECT_EQ(s->Rect().right - s->Rect().left, 30);
    // Green at x = 25, beyond the old 20 pixel width, shows that the scaled image is the one still
    // selected by state 1.
    EXPECT_EQ(Pixel(s, 25, 12), 0xFF00FF00u);
}

TEST(Static, StretchedVectorImageIsSharpAtTheControlSize) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(
        L"<Static Name=\"s\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"40\" Image=\"shape.svg\" ImageType=\"stretch\"/>"));
    XStatic* s = host.Get<XStatic>(L"s");
    // The shape is rendered at 100 by 40 rather than stretched from a smaller bitmap, so pixels
    // only two away from the middle on either side are already pure red and pure blue.
    EXPECT_EQ(Pixel(s, 2, 20), 0xFF0000FFu);
    EXPECT_EQ(Pixel(s, 48, 20), 0xFF0000FFu);
    EXPECT_EQ(Pixel(s, 52, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(s, 97, 20), 0xFFFF0000u);
}

TEST(Static, BadImageTypeAndMissingImage) {
    // Each case must fail the whole load with the given error code. A missing higher-index image,
    // Image9, fails it even though Image is valid.
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"Image=\"red.png\" ImageType=\"follow\"", 0xBADB303},
        {L"Image=\"missing.png\"", 0xBADB302},
        {L"Image=\"red.png\" Image9=\"missing.png\"", 0xBADB302},
    };
    for (const auto& [attributes, code] : cases) {
        ControlsHost host;
        EXPECT_FALSE(host.LoadBody(L"<Static Name=\"s\" " + std::wstring(attributes) + L"/>"));
        EXPECT_EQ(host.Error().error.code, code);
    }
}

TEST(GroupBox, CaptionIsIndentedByTwoThirdsOfItsHeightAndCutOutOfTheFrame) {
    ControlsHost host;
    ASSERT_TRUE(host.LoadBody(L"<GroupBox Name=\"g\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"100\" "
                              L"Text=\"Options\" FontSize=\"12\"/>"));
    XGroupBox* g = host.Get<XGroupBox>(L"g");
    // The indent is two thirds of the caption's height, using integer division: a caption 18
    // pixels high would be indented by 12.
    const RECT caption = g->CaptionRect();
    const int h = caption.bottom - caption.top;
    ASSERT_GT(h, 0);
    EXPECT_EQ(g->CaptionIndent(), 2 * h / 3);
    EXPECT_EQ(caption.left, g->CaptionIndent());
    // The layout's left text margin holds the same indent as a float, so the text starts where the
    // gap in the frame begins.
    EXPECT_EQ(g->LayoutNode()->spec.textMargin.left, static_cast<float>(g->CaptionIndent()));
    EXPECT_EQ(g->Text()->GetStyle().format, 0u);
    EXPECT_FALSE(g->IsTextOnly());
    // The built-in frame's top line (y = 7) is open behind the caption only.
    ASSERT_LT(caption.right + 5, 190);
    // Alpha 0 behind the caption is the cut in the frame; past the caption, and on the left line
    // at x = 7, the frame is opaque.
    EXPECT_EQ(Pixel(g, caption.left + 1, 7) >> 24, 0u);
    EXPECT_EQ(Pixel(g, caption.right + 5, 7) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(g, 7, 50) >> 24, 0xFFu);
}

TEST(Progress, FillWidth) {
    struct Case {
        // 64-bit limits and position, so that max - min cannot overflow for a range such as
        // -2000000000 to 2000000000.
        int64_t min, max, pos;
        int width;
    } cases[] = {
        {0, 100, 50, 50},
        {5, 5, 5, 0},                          // Min = Max: back image only
        {0, 100, 150, 100},                    // beyond Max: full, clipped
        {0, 100, -1, 0},                       // before Min: empty, not a full bar
        {-2000000000, 2000000000, 0, 50},      // the difference needs 64 bits
        {0, 3, 1, 33},                         // truncated
    };
    // FillWidth(width, min, max, pos) returns (pos - min) * width / (max - min), clipped to
    // 0..width. For the 64-bit case, 2000000000 * 100 / 4000000000 = 50. For 0..3 at pos 1, 100 /
    // 3 is truncated to 33. When Min equals Max the result is 0 rather than a division by zero.
    for (const Case& c : cases)
        EXPECT_EQ(XProgress::FillWidth(100, c.min, c.max, c.pos), c.width) << c.min << " " << c.max << " " << c.pos;
}

TEST(Progress, DrawsTheFrontImageCutToThePosition) {
    ControlsHost host;
    // p fills 30 of 100; e's Pos of 9 is below its Min of 10.
    ASSERT_TRUE(host.LoadBody(L"<Progress Name=\"p\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"100\" "
                              L"BackImage=\"red.png\" FrontImage=\"green.png\" ImageType=\"tile\" Min=\"0\" Max=\"100\" Pos=\"30\"/>"
                              L"<Progress Name=\"e\" Align=\"fixed\" Left=\"0\" Top=\"20\" Width=\"100\" "
                              L"BackImage=\"red.png\" FrontImage=\"green.png\" ImageType=\"tile\" Min=\"10\" Max=\"110\" Pos=\"9\"/>"));
    XProgress* p = host.Get<XProgress>(L"p");
    // No Height is given, and the bar takes a height of 10.
    EXPECT_EQ(p->Rect().bottom - p->Rect().top, 10);
    // The front image covers x = 0..29, so x = 30 already shows the red back image.
    EXPECT_EQ(Pixel(p, 29, 5), 0xFF00FF00u);
    EXPECT_EQ(Pixel(p, 30, 5), 0xFF0000FFu);
    p->SetPos(100);
    EXPECT_EQ(Pixel(p, 99, 5), 0xFF00FF00u);
    // Both images follow a new size (they are kept drawn at the old one).
    p->SetPos(50);
    const RECT wider{0, 0, 160, 10};
    p->SetRect(&wider);
    EXPECT_EQ(Pixel(p, 79, 5), 0xFF00FF00u);
    EXPECT_EQ(Pixel(p, 80, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(p, 159, 5), 0xFF0000FFu);
    XProgress* e = host.Get<XProgress>(L"e");
    // A position before Min gives no fill at all, so e shows only the back image from end to end.
    EXPECT_EQ(Pixel(e, 0, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(e, 99, 5), 0xFF0000FFu);
}

}  // namespace
