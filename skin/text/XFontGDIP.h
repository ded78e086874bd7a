#pragma once
// XFontGDIP: a font drawn and measured through the GDI+ flat API. Not in the
// setup program's build, which draws all text with GDI
// (xbuild::kSkinGdiPlusFonts): XFontGDIP.cpp is built into the main program
// only.
#include <memory>
#include <string>
#include "skin/text/XFont.h"

// A new GDI+ font, CreateEngineFont's font of XFONT_ENGINE_GDIPLUS.
std::shared_ptr<XFont> CreateGdiPlusFont();

#ifndef NF_SETUP_BUILD

namespace Gdiplus {
class GpFont;
class GpSolidFill;
class GpStringFormat;
}  // namespace Gdiplus

class XFontGDIP : public XFont {
public:
    XFontGDIP() = default;
    ~XFontGDIP() override;
    XFontGDIP(const XFontGDIP&) = delete;
    XFontGDIP& operator=(const XFontGDIP&) = delete;

    bool Create(const wchar_t* face, float points, bool bold, bool italic, bool underline, int dpi) override;
    void SetBold(bool bold) override;
    void SetUnderline(bool underline) override;
    void SetColor(COLORREF colour, BYTE alpha) override;
    bool Draw(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format, const RECT* clip) override;
    SIZE Measure(HDC dc, const wchar_t* text, int length, UINT format) override;
    RECT CalcRect(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format) override;

    Gdiplus::GpFont* Handle() const { return font_; }

    // A clone of the generic typographic format set from DrawTextW flags
    // (alignment, line alignment, trimming, hot-key prefix, no-wrap, right to
    // left). The caller deletes it with GdipDeleteStringFormat; null on failure.
    static Gdiplus::GpStringFormat* CreateStringFormat(UINT format);

    // Starts GDI+ once per process; a failed start is tried again next time.
    static bool EnsureStarted();

private:
    bool Build();
    void Release();

    Gdiplus::GpSolidFill* brush_ = nullptr;
    Gdiplus::GpFont* font_ = nullptr;
    std::wstring face_;
    float points_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    int dpi_ = 96;
};
#endif
