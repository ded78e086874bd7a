#pragma once
// XFontGDI: a GDI font drawn and measured with DrawTextW.
#include "foundation/XOwners.h"
#include "skin/text/XFont.h"

class XFontGDI : public XFont {
public:
    bool Create(const wchar_t* face, float points, bool bold, bool italic, bool underline, int dpi) override;
    void SetBold(bool) override {}
    void SetUnderline(bool) override {}
    void SetColor(COLORREF colour, BYTE) override { colour_ = colour; }
    bool Draw(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format,
                  const RECT* clip) override;
    SIZE Measure(HDC dc, const wchar_t* text, int length, UINT format) override;
    RECT CalcRect(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format) override;

    HFONT Handle() const { return font_.get(); }

    // The GDI font of a skin: height -(dpi x points / 72) truncated toward
    // zero, ClearType quality. The caller owns it.
    static HFONT MakeFont(const wchar_t* face, float points, bool bold, bool italic, bool underline, int dpi);

private:
    // Transparent background, the colour and the font; restores all three.
    void DrawCore(HDC dc, const wchar_t* text, int length, RECT& rect, UINT format);

    XFontHandle font_;
    COLORREF colour_ = 0;
};
