// Skin images: the cache, the four-state check, DPI scaling, SVG re-rendering
// and the built-in images.
#include <gtest/gtest.h>

#include "SkinImageFiles.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinDefaultImages.h"
#include "skin/image/XSkinFileMan.h"
#include "tests/support/TestSupport.h"

namespace {

// GetSysColor leaves the top byte zero, so the OR with 0xFF000000 sets it; this lets a system
// colour be compared with the opaque pixels of the built-in images.
uint32_t Sys(int index) { return ::GetSysColor(index) | 0xFF000000u; }

// Each test gets a fresh temporary folder and a create param at 96 DPI. The file manager keeps a
// pointer to that param, so a test that changes param_.dpi or param_.darkMode changes what later
// loads produce. files_ is declared after param_, so param_ already exists when files_ is built
// from its address.
class SkinImages : public ::testing::Test {
protected:
    void SetUp() override {
        // 96 is the unscaled DPI: the ScaledSize cases below give 30 * 125 / 96 = 39.06 for 125,
        // so at 96 a scaled request keeps its size.
        param_.dpi = 96;
        param_.visualStyles = 1;  // the test prefix has no active theme: system colours all the same
        // ASSERT_TRUE inside SetUp ends the test before its body runs if the folder cannot be
        // opened.
        ASSERT_TRUE(files_.Open(nullptr, dir_.path().c_str(), L""));
    }
    void Write(const wchar_t* name, const std::string& bytes) {
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(name), bytes));
    }
    // Defaults ask for the plain kind, no scaling and the standard decode options; kind 1 is the
    // four-state kind checked in FourStateImageMustBeAMultipleOf4Wide.
    std::shared_ptr<XSkinBitmap> Load(const wchar_t* name, int kind = 0, int scale = 0,
                                      const XBitmapDecodeParam& p = GetSkinBitmapDecodeOptions()) {
        return files_.LoadBitmap(name, 0, kind, scale, p);
    }

    nftest::TempDir dir_;
    XSkinCreateParam param_;
    XSkinFileMan files_{&param_};
};

// Each of the four other requests differs from the first in one thing: the kind, the scale flag,
// the colour word or the requested size. Each must come back as its own bitmap, so all four take
// part in the cache key.
TEST_F(SkinImages, RepeatedRequestIsDecodedOnceOtherRequestsAgain) {
    Write(L"strip.png", skintest::UniquePng(8, 4));
    auto first = Load(L"strip.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 8);

    XBitmapDecodeParam colour = GetSkinBitmapDecodeOptions();
    colour.colourWord = 0x123;
    XBitmapDecodeParam size = GetSkinBitmapDecodeOptions();
    size.requestedWidth = 4;
    size.requestedHeight = 2;
    const std::shared_ptr<XSkinBitmap> others[] = {Load(L"strip.png", 1), Load(L"strip.png", 0, 1),
                                                   Load(L"strip.png", 0, 0, colour), Load(L"strip.png", 0, 0, size)};
    for (const auto& other : others) {
        ASSERT_TRUE(other);
        EXPECT_NE(other, first);
    }
    // The colour word given in the decode options is carried into the decoded bitmap.
    EXPECT_EQ(others[2]->colour, 0x123u);

    // Without the file, the same request (in any letter case) still comes from the cache.
    ASSERT_TRUE(::DeleteFileW(dir_.file(L"strip.png").c_str()));
    // The file is gone, so this bitmap can only come from the cache, and the upper-case name finds
    // the lower-case entry.
    EXPECT_EQ(Load(L"STRIP.png"), first);
    files_.ClearCache();
    // With the cache cleared, nothing is left to answer from, and the missing file gives no image.
    EXPECT_FALSE(Load(L"strip.png"));
}

// 30 % 4 = 2, so a 30-wide strip cannot split into four equal states and the four-state load
// fails, while 32 splits into 8-pixel states.
TEST_F(SkinImages, FourStateImageMustBeAMultipleOf4Wide) {
    Write(L"w30.png", skintest::UniquePng(30, 5));
    Write(L"w32.png", skintest::UniquePng(32, 5));
    EXPECT_FALSE(Load(L"w30.png", 1));
    // This failure sets an error record, unlike the missing and undecodable files below, which
    // leave the code at 0.
    EXPECT_EQ(files_.LastError(), XErrorPair(0xBADB305, 0));
    EXPECT_TRUE(Load(L"w30.png", 0));  // only the four-state kind checks
    EXPECT_TRUE(Load(L"w32.png", 1));
}

TEST_F(SkinImages, MissingShortOrUndecodableFilesGiveNoImageAndNoError) {
    // The PNG signature plus ten bytes, 18 bytes in all: too short to hold an image.
    Write(L"short.png", std::string("\x89PNG\r\n\x1a\n0123456789", 18));
    Write(L"text.png", std::string(64, 'x'));
    for (const wchar_t* name : {L"none.png", L"short.png", L"text.png"}) {
        EXPECT_FALSE(Load(name)) << name;
        // The error code is checked after every load, so none of the three failures sets an error.
        EXPECT_EQ(files_.LastError().code, 0u);
    }
}

// Each case is source width and height, kind, DPI and expected size. For example, 30 at 150 DPI
// gives 46.875. Kind 3 takes the horizontal side down to 45, a multiple of 3, and leaves the
// vertical side at 46. Kind 4 does the reverse. Kind 1 takes 36 at 125 DPI (46.875) down to 44, a
// multiple of 4.
TEST_F(SkinImages, ScaledSizesKeepStatesAndThirdsWhole) {
    const struct {
        int w, h, kind, dpi, sw, sh;
    } cases[] = {
        {30, 30, 2, 125, 39, 39},  // 39.06 rounded down to thirds
        {31, 31, 2, 125, 40, 40},  // not in thirds: unrounded
        {30, 31, 2, 125, 39, 40},  // both sides must be in thirds
        {36, 10, 1, 125, 44, 13},  // 46.875 down to whole states
        {30, 30, 3, 150, 45, 46},  // horizontal thirds only
        {30, 30, 4, 150, 46, 45},
        {30, 30, 0, 125, 39, 39},
    };
    for (const auto& c : cases) {
        const SIZE s = XSkinBitmap::ScaledSize(c.w, c.h, c.kind, c.dpi);
        EXPECT_EQ(s.cx, c.sw) << c.w << "x" << c.h << " kind " << c.kind;
        EXPECT_EQ(s.cy, c.sh) << c.w << "x" << c.h << " kind " << c.kind;
    }
    // This is set before the load because the file manager reads the DPI through its param
    // pointer.
    param_.dpi = 125;
    Write(L"frame30.png", skintest::UniquePng(30, 30));
    auto frame = Load(L"frame30.png", 2, 1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 39);
    EXPECT_EQ(frame->height, 39);
    // Scaled corner-aligned: the corners keep their colours.
    EXPECT_EQ(frame->GetPixel(0, 0), skintest::UniqueColour(0, 0));
    EXPECT_EQ(frame->GetPixel(38, 38), skintest::UniqueColour(29, 29));
}

// No file is written: "button_default" is a built-in image. At 144 DPI its 120-pixel base becomes
// 120 * 144 / 96 = 180, split into four states of 45 pixels each.
TEST_F(SkinImages, DefaultButtonScalesByStatesAndDoublesAt192) {
    param_.dpi = 144;
    auto at144 = Load(L"button_default", 1, 1);
    ASSERT_TRUE(at144);
    EXPECT_EQ(at144->width, 180);
    EXPECT_EQ(at144->height, 180);
    // Each 45-pixel cell keeps its own outline at both of its edges.
    const struct {
        int x;
        uint32_t colour;
    } columns[] = {{0, Sys(COLOR_BTNSHADOW)},      {44, Sys(COLOR_BTNSHADOW)},  {45, Sys(COLOR_ACTIVEBORDER)},
                   {89, Sys(COLOR_ACTIVEBORDER)},  {90, Sys(COLOR_3DDKSHADOW)}, {134, Sys(COLOR_3DDKSHADOW)},
                   {135, Sys(COLOR_BTNFACE)},      {179, Sys(COLOR_BTNFACE)},   {22, Sys(COLOR_BTNFACE)}};
    // Row 90 is mid-height. x = 22 sits inside the first cell, away from its outline, so it shows
    // the face colour.
    for (const auto& c : columns) EXPECT_EQ(at144->GetPixel(c.x, 90), c.colour) << "x " << c.x;

    param_.dpi = 192;
    files_.ClearCache();  // the DPI is not part of the key: a DPI change clears the cache
    auto at192 = Load(L"button_default", 1, 1);
    ASSERT_TRUE(at192);
    // 192 is twice 96, so 120 doubles to 240.
    EXPECT_EQ(at192->width, 240);
    EXPECT_EQ(at192->height, 240);
    // The one-pixel outline becomes two pixels wide, so (1,1) is still outline and (2,2) is face.
    EXPECT_EQ(at192->GetPixel(1, 1), Sys(COLOR_BTNSHADOW));  // a doubled pixel
    EXPECT_EQ(at192->GetPixel(2, 2), Sys(COLOR_BTNFACE));
}

// At 96 DPI with no scaling, the button is 120 pixels wide with cells of 30 pixels. The first
// three cells are outlined in their own system colour on all four sides.
TEST_F(SkinImages, DefaultButtonWithoutThemeUsesSystemColours) {
    auto button = Load(L"button_default", 1, 0);
    ASSERT_TRUE(button);
    ASSERT_EQ(button->width, 120);
    const uint32_t outline[] = {Sys(COLOR_BTNSHADOW), Sys(COLOR_ACTIVEBORDER), Sys(COLOR_3DDKSHADOW)};
    for (int cell = 0; cell < 3; ++cell) {
        const int left = cell * 30, right = left + 29;
        for (int i = 0; i < 120; ++i) {
            // ASSERT stops at the first wrong pixel instead of reporting every pixel of a broken
            // column.
            ASSERT_EQ(button->GetPixel(left, i), outline[cell]);
            ASSERT_EQ(button->GetPixel(right, i), outline[cell]);
        }
        for (int x = left; x <= right; ++x) {
            ASSERT_EQ(button->GetPixel(x, 0), outline[cell]);
            ASSERT_EQ(button->GetPixel(x, 119), outline[cell]);
        }
        EXPECT_EQ(button->GetPixel(left + 1, 1), Sys(COLOR_BTNFACE));
    }
    EXPECT_EQ(button->GetPixel(90, 0), Sys(COLOR_BTNFACE));  // the fourth cell has no outline
}

TEST_F(SkinImages, MenuButtonAndGroupBoxDrawings) {
    // x = 10, 40, 70 and 100 fall in successive 30-pixel columns of the menu button. In the light
    // drawing the outer two are white and the middle two grey.
    auto menu = Load(L"button_menu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->GetPixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(menu->GetPixel(40, 10), 0xFFE8E8E9u);
    EXPECT_EQ(menu->GetPixel(70, 10), 0xFFE8E8E9u);
    EXPECT_EQ(menu->GetPixel(100, 10), 0xFFFFFFFFu);
    param_.darkMode = 1;
    // The cache is cleared so that the dark-mode request is drawn anew instead of being served
    // from the light entry.
    files_.ClearCache();
    menu = Load(L"button_menu");
    EXPECT_EQ(menu->GetPixel(10, 10), 0xFF303030u);
    EXPECT_EQ(menu->GetPixel(40, 10), 0xFF3E3E3Eu);

    auto group = Load(L"groupbox");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->width, 60);
    // The grey lines sit seven pixels in from the left, at both the top and the bottom of the
    // frame.
    EXPECT_EQ(group->GetPixel(7, 7), 0xFFA0A0A0u);
    EXPECT_EQ(group->GetPixel(7, 52), 0xFFA0A0A0u);
    EXPECT_EQ(group->GetPixel(53, 7), 0xFFFFFFFFu);  // the white lines are drawn last
    EXPECT_EQ(group->GetPixel(53, 53), 0xFFFFFFFFu);
    // An alpha byte of 0 shows that the pixel just outside the frame and the centre are both left
    // transparent.
    EXPECT_EQ(group->GetPixel(6, 7) >> 24, 0u);
    EXPECT_EQ(group->GetPixel(30, 30) >> 24, 0u);
}

// The two checkboxes are 72 x 13: four cells of 18 columns. In each cell, columns 1 to 13 are
// fully opaque on every row, and the rest of the cell is fully transparent.
TEST_F(SkinImages, CarriedImagesDecodeWithTheirCellLayout) {
    auto on = Load(L"checkbox_on_default");
    auto off = Load(L"checkbox_off_default");
    auto panel = Load(L"static_default");
    ASSERT_TRUE(on && off && panel);
    for (const auto& box : {on, off}) {
        ASSERT_EQ(box->width, 72);
        ASSERT_EQ(box->height, 13);
        for (int cell = 0; cell < 4; ++cell) {
            for (int x = 0; x < 18; ++x) {
                const bool inBox = x >= 1 && x <= 13;
                for (int y = 0; y < 13; ++y)
                    ASSERT_EQ(box->GetPixel(cell * 18 + x, y) >> 24, inBox ? 255u : 0u)
                        << "cell " << cell << " x " << x << " y " << y;
            }
        }
    }
    // Same frames; only the check mark differs, inside every box.
    for (int cell = 0; cell < 4; ++cell) {
        // The top edge of each box is identical in both images.
        EXPECT_EQ(on->GetPixel(cell * 18 + 1, 0), off->GetPixel(cell * 18 + 1, 0));
        // Only the inside of each box (x 2 to 12, y 1 to 11) is compared. More than 8 differing
        // pixels per cell shows that every state carries the check mark.
        int differing = 0;
        for (int y = 1; y < 12; ++y)
            for (int x = 2; x < 13; ++x) differing += on->GetPixel(cell * 18 + x, y) != off->GetPixel(cell * 18 + x, y);
        EXPECT_GT(differing, 8) << "cell " << cell;
    }
    ASSERT_EQ(panel->width, 90);
    ASSERT_EQ(panel->height, 90);
    // The sum of the three colour channels serves as a rough brightness, enough to order two
    // pixels.
    const auto luma = [](uint32_t c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF); };
    // The left edge at mid-height is darker than the centre. The outermost corners match each
    // other, and the pixel just inside them matches the centre.
    EXPECT_LT(luma(panel->GetPixel(0, 45)), luma(panel->GetPixel(45, 45)));
    EXPECT_EQ(panel->GetPixel(89, 89), panel->GetPixel(0, 0));
    EXPECT_EQ(panel->GetPixel(1, 1), panel->GetPixel(45, 45));
}

// The 40 x 20 drawing loaded at 144 DPI with scaling becomes 60 x 30. The original SVG text is
// kept with the bitmap so that it can be rendered again at a new size.
TEST_F(SkinImages, SvgIsRenderedAgainAtTheNewSize) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">"
        "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"#2060a0\"/>"
        "<circle cx=\"13\" cy=\"10\" r=\"7\" fill=\"#f0c020\"/>"
        "<path d=\"M24 3 L37 17 L24 17 Z\" fill=\"#ffffff\"/></svg>";
    Write(L"pic.svg", svg);
    param_.dpi = 144;
    auto scaled = Load(L"pic.svg", 0, 1);
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->width, 60);
    ASSERT_EQ(scaled->height, 30);
    EXPECT_EQ(scaled->sourceKept, 1);
    ASSERT_TRUE(scaled->sourceBytes);
    EXPECT_EQ(std::string(scaled->sourceBytes->begin(), scaled->sourceBytes->end()), svg);

    XBitmap direct;
    const std::vector<uint8_t> bytes(svg.begin(), svg.end());
    // A direct rendering of the same bytes at 60 x 30 serves as the reference. A zero pixel
    // difference shows that the scaled image was rendered from the source rather than stretched.
    ASSERT_TRUE(DecodeBitmapFromMemory(bytes, direct, 60, 30, 0));
    ASSERT_EQ(direct.width, 60);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) differing += scaled->GetPixel(x, y) != direct.GetPixel(x, y);
    EXPECT_EQ(differing, 0);

    // A resampled 40 x 20 rendering does not match pixel for pixel.
    auto own = Load(L"pic.svg", 0, 0);
    ASSERT_TRUE(own);
    ASSERT_EQ(own->width, 40);
    XBitmap resampled;
    ASSERT_TRUE(resampled.Create(60, 30, 32));
    // This stretches the whole 40 x 20 source over the 60 x 30 destination. Some pixel must differ
    // from the direct rendering, so an exact match above cannot come from resampling.
    own->DrawScaled(resampled, 0, 0, 60, 30, 0, 0, 40, 20);
    differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) differing += resampled.GetPixel(x, y) != direct.GetPixel(x, y);
    EXPECT_GT(differing, 0);
}

}  // namespace
