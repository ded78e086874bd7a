// XSkinText: the text object of a skinned control.
#include "skin/text/XSkinText.h"
#include <algorithm>
#include <cmath>
#include <cwchar>
#include "foundation/XDpiApi.h"
#include "foundation/XXmlNode.h"
#include "image/XBitmap.h"
#include "skin/text/XFontGDI.h"
#include "skin/source/XSkinContext.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/text/XSkinFontNames.h"
#include "skin/values/XSkinValues.h"
#include "skin/BuildTraits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sets the alpha byte of the 32-bpp pixels [left, right) of a row to 255.
void MakeRowOpaque(uint8_t* row, LONG left, LONG right) {
    // With SSE2 the vector loop takes four pixels per step and this scalar loop finishes the
    // remainder; without SSE2 it does every pixel. Example: left 0, right 10 gives pixels 0 to 7
    // in vectors and 8 and 9 here.
    LONG x = left;
#if defined(__SSE2__)
    // The alpha byte is the top byte of each little-endian 32-bit pixel, so this mask selects
    // alpha in all four lanes.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= right; x += 4) {
        // Unaligned loads and stores, since row + x*4 has no 16-byte alignment guarantee.
        __m128i* p = reinterpret_cast<__m128i*>(row + static_cast<ptrdiff_t>(x) * 4);
        const __m128i v = _mm_loadu_si128(p);
        // Pixels already opaque (most, away from the glyphs) are not written back.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) != 0xFFFF)
            _mm_storeu_si128(p, _mm_or_si128(v, alpha));
    }
#endif
    // Byte 3 of each 4-byte pixel is its alpha.
    for (; x < right; ++x) row[static_cast<ptrdiff_t>(x) * 4 + 3] = 255;
}

// The left format also serves as the default for texts without "TextFormat"; the pair draws the
// two halves of a menu text.
constexpr UINT kFormatLeft = DT_SINGLELINE | DT_VCENTER;
constexpr UINT kFormatRight = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;

// Built once on first use, so params_ can always be dereferenced even when the constructor gets
// null.
const XSkinCreateParam& DefaultParams() {
    static const XSkinCreateParam params;
    return params;
}

// Example: -5 yields GetSysColor(5); 0x00FF00 passes through unchanged.
COLORREF ToColorRef(int32_t colour) {
    // A negative colour is the system colour of that index.
    return colour < 0 ? ::GetSysColor(-colour) : static_cast<COLORREF>(colour);
}

}  // namespace

std::wstring ResolveSkinText(IXSkinContext& skin, const std::wstring& value, const std::wstring& fallbackKey) {
    std::wstring text;
    // "$" alone uses the fallback key; a failed or empty lookup returns "$" itself. With an empty
    // key, "$" falls through and is looked up as "$".
    if (value == L"$" && !fallbackKey.empty()) {
        if (skin.Localize(fallbackKey.c_str(), text) && !text.empty()) return text;
        return value;
    }
    // The key passed to Localize keeps its leading "$"; on failure the raw value is returned.
    if (!value.empty() && value[0] == L'$') return skin.Localize(value.c_str(), text) ? text : value;
    return value;
}

// Example: "[b]x[[y]]" becomes "<b>x[y]". A doubled bracket is consumed in one step, so "[[["
// becomes "[<".
std::wstring SquareBracketsToTags(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if ((c == L'[' || c == L']') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
        } else if (c == L'[') {
            out += L'<';
        } else if (c == L']') {
            out += L'>';
        } else {
            out += c;
        }
    }
    return out;
}

XSkinText::XSkinText(const XSkinCreateParam* params) : params_(params ? params : &DefaultParams()) {}

XSkinText::~XSkinText() = default;

// Precedence is the skin's DPI, then the control's, then the system's. A zero font zoom means no
// scaling; otherwise it is a percentage, so 96 with zoom 125 gives MulDiv(96, 125, 100) = 120.
int XSkinText::GetTextDpi() const {
    int dpi = static_cast<int>(params_->dpi);
    if (dpi == 0) dpi = control_ ? control_->GetDpi() : GetSystemDpi();
    return params_->fontZoom ? ::MulDiv(dpi, static_cast<int>(params_->fontZoom), 100) : dpi;
}

// Created lazily as a screen-compatible memory DC and kept for later measuring.
HDC XSkinText::MeasureDC() {
    if (!measureDC_) measureDC_.reset(::CreateCompatibleDC(nullptr));
    return measureDC_.get();
}

// Init calls this first, so a second Init leaves no font, renderer or effect from the previous
// one.
void XSkinText::Release() {
    normalFont_.reset();
    hoverFont_.reset();
    normalRich_.reset();
    hoverRich_.reset();
    effects_.reset();
    gdiFont_.reset();
}

// Attributes are read in a fixed order, and later ones override earlier ones. For example,
// "FontColor" comes after "MenuText", so an explicit colour replaces the dark-mode white. The read
// font and style go to Init.
bool XSkinText::LoadAttributes(IXSkinContext* control, const XXmlNode* element, int engine) {
    const XSkinCreateParam& p = *params_;
    XSkinFontDesc font;
    XSkinTextStyle style;
    // Attributes that are absent keep the skin default font's values.
    if (control && control->GetDefaultFont()) font = *control->GetDefaultFont();
    std::wstring v;
    // v is cleared first, so after a failed read it is empty rather than holding the previous
    // attribute's value.
    auto read = [&](const wchar_t* name) {
        v.clear();
        return p.ReadAttribute(element, name, &v);
    };
    auto resolved = [&]() {
        // The empty fallback key means a lone "$" is looked up as "$" itself.
        if (control && !v.empty() && v[0] == L'$') v = ResolveSkinText(*control, v, L"");
    };

    if (read(L"FontFace")) {
        resolved();
        // These two names stand for system fonts and are swapped for the system's face names.
        if (v == L"DefaultGUIFont") {
            v = GetDefaultGuiFontName();
        } else if (v == L"SystemIconFont") {
            v = GetIconTitleFontName();
        }
        font.face = v;
    }
    if (read(L"FontSize")) {
        resolved();
        float size = 0.0f;  // the decimal point is "." whatever the process locale
        _swscanf_l(v.c_str(), L"%f", GetCLocale(), &size);
        font.size = ClampFontPoints(size);
    }
    // The build flag is tested first, so in builds without menu texts the attribute is never read.
    if (xbuild::kSkinMenuText && read(L"MenuText")) {
        style.menuText = ParseBool(v.c_str());
        // Dark-mode menus get white text and a grey disabled colour; "FontColor" and
        // "FontColorDisabled", read afterwards, still override both.
        if (style.menuText && p.darkMode) {
            font.color = 0xFFFFFF;
            style.disabledColor = 0x707070;
        }
    }
    if (read(L"FontColor")) font.color = static_cast<int32_t>(ParseColor(v.c_str()));
    if (read(L"FontColorDisabled")) style.disabledColor = static_cast<int32_t>(ParseColor(v.c_str()));
    if (read(L"FontColorHover")) style.hoverColor = static_cast<int32_t>(ParseColor(v.c_str()));
    // Only the exact values "bold" and "italic" set these flags. Any other value leaves the
    // default font's flag as it was, so "normal" does not clear a bold default.
    if (read(L"FontWeight") && v == L"bold") font.bold = 1;
    if (read(L"FontStyle") && v == L"italic") font.italic = 1;
    if (read(L"HtmlText")) style.markup = ParseBool(v.c_str());
    // Underline is touched only when there is an element; then it is reset to 0 unless
    // "FontUnderline" is set. Hover underline is on when either attribute is true.
    if (element) {
        int underline = 0, underlineHover = 0;
        if (read(L"FontUnderline")) underline = ParseBool(v.c_str());
        if (read(L"FontUnderlineHover")) underlineHover = ParseBool(v.c_str());
        font.underline = underline;
        style.underlineOnHover = (underline || underlineHover) ? 1 : 0;
    }
    // Right-to-left applies only with a control.
    const bool rtl = control && p.rtl;
    if (read(L"TextFormat")) {
        int format = 0;
        ParseTextFormat(v.c_str(), format, rtl);
        style.format = static_cast<UINT>(format);
    } else {
        // By default the text is single-line and vertically centred, and right-aligned for
        // right-to-left.
        style.format = rtl ? (kFormatLeft | DT_RIGHT) : kFormatLeft;
    }
    // Attributes past their limits fail the load with the attribute named.
    auto badValue = [&](const wchar_t* name) {
        if (control)
            control->ReportError(kSkinErrPropertyValue, name, v.c_str(), element ? element->line : 0,
                                 element ? element->column : 0);
        return false;
    };
    // An empty "TextShadow" is ignored. CountItems counts only items with at least four words, the
    // same ones Parse would take.
    if (read(L"TextShadow") && !v.empty()) {
        if (XTextEffect::CountItems(v) > XTextEffect::kMaxItems) return badValue(L"TextShadow");
        style.effects = v;
    }
    if (element) {
        std::wstring text, id;
        // "Text" and "ID" are read only with an element; the ID is the fallback key for a lone
        // "$".
        if (read(L"Text")) text = v;
        if (read(L"ID")) id = v;
        style.text = control ? ResolveSkinText(*control, text, id) : text;
        if (read(L"TextDrawCount")) {
            // wcstol gives 0 for non-numeric text. Only counts above kMaxDrawCount are rejected;
            // DrawTextOnce draws drawCount times, so a count of 0 or less draws nothing.
            const long count = wcstol(v.c_str(), nullptr, 10);
            if (count > kMaxDrawCount) return badValue(L"TextDrawCount");
            style.drawCount = static_cast<int32_t>(count);
        }
    }
    // Conversion runs after localization, so localized texts may also use brackets.
    if (style.markup) style.text = SquareBracketsToTags(style.text);
    return Init(control, font, style, engine);
}

// The default colour goes through ToColorRef here, so a system colour is fixed when the renderer
// is made. The probe asks for the untagged font; null tells Init to report kSkinErrHtmlFont.
std::unique_ptr<XRichText> XSkinText::MakeRenderer(bool underline, int32_t colour) const {
    auto rich = std::make_unique<XRichText>();
    rich->SetDefaultFont(font_.face, std::fabs(font_.size), font_.bold != 0, font_.italic != 0, underline);
    rich->SetDefaultColor(ToColorRef(colour));
    rich->SetDpi(GetTextDpi());
    rich->SetFontEngine(engine_);
    rich->SetSingleLine((style_.format & DT_SINGLELINE) != 0);
    XSkinFontDesc probe;
    probe.face = font_.face;
    probe.size = std::fabs(font_.size);
    probe.bold = font_.bold;
    probe.italic = font_.italic;
    probe.underline = underline;
    if (!rich->GetFont(probe)) return nullptr;
    return rich;
}

// control_ is set before GetTextDpi, which falls back to the control's DPI. Markup makes one or
// two renderers; plain text makes one or two fonts. A hover font is made only for hover underline,
// because the hover colour is applied when drawing.
bool XSkinText::Init(IXSkinContext* control, const XSkinFontDesc& font, const XSkinTextStyle& style, int engine) {
    Release();
    control_ = control;
    font_ = font;
    style_ = style;
    engine_ = engine;
    const int dpi = GetTextDpi();
    auto fail = [&](uint32_t code) {
        if (control) control->ReportError(code, font_.face.c_str(), L"", 0, 0);
        return false;
    };
    if (style_.markup) {
        normalRich_ = MakeRenderer(font_.underline != 0, font_.color);
        if (!normalRich_) return fail(kSkinErrHtmlFont);
        // A hover renderer exists only when hover differs, by underline or by a colour other than
        // -1.
        if (style_.underlineOnHover || style_.hoverColor != -1) {
            hoverRich_ =
                MakeRenderer(style_.underlineOnHover != 0, style_.hoverColor != -1 ? style_.hoverColor : font_.color);
            if (!hoverRich_) return fail(kSkinErrHtmlFont);
        }
    } else {
        normalFont_ = CreateXFont(engine);
        if (!normalFont_ ||
            !normalFont_->Create(font_.face.c_str(), font_.size, font_.bold != 0, font_.italic != 0, false, dpi)) {
            // A font that failed to create is not kept, so Draw finds no font.
            normalFont_.reset();
            return fail(kSkinErrFont);
        }
        if (style_.underlineOnHover) {
            hoverFont_ = CreateXFont(engine);
            if (!hoverFont_ ||
                !hoverFont_->Create(font_.face.c_str(), font_.size, font_.bold != 0, font_.italic != 0, true, dpi)) {
                hoverFont_.reset();
                return fail(kSkinErrFont);
            }
        }
    }
    if (!style_.effects.empty()) {
        effects_ = std::make_unique<XTextEffect>(dpi);
        effects_->Parse(style_.effects);
    }
    // Renderers get the text last, after they are fully configured; both lay out the same text.
    if (normalRich_) normalRich_->SetText(style_.text);
    if (hoverRich_) hoverRich_->SetText(style_.text);
    return true;
}

// Effects notice the change on the next draw, when NeedsUpdate compares the text.
void XSkinText::SetText(const std::wstring& text) {
    style_.text = text;
    if (normalRich_) normalRich_->SetText(text);
    if (hoverRich_) hoverRich_->SetText(text);
}

int XSkinText::Draw(XBitmap& dest, const RECT& box, const RECT* clip, const RECT& padding, bool enabled, bool hover,
                    BYTE alpha, bool rtl) {
    // Empty text draws neither the text nor its effects.
    if (style_.text.empty()) return 1;
    int32_t colour = style_.disabledColor;
    // The colour chosen here is used only by plain text; markup renderers draw in the colour fixed
    // by Init.
    if (enabled) colour = (hover && style_.hoverColor != -1) ? style_.hoverColor : font_.color;
    if (xbuild::kSkinMenuText && style_.menuText) {
        // "Open\tCtrl+O": the command on the left, its shortcut on the right.
        std::wstring copy = style_.text;
        // Each "[tab]" becomes a tab, and ++at steps past the inserted character. The
        // two-character sequence backslash-t is searched first, then a real tab. Example:
        // "Open\tCtrl+O" with a literal backslash-t splits into "Open" and "Ctrl+O".
        for (size_t at = 0; (at = copy.find(L"[tab]", at)) != std::wstring::npos; ++at) copy.replace(at, 5, L"\t");
        size_t split = copy.find(L"\\t");
        size_t skip = 2;
        if (split == std::wstring::npos) {
            split = copy.find(L'\t');
            skip = 1;
        }
        if (split != std::wstring::npos) {
            // The text and format are swapped temporarily for the two halves and restored
            // afterwards. Without a split, execution falls through to a single ordinary draw.
            const std::wstring savedText = style_.text;
            const UINT savedFormat = style_.format;
            style_.text = copy.substr(0, split);
            style_.format = kFormatLeft;
            DrawToBitmap(dest, box, clip, padding, colour, alpha, hover, rtl);
            style_.text = copy.substr(split + skip);
            style_.format = kFormatRight;
            DrawToBitmap(dest, box, clip, padding, colour, alpha, hover, rtl);
            style_.text = savedText;
            style_.format = savedFormat;
            return 1;
        }
    }
    DrawToBitmap(dest, box, clip, padding, colour, alpha, hover, rtl);
    return 1;
}

void XSkinText::DrawTextOnce(HDC dc, const RECT& box, const RECT& padding, int32_t colour, BYTE alpha, bool hover,
                             bool white, const RECT* clip, bool rtl) {
    const int boxWidth = box.right - box.left;
    const int boxHeight = box.bottom - box.top;
    // Each pass draws the same text on top of the previous one; repeated anti-aliased passes
    // darken the result.
    for (int n = 0; n < style_.drawCount; ++n) {
        if (normalRich_) {
            XRichText& rich = (hover && hoverRich_) ? *hoverRich_ : *normalRich_;
            rich.SetRightToLeft(rtl);
            rich.SetAlpha(alpha);
            // The box width is a LONG expression, hence 0L; a box narrower than its padding gives
            // width 0.
            const int innerWidth = std::max(0L, boxWidth - padding.left - padding.right);
            const int innerHeight = boxHeight - padding.top - padding.bottom;
            // Layout runs again only when the width changed.
            rich.SetWrapWidth(innerWidth);
            const SIZE extent = rich.GetExtent();
            int x = box.left + padding.left;
            int y = box.top + padding.top;
            int width = innerWidth;
            if (style_.format & DT_VCENTER) {
                // A negative offset, from text taller or wider than the box, leaves the text at
                // the top or left. Example: inner width 200 and extent 150 give x += 25, and the
                // drawing width becomes 150.
                const int offset = (innerHeight - extent.cy) / 2;
                if (offset >= 0) y += offset;
            }
            if (style_.format & DT_CENTER) {
                const int offset = (innerWidth - extent.cx) / 2;
                if (offset >= 0) x += offset;
                width = extent.cx;
            }
            // The height given runs from the text's top to the padded bottom of the box.
            rich.Draw(dc, x, y, width, box.bottom - padding.bottom - y, white, clip);
        } else {
            XFont* font = (hover && hoverFont_) ? hoverFont_.get() : normalFont_.get();
            // Without any font nothing is drawn.
            if (!font) return;
            // With white set, the text draws in white on the effect mask.
            font->SetColor(white ? 0xFFFFFF : ToColorRef(colour), alpha);
            const RECT inner{box.left + padding.left, box.top + padding.top, box.right - padding.right,
                             box.bottom - padding.bottom};
            font->Draw(dc, style_.text.c_str(), -1, inner, style_.format, clip);
        }
    }
}

// When the text, box size or alpha changes, this draws the text in white into a fresh mask and
// measures its ink. A new shape replaces the effect and renders its layers; the same shape only
// updates the recorded key. Layers go first, then the text, then GDI's missing alpha is repaired.
int XSkinText::DrawToBitmap(XBitmap& dest, const RECT& box, const RECT* clip, const RECT& padding, int32_t colour,
                            BYTE alpha, bool hover, bool rtl) {
    HDC dc = dest.GetDC();
    if (!dc) return 1;
    if (effects_ && !style_.effects.empty()) {
        const int width = box.right - box.left;
        const int height = box.bottom - box.top;
        // With an empty box nothing is re-rendered and the existing layers are drawn.
        if (effects_->NeedsUpdate(style_.text, width, height, alpha) && width > 0 && height > 0) {
            auto fresh = std::make_unique<XTextEffect>(GetTextDpi());
            fresh->Parse(style_.effects);
            if (fresh->mask.Create(width, height, 32)) {
                HDC maskDC = fresh->mask.GetDC();
                if (maskDC) {
                    // The mask is box-sized with its origin at 0, 0, uses the same padding, and
                    // has no clip.
                    DrawTextOnce(maskDC, RECT{0, 0, width, height}, padding, colour, alpha, hover, true, nullptr, rtl);
                    ::GdiFlush();
                    fresh->mask.ReleaseDC();
                }
            }
            // If the mask could not be made, the ink box stays empty.
            fresh->ComputeInkBox();
            fresh->SetRenderedFor(style_.text, width, height, alpha);
            if (fresh->SameAs(*effects_)) {
                // Same shape: the layers stay valid for the new box.
                effects_->SetRenderedFor(style_.text, width, height, alpha);
            } else {
                effects_ = std::move(fresh);
                effects_->RenderLayers();
            }
        }
        for (const auto& layer : effects_->Layers()) {
            // A layer is placed at the box's top-left. The source offset is how far clipping moved
            // the area, for example box.left 10 and clip left 30 give area.left 30 and source x
            // 20.
            RECT area{box.left, box.top, box.left + layer->width, box.top + layer->height};
            if (clip && !::IntersectRect(&area, &area, clip)) continue;
            layer->DrawTo(dest, area.left, area.top, area.left - box.left, area.top - box.top, area.right - area.left,
                          area.bottom - area.top, true);
        }
    }
    // The text is drawn over the effect layers.
    DrawTextOnce(dc, box, padding, colour, alpha, hover, false, clip, rtl);
    ::GdiFlush();
    // The DC is released before the pixels are written directly.
    dest.ReleaseDC();
    if (engine_ == XFONT_ENGINE_GDI && dest.bpp == 32 && dest.pixels) {
        // GDI text writes no alpha; the skin expects the text opaque. Only
        // the text's box within the clip can have been drawn on.
        RECT area{0, 0, dest.width, dest.height};
        // Only the part of the text's box inside both the bitmap and the clip is made opaque; an
        // empty intersection skips it.
        if (::IntersectRect(&area, &area, &box) && (!clip || ::IntersectRect(&area, &area, clip))) {
            for (LONG y = area.top; y < area.bottom; ++y) MakeRowOpaque(dest.Row(y), area.left, area.right);
        }
    }
    return 1;
}

HFONT XSkinText::GetGdiFont() {
    // The font is made on first use and kept until Release; it takes the underline setting, unlike
    // the plain fonts.
    if (!gdiFont_) {
        gdiFont_.reset(XFontGDI::MakeFont(font_.face.c_str(), font_.size, font_.bold != 0, font_.italic != 0,
                                          font_.underline != 0, GetTextDpi()));
    }
    return gdiFont_.get();
}

// Only the plain font is measured, so markup-only texts report false. Any difference between the
// rectangles with and without ellipsis flags counts as truncation.
bool XSkinText::IsTruncated(const wchar_t* text, const RECT& rect, UINT format) {
    if (!normalFont_ || !text) return false;
    HDC dc = MeasureDC();
    const RECT withEllipsis = normalFont_->CalcRect(dc, text, -1, rect, format);
    const RECT without = normalFont_->CalcRect(dc, text, -1, rect, format & ~(DT_END_ELLIPSIS | DT_PATH_ELLIPSIS));
    return !::EqualRect(&withEllipsis, &without);
}
