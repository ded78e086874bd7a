#pragma once
// Helpers of the font and text tests: ink rows and columns of a 32-bpp
// bitmap, a font with fixed metrics for layout tests, and the limits of a
// text's attributes that both builds share.
#include <windows.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "RectTestUtil.h"
#include "image/XBitmap.h"
#include <gtest/gtest.h>
#include "SkinTestContext.h"
#include "foundation/XXmlNode.h"
#include "skin/SkinSeams.h"
#include "skin/text/XFont.h"
#include "skin/text/XFontGDI.h"
#include "skin/values/XSkinError.h"
#include "skin/text/XSkinText.h"
#include "tests/skin/RectTestUtil.h"


// Bounds of the pixels whose colour differs from `background` (alpha ignored);
// an empty rectangle when there are none.
inline RECT InkBounds(const XBitmap& bmp, uint32_t background = 0) {
    RECT r{bmp.width, bmp.height, 0, 0};
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            if ((bmp.GetPixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
    }
    if (r.right <= r.left) return RECT{0, 0, 0, 0};
    return r;
}

// A font of fixed metrics: every character 10 px wide, a line points + 5 px
// high (14 at 9 pt). Records what it is asked to draw.
class FakeFont : public XFont {
public:
    struct DrawCall {
        std::wstring text;
        RECT rect;
        UINT format;
        COLORREF colour;
        BYTE alpha;
    };
    static constexpr int kCharWidth = 10;

    bool Create(const wchar_t* face_, float points_, bool bold_, bool italic_, bool underline_, int dpi_) override {
        face = face_ ? face_ : L"";
        points = points_;
        bold = bold_;
        italic = italic_;
        underline = underline_;
        dpi = dpi_;
        return !failCreate;
    }
    void SetBold(bool b) override { bold = b; }
    void SetUnderline(bool u) override { underline = u; }
    void SetColor(COLORREF c, BYTE a) override {
        colour = c;
        alpha = a;
    }
    bool Draw(HDC, const wchar_t* text, int length, const RECT& rect, UINT format, const RECT*) override {
        if (length < 0) length = static_cast<int>(wcslen(text));
        draws.push_back({std::wstring(text, length), rect, format, colour, alpha});
        return true;
    }
    SIZE Measure(HDC, const wchar_t* text, int length, UINT) override {
        if (!text || !*text || length == 0) return SIZE{0, 0};
        if (length < 0) length = static_cast<int>(wcslen(text));
        return SIZE{kCharWidth * length, LineHeight()};
    }
    RECT CalcRect(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format) override {
        const SIZE s = Measure(dc, text, length, format);
        return RECT{rect.left, rect.top, rect.left + s.cx, rect.top + s.cy};
    }
    int LineHeight() const { return static_cast<int>(points) + 5; }

    std::wstring face;
    float points = 0;
    bool bold = false, italic = false, underline = false;
    int dpi = 0;
    COLORREF colour = 0;
    BYTE alpha = 0;
    bool failCreate = false;
    std::vector<DrawCall> draws;
};

// Installs a factory of FakeFonts behind CreateXFont for the scope; every
// font made is kept in `made`.
class FakeFontScope {
public:
    FakeFontScope() {
        seams_->makeFont = &Make;
        made().clear();
    }
    ~FakeFontScope() { made().clear(); }
    static std::vector<std::shared_ptr<FakeFont>>& made() {
        static std::vector<std::shared_ptr<FakeFont>> fonts;
        return fonts;
    }

private:
    static std::shared_ptr<XFont> Make(int engine) {
        if (engine != XFONT_ENGINE_GDI && engine != XFONT_ENGINE_GDIPLUS) return nullptr;
        auto f = std::make_shared<FakeFont>();
        made().push_back(f);
        return f;
    }
    SkinSeamsOverride seams_;
};

// The limits of a text's attributes, the same in both builds: draw counts
// and effect lists past their limits fail with the attribute named, font
// sizes (plain and markup) are clamped, and a huge size still makes a GDI
// font of the largest height.
inline void ExpectTextAttributeLimits() {
    const std::wstring nine = L"1 1 0 #000000, 1 1 0 #000000, 1 1 0 #000000, 1 1 0 #000000, 1 1 0 #000000, "
                              L"1 1 0 #000000, 1 1 0 #000000, 1 1 0 #000000, 1 1 0 #000000";
    const std::wstring eight = nine.substr(0, nine.rfind(L','));
    const struct {
        const wchar_t* name;
        std::wstring value;
        bool ok;
    } cases[] = {
        {L"TextDrawCount", L"16", true},   {L"TextDrawCount", L"17", false},
        {L"TextDrawCount", L"2000000000", false}, {L"TextShadow", eight, true},
        {L"TextShadow", nine, false},
    };
    for (const auto& c : cases) {
        FakeFontScope fonts;
        SkinTestContext context;
        XXmlNode element;
        element.AddAttribute(L"Text", L"x");
        element.AddAttribute(c.name, c.value.c_str());
        XSkinText text(&context.param);
        EXPECT_EQ(c.ok, text.LoadAttributes(&context, &element, 0)) << c.value.size();
        if (c.ok) continue;
        ASSERT_EQ(1u, context.errors.size());
        EXPECT_EQ(kSkinErrPropertyValue, context.Last().code);
        EXPECT_EQ(c.name, context.Last().detail);
    }

    const struct {
        const wchar_t* size;
        float points;
    } sizes[] = {{L"12", 12.0f}, {L"20000", XFONT_MAX_POINTS}, {L"-1e30", -XFONT_MAX_POINTS}, {L"nan", 0.0f}};
    for (const auto& c : sizes) {
        FakeFontScope fonts;
        XXmlNode element;
        element.AddAttribute(L"FontSize", c.size);
        XSkinText text(nullptr);
        ASSERT_TRUE(text.LoadAttributes(nullptr, &element, 0));
        EXPECT_EQ(c.points, FakeFontScope::made().at(0)->points) << c.size;
    }
    {
        FakeFontScope fonts;
        XXmlNode element;
        element.AddAttribute(L"HtmlText", L"1");
        element.AddAttribute(L"Text", L"[font size='20000pt']big[/font]");
        XSkinText text(nullptr);
        ASSERT_TRUE(text.LoadAttributes(nullptr, &element, 0));
        XBitmap bmp;
        ASSERT_TRUE(bmp.Create(40, 20, 32));
        text.Draw(bmp, RECT{0, 0, 40, 20}, nullptr, RECT{0, 0, 0, 0}, true, false, 255, false);
        float largest = 0;
        for (const auto& f : FakeFontScope::made()) largest = std::max(largest, f->points);
        EXPECT_EQ(XFONT_MAX_POINTS, largest);
    }
    EXPECT_EQ(11, FontPixelHeight(8.25f, 96));
    EXPECT_EQ(XFONT_MAX_PIXELS, FontPixelHeight(1000.0f, 960));
    EXPECT_EQ(-XFONT_MAX_PIXELS, FontPixelHeight(-1e30f, 960));
    EXPECT_EQ(-341, FontPixelHeight(-1e30f, 96));
    HFONT huge = XFontGDI::MakeFont(L"Arial", 1e30f, false, false, false, 960);
    ASSERT_TRUE(huge);
    LOGFONTW lf{};
    ASSERT_TRUE(::GetObjectW(huge, sizeof(lf), &lf));
    EXPECT_EQ(-XFONT_MAX_PIXELS, lf.lfHeight);
    ::DeleteObject(huge);
}
