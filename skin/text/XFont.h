#pragma once
// XFont: the one font interface through which the skin engine measures and
// draws text, with a GDI and a GDI+ implementation chosen per skin.
#include <windows.h>
#include <memory>

// Bit 31 of a text format: centre the text block vertically even when it has
// several lines (DT_VCENTER alone works only with DT_SINGLELINE).
inline constexpr UINT XDT_VCENTERMULTI = 0x80000000u;

// Callers pass DrawTextW-style format flags.
class XFont {
public:
    virtual ~XFont() = default;
    // Builds the font for `points` at `dpi`; false when it cannot be made.
    virtual bool Create(const wchar_t* face, float points, bool bold, bool italic, bool underline, int dpi) = 0;
    virtual void SetBold(bool bold) = 0;
    virtual void SetUnderline(bool underline) = 0;
    // colour is 0x00BBGGRR; alpha is used only where the engine draws alpha.
    virtual void SetColor(COLORREF colour, BYTE alpha) = 0;
    // length -1: the whole zero-terminated text. Never fails outwards: an
    // empty rectangle draws nothing and succeeds.
    virtual bool Draw(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format,
                          const RECT* clip) = 0;
    // Extent of the text; (0, 0) for an empty text or a failed measurement.
    virtual SIZE Measure(HDC dc, const wchar_t* text, int length, UINT format) = 0;
    // The rectangle the text needs, starting from rect.
    virtual RECT CalcRect(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format) = 0;
};

// The largest font size a skin or a markup text may ask for, in points, and
// the largest font height in pixels at any DPI. Larger sizes are clamped:
// text is drawn into bitmaps of its own size, and a 1000 pt font at 960 DPI
// would need about a gigabyte for a few words.
inline constexpr float XFONT_MAX_POINTS = 256.0f;
inline constexpr int XFONT_MAX_PIXELS = 1024;
// The size within [-XFONT_MAX_POINTS, XFONT_MAX_POINTS] (the sign is kept:
// a negative size measures the character cell); not a number gives 0.
float ClampFontPoints(float points);
// The pixel height of a size at a DPI, truncated toward zero and clamped to
// XFONT_MAX_PIXELS (the sign of the size kept).
int FontPixelHeight(float points, int dpi);

// Font engines of the creation parameters.
inline constexpr int XFONT_ENGINE_GDI = 0;
inline constexpr int XFONT_ENGINE_GDIPLUS = 1;

// A new, not yet created font of the engine: 0 GDI, 1 GDI+ (the setup
// program's build has GDI fonts only, so both give GDI there); any other
// engine gives null. Made through SkinSeams().makeFont, which tests replace
// (for example with a font of fixed metrics).
std::shared_ptr<XFont> CreateXFont(int engine);
// The engine's own font, what CreateXFont makes outside tests.
std::shared_ptr<XFont> CreateEngineFont(int engine);
