// Fonts: GDI heights, clipping, empty rectangles, vertical centring of
// several lines, the GDI+ family fallback, measuring and string formats.
#include <gtest/gtest.h>
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include "TextTestUtil.h"
#include "foundation/XOwners.h"
#include "image/XBitmap.h"
#include "skin/text/XFontGDI.h"
#include "skin/text/XFontGDIP.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Holds the bitmap's device context from construction until the destructor releases it, so drawing
// and pixel reads must happen while the Canvas lives; the white fill is the background the ink
// checks compare against.
struct Canvas {
    XBitmap bmp;
    HDC dc = nullptr;
    Canvas(int w, int h) {
        bmp.Create(w, h, 32);
        bmp.Fill(0xFFFFFFFF);
        dc = bmp.GetDC();
    }
    ~Canvas() { bmp.ReleaseDC(); }
};

// Returns nullptr both when CreateXFont knows no such engine and when Create fails, so callers
// check one value; the two false arguments leave the font neither italic nor underlined.
std::shared_ptr<XFont> MadeFont(int engine, const wchar_t* face = L"Arial", float points = 12, bool bold = false,
                                int dpi = 96) {
    auto f = CreateXFont(engine);
    if (f && !f->Create(face, points, bold, false, false, dpi)) return nullptr;
    return f;
}

}  // namespace

// Engine 0 must give the GDI font and 1 the GDI+ font; 2 and -1 must give no object at all.
TEST(XFont, CreateXFontByEngine) {
    EXPECT_NE(dynamic_cast<XFontGDI*>(CreateXFont(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<XFontGDIP*>(CreateXFont(1).get()), nullptr);
    EXPECT_EQ(CreateXFont(2), nullptr);
    EXPECT_EQ(CreateXFont(-1), nullptr);
}

// GDI heights are negative, asking for the character height; the size is dpi × points / 72 cut
// toward zero, e.g. 120 × 10.5 / 72 = 17.5 gives -17, where rounding would give -18.
TEST(XFontGDI, HeightIsDpiTimesPointsOver72TruncatedTowardZero) {
    struct Case {
        int dpi;
        float points;
        LONG height;
    } cases[] = {{144, 9.0f, -18}, {96, 8.25f, -11}, {96, 9.0f, -12}, {120, 10.5f, -17}};
    for (const Case& c : cases) {
        XFontGDI font;
        ASSERT_TRUE(font.Create(L"Tahoma", c.points, false, false, false, c.dpi));
        LOGFONTW lf{};
        ASSERT_GT(GetObjectW(font.Handle(), sizeof(lf), &lf), 0);
        EXPECT_EQ(lf.lfHeight, c.height) << c.dpi << " dpi, " << c.points << " pt";
    }
}

TEST(XFont, MeasureOfAnEmptyTextIsZeroWithBothEngines) {
    Canvas canvas(10, 10);
    for (int engine : {0, 1}) {
        auto font = MadeFont(engine);
        ASSERT_NE(font, nullptr);
        // Length -1 means the text runs to its terminating null and 0 means no characters; both
        // must measure 0 × 0 on an empty string.
        for (int length : {-1, 0}) {
            const SIZE s = font->Measure(canvas.dc, L"", length, 0);
            EXPECT_EQ(s.cx, 0) << engine;
            EXPECT_EQ(s.cy, 0) << engine;
        }
        // A zero length over non-empty text must also measure zero wide, so the length decides,
        // not the string.
        const SIZE zeroLength = font->Measure(canvas.dc, L"abc", 0, 0);
        EXPECT_EQ(zeroLength.cx, 0);
        const SIZE text = font->Measure(canvas.dc, L"abc", -1, DT_SINGLELINE);
        EXPECT_GT(text.cx, 0);
        EXPECT_GT(text.cy, 0);
    }
}

TEST(XFont, BoldMeasuresWiderThanRegularWithBothEngines) {
    Canvas canvas(10, 10);
    for (int engine : {0, 1}) {
        auto regular = MadeFont(engine, L"Arial", 12, false);
        auto bold = MadeFont(engine, L"Arial", 12, true);
        const wchar_t* text = L"Wide bold heading";
        EXPECT_GT(bold->Measure(canvas.dc, text, -1, DT_SINGLELINE).cx,
                  regular->Measure(canvas.dc, text, -1, DT_SINGLELINE).cx)
            << engine;
    }
}

TEST(XFontGDI, UnderlineAddsInkRows) {
    // The letters have no descenders, so without an underline the lowest ink row is the baseline
    // and any lower row comes from the underline.
    auto inkBottom = [](XFont& font) {
        Canvas canvas(200, 40);
        font.SetColor(0, 255);
        font.Draw(canvas.dc, L"acemnorsuvwxz", -1, RECT{0, 0, 200, 40}, DT_SINGLELINE | DT_VCENTER, nullptr);
        // GdiFlush pushes batched GDI drawing into the bitmap before its pixels are read; without
        // it the bounds can miss ink.
        GdiFlush();
        return InkBounds(canvas.bmp, 0xFFFFFF).bottom;
    };
    XFontGDI plain, underlined;
    ASSERT_TRUE(plain.Create(L"Arial", 14, false, false, false, 96));
    ASSERT_TRUE(underlined.Create(L"Arial", 14, false, false, true, 96));
    EXPECT_GT(inkBottom(underlined), inkBottom(plain));

}

TEST(XFontGDIP, SetBoldAndSetUnderlineRebuildTheFont) {
    // Under Wine a GDI+ underline added no ink rows here, so the style is read back.
    XFontGDIP font;
    // Created italic only; the checks below show that each setter rebuilds the font and keeps the
    // other style bits.
    ASSERT_TRUE(font.Create(L"Arial", 14, false, true, false, 96));
    auto style = [&] {
        INT s = -1;
        // s starts at -1 so that a failed call shows up as a mismatch.
        GdipGetFontStyle(font.Handle(), &s);
        return s;
    };
    EXPECT_EQ(style(), FontStyleItalic);
    font.SetUnderline(true);
    font.SetBold(true);
    EXPECT_EQ(style(), FontStyleItalic | FontStyleUnderline | FontStyleBold);
    font.SetBold(false);
    EXPECT_EQ(style(), FontStyleItalic | FontStyleUnderline);
}

TEST(XFontGDI, ClipLimitsTheDrawingAndLeavesNoClipRegion) {
    Canvas canvas(200, 40);
    XFontGDI font;
    ASSERT_TRUE(font.Create(L"Arial", 20, true, false, false, 96));
    font.SetColor(RGB(0, 0, 0), 255);
    const RECT box{0, 0, 200, 40};
    // The clip keeps the first 60 of the 200 columns while ten bold 20-point W's are wider than
    // that, so ink ending by column 60 shows the clip was used.
    const RECT clip{0, 0, 60, 40};
    ASSERT_TRUE(font.Draw(canvas.dc, L"WWWWWWWWWW", -1, box, DT_SINGLELINE | DT_VCENTER, &clip));
    GdiFlush();
    const RECT ink = InkBounds(canvas.bmp, 0xFFFFFF);
    EXPECT_GT(ink.right, 0);
    EXPECT_LE(ink.right, 60);
    // The empty region is only the buffer GetClipRgn fills; GetClipRgn returns 0 when the DC has
    // no clip region, so Draw must take away the clip it set.
    XRegionHandle rgn(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetClipRgn(canvas.dc, rgn), 0);
}

TEST(XFont, EmptyRectangleSucceedsAndDrawsNothing) {
    for (int engine : {0, 1}) {
        Canvas canvas(100, 40);
        auto font = MadeFont(engine);
        font->SetColor(0, 255);
        // A zero-width rectangle (left and right both 10) and then a zero-height one (top and
        // bottom both 10) must each report success yet leave the bitmap white.
        EXPECT_TRUE(font->Draw(canvas.dc, L"Text", -1, RECT{10, 0, 10, 40}, 0, nullptr));
        EXPECT_TRUE(font->Draw(canvas.dc, L"Text", -1, RECT{0, 10, 100, 10}, 0, nullptr));
        GdiFlush();
        const RECT ink = InkBounds(canvas.bmp, 0xFFFFFF);
        EXPECT_EQ(ink.right, 0) << engine;
    }
}

TEST(XFontGDI, Bit31CentresABlockOfSeveralLines) {
    XFontGDI font;
    ASSERT_TRUE(font.Create(L"Arial", 12, false, false, false, 96));
    font.SetColor(0, 255);
    const RECT box{0, 0, 200, 100};
    Canvas measure(10, 10);
    // CalcRect on a separate canvas gives the height the two lines need; it must be under 100 to
    // leave room for centring.
    const RECT needed = font.CalcRect(measure.dc, L"First\nSecond", -1, box, 0);
    const int height = needed.bottom - needed.top;
    ASSERT_GT(height, 0);
    ASSERT_LT(height, 100);

    Canvas plain(200, 100), centred(200, 100);
    font.Draw(plain.dc, L"First\nSecond", -1, box, 0, nullptr);
    font.Draw(centred.dc, L"First\nSecond", -1, box, XDT_VCENTERMULTI, nullptr);
    GdiFlush();
    const RECT a = InkBounds(plain.bmp, 0xFFFFFF);
    const RECT b = InkBounds(centred.bmp, 0xFFFFFF);
    ASSERT_GT(a.bottom, 0);
    // The block moves down by half the spare height, cut toward zero: lines needing 37 pixels
    // leave 63, so the ink sits 31 rows lower; the left edge must not move.
    EXPECT_EQ(b.top - a.top, (100 - height) / 2);
    EXPECT_EQ(b.left, a.left);
}

TEST(XFontGDIP, MissingFaceFallsBackToTheSansSerifFamily) {
    XFontGDIP font;
    // A face that does not exist must still give a font, made from a fallback family whose name is
    // read back below.
    ASSERT_TRUE(font.Create(L"No Such Face 1234", 12, false, false, false, 96));
    GpFontFamily* family = nullptr;
    ASSERT_EQ(GdipGetFamily(font.Handle(), &family), Ok);
    WCHAR name[LF_FACESIZE] = {};
    ASSERT_EQ(GdipGetFamilyName(family, name, LANG_NEUTRAL), Ok);
    GdipDeleteFontFamily(family);
    // The test prefix maps the Windows sans-serif faces to this family.
    EXPECT_STREQ(name, L"Liberation Sans");
}

TEST(XFontGDIP, MeasureIsTheBoundingBoxPlusOneAndAHalfTruncated) {
    XFontGDIP font;
    ASSERT_TRUE(font.Create(L"Arial", 13, false, false, false, 96));
    Canvas canvas(10, 10);
    const wchar_t* text = L"Measured text";
    const UINT format = DT_SINGLELINE;
    // The expected size comes from measuring again through GDI+ with the same hint and string
    // format, then adding 1.5 and truncating: a width of 83.2 becomes 84.7 and so 84.
    const SIZE s = font.Measure(canvas.dc, text, -1, format);

    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &g), Ok);
    // The comparison assumes Measure uses this ClearType grid-fit hint; another hint can change
    // glyph widths.
    GdipSetTextRenderingHint(g, TextRenderingHintClearTypeGridFit);
    GpStringFormat* f = XFontGDIP::CreateStringFormat(format);
    RectF layout(0, 0, 65535, 65535), box;
    ASSERT_EQ(GdipMeasureString(g, text, -1, font.Handle(), &layout, f, &box, nullptr, nullptr), Ok);
    GdipDeleteStringFormat(f);
    GdipDeleteGraphics(g);
    EXPECT_EQ(s.cx, static_cast<LONG>(box.Width + 1.5f));
    EXPECT_EQ(s.cy, static_cast<LONG>(box.Height + 1.5f));
}

TEST(XFontGDIP, StringFormatFollowsTheDrawTextFlags) {
    // GDI+ is started here because no font is made first and the string-format calls need it
    // running.
    ASSERT_TRUE(XFontGDIP::EnsureStarted());
    struct Case {
        UINT dt;
        StringAlignment align;
        StringAlignment lineAlign;
        StringTrimming trimming;
        INT hotkey;
        bool noWrap;
        bool rtl;
    } cases[] = {
        {0, StringAlignmentNear, StringAlignmentNear, StringTrimmingNone, HotkeyPrefixShow, true, false},
        {DT_CENTER | DT_SINGLELINE | DT_VCENTER, StringAlignmentCenter, StringAlignmentCenter, StringTrimmingNone,
         HotkeyPrefixShow, true, false},
        {DT_RIGHT | DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX, StringAlignmentFar, StringAlignmentFar,
         StringTrimmingNone, HotkeyPrefixNone, true, false},
        // DT_VCENTER and DT_BOTTOM need DT_SINGLELINE; bit 31 alone centres.
        {DT_VCENTER | DT_BOTTOM | DT_WORDBREAK, StringAlignmentNear, StringAlignmentNear, StringTrimmingNone,
         HotkeyPrefixShow, false, false},
        {XDT_VCENTERMULTI | DT_WORDBREAK | DT_END_ELLIPSIS, StringAlignmentNear, StringAlignmentCenter,
         StringTrimmingEllipsisCharacter, HotkeyPrefixShow, false, false},
        {DT_WORDBREAK | DT_SINGLELINE | DT_PATH_ELLIPSIS, StringAlignmentNear, StringAlignmentNear,
         StringTrimmingEllipsisPath, HotkeyPrefixShow, true, false},
        {DT_RTLREADING | DT_CENTER, StringAlignmentFar, StringAlignmentNear, StringTrimmingNone, HotkeyPrefixShow,
         true, true},
    };
    // Without DT_WORDBREAK, or with DT_SINGLELINE, a format must not wrap; DT_NOPREFIX turns the
    // hotkey prefix from Show to None; DT_END_ELLIPSIS and DT_PATH_ELLIPSIS pick character and
    // path trimming.
    for (const Case& c : cases) {
        GpStringFormat* f = XFontGDIP::CreateStringFormat(c.dt);
        ASSERT_NE(f, nullptr);
        StringAlignment align, lineAlign;
        StringTrimming trimming;
        INT hotkey = -1, flags = 0;
        GdipGetStringFormatAlign(f, &align);
        GdipGetStringFormatLineAlign(f, &lineAlign);
        GdipGetStringFormatTrimming(f, &trimming);
        GdipGetStringFormatHotkeyPrefix(f, &hotkey);
        GdipGetStringFormatFlags(f, &flags);
        GdipDeleteStringFormat(f);
        SCOPED_TRACE(testing::Message() << std::hex << c.dt);
        EXPECT_EQ(align, c.align);
        EXPECT_EQ(lineAlign, c.lineAlign);
        EXPECT_EQ(trimming, c.trimming);
        EXPECT_EQ(hotkey, c.hotkey);
        // Only the no-wrap and right-to-left bits are compared; other format flags may be set
        // either way.
        EXPECT_EQ((flags & StringFormatFlagsNoWrap) != 0, c.noWrap);
        EXPECT_EQ((flags & StringFormatFlagsDirectionRightToLeft) != 0, c.rtl);
    }
}

TEST(XFontGDIP, DrawsWithTheBrushColourInCOLORREFOrder) {
    Canvas canvas(200, 40);
    canvas.bmp.Fill(0);
    XFontGDIP font;
    ASSERT_TRUE(font.Create(L"Arial", 20, true, false, false, 96));
    // RGB builds a COLORREF, 0x00BBGGRR, so this is pure blue; drawing with swapped channels would
    // give red.
    font.SetColor(RGB(0, 0, 255), 255);
    ASSERT_TRUE(font.Draw(canvas.dc, L"Blue", -1, RECT{0, 0, 200, 40}, DT_SINGLELINE, nullptr));
    GdiFlush();
    // GetPixel gives 0xAABBGGRR: the most blue pixel has no red.
    uint32_t best = 0;
    // Keeps the pixel with the highest blue byte; it must be strongly blue and carry little red.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint32_t p = canvas.bmp.GetPixel(x, y);
            if (((p >> 16) & 0xFF) > ((best >> 16) & 0xFF)) best = p;
        }
    EXPECT_GT((best >> 16) & 0xFF, 200u) << std::hex << best;
    EXPECT_LT(best & 0xFF, 64u) << std::hex << best;
}
