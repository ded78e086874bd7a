// XFontGDIP: a font drawn and measured through the GDI+ flat API.
#include "skin/text/XFontGDIP.h"
#include <algorithm>
#include <cmath>
#include <mutex>
#include <objidl.h>  // PROPID, which gdiplus.h needs under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The process's GDI+ session: started on the first GDI+ font, shut down at
// process exit when the start succeeded.
struct GdiplusSession {
    // Held across the check and the start, so two fonts created at once on different threads still
    // call GdiplusStartup only once.
    std::mutex lock;
    // The token GdiplusStartup hands out; GdiplusShutdown needs it back.
    ULONG_PTR token = 0;
    bool started = false;
    // Runs when the function-local static is destroyed at process exit; a session whose start
    // failed has nothing to shut down.
    ~GdiplusSession() {
        if (started) GdiplusShutdown(token);
    }
};

GdiplusSession& Session() {
    // Built on the first call, and a function-local static is initialised once even across
    // threads, so the mutex exists before any lock is taken.
    static GdiplusSession session;
    return session;
}

// The generic families are looked up once and kept until the process ends.
GpFontFamily* GenericSansSerif() {
    // The lambda runs once; a failed lookup stays null for the rest of the process, and Build then
    // falls through to the serif family.
    static GpFontFamily* family = [] {
        GpFontFamily* f = nullptr;
        return GdipGetGenericFontFamilySansSerif(&f) == Ok ? f : nullptr;
    }();
    return family;
}

GpFontFamily* GenericSerif() {
    static GpFontFamily* family = [] {
        GpFontFamily* f = nullptr;
        return GdipGetGenericFontFamilySerif(&f) == Ok ? f : nullptr;
    }();
    return family;
}

// A graphics object on the device context with the rendering settings every
// drawing and measuring call uses; deleted on exit.
class XGraphics {
public:
    explicit XGraphics(HDC dc) {
        // On failure g_ stays null and get() returns it; Draw, Measure and CalcRect check for that
        // and stop without drawing or measuring.
        if (GdipCreateFromHDC(dc, &g_) != Ok) {
            g_ = nullptr;
            return;
        }
        // Measure and CalcRect measure under the same rendering settings that Draw draws with,
        // since all three build their graphics object here.
        GdipSetTextRenderingHint(g_, TextRenderingHintClearTypeGridFit);
        GdipSetCompositingQuality(g_, CompositingQualityHighQuality);
        GdipSetSmoothingMode(g_, SmoothingModeAntiAlias);
        GdipSetPixelOffsetMode(g_, PixelOffsetModeHalf);
    }
    ~XGraphics() {
        if (g_) GdipDeleteGraphics(g_);
    }
    XGraphics(const XGraphics&) = delete;
    XGraphics& operator=(const XGraphics&) = delete;
    GpGraphics* get() const { return g_; }

private:
    GpGraphics* g_ = nullptr;
};

class XStringFormat {
public:
    // Takes ownership of what CreateStringFormat returns, which may be null; the destructor
    // deletes it only when it is not.
    explicit XStringFormat(UINT format) : f_(XFontGDIP::CreateStringFormat(format)) {}
    ~XStringFormat() {
        if (f_) GdipDeleteStringFormat(f_);
    }
    XStringFormat(const XStringFormat&) = delete;
    XStringFormat& operator=(const XStringFormat&) = delete;
    GpStringFormat* get() const { return f_; }

private:
    GpStringFormat* f_;
};

// A negative length means the text runs to its terminator: (L"abc", -1) gives 3, while (L"abc", 2)
// covers only "ab".
int TextLength(const wchar_t* text, int length) { return length < 0 ? static_cast<int>(wcslen(text)) : length; }

}  // namespace

bool XFontGDIP::EnsureStarted() {
    GdiplusSession& s = Session();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.started) return true;
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    input.SuppressBackgroundThread = FALSE;
    // Interface version 1, keeping GDI+'s own background thread and leaving external image codecs
    // out.
    input.SuppressExternalCodecs = TRUE;
    s.started = GdiplusStartup(&s.token, &input, nullptr) == Ok;
    return s.started;
}

std::shared_ptr<XFont> CreateGdiPlusFont() { return std::make_shared<XFontGDIP>(); }

XFontGDIP::~XFontGDIP() { Release(); }

// Both pointers are nulled after deleting, so a later call, such as the destructor's after a
// failed Create, deletes nothing twice.
void XFontGDIP::Release() {
    if (font_) GdipDeleteFont(font_);
    if (brush_) GdipDeleteBrush(brush_);
    font_ = nullptr;
    brush_ = nullptr;
}

// The settings are stored before anything is built so SetBold and SetUnderline can rebuild from
// them; the old font and brush go first, so after a failed start both are null and Draw draws
// nothing.
bool XFontGDIP::Create(const wchar_t* face, float points, bool bold, bool italic, bool underline, int dpi) {
    face_ = face ? face : L"";
    points_ = points;
    bold_ = bold;
    italic_ = italic;
    underline_ = underline;
    dpi_ = dpi;
    Release();
    if (!EnsureStarted()) return false;
    return Build();
}

bool XFontGDIP::Build() {
    if (font_) {
        GdipDeleteFont(font_);
        font_ = nullptr;
    }
    GpFontFamily* named = nullptr;
    // A face GDI+ does not know falls back to the generic sans-serif family, then to serif; only
    // the named family is deleted below, the generic ones are kept.
    if (GdipCreateFontFamilyFromName(face_.c_str(), nullptr, &named) != Ok) named = nullptr;
    GpFontFamily* family = named ? named : GenericSansSerif();
    if (!family) family = GenericSerif();
    if (!family) return false;
    // A new brush starts opaque black; an existing brush is kept, so a rebuild from SetBold keeps
    // the colour SetColor gave it.
    if (!brush_ && GdipCreateSolidFill(0xFF000000, &brush_) != Ok) brush_ = nullptr;
    // Points become pixels at the stored DPI: 9 pt at 96 DPI is 96 x 9 / 72 = 12 px. The absolute
    // value makes a negative size act like a positive one, and the height is capped at
    // XFONT_MAX_PIXELS.
    const float pixels = std::fmin(static_cast<float>(dpi_) * std::fabs(ClampFontPoints(points_)) / 72.0f,
                                   static_cast<float>(XFONT_MAX_PIXELS));
    const INT style =
        (bold_ ? FontStyleBold : 0) | (italic_ ? FontStyleItalic : 0) | (underline_ ? FontStyleUnderline : 0);
    if (GdipCreateFont(family, pixels, style, UnitPixel, &font_) != Ok) font_ = nullptr;
    if (named) GdipDeleteFontFamily(named);
    return font_ != nullptr && brush_ != nullptr;
}

void XFontGDIP::SetBold(bool bold) {
    // An unchanged value does nothing; before Create the value is only recorded, and Create then
    // overwrites it with its own argument.
    if (bold == bold_) return;
    bold_ = bold;
    if (font_) Build();
}

void XFontGDIP::SetUnderline(bool underline) {
    // Same rule as SetBold, for the underline style.
    if (underline == underline_) return;
    underline_ = underline;
    if (font_) Build();
}

void XFontGDIP::SetColor(COLORREF colour, BYTE alpha) {
    // Without a brush, before Create or after a failed one, the colour is dropped rather than kept
    // for later.
    if (!brush_) return;
    // COLORREF holds red in its low byte while ARGB runs alpha, red, green, blue from high to low:
    // RGB(255, 128, 0) with alpha 255 becomes 0xFFFF8000.
    const ARGB argb = (static_cast<ARGB>(alpha) << 24) | (static_cast<ARGB>(GetRValue(colour)) << 16) |
                      (static_cast<ARGB>(GetGValue(colour)) << 8) | GetBValue(colour);
    GdipSetSolidFillColor(brush_, argb);
}

GpStringFormat* XFontGDIP::CreateStringFormat(UINT format) {
    GpStringFormat* generic = nullptr;
    GpStringFormat* f = nullptr;
    // The generic format is only read and cloned; every setting below goes onto the clone the
    // caller receives.
    if (GdipStringFormatGetGenericTypographic(&generic) != Ok || GdipCloneStringFormat(generic, &f) != Ok)
        return nullptr;
    // Right-to-left reading aligns to the far edge before DT_CENTER or DT_RIGHT are looked at;
    // DT_CENTER wins over DT_RIGHT when both are set.
    if (format & DT_RTLREADING) {
        GdipSetStringFormatAlign(f, StringAlignmentFar);
    } else if (format & DT_CENTER) {
        GdipSetStringFormatAlign(f, StringAlignmentCenter);
    } else if (format & DT_RIGHT) {
        GdipSetStringFormatAlign(f, StringAlignmentFar);
    }
    const bool single = (format & DT_SINGLELINE) != 0;
    // DT_VCENTER and DT_BOTTOM count only together with DT_SINGLELINE; XDT_VCENTERMULTI centres
    // text vertically whatever its line count.
    if ((single && (format & DT_VCENTER)) || (format & XDT_VCENTERMULTI)) {
        GdipSetStringFormatLineAlign(f, StringAlignmentCenter);
    } else if (single && (format & DT_BOTTOM)) {
        GdipSetStringFormatLineAlign(f, StringAlignmentFar);
    }
    StringTrimming trimming = StringTrimmingNone;
    if (format & DT_END_ELLIPSIS) {
        trimming = StringTrimmingEllipsisCharacter;
    } else if (format & DT_PATH_ELLIPSIS) {
        trimming = StringTrimmingEllipsisPath;
    }
    GdipSetStringFormatTrimming(f, trimming);
    // Without DT_NOPREFIX an ampersand marks the following character as a hot key instead of being
    // drawn.
    GdipSetStringFormatHotkeyPrefix(f, (format & DT_NOPREFIX) ? HotkeyPrefixNone : HotkeyPrefixShow);
    INT flags = 0;
    GdipGetStringFormatFlags(f, &flags);
    // Only DT_WORDBREAK on text without DT_SINGLELINE wraps; every other case adds the no-wrap
    // flag to the flags the generic format already carries.
    if (!((format & DT_WORDBREAK) && !single)) flags |= StringFormatFlagsNoWrap;
    if (format & DT_RTLREADING) flags |= StringFormatFlagsDirectionRightToLeft;
    GdipSetStringFormatFlags(f, flags);
    return f;
}

bool XFontGDIP::Draw(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format, const RECT* clip) {
    // An empty or inverted rectangle, like a missing text, font or brush, draws nothing but still
    // reports success; every path returns true.
    if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return true;
    if (!text || !font_ || !brush_) return true;
    XGraphics g(dc);
    XStringFormat f(format);
    if (!g.get() || !f.get()) return true;
    // The clip is set on this graphics object, which is deleted when Draw returns.
    if (clip) {
        GdipSetClipRectI(g.get(), clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top,
                         CombineModeReplace);
    }
    // The layout box is the target rectangle itself, so the format's alignment, line alignment and
    // trimming act inside it.
    const RectF layout(static_cast<REAL>(rect.left), static_cast<REAL>(rect.top),
                       static_cast<REAL>(rect.right - rect.left), static_cast<REAL>(rect.bottom - rect.top));
    GdipDrawString(g.get(), text, TextLength(text, length), font_, &layout, f.get(), brush_);
    return true;
}

SIZE XFontGDIP::Measure(HDC dc, const wchar_t* text, int length, UINT format) {
    // Null, empty or zero-length text measures 0 x 0.
    if (!text || !*text || length == 0 || !font_) return SIZE{0, 0};
    XGraphics g(dc);
    XStringFormat f(format);
    if (!g.get() || !f.get()) return SIZE{0, 0};
    // A 65535 px square works as an unbounded box, so the result is the text's own extent rather
    // than that of a given rectangle.
    const RectF layout(0, 0, 65535, 65535);
    RectF box;
    if (GdipMeasureString(g.get(), text, TextLength(text, length), font_, &layout, f.get(), &box, nullptr, nullptr) !=
        Ok)
        return SIZE{0, 0};
    // Adding 1.5 and truncating rounds to the nearest pixel plus one: a width of 40.3 gives 41,
    // and 40.6 gives 42.
    return SIZE{static_cast<LONG>(box.Width + 1.5f), static_cast<LONG>(box.Height + 1.5f)};
}

RECT XFontGDIP::CalcRect(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT format) {
    RECT empty{0, 0, 0, 0};
    if (!text || !font_) return empty;
    XGraphics g(dc);
    XStringFormat f(format);
    if (!g.get() || !f.get()) return empty;
    // Unlike Measure, the box here is the given rectangle, so wrapping, trimming and alignment
    // inside it shape the result.
    const RectF layout(static_cast<REAL>(rect.left), static_cast<REAL>(rect.top),
                       static_cast<REAL>(rect.right - rect.left), static_cast<REAL>(rect.bottom - rect.top));
    RectF box;
    if (GdipMeasureString(g.get(), text, TextLength(text, length), font_, &layout, f.get(), &box, nullptr, nullptr) !=
        Ok)
        return empty;
    // Left and top are truncated, right and bottom rounded up, so the result covers every partly
    // touched pixel: X 10.4 with width 20.3 gives left 10 and right ceil(30.7) = 31.
    return RECT{static_cast<LONG>(box.X), static_cast<LONG>(box.Y), static_cast<LONG>(std::ceil(box.X + box.Width)),
                static_cast<LONG>(std::ceil(box.Y + box.Height))};
}
