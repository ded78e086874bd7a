// XFontGDI: a GDI font drawn and measured with DrawTextW.
#include "skin/text/XFontGDI.h"

HFONT XFontGDI::MakeFont(const wchar_t* face, float points, bool bold, bool italic, bool underline, int dpi) {
    // Computed in floating point and truncated toward zero: 8.25 pt at 96 DPI
    // is 11 pixels.
    const int height = -FontPixelHeight(points, dpi);
    return ::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, underline ? TRUE : FALSE,
                         FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0,
                         face ? face : L"");
}

bool XFontGDI::Create(const wchar_t* face, float points, bool bold, bool italic, bool underline, int dpi) {
    // The previous font is released even when the new one cannot be made; Create then returns
    // false with no font.
    font_.reset(MakeFont(face, points, bold, italic, underline, dpi));
    return static_cast<bool>(font_);
}

void XFontGDI::DrawCore(HDC dc, const wchar_t* text, int length, RECT& rect, UINT format) {
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, colour_);
    XSelectObject selected(dc, font_.get());
    // Bit 31 is handled here and cleared from every DrawTextW call; measuring calls (DT_CALCRECT)
    // skip the centring so the rectangle gets the plain computed size.
    if ((format & XDT_VCENTERMULTI) && !(format & DT_CALCRECT)) {
        RECT measured = rect;
        ::DrawTextW(dc, text, length, &measured, (format & ~XDT_VCENTERMULTI) | DT_CALCRECT);
        const int needed = measured.bottom - measured.top;
        const int available = rect.bottom - rect.top;
        // A 100-pixel rectangle with 40 pixels of text moves its top down by 30; text taller than
        // the rectangle keeps the top.
        if (needed < available) rect.top += (available - needed) / 2;
    }
    ::DrawTextW(dc, text, length, &rect, format & ~XDT_VCENTERMULTI);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
}

bool XFontGDI::Draw(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format,
                        const RECT* clip) {
    // Zero or negative width or height draws nothing and still reports success.
    if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return true;
    if (!text) return true;
    if (clip) ::IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    RECT r = rect;
    DrawCore(dc, text, length, r, format);
    // The clip is ours alone: leave the device context without any clip region.
    if (clip) ::SelectClipRgn(dc, nullptr);
    return true;
}

SIZE XFontGDI::Measure(HDC dc, const wchar_t* text, int length, UINT format) {
    if (!text || !*text || length == 0) return SIZE{0, 0};
    // A 65535-pixel square start leaves room for the text's natural extent.
    RECT r{0, 0, 65535, 65535};
    DrawCore(dc, text, length, r, format | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT XFontGDI::CalcRect(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format) {
    RECT r = rect;
    if (text) DrawCore(dc, text, length, r, format | DT_CALCRECT);
    return r;
}
