#pragma once
// XSkinText: the text object of a skinned control: the text, its font and
// colours, its format, plain or markup drawing with an optional hover look,
// text effects, and a GDI font for hosted native windows.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include "foundation/XOwners.h"
#include "skin/text/XFont.h"
#include "skin/text/XRichText.h"
#include "skin/text/XSkinFontDesc.h"
#include "skin/text/XTextEffect.h"

class XBitmap;
class XXmlNode;
struct IXSkinContext;
struct XSkinCreateParam;

struct XSkinTextStyle {
    int32_t markup = 0;                 // "HtmlText"
    int32_t disabledColor = 0x808080;   // "FontColorDisabled"
    int32_t hoverColor = -1;            // "FontColorHover"; -1: none
    std::wstring text;                  // "Text"
    int32_t drawCount = 1;              // "TextDrawCount"
    UINT format = DT_SINGLELINE | DT_VCENTER;  // "TextFormat"
    int32_t underlineOnHover = 0;       // "FontUnderline" or "FontUnderlineHover"
    std::wstring effects;               // "TextShadow"
    int32_t menuText = 0;               // "MenuText"
};

class XSkinText {
public:
    // The most times a text may be drawn over itself ("TextDrawCount", which
    // darkens anti-aliased text); a larger count is an error of the skin.
    static constexpr int32_t kMaxDrawCount = 16;

    // params: the skin's creation parameters (DPI, font zoom, dark mode);
    // null takes the defaults.
    explicit XSkinText(const XSkinCreateParam* params);
    ~XSkinText();
    XSkinText(const XSkinText&) = delete;
    XSkinText& operator=(const XSkinText&) = delete;

    // Reads the text attributes of an element. With a control (its skin
    // context), "$" texts are resolved and the skin's default font is the
    // starting point. False (with the error reported) when a font cannot be
    // made.
    bool LoadAttributes(IXSkinContext* control, const XXmlNode* element, int engine);
    bool Init(IXSkinContext* control, const XSkinFontDesc& font, const XSkinTextStyle& style, int engine);
    // New text for both markup renderers (no bracket conversion here).
    void SetText(const std::wstring& text);
    // The DT_ format flags ("TextFormat") from now on.
    void SetFormat(UINT format) { style_.format = format; }

    int Draw(XBitmap& dest, const RECT& box, const RECT* clip, const RECT& padding, bool enabled, bool hover,
             BYTE alpha, bool rtl);
    int DrawToBitmap(XBitmap& dest, const RECT& box, const RECT* clip, const RECT& padding, int32_t colour,
                     BYTE alpha, bool hover, bool rtl);

    // A GDI font of the same face and size, made on the first request.
    HFONT GetGdiFont();
    // True when the text does not fit the rectangle without ellipsis.
    bool IsTruncated(const wchar_t* text, const RECT& rect, UINT format);

    // The skin's DPI, scaled by the font zoom.
    int GetTextDpi() const;
    const XSkinFontDesc& GetFontDesc() const { return font_; }
    // The colour plain (not markup) text is drawn in from now on.
    void SetFontColor(int32_t colour) { font_.color = colour; }
    const XSkinTextStyle& GetStyle() const { return style_; }
    XFont* GetFont() const { return normalFont_.get(); }
    XFont* GetHoverFont() const { return hoverFont_.get(); }
    XRichText* GetRichText() const { return normalRich_.get(); }
    XRichText* GetHoverRichText() const { return hoverRich_.get(); }
    const XTextEffect* GetEffects() const { return effects_.get(); }

private:
    void Release();
    void DrawTextOnce(HDC dc, const RECT& box, const RECT& padding, int32_t colour, BYTE alpha, bool hover,
                      bool white, const RECT* clip, bool rtl);
    std::unique_ptr<XRichText> MakeRenderer(bool underline, int32_t colour) const;
    HDC MeasureDC();

    const XSkinCreateParam* params_;
    IXSkinContext* control_ = nullptr;
    std::shared_ptr<XFont> normalFont_;
    std::shared_ptr<XFont> hoverFont_;
    std::unique_ptr<XRichText> normalRich_;
    std::unique_ptr<XRichText> hoverRich_;
    std::unique_ptr<XTextEffect> effects_;
    XMemDC measureDC_;
    XSkinFontDesc font_;
    XSkinTextStyle style_;
    int engine_ = XFONT_ENGINE_GDI;
    XFontHandle gdiFont_;
};

// A "$" text through the skin's language texts: "$" alone is the text named
// by the fallback key; any other value beginning with "$" is looked up as it
// is; other values are returned unchanged.
std::wstring ResolveSkinText(IXSkinContext& skin, const std::wstring& value, const std::wstring& fallbackKey);

// Markup written with square brackets: "[" and "]" become tag brackets, "[["
// and "]]" stand for one literal bracket.
std::wstring SquareBracketsToTags(const std::wstring& text);
