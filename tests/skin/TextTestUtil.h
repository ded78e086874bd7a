#pragma once
// Helpers of the font and text tests: ink rows and columns of a 32-bpp
// bitmap, and a font with fixed metrics for layout tests.
#include <windows.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "RectTestUtil.h"
#include "image/XBitmap.h"
#include "skin/XFont.h"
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
    bool DrawText(HDC, const wchar_t* text, int length, const RECT& rect, UINT format, const RECT*) override {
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
    FakeFontScope() { previous_ = SetXFontFactoryForTest(&Make); made().clear(); }
    ~FakeFontScope() { SetXFontFactoryForTest(previous_); made().clear(); }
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
    XFontFactory previous_;
};
